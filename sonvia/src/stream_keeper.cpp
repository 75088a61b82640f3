#include "stream_keeper.h"

#include "audiostream_p.h"
#include "platform/loopback_probe.h"
#include "platform/portaudio_setup.h"
#include "platform/server_watch.h"

#include <sonvia/captureerror.h>
#include <sonvia/iaudiocapturechannel.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Between attempts while a server answers but a stream will not open (a stalled server, a
// missing device): soon at first, then seldom. The server watch wakes the keeper at once when
// the server or its devices change.
constexpr milliseconds FirstBackoff { 250 };
constexpr milliseconds LongestBackoff { 8000 };
// Between questions to a server that does not answer, for an accompaniment that waits for it:
// short enough that the accompaniment is back soon after the server is.
constexpr milliseconds LongestWait { 4000 };
// With no server at all (PortAudio's ALSA host on the cards themselves) nothing wakes the
// keeper when a device comes: it looks again at most this long after.
constexpr milliseconds LongestCardBackoff { 2000 };
// A stream's loss is often heard before the server watch hears that the whole server went:
// reopening waits this long after a loss, so that it does not run into a server on its way
// out (and give up the accompaniment for it).
constexpr milliseconds LossSettles { 250 };
// How long the chosen accompaniment is tried again after the server came back before the
// channel is told it is lost: a player program, and the server's own modules, come back a
// moment after the server does.
constexpr milliseconds RestoreWindow { 5000 };
constexpr milliseconds RestoreRetry { 500 };
// A server that comes back answers before it has made its devices again (PipeWire's session
// manager adds them a moment later, and a stream opened on it meanwhile may die as they come):
// a stream lost with its server is told missing only once its device has stayed away this
// long while the server's devices held still, or is lost again this long after it opened
// again. On a busy machine the session manager can pause for seconds between two devices.
constexpr milliseconds DevicesSettle { 6000 };
// A source that ends this soon after it was captured again fails at once (a held server whose
// listen queue is full refuses every connection): each next try waits twice as long as the
// one before, from the first to the longest backoff.
constexpr milliseconds FailsAtOnce { 1000 };
constexpr milliseconds FirstRestoreBackoff { 1000 };
// A start held for a server that hung waits at most this long, once the server answers, for
// the stop pressed during the hang (left to PortAudio's thread) to end.
constexpr milliseconds HeldStopEnds { 5000 };

} // namespace

StreamKeeper::StreamKeeper(AudioStreamPrivate &engine)
    : m_engine(engine)
{
    m_serverSeen = sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready;
    m_listener = sonvia::ServerWatch::addListener([this] { wake(); });
    m_thread = std::thread([this] { run(); });
}

StreamKeeper::~StreamKeeper()
{
    stop();
}

void StreamKeeper::stop()
{
    if (m_listener) {
        sonvia::ServerWatch::removeListener(m_listener);
        m_listener = 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

sonvia::BoundedLock &StreamKeeper::lockOf(Which stream)
{
    return m_streamLocks[size_t(stream)];
}

std::unique_lock<sonvia::BoundedLock> StreamKeeper::tryLock(
    Which stream, std::chrono::milliseconds bound)
{
    std::unique_lock<sonvia::BoundedLock> held(lockOf(stream), std::defer_lock);
    held.try_lock_for(bound);
    return held;
}

template <class Call> auto StreamKeeper::onDevice(Which stream, Call call) const
{
    return stream == Microphone ? call(m_engine.microphone) : call(m_engine.output);
}

void StreamKeeper::applicationOpened(Which stream, int device, bool opened)
{
    // Asked before taking the keeper's lock: the watch calls wake() with its own lock held.
    const bool deviceRefused = !opened
        && onDevice(stream, [](const auto &device) { return device.openRefused(); })
        && sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Slot &slot = m_slots[size_t(stream)];
        slot.wanted = true;
        slot.device = device;
        slot.needsOpen = !opened;
        slot.missingTold = false;
        slot.closeLeft = false;
        // An opening the server refused is about the device, not the server: the
        // reconnection tells so (NotifyDeviceMissing), not a loss.
        slot.lossTold = deviceRefused;
        slot.missingOnServer = deviceRefused;
        slot.startWanted = false;
        slot.lostWith.reset();
        // Nothing went with a server here: the keeper's first refused try tells it missing,
        // without waiting for devices to settle as after a server's return.
        slot.settlesAt = deviceRefused ? Clock::now() : Clock::time_point {};
        slot.pending = !opened && !deviceRefused
            && onDevice(stream, [](const auto &device) { return device.openPending(); });
        if (opened)
            lostWhileOpened(
                slot, onDevice(stream, [](const auto &device) { return device.opening(); }));
        m_backoff = milliseconds(0);
        m_woken = true;
    }
    m_wake.notify_all();
}

void StreamKeeper::applicationClosed(Which stream, bool closed)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_slots[size_t(stream)] = Slot();
        if (closed)
            return;
        m_slots[size_t(stream)].closeLeft = true;
        m_woken = true;
    }
    m_wake.notify_all();
}

