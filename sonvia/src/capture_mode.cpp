// Capture mode selection: which accompaniment source runs and how it is mixed with the
// microphone. On the loopback road the plug-ins are the sources: looptap for the system
// sound, grablet for one player program's sound.
//
// A change runs under the mode lock only: starting a producer waits for the sound server,
// and the microphone's callbacks and the other calls must not wait with it. On the window's
// thread nothing waits long: a server that is slow to answer, or a system sound capture slow
// to start, leaves the choice to the keeper, which makes it once the source runs. The settings the
// capture path mixes by change under the engine lock, once the producer runs (or could not be
// started: then the microphone alone is recorded and the change is refused with its reason).
#include "audiostream_p.h"
#include "capture_failure.h"
#include "platform/codepage936.h"
#include "platform/loopback_probe.h"
#include "platform/mixer_routing.h"
#include "platform/portaudio_setup.h"
#include "platform/server_watch.h"
#include "stream_policy.h"

#include <sonvia/captureerror.h>
#include <sonvia/iaudiocapturechannel.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace capturefailure {
const CaptureFailure InvalidSettings { -21, "采集设置无效。" };
const CaptureFailure NoLoopbackPlugin { -30, "没有找到系统声音采集组件，无法采集系统声音。" };
const CaptureFailure LoopbackFailed { -31, "系统声音采集启动失败，请检查声音服务是否正常。" };
const CaptureFailure NoPlayerPlugin { -40, "没有找到播放器声音采集组件，无法采集播放器声音。" };
const CaptureFailure PlayerNotFound { -41, "没有找到播放器程序，请重新选择播放器。" };
const CaptureFailure NoServerForPlayer { -42, "声音服务没有响应，无法采集播放器声音。" };
const CaptureFailure WaitsForServer { CaptureWaitsForServer,
    "声音服务没有响应，伴奏将在声音服务恢复后开始采集。" };
// The same wait, for its other reasons: what the message says must be true.
const CaptureFailure WaitsForOutput { CaptureWaitsForServer,
    "声音服务没有声音输出设备，伴奏将在有声音输出设备后开始采集。" };
const CaptureFailure WaitsForDeviceList { CaptureWaitsForServer,
    "声音设备还在启动，伴奏将在启动完成后开始采集。" };
const CaptureFailure WaitsForCapture { CaptureWaitsForServer,
    "系统声音采集还在启动，伴奏将在启动完成后开始采集。" };
} // namespace capturefailure

void setCaptureError(CaptureError *error, const CaptureFailure &failure)
{
    if (!error)
        return;
    error->code = failure.code;
    std::memset(error->message, 0, sizeof error->message);
    const std::string text = toCodePage936(failure.message);
    std::memcpy(error->message, text.data(), std::min(text.size(), sizeof error->message - 1));
}

void describeCaptureError(int code, CaptureError *error)
{
    if (!error)
        return;
    using namespace capturefailure;
    for (const CaptureFailure *failure : { &InvalidSettings, &NoLoopbackPlugin, &LoopbackFailed,
             &NoPlayerPlugin, &PlayerNotFound, &NoServerForPlayer, &WaitsForServer }) {
        if (failure->code == code) {
            setCaptureError(error, *failure);
            return;
        }
    }
    setCaptureError(error, CaptureFailure { code, "" });
    copyCodePage936(MixerRouting::messageFor(code), error->message, sizeof error->message);
}

