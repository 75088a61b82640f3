// The engine made while the sound server is held (its process stopped, as a server too busy
// to answer): construction and the window's calls return all the same, and once the server
// goes on, Record works. A call that has not returned after a watchdog's generous deadline
// hangs. The server is this program's own, so holding it disturbs no other test. Each run
// forces a device road (a held server counts as present, so left alone the engine would take
// the server's) and checks that the streams took it.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"

#include "own_sound_server.h"
#include "platform/portaudio_worker.h"
#include "platform/server_watch.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;
using namespace enginetest;

namespace {

// One folder per road: the runs may go on at once.
std::string folderName()
{
    const char *road = std::getenv("SONVIA_DEVICE_ROAD");
    return std::string("pulse-engine-held-") + (road ? road : "probed");
}

OwnSoundServer server(folderName());

// The road the run forces; the server's where none is forced.
bool serverRoadExpected()
{
    const char *road = std::getenv("SONVIA_DEVICE_ROAD");
    return !road || std::string(road) != "portaudio";
}

class CountingChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *, int, int, double) override { ++packets; }
    std::atomic<int> packets { 0 };
};

#if defined(__SANITIZE_THREAD__)
constexpr bool UnderThreadChecker = true;
#else
constexpr bool UnderThreadChecker = false;
#endif

TEST(HeldServer, EngineIsMadeAndAnswersWhileTheServerIsHeld)
{
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = nullptr;
    std::future<void> made; // waited for after the server goes on, should it hang
    std::unique_ptr<CountingChannel> channel;
    std::future<void> calls;
    ASSERT_TRUE(server.holdServer(true));
    const struct Release {
        ~Release() { server.holdServer(false); } // also when the test ends early
    } release;

    // Construction probes the server and PortAudio's devices: each gives up in time. (Under
    // the thread checker the probes' own work takes some 20 s in all.)
    made = std::async(std::launch::async, [&] { stream = holder.getAudioStream(); });
    ASSERT_EQ(made.wait_for(std::chrono::seconds(UnderThreadChecker ? 60 : 15)),
        std::future_status::ready)
        << "making the engine hangs";
    ASSERT_NE(stream, nullptr);
    channel = std::make_unique<CountingChannel>(stream);

    calls = std::async(std::launch::async, [&] {
        if (stream->openCapture(-1, channel.get()))
            stream->startCapture();
        stream->stopCapture();
        if (stream->openPlayer(-1, nullptr))
            stream->startPlayer();
        stream->stopPlayer();
        stream->closePlayer();
    });
    // Each opening on PortAudio's road waits a bounded moment for PortAudio's start, which the
    // held server holds up: ten times as long under the thread checker.
    EXPECT_EQ(calls.wait_for(std::chrono::seconds(UnderThreadChecker ? 60 : 10)),
        std::future_status::ready)
        << "Record, Stop and Play hang";

    ASSERT_TRUE(server.holdServer(false));
    calls.wait();
    EXPECT_TRUE(waitFor(
        [&] { return stream->openCapture(-1, channel.get()) && stream->startCapture(); }, 60000))
        << "Record works once the server goes on";
    EXPECT_TRUE(waitFor([&] { return channel->packets.load() >= 3; }, 60000));
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    EXPECT_EQ(d->microphone.onServerRoad(), serverRoadExpected()) << "the microphone's road";
    EXPECT_TRUE(waitFor([&] { return stream->openPlayer(-1, nullptr); }, 60000));
    EXPECT_TRUE(d->output.isOpen());
    EXPECT_EQ(d->output.onServerRoad(), serverRoadExpected()) << "the output's road";
    stream->closePlayer();
    stream->closeCapture(); // the channel ends with this test
}

// Keeps the capture channel's notices.
class NoticeChannel : public CountingChannel {
public:
    using CountingChannel::CountingChannel;
    int on_notify(int code, int value, int) override
    {
        std::lock_guard<std::mutex> guard(lock);
        codes.push_back(code);
        told += std::to_string(code) + "(" + std::to_string(value) + ") ";
        return 0;
    }
    // Heard since the first `from` notices.
    bool heard(int code, size_t from = 0)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(codes.begin() + long(std::min(from, codes.size())), codes.end(), code)
            != codes.end();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return codes.size();
    }
    std::string all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return told;
    }
    std::string told;
    std::mutex lock;
    std::vector<int> codes;
};

