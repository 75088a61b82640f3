// Channels that call the engine back from inside its callbacks: the reconnection's
// notifications (the accompaniment that cannot come back after a restart, the stream lost and
// back) and the data callbacks (capture packets, a player channel's queue report). Every such
// call returns; a call that has not after a generous watchdog hangs. The server is this
// program's own, so killing it disturbs no other test.
#include "engine_test_support.h"
#include "notice_channel.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "own_sound_server.h"
#include "platform/server_watch.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;
using testsupport::TonePlayer;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-reentry" : "pulse-engine-reentry-portaudio");

// A connection's switch to the shared ring buffer its server offers, cut by a server that goes
// at that moment: while armed, the first switch (made on `cutThread`, where that is set) kills
// the server first.
std::atomic<bool> cutArmed { false };
std::atomic<std::thread::id> cutThread {};
std::atomic<bool> cutMade { false };
// The cut waits while this is set.
std::atomic<bool> cutHeld { false };

// A hung callback holds the channel call lock for good: nothing after it could finish.
void endIfHung(bool returned, const char *what)
{
    if (returned)
        return;
    std::fprintf(stderr, "%s did not return\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Calls `start` until it succeeds, for at most `milliseconds`: an opening or a start that
// outlasts its bound on a busy machine is the keeper's to finish, and starting fails until it
// has.
bool startedWithin(const std::function<bool()> &start, int milliseconds)
{
    return waitFor(start, milliseconds);
}

// Runs `call` from its queue report (code 500) while `armed`; counts the calls that returned.
class CallingPlayer : public IAudioPlayerChannel {
public:
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int code, int, int) override
    {
        if (code != 500)
            return 0;
        ++reports;
        if (armed.load() && call) {
            call(*this);
            ++returned;
        }
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override { }
    std::function<void(CallingPlayer &)> call;
    std::atomic<bool> armed { false };
    std::atomic<int> reports { 0 };
    std::atomic<int> returned { 0 };
};

// Runs `call` from each packet while `armed`; counts the calls that returned.
class CallingCapture : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *, int, int, double) override
    {
        ++packets;
        if (armed.load() && call) {
            call();
            ++returned;
        }
    }
    std::function<void()> call;
    std::atomic<bool> armed { false };
    std::atomic<int> packets { 0 };
    std::atomic<int> returned { 0 };
};

bool hasPlayer(IAudioStream *stream, IAudioPlayerChannel *channel)
{
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    std::lock_guard<std::recursive_mutex> guard(d->engineLock);
    return d->players.count(channel) != 0;
}

class Reentry : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
    }
    void TearDown() override
    {
        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
        stream->closeCapture(); // no callback reaches the channels after these
        stream->closePlayer();
    }
    // Opens the capture on `channel` and the output on `output` and starts the capture; true
    // once the microphone records.
    static bool recordsTheMicrophone(NoticeChannel &channel, CallingPlayer &output)
    {
        stream->openCapture(-1, &channel);
        stream->openPlayer(-1, &output);
        return startedWithin([&] { return stream->startCapture(); }, 60000)
            && waitFor([&] { return channel.packets.load() > 0; }, 60000);
    }
    void answerTheReconnectionNotices();
};