bool StreamKeeper::lostWhileOpened(Slot &slot, unsigned current)
{
    const bool lost = slot.lostWhileOpening && slot.lostOpening == current;
    slot.lostWhileOpening = false;
    if (!lost)
        return false;
    slot.needsOpen = true;
    slot.lostWith = std::move(slot.lostOpeningWith);
    m_engine.accompanimentLost = true;
    m_reopenNotBefore = Clock::now() + LossSettles;
    m_woken = true;
    return true;
}

bool StreamKeeper::reconnecting(Which stream) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const Slot &slot = m_slots[size_t(stream)];
    return slot.wanted && slot.needsOpen;
}

sonvia::policy::Device StreamKeeper::deviceState(Which stream) const
{
    using sonvia::policy::Device;
    // Asked before taking the keeper's lock: the watch calls wake() with its own lock held.
    const bool answers = sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready
        && !sonvia::ServerWatch::hung();
    const auto connection = sonvia::ServerWatch::current();
    std::lock_guard<std::mutex> guard(m_mutex);
    const Slot &slot = m_slots[size_t(stream)];
    if (!slot.wanted || !slot.needsOpen)
        return Device::There;
    if (slot.missingOnServer || slot.deviceWent)
        return Device::Missing;
    // Lost with a server, or missing while none answered: the one that answers now is asked
    // for it (the keeper is woken when a server comes). Not the one it was lost with, whose
    // end the watch may not have heard yet. Nor before the channel has heard that the stream
    // is away: the keeper has that loss still to tell, which would end the start at once.
    const bool toldAway = slot.lossTold || slot.missingTold;
    if (answers && toldAway && !(slot.lostWith && slot.lostWith == connection))
        return Device::Opening;
    return slot.missingTold ? Device::Missing : Device::There;
}

bool StreamKeeper::startWhenOpen(Which stream)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Slot &slot = m_slots[size_t(stream)];
    // Once the keeper has looked whether to start the stream it has just opened, a start is
    // the caller's.
    if (!slot.wanted || !slot.needsOpen || slot.startLooked)
        return false;
    slot.startWanted = true;
    return true;
}

bool StreamKeeper::startOnceAnswered(Which stream)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Slot &slot = m_slots[size_t(stream)];
        if (!slot.wanted || slot.needsOpen)
            return false;
        slot.startOnAnswer = true;
        // The server may have answered between the caller's look and now: its wake is past.
        m_woken = true;
    }
    m_wake.notify_all();
    return true;
}

void StreamKeeper::dropStart(Which stream)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_slots[size_t(stream)].startWanted = false;
    m_slots[size_t(stream)].startOnAnswer = false;
}