// The server hangs while the engine runs. The engine learns so by itself, before any call
// asks: a choice made then waits on nothing, is kept (told as waiting), and is made once the
// server goes on. A choice while the server answers is made at once, as before. Whether a
// call waited on the server is what the watch counts for the calling thread: a duration
// would be the machine's load as much as the engine's.
TEST(HeldServer, ChoiceWhileTheServerHangsWaitsOnNothing)
{
    if (!serverRoadExpected())
        GTEST_SKIP() << "the choice does not depend on the device road: run once";
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    NoticeChannel channel(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    const CaptureSettings player = captureSettings(2, TONE_PLAYER_PATH, 3);
    const CaptureSettings microphone = captureSettings(1, "", 1);
    const StreamsClosedAtExit closed(stream);

    CaptureError error {};
    const int keptBefore = logLinesWith(programLogFolder(), KeptForAnotherChange);
    ASSERT_TRUE(stream->setCaptureMode(&player, &error));
    if (logLinesWith(programLogFolder(), KeptForAnotherChange) == keptBefore) {
        EXPECT_EQ(error.code, 0) << "a choice while the server answers is made at once";
    } else {
        EXPECT_TRUE(waitFor(
            [&] { return channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade); }, 60000))
            << "a choice that met the keeper at work is made a moment later";
    }
    ASSERT_TRUE(stream->setCaptureMode(&microphone, nullptr));

    using Clock = std::chrono::steady_clock;
    double tookMs = 0;
    {
        ASSERT_TRUE(server.holdServer(true));
        const struct Release {
            ~Release() { server.holdServer(false); }
        } release;
        // Longer than any bound the window's calls wait for an answer.
        ASSERT_TRUE(waitFor([] { return sonvia::ServerWatch::unansweredMs() > 1000; }, 60000))
            << "the engine does not learn by itself that the server hangs";
        const unsigned waitedBefore = sonvia::ServerWatch::waitsInVain();
        const Clock::time_point begun = Clock::now();
        error = {};
        EXPECT_TRUE(stream->setCaptureMode(&player, &error));
        tookMs = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
        EXPECT_EQ(error.code, CaptureWaitsForServer) << "the choice is kept, told as waiting";
        EXPECT_EQ(sonvia::ServerWatch::waitsInVain(), waitedBefore)
            << "the choice waited on the hung server (" << tookMs << " ms)";
    }
    std::printf("a choice while the server hangs took %.1f ms\n", tookMs);
    RecordProperty("choiceWhileHungUs", int(tookMs * 1000));
    EXPECT_TRUE(
        waitFor([&] { return channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade); }, 30000))
        << "the kept choice is made once the server goes on";
    ASSERT_TRUE(stream->setCaptureMode(&microphone, nullptr));
}