// The player's program is gone when the server comes back: the capture channel hears 601 and
// answers it as an application would, by choosing again, starting, and dropping a channel.
void Reentry::answerTheReconnectionNotices()
{
    testsupport::TempDir folder;
    const std::string playerPath = copyOfTonePlayer(folder.path(), "reentry_player");
    ASSERT_FALSE(playerPath.empty());
    auto player = std::make_unique<TonePlayer>(playerPath, 440, 0.3);

    NoticeChannel channel(stream);
    CallingPlayer output(stream);
    CallingPlayer other(stream);
    const StreamsClosedAtExit closed(stream);
    // On a busy machine an opening can outlast its bound: the keeper then opens the stream,
    // and starting it fails until it has.
    stream->openCapture(-1, &channel);
    stream->openPlayer(-1, &output);
    ASSERT_TRUE(waitFor([&] { return stream->addPlayerChannel(&other); }, 60000));
    ASSERT_TRUE(startedWithin([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() > 0; }, 60000));
    const CaptureSettings accompaniment = captureSettings(2, playerPath, 3);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;

    std::atomic<int> startedOnLoss { -1 };
    std::atomic<int> startedWhenBack { -1 };
    channel.setHook(IAudioCaptureChannel::NotifyDeviceLost, [&](int which) {
        if (which == 0)
            startedOnLoss = stream->startCapture();
        stream->stopCapture();
    });
    channel.setHook(IAudioCaptureChannel::NotifyDeviceBack, [&](int which) {
        if (which == 0)
            startedWhenBack = stream->startCapture();
    });
    struct {
        std::atomic<bool> returned { false };
        bool sameRefused = false;
        int sameCode = 0;
        bool microphoneTaken = false;
        bool restarted = false;
    } at601;
    channel.setHook(IAudioCaptureChannel::NotifyCaptureModeLost, [&](int) {
        CaptureError again {};
        at601.sameRefused = !stream->setCaptureMode(&accompaniment, &again);
        at601.sameCode = again.code;
        const CaptureSettings microphone = captureSettings(1, "", 1);
        at601.microphoneTaken = stream->setCaptureMode(&microphone, nullptr);
        stream->stopCapture();
        at601.restarted = stream->startCapture();
        stream->removeChannel(&other);
        stream->setVolume(0.8f);
        at601.returned = true;
    });

    server.kill();
    player.reset(); // its stream died with the server
    std::remove(playerPath.c_str()); // uninstalled meanwhile
    ASSERT_TRUE(server.start());

    // The accompaniment is tried for a few seconds before the channel is told.
    endIfHung(waitFor([&] { return at601.returned.load(); }, 60000),
        "the capture channel's answer to 601");
    EXPECT_TRUE(at601.sameRefused);
    EXPECT_EQ(at601.sameCode, -41);
    EXPECT_TRUE(at601.microphoneTaken);
    if (!at601.restarted) {
        // On a busy machine the start from the notice can fail and leave the stream open, not
        // lost: on the server's road it cannot have the stream's event thread within its
        // bound; on PortAudio's road the stop just before it was left to PortAudio's thread
        // (the stream's start after the restart was still under way), and no start is made
        // before that stop has returned. Or a PortAudio call outlasted its bound and gave the
        // stream up: it is told lost, opened again and told back. Either way it is started
        // again, as Record would be, until it takes.
        EXPECT_TRUE(startedWithin([&] { return stream->startCapture(); }, 60000))
            << "the microphone starts after the notification";
    }
    EXPECT_FALSE(hasPlayer(stream, &other));
    EXPECT_TRUE(hasPlayer(stream, &output));
    if (onServerRoad()) {
        EXPECT_EQ(startedOnLoss.load(), 0) << "a lost stream does not start";
        EXPECT_EQ(startedWhenBack.load(), 1) << "a stream told back starts";
    }
    const int packets = channel.packets.load();
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= packets + 3; }, 60000))
        << "the microphone records after the calls";
}

TEST_F(Reentry, CallsFromTheReconnectionNoticesReturn)
{
    answerTheReconnectionNotices();
}

// The same with every stream start slower than the engine waits for it (a busy machine): the
// start after the restart is still under way when 601 comes, so the answer's stop is left to
// PortAudio's thread and its start is refused until that stop has returned.
TEST_F(Reentry, CallsFromTheReconnectionNoticesReturnWhileStreamStartsAreSlow)
{
    if (onServerRoad())
        GTEST_SKIP() << "the device streams do not go through PortAudio";
    // Longer than the engine waits for a start (0.8 s), and than the accompaniment is tried
    // after the restart before 601 is told.
    setenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS", "6000", 1);
    answerTheReconnectionNotices();
    unsetenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS");
}