void StreamKeeper::deviceLost(IAVDevice *device, unsigned opening, bool deviceWent)
{
    // Asked before taking the keeper's lock: the watch calls wake() with its own lock held.
    auto connection = sonvia::ServerWatch::current();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (device == &m_engine.secondCapture) {
            if (opening == m_engine.secondCapture.opening())
                m_secondCaptureLost = true;
        } else {
            const Which which = device == &m_engine.microphone ? Microphone : Output;
            const unsigned current
                = onDevice(which, [](const auto &device) { return device.opening(); });
            Slot &slot = m_slots[size_t(which)];
            if (opening != current)
                return; // about a stream closed or replaced since
            // The stream may be being opened: whoever opens it hears of this once it has.
            slot.lostOpening = opening;
            slot.lostWhileOpening = true;
            slot.lostOpeningWith = deviceWent ? nullptr : connection;
            slot.deviceWent = deviceWent;
            // Gone with its server: the next server's devices settle from its first refusal.
            if (!deviceWent)
                slot.settlesAt = {};
            if (!slot.wanted || slot.needsOpen)
                return;
            slot.needsOpen = true;
            slot.lossTold = false;
            slot.startOnAnswer = false; // the channel hears of the loss instead
            slot.lostWith = deviceWent ? nullptr : std::move(connection);
        }
        // Whatever took the device stream took the plug-ins' streams on that server too;
        // a device that went alone took nothing else.
        if (!deviceWent)
            m_engine.accompanimentLost = true;
        m_reopenNotBefore = Clock::now() + LossSettles;
        m_backoff = milliseconds(0);
        m_woken = true;
    }
    m_wake.notify_all();
}

void StreamKeeper::accompanimentLost()
{
    m_engine.accompanimentLost = true;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto now = Clock::now();
        if (now - m_restoredAt < FailsAtOnce) {
            m_restoreBackoff
                = std::clamp(m_restoreBackoff * 2, FirstRestoreBackoff, LongestBackoff);
            m_restoreNotBefore = now + m_restoreBackoff;
        } else {
            m_restoreBackoff = milliseconds(0);
        }
        m_reopenNotBefore = now + LossSettles;
        m_woken = true;
    }
    m_wake.notify_all();
}

void StreamKeeper::keepChoice(const CaptureSettings &wanted, unsigned choice)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_kept = true;
        m_keptWanted = wanted;
        m_keptChoice = choice;
        // A new choice is tried at once, whatever the last one's source did.
        m_restoreNotBefore = {};
        m_restoreBackoff = milliseconds(0);
        m_woken = true;
    }
    m_wake.notify_all();
}

void StreamKeeper::wake()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

sonvia::policy::Server StreamKeeper::serverState()
{
    const auto presence = sonvia::ServerWatch::presence();
    if (presence == sonvia::ServerWatch::Presence::Ready)
        m_serverSeen = true;
    // A server whose connection stands may still not answer: the watch knows by its own
    // question, and what would wait on the server does not.
    const bool answers
        = presence == sonvia::ServerWatch::Presence::Ready && !sonvia::ServerWatch::hung();
    return sonvia::policy::serverState(
        answers, presence == sonvia::ServerWatch::Presence::Absent, m_serverSeen.load());
}

bool StreamKeeper::hasWork() const
{
    for (const Slot &slot : m_slots) {
        if ((slot.wanted && slot.needsOpen) || slot.closeLeft)
            return true;
    }
    return m_secondCaptureLost || m_restoring || m_kept || m_engine.accompanimentLost.load();
}

bool StreamKeeper::serverAwaited(sonvia::ServerWatch::Presence presence)
{
    if (presence == sonvia::ServerWatch::Presence::Ready) {
        if (!m_serverAnswered) {
            // A server that has just come up may still be making its devices: the streams
            // are opened a moment later, on what it has made by then.
            m_serverAnswered = true;
            std::lock_guard<std::mutex> guard(m_mutex);
            m_reopenNotBefore = std::max(m_reopenNotBefore, Clock::now() + LossSettles);
        }
        return false;
    }
    if (presence == sonvia::ServerWatch::Presence::Absent)
        m_serverAnswered = false;
    // PortAudio's road reaches the sound server too where there is one (ALSA's default
    // device goes through it); where none has been seen, it goes to the cards themselves,
    // and there is nothing to wait for but the devices.
    return presence == sonvia::ServerWatch::Presence::Absent
        && (sonvia::forcedDeviceRoad() == 1 || m_serverSeen);
}