// Stop, Play and Record while the server hangs, once the engine knows it does: each returns
// at once, and none of them leaves a call behind that overran its bound, for which the engine
// would give its stream up and make it anew once the server answers. On the server's road
// Play and Record are taken, and done once the server goes on, with no press again: a server
// that answers late, as on a busy machine, loses no take. On PortAudio's road, whose start
// would wait for the server, the keeper starts the streams once it answers; the Stop pressed
// during the hang ends first. The microphone runs when the hang begins, the output is
// stopped.
TEST(HeldServer, RecordStopAndPlayWhileTheServerHangsWaitOnNothing)
{
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
    stream->stopPlayer();
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 60000));
    const unsigned microphoneOpening = d->microphone.opening();
    const unsigned outputOpening = d->output.opening();
    const size_t toldBefore = channel.count();

    using Clock = std::chrono::steady_clock;
    const auto timed = [](const std::function<void()> &call) {
        const Clock::time_point begun = Clock::now();
        call();
        return std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
    };
    double stopMs = 0;
    double recordMs = 0;
    double playMs = 0;
    {
        ASSERT_TRUE(server.holdServer(true));
        const struct Release {
            ~Release() { server.holdServer(false); }
        } release;
        ASSERT_TRUE(waitFor([] { return sonvia::ServerWatch::hung(); }, 60000))
            << "the engine does not learn by itself that the server hangs";
        stopMs = timed([&] { stream->stopCapture(); });
        playMs = timed([&] { EXPECT_TRUE(stream->startPlayer()) << "Play while it hangs"; });
        recordMs = timed([&] { EXPECT_TRUE(stream->startCapture()) << "Record while it hangs"; });
    }
    std::printf("while the server hangs: Stop %.1f ms, Play %.1f ms, Record %.1f ms\n", stopMs,
        playMs, recordMs);
    RecordProperty("stopWhileHungUs", int(stopMs * 1000));
    RecordProperty("playWhileHungUs", int(playMs * 1000));
    RecordProperty("recordWhileHungUs", int(recordMs * 1000));

    const int before = channel.packets.load();
    const int played = player.buffers.load();
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 3; }, 60000))
        << "the Record taken during the hang records; heard: " << channel.all();
    EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= played + 3; }, 60000))
        << "the Play taken during the hang plays; heard: " << channel.all();
    EXPECT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000)) << "Record after the hang";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 3; }, 60000));
    EXPECT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000)) << "Play after the hang";
    EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= played + 3; }, 60000));
    EXPECT_EQ(d->microphone.opening(), microphoneOpening)
        << "the microphone was given up; heard: " << channel.all();
    EXPECT_EQ(d->output.opening(), outputOpening)
        << "the output was given up; heard: " << channel.all();
    EXPECT_FALSE(channel.heard(IAudioCaptureChannel::NotifyDeviceLost, toldBefore))
        << "heard: " << channel.all();
    stream->stopPlayer();
    stream->stopCapture();
}

// A server that answers but is slow to make or end a stream (a busy machine), on PortAudio's
// road: PortAudio's calls on a stream are made slow, each case its own, with the microphone
// open. Whether a call waited for one is the bound the calling thread waited out on
// PortAudio's thread, not a duration, which would be the machine's load as much as the
// engine's.
class SlowStreamCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (serverRoadExpected())
            GTEST_SKIP() << "the device streams do not go through PortAudio";
        programLogFolder();
        ASSERT_TRUE(server.running());
        ASSERT_NE(stream, nullptr);
        d = static_cast<AudioStream *>(stream)->d_func();
        ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    }

    Sonvia holder;
    IAudioStream *const stream = holder.getAudioStream();
    AudioStreamPrivate *d = nullptr;
    NoticeChannel channel { stream };
    const StreamsClosedAtExit closed { stream };
    // A brief answer of the server; ten times as long under the thread checker.
    const int briefMs = (UnderThreadChecker ? 10 : 1) * AudioCapture::BriefOpenMs;
};

// A server that answers but makes a stream slowly (a busy machine): on PortAudio's road the
// start makes the ALSA plug-in's stream on the server, and Record waits for it no longer than
// for a brief answer of the server. The start goes on on PortAudio's thread and the take
// begins once it has. A Stop pressed while it is still under way, and a Record after it, are
// taken too, and the stream is never given up.
TEST_F(SlowStreamCalls, RecordOnAServerThatMakesTheStreamSlowlyWaitsOnlyBriefly)
{
    const unsigned opening = d->microphone.opening();
    const size_t toldBefore = channel.count();

    // Far longer than any bound the engine waits for a start.
    setenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS", "3000", 1);
    const int waitedBefore = sonvia::portaudio::waitedOnOverruns();
    EXPECT_TRUE(stream->startCapture()) << "Record refused for a slow start";
    const int waitedMs = sonvia::portaudio::waitedOnOverruns() - waitedBefore;
    std::printf(
        "Record on a server that makes the stream slowly waited %d ms for PortAudio\n", waitedMs);
    RecordProperty("recordSlowStreamWaitedMs", waitedMs);
    EXPECT_LE(waitedMs, briefMs) << "Record waited for the slow start";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 60000))
        << "the take begins once the stream runs; heard: " << channel.all();

    stream->stopCapture();
    EXPECT_TRUE(stream->startCapture()) << "Record again, its start as slow";
    stream->stopCapture(); // while that start is still under way
    unsetenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS");
    const int before = channel.packets.load();
    EXPECT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000)) << "Record after it";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 3; }, 60000))
        << "heard: " << channel.all();
    stream->stopCapture();
    EXPECT_EQ(d->microphone.opening(), opening)
        << "the microphone was given up; heard: " << channel.all();
    EXPECT_FALSE(channel.heard(IAudioCaptureChannel::NotifyDeviceLost, toldBefore))
        << "heard: " << channel.all();
}

