// The window's openings wait for nothing slow. With no sound server and PortAudio's start
// taking a second and a half (a cold or busy machine), they return while the start is still
// under way; the engine opens the streams by itself once it ends and
// tells each one then, and it never calls a microphone that is there missing.
//
// As in the slow-start test, ALSA's default device records the test server's microphone
// through ALSA's PulseAudio plug-in, while the engine's own server address leads nowhere.
#include "cards_only_run.h"
#include "engine_test_support.h"
#include "mixer_test_alsa.h"
#include "notice_channel.h"
#include "portaudio_slow_start.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "platform/portaudio_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

TEST(WindowCalls, OpeningsReturnWhilePortAudioStartsAndTheStreamsAreToldOnceOpen)
{
    const char *fixture = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(fixture && *fixture) << "runs on the test's sound server";
    const CardsOnlyRun run(fixture);
    // Longer than a start takes here, shorter than any bound an opening used to wait.
    setenv("SONVIA_TEST_PA_START_DELAY_MS", "1500", 1);

    auto engine = std::make_unique<AudioStream>();
    NoticeChannel channel(engine.get());
    StreamsClosedAtExit closed(engine.get());
    const bool microphoneOpened = engine->openCapture(-1, &channel);
    const bool outputOpened = engine->openPlayer(-1, nullptr);
    EXPECT_FALSE(sonvia::awaitPortAudioStart(0))
        << "the openings returned only once PortAudio's start had ended";
    EXPECT_FALSE(microphoneOpened) << "nothing can be open before PortAudio has started";
    EXPECT_FALSE(outputOpened);
    CaptureSettings microphoneAlone = captureSettings(1, "", 1);
    CaptureError error {};
    engine->setCaptureMode(&microphoneAlone, &error);

    ASSERT_TRUE(waitFor(
        [&] { return channel.codesFor(0).size() >= 1 && channel.codesFor(1).size() >= 1; }, 60000))
        << "both streams are told once the engine has opened them";
    // Open, and nothing else: the microphone was never missing, and there was no server to
    // lose.
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));
    EXPECT_EQ(channel.codesFor(1), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));
    ASSERT_TRUE(engine->startCapture()) << "Record records once the microphone is told open";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 10000));
    engine->stopCapture();
}

// Starting the stream through ALSA's PulseAudio plug-in can take longer than the engine waits
// for it on a busy machine. Record is not refused for that: the start goes on on PortAudio's
// thread, and the take begins once the stream runs. A Stop while it is still under way stops
// it, and the stream stays the engine's.
TEST(WindowCalls, RecordWhoseStreamStartsSlowlyRecordsOnceItRuns)
{
    const char *fixture = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(fixture && *fixture) << "runs on the test's sound server";
    const CardsOnlyRun run(fixture);

    auto engine = std::make_unique<AudioStream>();
    NoticeChannel channel(engine.get());
    StreamsClosedAtExit closed(engine.get());
    engine->openCapture(-1, &channel);
    ASSERT_TRUE(waitFor([&] { return !channel.codesFor(0).empty(); }, 30000));
    ASSERT_EQ(channel.codesFor(0), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));

    // Longer than the engine waits for a start (0.8 s).
    setenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS", "2000", 1);
    const bool recording = engine->startCapture();
    EXPECT_TRUE(recording) << "Record refused for a slow start";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 5; }, 15000))
        << "the take begins once the stream runs";
    engine->stopCapture();
    // Stopped while its start is still under way.
    ASSERT_TRUE(engine->startCapture());
    engine->stopCapture();
    unsetenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS");
    const int before = channel.packets.load();
    ASSERT_TRUE(waitFor([&] { return engine->startCapture(); }, 15000)) << "Record again";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= before + 5; }, 15000));
    engine->stopCapture();
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }))
        << "the slow starts cost the stream";
}