// The server goes while the player's capture is still joining it (it was chosen a moment
// before, on a busy machine): the accompaniment is told lost all the same once the server is
// back without the player, and a player chosen then is taken.
TEST_F(Reentry, ServerGoneAsThePlayerCaptureJoinsIt)
{
    testsupport::TempDir folder;
    const std::string playerPath = copyOfTonePlayer(folder.path(), "joining_player");
    ASSERT_FALSE(playerPath.empty());
    auto player = std::make_unique<TonePlayer>(playerPath, 440, 0.3);

    NoticeChannel channel(stream);
    CallingPlayer output(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(recordsTheMicrophone(channel, output));
    std::atomic<int> lostCode { 0 };
    channel.setHook(
        IAudioCaptureChannel::NotifyCaptureModeLost, [&](int code) { lostCode = code; });

    cutArmed = true;
    const CaptureSettings accompaniment = captureSettings(2, playerPath, 3);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;
    // Cut as it joins where the server offers the switch; otherwise killed once it records.
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    EXPECT_TRUE(waitFor([&] { return cutMade.load() || d->accompaniment.mixing(); }, 60000));
    cutArmed = false;
    server.kill();
    player.reset();
    std::remove(playerPath.c_str());
    ASSERT_TRUE(server.start());

    endIfHung(waitFor([&] { return lostCode.load() != 0; }, 60000),
        "the accompaniment's loss after a server that went as its capture joined it");
    EXPECT_EQ(lostCode.load(), -41);
    const std::string nextPath = copyOfTonePlayer(folder.path(), "next_player");
    ASSERT_FALSE(nextPath.empty());
    const TonePlayer next(nextPath, 440, 0.3);
    const CaptureSettings nextChoice = captureSettings(2, nextPath, 3);
    EXPECT_TRUE(waitFor(
        [&] {
            CaptureError again {};
            return stream->setCaptureMode(&nextChoice, &again) && again.code == 0;
        },
        60000))
        << "a player chosen after the loss is taken";
}

// The server goes again just as the engine's server watch joins it after a restart: once a
// server stays, the microphone is opened on it and told back.
TEST_F(Reentry, ServerGoneAsTheWatchJoinsIt)
{
    using sonvia::ServerWatch;
    NoticeChannel channel(stream);
    CallingPlayer output(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(recordsTheMicrophone(channel, output));

    // The watch's listeners run on its thread: only its joining is cut, not the streams'.
    std::atomic<std::thread::id> watchThread {};
    const int listener
        = ServerWatch::addListener([&] { watchThread = std::this_thread::get_id(); });
    server.kill();
    const bool gone = waitFor(
        [&] {
            return watchThread.load() != std::thread::id()
                && ServerWatch::presence() == ServerWatch::Presence::Absent;
        },
        60000);
    ServerWatch::removeListener(listener);
    ASSERT_TRUE(gone) << "the watch hears the server go";
    const size_t before = channel.codesFor(0).size();
    cutMade = false;
    cutThread = watchThread.load();
    cutArmed = true;
    // A start the cut kills is not seen up by whoever started it.
    const bool started = server.start();
    EXPECT_TRUE(started || cutMade.load());
    EXPECT_TRUE(waitFor(
        [&] { return cutMade.load() || ServerWatch::presence() == ServerWatch::Presence::Ready; },
        60000));
    cutArmed = false;
    cutThread = std::thread::id();
    if (!server.running()) {
        ASSERT_TRUE(server.start()); // the one that stays
    }

    endIfHung(waitFor(
                  [&] {
                      const std::vector<int> codes = channel.codesFor(0);
                      return std::find(codes.begin() + long(before), codes.end(),
                                 IAudioCaptureChannel::NotifyDeviceBack)
                          != codes.end();
                  },
                  60000),
        "the microphone's return after a server that went as the watch joined it");
}

// How much of a window each thread of this process spent running or waiting to run (the
// scheduler's own counts): a thread that spins stays near all of it, however many other
// programs share the machine, while one that waits for data stays far below. A thread that
// hardly ran is not spinning, whatever its wait: on a busy machine the kernel has counted an
// idle thread, asleep on its condition variable, as waiting to run for whole seconds.
class ThreadLoad {
public:
    ThreadLoad() { sample(); }
    // The busiest thread's share of the time since the last look, among those that ran for at
    // least 1 % of it, once a second has passed (-1 before then). A spinning thread gets far
    // more than that on two cores shared with dozens of others.
    double busiestShare()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - m_since).count();
        if (seconds < 1.0)
            return -1;
        const std::map<std::string, Counts> before = std::move(m_counts);
        sample();
        double busiest = 0;
        for (const auto &[thread, counts] : m_counts) {
            const auto earlier = before.find(thread);
            if (earlier == before.end())
                continue;
            const double running = double(counts.running - earlier->second.running);
            const double waiting = double(counts.waiting - earlier->second.waiting);
            const double share = (running + waiting) / (seconds * 1e9);
            if (running < 0.01 * seconds * 1e9)
                continue;
            if (share > busiest) {
                busiest = share;
                m_busiest = thread;
                m_runningShare = running / (seconds * 1e9);
                m_sleeps = counts.sleeps - earlier->second.sleeps;
            }
        }
        return busiest;
    }

    // The busiest thread of the last look: its name, how much of the time it ran, how often it
    // went to sleep by itself, and where it stands.
    std::string describeBusiest() const
    {
        const std::filesystem::path task = std::filesystem::path("/proc/self/task") / m_busiest;
        return "thread " + m_busiest + " (" + firstLine(task / "comm") + "): running "
            + std::to_string(m_runningShare) + " of the time, slept " + std::to_string(m_sleeps)
            + " times by itself; kernel wait " + firstLine(task / "wchan") + "; scheduling "
            + policyOf(task) + "\n" + stackOf(m_busiest);
    }

private:
    struct Counts {
        long long running = 0; // nanoseconds
        long long waiting = 0; // nanoseconds, ready to run
        long long sleeps = 0; // voluntary context switches
    };

    static std::string firstLine(const std::filesystem::path &path)
    {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // The "policy" line of the scheduler's account (5 is SCHED_IDLE).
    static std::string policyOf(const std::filesystem::path &task)
    {
        std::ifstream in(task / "sched");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("policy", 0) == 0)
                return line.substr(line.find(':') + 1);
        return "unknown";
    }

    // One thread's stack, from a debugger attached for a moment (empty where there is none).
    // Its output goes to a file: this process stands still while it writes.
    static std::string stackOf(const std::string &thread)
    {
        const testsupport::TempDir folder;
        const std::string stacks = folder.path() + "/stacks.txt";
        const std::string command = "gdb -batch -p " + std::to_string(getpid())
            + " -ex 'thread apply all bt 30' >'" + stacks + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(stacks);
        const std::string all(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // gdb heads each thread's stack with "Thread N (... (LWP <id>) ...):".
        const size_t head = all.find("(LWP " + thread + ")");
        if (head == std::string::npos)
            return {};
        const size_t from = all.rfind("\nThread ", head);
        const size_t to = all.find("\nThread ", head);
        return all.substr(from == std::string::npos ? 0 : from,
            to == std::string::npos ? std::string::npos : to - from);
    }

    void sample()
    {
        m_since = std::chrono::steady_clock::now();
        m_counts.clear();
        std::error_code error;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            Counts counts;
            std::ifstream schedstat(task.path() / "schedstat");
            if (!(schedstat >> counts.running >> counts.waiting))
                continue;
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    counts.sleeps = std::stoll(line.substr(line.find(':') + 1));
            m_counts[task.path().filename().string()] = counts;
        }
    }

    std::chrono::steady_clock::time_point m_since;
    std::map<std::string, Counts> m_counts; // by thread id
    std::string m_busiest;
    double m_runningShare = 0;
    long long m_sleeps = 0;
};