void StreamKeeper::run()
{
    for (;;) {
        bool idleWake = false;
        {
            std::unique_lock<std::mutex> guard(m_mutex);
            for (;;) {
                if (m_quit)
                    return;
                const bool woken = std::exchange(m_woken, false);
                const bool work = hasWork();
                if (work && (woken || (!m_waitForServer && Clock::now() >= m_nextAttempt)))
                    break;
                // The server may have gone under stopped streams, which report nothing.
                if (woken) {
                    idleWake = true;
                    break;
                }
                const auto awake = [this] { return m_quit || m_woken; };
                if (!work || m_waitForServer)
                    m_wake.wait(guard, awake); // costs nothing until something changes
                else
                    m_wake.wait_until(guard, m_nextAttempt, awake);
            }
        }
        // The watch wakes the keeper when a server comes: from then on its streams go through
        // one, and one lost is awaited.
        if (sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready)
            m_serverSeen = true;
        const bool listChanged = deviceListChanged();
        startHeldStarts();
        if (idleWake && !noteQuietLosses())
            continue;
        attempt(listChanged);
    }
}

bool StreamKeeper::deviceListChanged()
{
    const int sources = sonvia::ServerWatch::sources();
    const int sinks = sonvia::ServerWatch::sinks();
    // A server that comes or goes is a return or a loss, not a change in its list.
    const bool counted = sources >= 0 && sinks >= 0 && m_sourcesSeen >= 0 && m_sinksSeen >= 0;
    const bool changed = counted && (sources != m_sourcesSeen || sinks != m_sinksSeen);
    m_sourcesSeen = sources;
    m_sinksSeen = sinks;
    return changed;
}

bool StreamKeeper::noteQuietLosses()
{
    bool found = false;
    const auto connection = sonvia::ServerWatch::current();
    for (const Which which : { Microphone, Output }) {
        sonvia::BoundedLock &lock = lockOf(which);
        std::lock_guard<sonvia::BoundedLock> held(lock);
        std::lock_guard<std::mutex> guard(m_mutex);
        Slot &slot = m_slots[size_t(which)];
        const bool lost = onDevice(which, [](const auto &device) { return device.isLost(); });
        if (slot.wanted && !slot.needsOpen && lost) {
            slot.needsOpen = true;
            slot.lossTold = false;
            slot.startOnAnswer = false;
            slot.deviceWent
                = onDevice(which, [](const auto &device) { return device.deviceGone(); });
            if (!slot.deviceWent) {
                m_engine.accompanimentLost = true;
                slot.settlesAt = {};
                slot.lostWith = connection;
            }
            m_reopenNotBefore = Clock::now() + LossSettles;
            found = true;
        }
    }
    return found;
}