// Play pressed while Record's slow start still goes on (a busy server, PortAudio's road): the
// output's start waits its turn behind it on PortAudio's thread, briefly for the window, and
// plays once it has run. Neither stream is given up.
TEST_F(SlowStreamCalls, PlayWhileASlowStartGoesOnPlaysInItsTurn)
{
    CountingPlayer player(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 30000));
    const unsigned microphoneOpening = d->microphone.opening();
    const unsigned outputOpening = d->output.opening();
    const size_t toldBefore = channel.count();

    setenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS", "3000", 1);
    EXPECT_TRUE(stream->startCapture()) << "Record";
    // Play as the window does: the microphone stops, the output starts.
    stream->stopPlayer();
    stream->stopCapture();
    const int waitedBefore = sonvia::portaudio::waitedOnOverruns();
    EXPECT_TRUE(stream->startPlayer()) << "Play behind the slow start";
    EXPECT_LE(sonvia::portaudio::waitedOnOverruns() - waitedBefore, briefMs)
        << "Play waited for the slow start";
    unsetenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS");
    EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= 10; }, 60000))
        << "the output plays once its start has run; heard: " << channel.all();
    stream->stopPlayer();
    EXPECT_EQ(d->microphone.opening(), microphoneOpening) << "heard: " << channel.all();
    EXPECT_EQ(d->output.opening(), outputOpening) << "heard: " << channel.all();
    EXPECT_FALSE(channel.heard(IAudioCaptureChannel::NotifyDeviceLost, toldBefore))
        << "heard: " << channel.all();
}

// A server that answers but ends a stream slowly (a busy machine): on PortAudio's road Stop
// and closing the microphone wait for the abort and the close no longer than for a brief
// answer of the server, and neither gives the stream up. A Record pressed behind the slow stop
// records once it has ended; opening the microphone again behind the slow close opens it once
// the close is done.
TEST_F(SlowStreamCalls, StopAndCloseOnAServerThatEndsTheStreamSlowlyWaitOnlyBriefly)
{
    ASSERT_TRUE(stream->startCapture());
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 30000))
        << "heard: " << channel.all();
    const size_t toldBefore = channel.count();

    // Far longer than any bound the engine waits.
    setenv("SONVIA_TEST_PA_STREAM_STOP_DELAY_MS", "3000", 1);
    int waitedBefore = sonvia::portaudio::waitedOnOverruns();
    stream->stopCapture();
    EXPECT_LE(sonvia::portaudio::waitedOnOverruns() - waitedBefore, briefMs)
        << "Stop waited for the slow abort";
    const int before = channel.packets.load();
    EXPECT_TRUE(stream->startCapture()) << "Record behind the slow stop";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 3; }, 60000))
        << "the take begins once the stop has ended; heard: " << channel.all();
    stream->stopCapture();
    EXPECT_FALSE(channel.heard(IAudioCaptureChannel::NotifyDeviceLost, toldBefore))
        << "the microphone was given up; heard: " << channel.all();

    waitedBefore = sonvia::portaudio::waitedOnOverruns();
    stream->closeCapture();
    EXPECT_LE(sonvia::portaudio::waitedOnOverruns() - waitedBefore, briefMs)
        << "closing waited for the slow close";
    unsetenv("SONVIA_TEST_PA_STREAM_STOP_DELAY_MS");
    // Opened at once, or by the engine once the close is done, which the window hears.
    const size_t toldAtClose = channel.count();
    waitedBefore = sonvia::portaudio::waitedOnOverruns();
    if (!stream->openCapture(-1, &channel)) {
        EXPECT_TRUE(waitFor(
            [&] { return channel.heard(IAudioCaptureChannel::NotifyDeviceBack, toldAtClose); },
            60000))
            << "opened again behind the slow close; heard: " << channel.all();
    }
    EXPECT_LE(sonvia::portaudio::waitedOnOverruns() - waitedBefore, briefMs)
        << "opening waited for the slow close";
    const int reopened = channel.packets.load();
    EXPECT_TRUE(stream->startCapture());
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= reopened + 3; }, 60000))
        << "heard: " << channel.all();
    stream->stopCapture();
}