// Within a minute, a second in which no thread of this process was running or ready to run
// for three quarters of it.
void expectNoThreadStaysBusy()
{
    ThreadLoad load;
    double busiest = 0;
    const bool calm = waitFor(
        [&] {
            const double share = load.busiestShare();
            if (share < 0)
                return false;
            busiest = share;
            return busiest < 0.75;
        },
        60000);
    EXPECT_TRUE(calm) << "a thread stays busy: " << busiest
                      << " of the time running or ready to run; "
                      << (calm ? std::string() : load.describeBusiest());
}

// The server goes as the system sound's capture joins it: no thread is left spinning on the
// dead connection, and the accompaniment comes once a server answers again.
TEST_F(Reentry, ServerGoneAsTheSystemSoundCaptureJoinsIt)
{
    NoticeChannel channel(stream);
    CallingPlayer output(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(recordsTheMicrophone(channel, output));

    cutMade = false;
    cutArmed = true;
    // Cut once the choice has returned, the capture going on without it.
    cutHeld = true;
    const CaptureSettings karaoke = captureSettings(1, "", 3);
    CaptureError error {};
    // On a busy machine a capture slower than the choice's bound is refused; chosen again
    // below once the server is back.
    const bool taken = stream->setCaptureMode(&karaoke, &error);
    cutHeld = false;
    if (!taken) {
        EXPECT_EQ(error.code, -31);
    }
    // Cut as it joins where the server offers the switch; otherwise killed once it records.
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    EXPECT_TRUE(
        waitFor([&] { return cutMade.load() || !taken || d->accompaniment.mixing(); }, 60000));
    cutArmed = false;
    const size_t before = channel.codesFor(0).size();
    server.kill();
    ASSERT_TRUE(server.start());

    // Checked through to the end: a thread left spinning is the fault looked for.
    const bool back = waitFor(
        [&] {
            const std::vector<int> codes = channel.codesFor(0);
            return std::find(codes.begin() + long(before), codes.end(),
                       IAudioCaptureChannel::NotifyDeviceBack)
                != codes.end();
        },
        60000);
    EXPECT_TRUE(back) << "the microphone is told back";
    if (!taken) {
        EXPECT_TRUE(waitFor(
            [&] {
                CaptureError again {};
                return stream->setCaptureMode(&karaoke, &again);
            },
            60000))
            << "chosen again once the server is back";
    }
    // Its audio waits while the microphone is not started, mixed by nothing yet (what was
    // mixed before the kill is forgotten once the capture delivers again).
    EXPECT_TRUE(waitFor(
        [&] { return !d->accompaniment.mixing() && d->accompaniment.queuedFrames() > 0; }, 60000))
        << "the system sound is captured again";
    // Started again once told back, as Record would be.
    if (back) {
        EXPECT_TRUE(startedWithin([&] { return stream->startCapture(); }, 60000));
        EXPECT_TRUE(waitFor([&] { return d->accompaniment.mixing(); }, 60000))
            << "the system sound is mixed";
    }
    expectNoThreadStaysBusy();
}

// The server goes as the engine's microphone stream joins it: no thread is left spinning on
// the dead connection, and the microphone records once a server answers again. (On PortAudio's
// road the connection is PortAudio's own.)
TEST_F(Reentry, ServerGoneAsTheMicrophoneStreamJoinsIt)
{
    if (!onServerRoad())
        GTEST_SKIP() << "the device streams go through PortAudio";
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    cutMade = false;
    cutArmed = true;
    // Cut as it joins where the server offers the switch, which an opening waits for;
    // otherwise killed once it records.
    const bool opened = stream->openCapture(-1, &channel);
    cutArmed = false;
    if (opened) {
        EXPECT_TRUE(startedWithin([&] { return stream->startCapture(); }, 60000));
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() > 0; }, 60000));
    }
    server.kill();
    ASSERT_TRUE(server.start());

    // Started as Record would be, once the stream is open again.
    const int packets = channel.packets.load();
    EXPECT_TRUE(waitFor(
        [&] {
            stream->startCapture();
            return channel.packets.load() >= packets + 3;
        },
        60000))
        << "the microphone records on the server that came back";
    expectNoThreadStaysBusy();
}