void StreamKeeper::attempt(bool listChanged)
{
    std::vector<Notice> notices;
    closeLeftStreams();
    // Streams of the PortAudio road that died quietly while stopped: their server went.
    noteQuietLosses();
    // One reading for the whole decision: the watch may hear of the server's end between two
    // readings, and a loss taken for a server's by one and for a device's by the other would
    // be told as a missing device.
    const auto presence = sonvia::ServerWatch::presence();
    const bool awaitServer = serverAwaited(presence);
    if (m_serverAnswered)
        m_serverSeen = true;
    // No server, and none to wait for: the streams are on the cards themselves, and one that
    // will not open lacks its device.
    m_serverless = !awaitServer && presence == sonvia::ServerWatch::Presence::Absent;
    // Losses are told first, at once, whatever comes of the reconnection.
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (size_t i = 0; i < m_slots.size(); ++i) {
            Slot &slot = m_slots[i];
            // No server now: the devices of the next one settle from its first refusal, and
            // whether it has them is its to say.
            if (awaitServer)
                slot.settlesAt = {};
            if (presence != sonvia::ServerWatch::Presence::Ready)
                slot.missingOnServer = false;
            // A start that waited for the stream on a server that went again: told, so that
            // the application stops waiting for it.
            if (awaitServer && std::exchange(slot.startWanted, false) && slot.wanted
                && slot.needsOpen && !slot.pending) {
                slot.lossTold = true;
                slot.missingTold = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, int(i) });
                continue;
            }
            // Missing where no server answered: the one that answers now is still making its
            // devices, as one that came back is, and the stream waits for them as one lost
            // with a server does (told missing only if the device stays away).
            if (presence == sonvia::ServerWatch::Presence::Ready && slot.wanted && slot.needsOpen
                && slot.missingTold && !slot.missingOnServer) {
                slot.missingTold = false;
                slot.lossTold = true;
                slot.settlesAt = {};
            }
            if (!slot.wanted || !slot.needsOpen || slot.missingTold || slot.pending)
                continue;
            // A device that went while its server stayed, or any stream where no server is
            // to be had, is missing; the rest went with their server, and so did a device that
            // went as its server was coming back.
            const bool deviceWent = std::exchange(slot.deviceWent, false);
            const bool settling = Clock::now() < slot.settlesAt;
            if (notOpenCode(deviceWent, settling, presence)
                == IAudioCaptureChannel::NotifyDeviceMissing) {
                slot.missingTold = true;
                slot.missingOnServer = presence == sonvia::ServerWatch::Presence::Ready;
                slot.startWanted = false;
                slot.lossTold = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceMissing, int(i) });
            } else if (!slot.lossTold) {
                slot.lossTold = true;
                slot.startWanted = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, int(i) });
            }
        }
        if (std::exchange(m_secondCaptureLost, false))
            notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, SecondCapture });
    }
    tell(notices);
    notices.clear();

    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!awaitServer && Clock::now() < m_reopenNotBefore) {
            m_nextAttempt = m_reopenNotBefore;
            m_waitForServer = false;
            return;
        }
    }
    if (awaitServer && m_restoring)
        m_restoreUntil = Clock::now() + RestoreWindow; // counted from the server's return
    if (!awaitServer) {
        const auto event
            = listChanged ? sonvia::policy::Event::ListChanged : sonvia::policy::Event::Return;
        reopen(Microphone, notices, event);
        reopen(Output, notices, event);
        // The accompaniment comes with the devices: while they are away, it waits for them
        // as it waits for the server.
        bool devicesAway = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            for (const Slot &slot : m_slots)
                devicesAway = devicesAway || (slot.wanted && slot.needsOpen);
        }
        if (!devicesAway)
            restoreAccompaniment(notices);
        else if (m_restoring)
            m_restoreUntil = Clock::now() + RestoreWindow;
    }
    tell(notices);

    std::lock_guard<std::mutex> guard(m_mutex);
    // Counted from when the channel has heard of the return, which it may take its time with.
    for (Slot &slot : m_slots) {
        if (std::exchange(slot.backWithServer, false))
            slot.settlesAt = Clock::now() + DevicesSettle;
    }
    m_waitForServer = awaitServer;
    if (hasWork() && !awaitServer) {
        m_backoff = std::clamp(
            m_backoff * 2, FirstBackoff, m_serverless ? LongestCardBackoff : LongestBackoff);
        m_nextAttempt
            = Clock::now() + (m_restoring ? std::min(m_backoff, RestoreRetry) : m_backoff);
    } else {
        m_backoff = milliseconds(0);
    }
}