// Record pressed as the server is held, before the engine knows it hangs: the start runs past
// its bound and counts as started; Record pressed again once the engine knows is taken. On
// PortAudio's road the start ends after the hang having failed, and PortAudio keeps the handle
// of the stream thread it ended: handing that stream back to PortAudio (aborting or closing
// it) cancels whatever thread reused the handle since. Once the server goes on, Record, pressed
// again as the user would, records. The window's Record is Stop, Stop and Record.
TEST(HeldServer, RecordPressedAsTheServerIsHeldRecordsOnceItGoesOn)
{
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 60000));
    stream->stopCapture();
    const auto record = [&] {
        stream->stopPlayer();
        stream->stopCapture();
        return stream->startCapture();
    };
    {
        ASSERT_TRUE(server.holdServer(true));
        const struct Release {
            ~Release() { server.holdServer(false); }
        } release;
        const auto heldAt = std::chrono::steady_clock::now();
        record();
        ASSERT_TRUE(waitFor([] { return sonvia::ServerWatch::hung(); }, 60000))
            << "the engine does not learn by itself that the server hangs";
        record();
        // The hang is the case's own: it outlasts PortAudio's wait for the stream thread of
        // the start (about a second), past which PortAudio gives the start up.
        std::this_thread::sleep_until(heldAt + std::chrono::seconds(5));
    }
    // Each Record is given a few seconds to bring packets, as a user would wait.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point released = Clock::now();
    int records = 0;
    bool flows = false;
    while (!flows && Clock::now() - released < std::chrono::seconds(60)) {
        ++records;
        const int before = channel.packets.load();
        record();
        flows = waitFor([&] { return channel.packets.load() >= before + 3; }, 5000);
    }
    EXPECT_TRUE(flows) << records << " Records in 60 s after the hang brought nothing; heard: "
                       << channel.all();
    stream->stopCapture();
}

// Stop and Record pressed once, as the server is held and before the engine knows it hangs:
// the microphone is not given up, and it records once the server goes on, with no press
// again. On PortAudio's road the abort and the start would wait for the server on the
// caller's thread (PortAudio gives the start up within the hang): the abort is left to
// PortAudio's thread, and the keeper starts the stream once the server answers.
TEST(HeldServer, StopAndRecordPressedAsTheServerIsHeldRecordOnceItGoesOn)
{
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 60000));
    const unsigned microphoneOpening = d->microphone.opening();
    const size_t toldBefore = channel.count();
    int before = 0;
    {
        ASSERT_TRUE(server.holdServer(true));
        const struct Release {
            ~Release() { server.holdServer(false); }
        } release;
        const auto heldAt = std::chrono::steady_clock::now();
        stream->stopCapture();
        before = channel.packets.load();
        EXPECT_TRUE(stream->startCapture()) << "Record as the server is held";
        // Longer than PortAudio waits for a start's stream thread (about a second).
        std::this_thread::sleep_until(heldAt + std::chrono::seconds(5));
    }
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 3; }, 60000))
        << "the Record pressed as the server was held records; heard: " << channel.all();
    EXPECT_EQ(d->microphone.opening(), microphoneOpening)
        << "the microphone was given up; heard: " << channel.all();
    EXPECT_FALSE(channel.heard(IAudioCaptureChannel::NotifyDeviceLost, toldBefore))
        << "heard: " << channel.all();
    stream->stopCapture();
}

// Connections that the held server never accepts, until its listen queue is full: from then
// on every connection to it is refused at once, as on a busy machine whose server is held.
class FullListenQueue {
public:
    explicit FullListenQueue(const std::string &socketPath)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        for (int i = 0; i < 65536; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                full = errno == EAGAIN;
                close(fd);
                return;
            }
            m_waiting.push_back(fd);
        }
    }
    ~FullListenQueue()
    {
        for (const int fd : m_waiting)
            close(fd);
    }
    FullListenQueue(const FullListenQueue &) = delete;
    FullListenQueue &operator=(const FullListenQueue &) = delete;

    bool full = false;

private:
    std::vector<int> m_waiting;
};