struct CallCase {
    const char *name;
    // Runs inside a capture packet (`player` null) or a player channel's queue report.
    std::function<void(IAudioStream *stream, CallingPlayer &spare, int round)> call;
};

// Calls a data callback makes: each returns, and the paths go on.
TEST_F(Reentry, CallsFromDataCallbacksReturn)
{
    const CaptureSettings microphone = captureSettings(1, "", 1);
    const CaptureSettings karaoke = captureSettings(1, "", 3);
    const std::vector<CallCase> cases = {
        { "volume and mute",
            [](IAudioStream *s, CallingPlayer &, int round) {
                s->setVolume(round % 2 ? 0.4f : 0.8f);
                s->setMute(false);
                (void)s->volume();
                (void)s->mute();
            } },
        { "capture mode",
            [&](IAudioStream *s, CallingPlayer &, int round) {
                CaptureError error {};
                s->setCaptureMode(round % 2 ? &microphone : &karaoke, &error);
            } },
        { "add and remove another player channel",
            [](IAudioStream *s, CallingPlayer &spare, int round) {
                if (round % 2)
                    s->removeChannel(&spare);
                else
                    s->addPlayerChannel(&spare);
            } },
    };
    for (const bool fromPlayer : { false, true }) {
        for (const CallCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromPlayer ? " from a player" : " from capture"));
            CallingCapture capture(stream);
            CallingPlayer output(stream);
            CallingPlayer spare(stream);
            const StreamsClosedAtExit closed(stream);
            // An opening or a start that outlasts its bound on a busy machine: the keeper
            // opens the stream again, and starting it fails until it has.
            stream->openCapture(-1, &capture);
            stream->openPlayer(-1, &output);
            int rounds = 0;
            if (fromPlayer)
                output.call = [&](CallingPlayer &) { c.call(stream, spare, rounds++); };
            else
                capture.call = [&] { c.call(stream, spare, rounds++); };
            ASSERT_TRUE(startedWithin([&] { return stream->startCapture(); }, 60000));
            ASSERT_TRUE(startedWithin([&] { return stream->startPlayer(); }, 60000));
            (fromPlayer ? output.armed : capture.armed) = true;
            const std::atomic<int> &returned = fromPlayer ? output.returned : capture.returned;
            endIfHung(waitFor([&] { return returned.load() >= 4; }, 60000), c.name);
            (fromPlayer ? output.armed : capture.armed) = false;
            const int packets = capture.packets.load();
            const int reports = output.reports.load();
            EXPECT_TRUE(waitFor(
                [&] {
                    return capture.packets.load() >= packets + 2
                        && output.reports.load() >= reports + 2;
                },
                60000))
                << "capture and playback go on";
            stream->setCaptureMode(&microphone, nullptr);
            stream->closeCapture();
            stream->closePlayer();
        }
    }
}