void StreamKeeper::restoreAccompaniment(std::vector<Notice> &notices)
{
    bool failingAtOnce;
    // A choice that waits for a server that hung is tried as soon as it answers again (the
    // watch wakes the keeper then), not after the pause. Asked before the keeper's lock is
    // taken: the watch wakes the keeper with its own held.
    const bool answersAgain = m_restoreWaitsForServer && !sonvia::ServerWatch::hung()
        && sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (Clock::now() < m_restoreNotBefore && !answersAgain) {
            m_nextAttempt = m_restoreNotBefore;
            return;
        }
        failingAtOnce = m_restoreBackoff > milliseconds(0);
        m_restoredAt = Clock::now(); // its failure may come before the start returns
    }
    // Said once for a run of such failures, not with every try.
    if (failingAtOnce && !m_backoffTold)
        m_engine.logLine("accompaniment: its source fails at once after each start, or its "
                         "server does not answer; tried again less and less often");
    m_backoffTold = failingAtOnce;
    CaptureSettings wanted {};
    unsigned choice = 0;
    bool kept;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        kept = std::exchange(m_kept, false);
        wanted = m_keptWanted;
        choice = m_keptChoice;
    }
    if (kept) // the newest choice: whatever was lost before it is replaced by it
        m_engine.accompanimentLost = false;
    if (kept || m_engine.captureModeToRestore(&wanted, &choice)) {
        m_restoring = true;
        m_restoringKept = kept;
        m_restoreWanted = wanted;
        m_restoreChoice = choice;
        m_restoreUntil = Clock::now() + RestoreWindow;
    }
    if (!m_restoring)
        return;
    bool made = false;
    // A choice handed over by setCaptureMode has had its log lines there.
    const int refused = m_engine.restoreCaptureMode(
        m_restoreWanted, m_restoreChoice, &made, failingAtOnce || kept);
    m_restoreWaitsForServer = refused == CaptureWaitsForServer;
    if (refused == CaptureWaitsForServer) {
        // Not a refusal: the time for one counts from when the server answers. A server that
        // does not answer at all gives no sign when one comes, so it is asked less and less
        // often.
        m_restoreUntil = Clock::now() + RestoreWindow;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_restoreBackoff = std::clamp(m_restoreBackoff * 2, FirstRestoreBackoff, LongestWait);
        m_restoreNotBefore = Clock::now() + m_restoreBackoff;
        return;
    }
    if (refused && Clock::now() < m_restoreUntil)
        return; // tried again after the backoff
    m_restoring = false;
    if (refused) {
        m_engine.logLine("accompaniment: not captured again (" + std::to_string(refused) + ")");
        notices.push_back(
            { IAudioCaptureChannel::NotifyCaptureModeLost, refused, m_restoreChoice });
    } else if (made && m_restoringKept) {
        notices.push_back(
            { IAudioCaptureChannel::NotifyCaptureModeMade, m_restoreWanted.mode, m_restoreChoice });
    }
}

void StreamKeeper::startHeldStarts()
{
    bool anyHeld = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const Slot &slot : m_slots)
            anyHeld = anyHeld || slot.startOnAnswer;
    }
    // A server that hangs, known to or not yet, wakes the keeper again once it answers (the
    // watch hears it late).
    if (!anyHeld || serverState() != sonvia::policy::Server::Answering
        || sonvia::ServerWatch::askUntilHung() == sonvia::ServerWatch::Reply::None)
        return;
    std::vector<Notice> notices;
    for (const Which which : { Microphone, Output }) {
        bool held;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            held = m_slots[size_t(which)].startOnAnswer;
        }
        if (held)
            startHeld(which, notices);
    }
    tell(notices);
}

void StreamKeeper::startHeld(Which which, std::vector<Notice> &notices)
{
    // The stop pressed during the hang runs on PortAudio's thread once the server answers, and
    // a start before its end would be refused. Waited for without the stream's lock, which the
    // application's calls want meanwhile.
    const Clock::time_point giveUpAt = Clock::now() + HeldStopEnds;
    for (;;) {
        {
            std::lock_guard<sonvia::BoundedLock> held(lockOf(which));
            const bool stopEnded
                = !onDevice(which, [](const auto &device) { return device.stopUnderWay(); });
            if (stopEnded || Clock::now() >= giveUpAt) {
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    Slot &slot = m_slots[size_t(which)];
                    // Stopped meanwhile, or lost (whose loss is told instead).
                    if (!std::exchange(slot.startOnAnswer, false) || !slot.wanted || slot.needsOpen)
                        return;
                }
                if (stopEnded && onDevice(which, [](auto &device) { return device.start(); })) {
                    m_engine.logLine(which == Microphone
                            ? "microphone: started, now that the server answers"
                            : "output: started, now that the server answers");
                    return;
                }
                // A stream that reported its loss is reopened and told as lost; one that will
                // not start otherwise is as good as lost.
                if (onDevice(which, [](const auto &device) { return device.isLost(); }))
                    return;
                onDevice(which, [](auto &device) { device.close(); });
                break;
            }
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    m_engine.logLine(which == Microphone
            ? "microphone: did not start once the server answered; opened again"
            : "output: did not start once the server answered; opened again");
    std::lock_guard<std::mutex> guard(m_mutex);
    Slot &slot = m_slots[size_t(which)];
    slot.needsOpen = true;
    slot.lossTold = true;
    slot.missingTold = false;
    slot.lostWith.reset();
    m_backoff = milliseconds(0);
    m_woken = true; // reopened at the next round
    notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, int(which) });
}