// With no server in the run, the system sound goes through the card mixers, which name the
// streams' devices by their place in PortAudio's list. A choice made while PortAudio's start
// still reads that list does not wait for it: it is kept, and the engine makes it (or says why
// not) once the start has ended. The window's calls meanwhile each take a small share of the
// slow start; their times are printed.
TEST(WindowCalls, CallsReturnWhilePortAudioStartsAndAChoiceOnTheCardMixersIsMadeAfter)
{
    const char *fixture = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(fixture && *fixture) << "runs on the test's sound server";
    const CardsOnlyRun run(fixture);
    const testsupport::TempDir &folder = run.folder;
    // PortAudio's start waits at a gate the test opens no sooner than this after the engine
    // was made: the calls made meanwhile are measured against it.
    constexpr int SlowStartMs = 3000;
    constexpr double CallShare = 0.05;
    const std::string gate = folder.path() + "/gate";
    setenv("SONVIA_TEST_PA_START_GATE", gate.c_str(), 1);

    using Clock = std::chrono::steady_clock;
    const auto msOf = [](const std::function<void()> &call) {
        const auto from = Clock::now();
        call();
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    auto engine = std::make_unique<AudioStream>();
    const auto madeAt = Clock::now();
    ASSERT_TRUE(waitFor([&] { return portAudioStartHeld(gate.c_str()); }, 30000))
        << "PortAudio's start waits at the gate";
    NoticeChannel channel(engine.get());
    StreamsClosedAtExit closed(engine.get());
    std::vector<std::pair<std::string, double>> calls;
    calls.emplace_back("openCapture", msOf([&] { engine->openCapture(-1, &channel); }));
    calls.emplace_back("openPlayer", msOf([&] { engine->openPlayer(-1, nullptr); }));
    const CaptureSettings karaoke = captureSettings(1, "", 3);
    CaptureError error {};
    bool accepted = false;
    calls.emplace_back(
        "setCaptureMode", msOf([&] { accepted = engine->setCaptureMode(&karaoke, &error); }));
    calls.emplace_back("startCapture", msOf([&] { engine->startCapture(); }));
    calls.emplace_back("stopCapture", msOf([&] { engine->stopCapture(); }));
    calls.emplace_back("startPlayer", msOf([&] { engine->startPlayer(); }));
    calls.emplace_back("stopPlayer", msOf([&] { engine->stopPlayer(); }));
    const bool stillStarting = !sonvia::awaitPortAudioStart(0);
    std::this_thread::sleep_until(madeAt + std::chrono::milliseconds(SlowStartMs));
    std::ofstream(gate).flush();
    std::printf("PortAudio's start held for %d ms:", SlowStartMs);
    for (const auto &[name, ms] : calls)
        std::printf(" %s %.1f ms;", name.c_str(), ms);
    std::printf("\n");
    ASSERT_TRUE(stillStarting) << "the calls returned only once PortAudio's start had ended";
    for (const auto &[name, ms] : calls)
        EXPECT_LT(ms, SlowStartMs * CallShare) << name << " waited for PortAudio's start";
    EXPECT_TRUE(accepted);
    EXPECT_EQ(error.code, CaptureWaitsForServer) << "the choice is kept until the list is read";

    // Made once the start has ended, or refused with the mixers' reason: either way the engine
    // answers the kept choice by itself.
    EXPECT_TRUE(waitFor(
        [&] {
            return channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade)
                || channel.heard(IAudioCaptureChannel::NotifyCaptureModeLost);
        },
        30000))
        << "the kept choice is answered once PortAudio's start has ended";
    int mode = 0;
    if (channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade, &mode)) {
        EXPECT_EQ(mode, 3);
    }
    ASSERT_TRUE(waitFor([&] { return engine->startCapture(); }, 20000));
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 10000));
    engine->stopCapture();
    const CaptureSettings microphone = captureSettings(1, "", 1);
    engine->setCaptureMode(&microphone, nullptr);
}

// A mode change holds the mode lock, the keeper's for a second and more while it waits for a
// server: closing the output does not wait for it, and the second capture stream (which
// belongs to the mode) is closed once the lock is free.
TEST(WindowCalls, ClosingTheOutputDoesNotWaitForAModeChange)
{
    testsupport::TempDir folder;
    useLogFolder(folder.path());
    auto engine = std::make_unique<AudioStream>();
    AudioStreamPrivate *d = engine->d_func();
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    std::atomic<bool> held { false };
    std::atomic<bool> released { false };
    std::thread change([&] {
        std::lock_guard<sonvia::BoundedLock> lock(d->modeLock);
        held = true;
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return letGo; });
        released = true;
    });
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    engine->closePlayer();
    EXPECT_FALSE(released.load()) << "closing the output waited for the mode change";
    {
        std::lock_guard<std::mutex> guard(mutex);
        letGo = true;
    }
    changed.notify_all();
    change.join();
    EXPECT_TRUE(waitFor([&] {
        return d->secondCaptureClosed.wait_for(std::chrono::seconds(0))
            == std::future_status::ready;
    })) << "the second capture stream is closed once the lock is free";
}

} // namespace