// Connections that the running server accepts and that never say a word, until it takes no
// more: from then on it drops every new connection at once, while those it has (the engine's
// server watch among them) go on answering, as a server at its client limit does.
class FullConnectionTable {
public:
    explicit FullConnectionTable(const OwnSoundServer &server)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string socketPath = server.runtime() + "/pulse/native";
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        // A new client is served until the table is full. The server takes the waiting
        // connections in order, so each one is in the table before the next question.
        for (int i = 0; i < 256 && server.pactl("info"); ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                close(fd);
                return;
            }
            m_waiting.push_back(fd);
        }
        full = !server.pactl("info");
    }
    ~FullConnectionTable()
    {
        for (const int fd : m_waiting)
            close(fd);
    }
    FullConnectionTable(const FullConnectionTable &) = delete;
    FullConnectionTable &operator=(const FullConnectionTable &) = delete;

    bool full = false;

private:
    std::vector<int> m_waiting;
};

// A player is the chosen source while no new connection to the server can be made: the server
// is held and its listen queue is full (the choice waits for the server), or it answers but
// drops every new connection at once (the player's capture starts and fails at once). Either
// way the keeper tries the player again less and less often, and says so once.
TEST(HeldServer, PlayerThatFailsAtOnceIsRestartedLessAndLessOften)
{
    if (!serverRoadExpected())
        GTEST_SKIP() << "the accompaniment's restarts do not depend on the device road: run once";
    for (const bool held : { true, false }) {
        SCOPED_TRACE(held ? "held, its listen queue full" : "answering, its connections full");
        const std::string &logs = programLogFolder();
        const int restartLines = logLinesWith(logs, "Avrt:");
        const int backoffLines = logLinesWith(logs, "less and less often");
        ASSERT_TRUE(server.running());
        Sonvia holder;
        IAudioStream *stream = holder.getAudioStream();
        ASSERT_NE(stream, nullptr);
        AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
        int restores = 0;
        {
            std::unique_ptr<FullListenQueue> queue;
            std::unique_ptr<FullConnectionTable> table;
            if (held) {
                ASSERT_TRUE(server.holdServer(true));
                queue = std::make_unique<FullListenQueue>(server.runtime() + "/pulse/native");
            } else {
                table = std::make_unique<FullConnectionTable>(server);
            }
            const struct Release {
                ~Release() { server.holdServer(false); }
            } release;
            if (held) {
                ASSERT_TRUE(queue->full) << "the held server's listen queue did not fill";
            } else if (!table->full) {
                // PipeWire's server takes as many connections as it is given.
                std::printf("the server has no connection limit: the case is left out\n");
                continue;
            }

            const CaptureSettings player = captureSettings(2, TONE_PLAYER_PATH, 3);
            CaptureError error {};
            stream->setCaptureMode(&player, &error);
            // The behaviour is a rate: counted over a fixed span, as a user would meet it.
            std::this_thread::sleep_for(std::chrono::seconds(20));
            restores = d->captureModeRestores.load();
        }
        // Without a pause that grows, a restart would come every quarter of a second.
        EXPECT_LE(restores, 6) << "restarts in 20 s";
        if (held)
            EXPECT_EQ(restores, 0) << "the choice waits for the server: nothing is started";
        else
            EXPECT_GE(restores, 2) << "the player's capture is started and fails";
        EXPECT_LE(logLinesWith(logs, "Avrt:") - restartLines, 3) << "a log line for each restart";
        EXPECT_EQ(logLinesWith(logs, "less and less often") - backoffLines, 1);

        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
    }
}

// Closing the output while a mode change holds its lock (the keeper waits there for a server
// that hangs) leaves the second capture to a thread that closes it once the lock is free. The
// engine lives as long as the program: that thread must not stay behind unjoined once it has
// ended, which the thread checker reports when the program ends.
TEST(HeldServer, SecondCaptureClosedOnceTheModeLockIsFreeLeavesNoThreadUnjoined)
{
    if (!serverRoadExpected())
        GTEST_SKIP() << "the second capture's close does not depend on the device road: run once";
    programLogFolder();
    ASSERT_TRUE(server.running());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    const int threads = threadCount();
    {
        // As a mode change waiting for a hung server holds it.
        const std::lock_guard<sonvia::BoundedLock> change(d->modeLock);
        stream->closePlayer();
        EXPECT_GT(threadCount(), threads) << "the close is left to a thread of its own";
    }
    // Ended before the program is: an ended thread nobody joined is what is reported.
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threads; }, 60000))
        << threadCount() << " threads, " << threads << " before";
}

} // namespace