void StreamKeeper::closeLeftStreams()
{
    for (const Which which : { Microphone, Output }) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (!m_slots[size_t(which)].closeLeft)
                continue;
        }
        std::lock_guard<sonvia::BoundedLock> held(lockOf(which));
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            Slot &slot = m_slots[size_t(which)];
            if (!slot.closeLeft)
                continue; // opened again by the application meanwhile
            slot.closeLeft = false;
        }
        // Not under m_mutex: closing waits for the stream's callbacks, which may report.
        onDevice(which, [](auto &device) { device.close(); });
    }
}

void StreamKeeper::reopen(Which which, std::vector<Notice> &notices, sonvia::policy::Event event)
{
    using namespace sonvia::policy;
    // The server as the table knows it; one that answers again while the stream waits for it
    // is a return.
    const Server server = m_serverless ? Server::NeverSeen : serverState();
    sonvia::BoundedLock &lock = lockOf(which);
    std::lock_guard<sonvia::BoundedLock> held(lock);
    int device;
    bool toldMissing;
    bool lostWithServer;
    Clock::time_point settlesAt;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const Slot &slot = m_slots[size_t(which)];
        if (!slot.wanted || !slot.needsOpen)
            return;
        device = slot.device;
        toldMissing = slot.missingTold;
        lostWithServer = slot.lossTold;
        settlesAt = slot.settlesAt;
    }
    // A change in the device list may bring the device: tried now, unless the table says the
    // change is nothing to the stream (a server that hangs has not made it).
    if (event == Event::ListChanged
        && decide(server, toldMissing ? Device::Missing : Device::There, Choice::Made, event).action
            == Action::Nothing)
        return;
    bool opened = m_engine.openStream(which, device);
    // Started by the application while it was being opened: started before it is told open,
    // so that the take begins with it. One that opens but will not start is as good as lost.
    bool startFailed = false;
    if (opened) {
        bool start;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            Slot &slot = m_slots[size_t(which)];
            start = slot.startWanted;
            slot.startLooked = true;
        }
        if (start && !onDevice(which, [](auto &device) { return device.start(); })) {
            onDevice(which, [](auto &device) { device.close(); });
            opened = false;
            startFailed = true;
        }
    }
    // PortAudio still starting says nothing of the device: tried again soon, told nothing.
    const bool listComing = !opened
        && onDevice(which, [](const auto &device) { return device.openPending(); })
        && sonvia::portAudioListComing();
    // A server that answers and says no lacks the device; one that keeps us waiting is
    // stalled, which is as good as gone for now. A device told missing stays so while its
    // server answers: a try that ran out of time on it says nothing new of the device.
    const auto presence = sonvia::ServerWatch::presence();
    const bool deviceAway = presence == sonvia::ServerWatch::Presence::Ready
        && (toldMissing
            || onDevice(which, [](const auto &device) { return device.openRefused(); }));
    // The server that came back refuses a stream lost with it: its device may still come,
    // and while the server is still making devices (its list changes) it may come next.
    const bool settling = Clock::now() < settlesAt;
    if (!opened && deviceAway && lostWithServer
        && (settlesAt == Clock::time_point {} || (settling && event == Event::ListChanged)))
        settlesAt = Clock::now() + DevicesSettle;
    const bool refused = !opened && !listComing
        && notOpenCode(deviceAway, Clock::now() < settlesAt, presence)
            == IAudioCaptureChannel::NotifyDeviceMissing;
    // PortAudio's list is the one it read at its start: a card that came since is only in a
    // list read again.
    if (!opened && !sonvia::deviceStreamsOnServer())
        sonvia::refreshPortAudioIfCardsChanged();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Slot &slot = m_slots[size_t(which)];
        slot.startLooked = false;
        if (opened && !slot.wanted) {
            // Closed by the application while it was being opened.
            onDevice(which, [](auto &device) { device.close(); });
            return;
        }
        if (!opened && listComing) {
            m_backoff = milliseconds(0);
            return;
        }
        if (!opened) {
            slot.pending = false;
            slot.settlesAt = settlesAt;
            if (startFailed) {
                m_engine.logLine(which == Microphone ? "microphone: open again, but did not start"
                                                     : "output: open again, but did not start");
                slot.startWanted = false;
                slot.lossTold = true;
                slot.missingTold = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, int(which) });
                return;
            }
            // Within the settling time a refusal is no news: tried again after the backoff,
            // or when the devices change. A start that waits for the stream hears it, told
            // missing before or not.
            if (refused && (!slot.missingTold || slot.startWanted)) {
                slot.missingTold = true;
                slot.missingOnServer = presence == sonvia::ServerWatch::Presence::Ready;
                slot.startWanted = false;
                slot.lossTold = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceMissing, int(which) });
            } else if (!refused && !slot.lossTold) {
                slot.lossTold = true;
                slot.missingTold = false;
                slot.startWanted = false;
                notices.push_back({ IAudioCaptureChannel::NotifyDeviceLost, int(which) });
            }
            return;
        }
        if (lostWhileOpened(
                slot, onDevice(which, [](const auto &device) { return device.opening(); })))
            return; // opened again at the next attempt
        const bool told = slot.lossTold || slot.missingTold || slot.pending;
        slot.startWanted = false;
        slot.lostWith.reset();
        slot.missingOnServer = false;
        // Back with its server: the device it opened on may yet go as the server makes its
        // devices (counted once the return is told).
        slot.backWithServer = slot.lossTold && !m_serverless;
        slot.settlesAt = {};
        slot.needsOpen = false;
        slot.pending = false;
        slot.lossTold = false;
        slot.missingTold = false;
        const Cell back = decide(m_serverless ? Server::NeverSeen : Server::Answering,
            Device::There, Choice::Made, event);
        if (told && back.streamCode)
            notices.push_back({ back.streamCode, int(which) });
    }
    m_engine.logLine(which == Microphone ? "microphone: open again" : "output: open again");
}