// A player channel that drops itself, or the other channel, from its queue report while
// another channel is being played too.
TEST_F(Reentry, PlayerChannelRemovedFromItsOwnReport)
{
    for (const bool itself : { true, false }) {
        SCOPED_TRACE(itself ? "itself" : "the other channel");
        CallingPlayer first(stream);
        CallingPlayer second(stream);
        const StreamsClosedAtExit closed(stream);
        stream->openPlayer(-1, &first); // opened by the keeper should it outlast its bound
        // Added once the output is open.
        ASSERT_TRUE(waitFor([&] { return stream->addPlayerChannel(&second); }, 60000));
        CallingPlayer &removed = itself ? first : second;
        first.call = [&](CallingPlayer &) { stream->removeChannel(&removed); };
        // Packets waiting, so that each report comes with a decoded buffer.
        const unsigned char silence = 0;
        for (int i = 0; i < 20; ++i) {
            first.write(&silence, 1, 4096, 0);
            second.write(&silence, 1, 4096, 0);
        }
        ASSERT_TRUE(startedWithin([&] { return stream->startPlayer(); }, 60000));
        first.armed = true;
        endIfHung(waitFor([&] { return first.returned.load() >= 1; }, 60000), "removeChannel");
        EXPECT_FALSE(hasPlayer(stream, &removed));
        CallingPlayer &kept = itself ? second : first;
        const int reports = kept.reports.load();
        EXPECT_TRUE(waitFor([&] { return kept.reports.load() >= reports + 3; }, 60000))
            << "the remaining channel is played";
        stream->closePlayer();
    }
}

} // namespace

// The client library's own switch, reached through this program ahead of the library.
extern "C" __attribute__((visibility("default"))) void pa_pstream_set_srbchannel(
    void *stream, void *channel)
{
    using Switch = void (*)(void *, void *);
    static const auto real
        = reinterpret_cast<Switch>(dlsym(RTLD_NEXT, "pa_pstream_set_srbchannel"));
    const std::thread::id only = cutThread.load();
    if (channel && (only == std::thread::id() || only == std::this_thread::get_id())
        && cutArmed.exchange(false)) {
        while (cutHeld.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.kill();
        cutMade = true;
    }
    if (real)
        real(stream, channel);
}