namespace {

using namespace capturefailure;

bool needsAccompaniment(int mode)
{
    return mode == 2 || mode == 3;
}

CaptureSettings microphoneOnly(const CaptureSettings &settings)
{
    CaptureSettings plain = settings;
    plain.mode = 1;
    return plain;
}

// How long a mode change waits on the caller's thread for the server's answer, and for
// another change (or the keeper's) to finish; looptap's start waits 40 ms more at most. All
// together they stay below 100 ms, which a user does not see as a frozen window. Beyond them
// the choice is the keeper's, told as waiting and made a moment later on a busy machine. The
// bound counts from when the question was asked, and the server watch asks one of its own
// every half second: a server that has hung for longer than that is known not to answer, and
// the choice waits on nothing.
constexpr int ServerAnswerBoundMs = 40;
// The keeper's own tries wait longer: no window waits on them, and a server just started on a
// busy machine can take that long to answer.
constexpr int KeeperAnswerBoundMs = 1000;
constexpr std::chrono::milliseconds ModeLockBound { 15 };
// How long the keeper waits for a system sound start that went on without the window: beyond
// looptap's own bound for it, which settles it first.
constexpr std::chrono::milliseconds KeeperStartBound { 5000 };

// Whether `path` names a program file the player plug-in can follow; asked without the mode
// lock, so it reads the file system only.
bool playerProgramExists(const char *path)
{
    struct stat info;
    return path[0] != '\0' && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Why the accompaniment of `source` cannot be started now: the server does not answer, or
// (for the system sound) answers but has no output to record from. A server that went after
// it answered is not asked: the choice waits for the next one, as for one that hangs.
enum class Away { No, Server, Output, SlowStart, StartGoesOn };

Away serverAway(const AudioStreamPrivate &d, int source)
{
    using namespace sonvia::policy;
    if (decide(d.keeper->serverState(), Device::There, Choice::Made, Event::Choose).action
        == Action::KeepChoice)
        return Away::Server;
    const auto reply
        = sonvia::ServerWatch::ask(d.keepersChange ? KeeperAnswerBoundMs : ServerAnswerBoundMs);
    if (reply == sonvia::ServerWatch::Reply::None)
        return Away::Server;
    if (source == 1 && reply == sonvia::ServerWatch::Reply::NoOutput)
        return Away::Output;
    return Away::No;
}

// Mode lock held: stops the system sound's capture, and with it any start of it that went on.
void stopSystemSound(AudioStreamPrivate &d)
{
    d.looptap->stop();
    std::lock_guard<std::mutex> guard(d.looptapStart.lock);
    d.looptapStart.goingOn = 0;
    d.looptapStart.outcome = 0;
}

enum class SystemSound { Runs, GoesOn, TimedOut, Failed };

// Mode lock held: starts the system sound's capture afresh. A start that went on without the
// window is not made again: the window leaves it going on, and the keeper waits for how it
// ends.
SystemSound startSystemSound(AudioStreamPrivate &d)
{
    AudioStreamPrivate::LooptapStart &start = d.looptapStart;
    bool goingOn;
    {
        std::lock_guard<std::mutex> guard(start.lock);
        // One that has failed since is the keeper's to tell; a new choice starts afresh.
        goingOn = start.goingOn != 0
            && (d.keepersChange || start.outcome == 0 || start.outcome == LooptapStarted);
    }
    if (!goingOn) {
        stopSystemSound(d);
        if (d.sourceRunning == 1)
            d.sourceRunning = 0;
        d.accompanimentLost = false;
        {
            std::lock_guard<std::mutex> guard(start.lock);
            start.timedOut = false;
        }
        if (d.looptap->start())
            return SystemSound::Runs;
    }
    std::unique_lock<std::mutex> guard(start.lock);
    if (start.goingOn == 0)
        return start.timedOut ? SystemSound::TimedOut : SystemSound::Failed;
    if (d.keepersChange)
        start.settled.wait_for(guard, KeeperStartBound, [&] { return start.outcome != 0; });
    const int outcome = start.outcome;
    if (outcome == 0 && !d.keepersChange)
        return SystemSound::GoesOn;
    start.goingOn = 0;
    start.outcome = 0;
    guard.unlock();
    if (outcome == LooptapStarted)
        return SystemSound::Runs;
    if (outcome == 0)
        d.looptap->stop(); // looptap's own bound did not settle it: given up
    return outcome == LooptapCaptureEnded ? SystemSound::Failed : SystemSound::TimedOut;
}

// Mode lock held, engine lock not: the producers deliver under the accompaniment lock only
// and their starts wait for the server. Everything a choice needs is checked before anything
// that runs is touched: a refused choice leaves what was recorded before as it was (but a new
// start of the system sound needs the one loopback capture there is, so a refusal of that
// leaves the microphone alone). A choice that keeps the source that runs (another mode on the
// same system sound or player) only changes the mix: the capture and what it queued go on.
// The keeper's restores start the source afresh: the one that ran went with its server.
bool selectModeWithLoopback(
    AudioStreamPrivate &d, const CaptureSettings &wanted, CaptureError *error)
{
    const CaptureFailure *failure = nullptr;
    Away away = Away::No;
    bool systemSound = false;
    bool sameSource = false;
    int player = 0;
    const bool running = !d.keepersChange && !d.accompanimentLost.load();
    if (needsAccompaniment(wanted.mode)) {
        if (wanted.source == 1) {
            if (!d.quietModeChange)
                d.logLine("Avrt:系统声音");
            if (!d.looptap)
                d.loadLooptap();
            if (!d.looptap) {
                failure = &NoLoopbackPlugin;
            } else if (running && d.sourceRunning == 1) {
                systemSound = sameSource = true;
            } else if ((away = serverAway(d, 1)) == Away::No) {
                switch (startSystemSound(d)) {
                case SystemSound::Runs:
                    systemSound = true;
                    break;
                // A start still under way is made by the keeper once it runs. One that ran
                // out of time met a server too slow for its bound (a busy machine): the
                // choice waits for it, as for one that does not answer.
                case SystemSound::GoesOn:
                    away = Away::StartGoesOn;
                    break;
                case SystemSound::TimedOut:
                    away = Away::SlowStart;
                    break;
                case SystemSound::Failed:
                    failure = &LoopbackFailed;
                    break;
                }
            }
        } else {
            if (!d.quietModeChange)
                d.logLine(std::string("Avrt:播放器声器") + wanted.player);
            if (!d.grablet) {
                failure = &NoPlayerPlugin;
            } else {
                player = d.grablet->findPlayer(wanted.player);
                // The plug-in follows the player's streams on its own and cannot say whether
                // the server is there: the server watch can.
                if (player <= 0)
                    failure = &PlayerNotFound;
                else if (running && d.sourceRunning == 2 && d.playerRunning == player)
                    sameSource = true;
                else
                    away = serverAway(d, 2);
            }
        }
    }
    if (away != Away::No) {
        if (!d.quietModeChange)
            d.logLine(away == Away::Output
                    ? "Avrt:the sound server has no output to record the system sound from; "
                      "the choice waits for one"
                    : away == Away::SlowStart
                    ? "Avrt:the system sound's capture did not start in time; the choice waits "
                      "for the sound server"
                    : away == Away::StartGoesOn
                    ? "Avrt:the system sound's capture is still starting; the choice is made once "
                      "it runs"
                    : "Avrt:the sound server does not answer; the choice waits for it");
        setCaptureError(error,
            away == Away::Output            ? WaitsForOutput
                : away == Away::StartGoesOn ? WaitsForCapture
                                            : WaitsForServer);
        return true;
    }
    if (failure) {
        if (!d.quietModeChange)
            d.logLine(std::to_string(-failure->code) + " Fail for:" + failure->message);
        setCaptureError(error, *failure);
        CaptureSettings before;
        {
            std::lock_guard<std::recursive_mutex> guard(d.engineLock);
            before = d.settings;
        }
        // A player's capture goes on; a previous capture of the system sound is stopped.
        if (failure == &LoopbackFailed && !(needsAccompaniment(before.mode) && before.source == 2))
            d.storeSettings(microphoneOnly(before));
        return false;
    }
    if (sameSource) {
        std::lock_guard<std::recursive_mutex> guard(d.engineLock);
        d.settings = wanted;
        return true;
    }

    // The new source runs (or none is wanted): the old one goes.
    if (d.looptap && !systemSound)
        stopSystemSound(d);
    if (d.grablet)
        d.grablet->stop();
    // The producers start afresh here: a loss noticed before is dealt with.
    d.accompanimentLost = false;
    if (player > 0)
        d.grablet->start(player);
    d.sourceRunning = systemSound ? 1 : player > 0 ? 2 : 0;
    d.playerRunning = player;
    d.storeSettings(wanted);
    return true;
}

} // namespace

bool AudioStreamPrivate::noteLooptapStart(int code, int value)
{
    {
        std::lock_guard<std::mutex> guard(looptapStart.lock);
        const bool aboutTheOneGoingOn = looptapStart.goingOn != 0 && value == looptapStart.goingOn;
        switch (code) {
        case LooptapStartGoesOn: // on the thread that starts it
            looptapStart.goingOn = value;
            looptapStart.outcome = 0;
            return true;
        case LooptapStartTimedOut:
            if (!aboutTheOneGoingOn) {
                looptapStart.timedOut = true; // within start(), on the thread that starts it
                return true;
            }
            break;
        case LooptapStarted:
            if (!aboutTheOneGoingOn)
                return true; // of a start stopped since
            break;
        case LooptapCaptureEnded:
            // A start that went on and failed, or a capture that ended before the keeper took
            // it up; any other end is a lost source.
            if (!aboutTheOneGoingOn)
                return false;
            break;
        default:
            return false;
        }
        looptapStart.outcome = code;
    }
    looptapStart.settled.notify_all();
    if (keeper)
        keeper->wake(); // the choice that waits for it is made now
    return true;
}

void AudioStreamPrivate::storeSettings(const CaptureSettings &wanted)
{
    std::lock_guard<std::recursive_mutex> guard(engineLock);
    settings = wanted;
    // What the producer of the old settings left is not mixed with the new ones.
    accompaniment.restart();
}

void AudioStreamPrivate::logLine(const std::string &line)
{
    std::lock_guard<std::recursive_mutex> guard(engineLock);
    encoderLog << logStamp() << line << std::endl;
}

bool AudioStreamPrivate::decideCaptureRoad()
{
    const int forced = sonvia::forcedCaptureRoad();
    if (forced >= 0)
        return forced == 1;
    // The card mixers only where no server has answered in this run: a choice made while
    // the server is away waits for it on the loopback road.
    using namespace sonvia::policy;
    return decide(keeper->serverState(), Device::There, Choice::Made, Event::Choose).action
        != Action::OnCards;
}

bool AudioStreamPrivate::applyCaptureMode(
    const CaptureSettings &wanted, CaptureError *error, bool road)
{
    {
        std::lock_guard<std::recursive_mutex> guard(engineLock);
        loopbackRoad = road;
    }
    if (road)
        return selectModeWithLoopback(*this, wanted, error);
    // The card mixers name the streams' devices by their place in PortAudio's list, which
    // its start (or a new reading) may take seconds to make: the choice waits for it, on the
    // keeper's thread, as one waits for a server.
    if (sonvia::portAudioListComing()) {
        if (!quietModeChange)
            logLine("Avrt:the sound library is still reading its devices; the choice waits for it");
        setCaptureError(error, WaitsForDeviceList);
        return true;
    }
    // Producers of the other road would keep feeding the queue.
    if (looptap)
        stopSystemSound(*this);
    sourceRunning = 0;
    accompanimentLost = false;
    return setCaptureModeWithMixer(&wanted, error);
}

bool AudioStreamPrivate::setCaptureMode(const CaptureSettings *requested, CaptureError *error)
{
    if (!requested)
        return false;
    // Our own copy, so the caller's player path is read only within its 260 bytes, however
    // it ends.
    CaptureSettings wanted;
    std::memcpy(&wanted, requested, sizeof wanted);
    wanted.player[sizeof wanted.player - 1] = '\0';
    if (wanted.mode < 1 || wanted.mode > 3
        || (needsAccompaniment(wanted.mode) && wanted.source != 1 && wanted.source != 2)) {
        setCaptureError(error, InvalidSettings);
        return false;
    }

    {
        // Counted before it waits for the mode lock: a capture mode's loss not yet told is
        // about an older choice from now on.
        std::lock_guard<std::recursive_mutex> calling(callbackLock);
        ++modeChoicesAsked;
    }
    const unsigned choice = ++modeChoices;
    // Another change may be waiting for a server that does not answer: then this choice is
    // the keeper's to make, as is one that finds no server to answer it.
    std::unique_lock<sonvia::BoundedLock> change(modeLock, std::defer_lock);
    CaptureError waits {};
    if (change.try_lock_for(ModeLockBound)) {
        // The road is decided with every change: the server may have come or gone since.
        if (!applyCaptureMode(wanted, &waits, decideCaptureRoad())) {
            if (error)
                *error = waits;
            return false;
        }
        if (waits.code != CaptureWaitsForServer)
            return true;
    } else if (needsAccompaniment(wanted.mode) && wanted.source == 2
        && !playerProgramExists(wanted.player)) {
        // Refused now, as it would be once the other change is done: a choice that cannot be
        // made is never told as waiting.
        logLine(std::string("Avrt:播放器声器") + wanted.player);
        logLine(std::to_string(-PlayerNotFound.code) + " Fail for:" + PlayerNotFound.message);
        setCaptureError(error, PlayerNotFound);
        return false;
    } else {
        logLine("Avrt:another change is under way; the choice is kept");
        setCaptureError(&waits, WaitsForServer);
    }
    keeper->keepChoice(wanted, choice);
    // The microphone alone waits for nothing the user hears of: it is recorded meanwhile.
    if (error && needsAccompaniment(wanted.mode))
        *error = waits;
    return true;
}

bool AudioStreamPrivate::captureModeToRestore(CaptureSettings *wanted, unsigned *choice)
{
    std::lock_guard<sonvia::BoundedLock> change(modeLock);
    const bool lost = accompanimentLost.exchange(false);
    bool roadBefore;
    {
        std::lock_guard<std::recursive_mutex> guard(engineLock);
        *wanted = settings;
        roadBefore = loopbackRoad;
    }
    *choice = modeChoices;
    // The mixer road marks a second capture stream in the source's upper bits.
    wanted->source = int(unsigned(wanted->source) & 0xFFFFu);
    return needsAccompaniment(wanted->mode) && (lost || decideCaptureRoad() != roadBefore);
}

int AudioStreamPrivate::restoreCaptureMode(
    const CaptureSettings &wanted, unsigned choice, bool *made, bool quietly)
{
    if (made)
        *made = false;
    std::lock_guard<sonvia::BoundedLock> change(modeLock);
    if (modeChoices != choice)
        return 0; // the application has chosen since: its choice stands
    CaptureError error {};
    quietModeChange = quietly;
    keepersChange = true;
    const bool applied = applyCaptureMode(wanted, &error, decideCaptureRoad());
    quietModeChange = false;
    keepersChange = false;
    if (error.code != CaptureWaitsForServer)
        ++captureModeRestores; // a source was started (or refused), not just waited for
    if (!applied) {
        // What ran before went with the server: the microphone alone is left.
        if (looptap)
            stopSystemSound(*this);
        if (grablet)
            grablet->stop();
        sourceRunning = 0;
        storeSettings(microphoneOnly(wanted));
        return error.code;
    }
    if (made)
        *made = error.code != CaptureWaitsForServer;
    return error.code;
}
