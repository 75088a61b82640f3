// The window's openings wait for nothing slow. With no sound server and PortAudio's start
// taking a second and a half (a cold or busy machine), they return while the start is still
// under way; the engine opens the streams by itself once it ends and
// tells each one then, and it never calls a microphone that is there missing.
//
// As in the slow-start test, ALSA's default device records the test server's microphone
// through ALSA's PulseAudio plug-in, while the engine's own server address leads nowhere.
#include "engine_test_support.h"
#include "mixer_test_alsa.h"
#include "notice_channel.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "platform/portaudio_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace enginetest;

namespace {

TEST(WindowCalls, OpeningsReturnWhilePortAudioStartsAndTheStreamsAreToldOnceOpen)
{
    const char *fixture = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(fixture && *fixture) << "runs on the test's sound server";
    const TestAlsaConfig alsa(defaultOnTestServer(fixture));
    useNoSoundServer();
    unsetenv("SONVIA_DEVICE_ROAD");
    unsetenv("SONVIA_CAPTURE_ROAD");
    testsupport::TempDir folder;
    useLogFolder(folder.path());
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
        [&] { return channel.codesFor(0).size() >= 1 && channel.codesFor(1).size() >= 1; }, 20000))
        << "both streams are told once the engine has opened them";
    // Open, and nothing else: the microphone was never missing, and there was no server to
    // lose.
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));
    EXPECT_EQ(channel.codesFor(1), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));
    ASSERT_TRUE(engine->startCapture()) << "Record records once the microphone is told open";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 10000));
    engine->stopCapture();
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
    EXPECT_TRUE(waitFor([&] { return d->secondCaptureCloserDone.load(); }))
        << "the second capture stream is closed once the lock is free";
}

} // namespace