int StreamKeeper::notOpenCode(
    bool deviceAway, bool settling, sonvia::ServerWatch::Presence presence) const
{
    using namespace sonvia::policy;
    // A stream whose server is awaited counts as one on a server that went.
    const Server server = m_serverless ? Server::NeverSeen
        : deviceAway                   ? (settling ? Server::Returning : Server::Answering)
                     : sonvia::policy::serverState(presence == sonvia::ServerWatch::Presence::Ready,
                         presence == sonvia::ServerWatch::Presence::Absent, true);
    return decide(server, deviceAway ? Device::Missing : Device::There, Choice::Made, Event::Loss)
        .streamCode;
}

void StreamKeeper::tell(const std::vector<Notice> &notices)
{
    if (notices.empty())
        return;
    // Under the channels' call lock only: the channel may call any engine method back.
    std::lock_guard<std::recursive_mutex> calling(m_engine.callbackLock);
    IAudioCaptureChannel *channel;
    {
        std::lock_guard<std::recursive_mutex> guard(m_engine.engineLock);
        channel = m_engine.captureChannel;
    }
    if (!channel)
        return;
    for (const Notice &notice : notices) {
        // Checked under the channel call lock, which a new choice is counted under: a choice
        // made since replaced the one the notice is about, and stands (it may still wait).
        const bool aboutChoice = notice.code == IAudioCaptureChannel::NotifyCaptureModeLost
            || notice.code == IAudioCaptureChannel::NotifyCaptureModeMade;
        if (aboutChoice && m_engine.modeChoicesAsked.load() != notice.choice)
            continue;
        channel->on_notify(notice.code, notice.value, 0);
    }
}
