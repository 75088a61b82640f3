// The device streams on the private sound server: the microphone's buffers and a played
// tone as the sink's monitor hears it.
#include "engine_test_support.h"

#include "audiocapture.h"
#include "audioplayer.h"
#include "iavhandler.h"
#include "platform/portaudio_setup.h"
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace testsupport;

namespace {

class PortAudioSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(sonvia::initialisePortAudio()); }
    static void TearDownTestSuite() { sonvia::terminatePortAudio(); }
};

// Collects what a capture stream delivers.
struct CollectingHandler : IAVHandler {
    int onDeviceData(IAVDevice *device, void *buffer, unsigned long frames,
        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lastDevice = device;
        frameCounts.push_back(frames);
        const auto *s = static_cast<const int16_t *>(buffer);
        if (s)
            samples.insert(samples.end(), s, s + frames * 2);
        return 0;
    }
    size_t callbacks()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frameCounts.size();
    }
    std::mutex lock;
    IAVDevice *lastDevice = nullptr;
    std::vector<unsigned long> frameCounts;
    std::vector<int16_t> samples;
};

// Plays a steady sine.
struct ToneHandler : IAVHandler {
    explicit ToneHandler(double amplitude)
        : amplitude(amplitude)
    {
    }
    int onDeviceData(IAVDevice *, void *buffer, unsigned long frames,
        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags) override
    {
        const auto tone = makeSine(1000, amplitude, frames, 2, 44100, position);
        std::copy(tone.begin(), tone.end(), static_cast<int16_t *>(buffer));
        position += frames;
        ++callbacks;
        return 0;
    }
    double amplitude;
    size_t position = 0;
    std::atomic<int> callbacks { 0 };
};

bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return done();
}

TEST_F(PortAudioSession, MicrophoneDeliversFullStereoBuffersOf880Hz)
{
    AudioCapture capture;
    CollectingHandler handler;
    capture.setHandler(&handler);
    EXPECT_EQ(capture.kind(), 0);
    EXPECT_FALSE(capture.isIdle()); // closed
    ASSERT_TRUE(capture.open(-1, 44100));
    EXPECT_TRUE(capture.isIdle()); // open, not started
    EXPECT_EQ(capture.sampleRate(), 44100);
    EXPECT_GT(capture.latency(), 0);
    EXPECT_GE(capture.deviceIndex(), 0);

    ASSERT_TRUE(capture.start());
    EXPECT_FALSE(capture.isIdle());
    ASSERT_TRUE(waitFor([&] { return handler.callbacks() >= 6; }));
    capture.stop();
    EXPECT_TRUE(capture.isIdle());
    capture.close();
    EXPECT_FALSE(capture.isOpen());
    EXPECT_EQ(capture.sampleRate(), 0);
    EXPECT_EQ(capture.latency(), 0);

    std::lock_guard<std::mutex> guard(handler.lock);
    EXPECT_EQ(handler.lastDevice, &capture);
    for (unsigned long frames : handler.frameCounts)
        EXPECT_EQ(frames, 2048u);
    // Skip the first buffers, where the source may still be starting.
    ASSERT_GE(handler.samples.size(), size_t(6 * 4096));
    const auto mono = toMono(handler.samples.data() + 2 * 4096, 4 * 2048, 2);
    EXPECT_NEAR(analyse(mono, 44100).frequency, 880, 5);
    EXPECT_GT(toneShare(mono, 44100, 880), 0.9);
}

TEST_F(PortAudioSession, PlayerToneReachesTheMonitor)
{
    AudioPlayer player;
    ToneHandler tone(0.5);
    player.setHandler(&tone);
    EXPECT_EQ(player.kind(), 1);
    ASSERT_TRUE(player.open(-1, 44100));
    ASSERT_TRUE(player.start());
    // Recorded once the tone flows: a loaded machine starts the stream late.
    ASSERT_TRUE(waitFor([&] { return tone.callbacks.load() >= 4; }));
    const auto heard = recordDefaultSinkMonitor(16384);
    player.stop();
    player.close();
    EXPECT_GT(tone.callbacks.load(), 0);
    ASSERT_FALSE(heard.empty());
    const auto report = analyse(toMono(heard.data() + 8192 * 2, 8192, 2), 44100);
    EXPECT_NEAR(report.frequency, 1000, 5);
    // A sine of amplitude 0.5 is -9 dBFS RMS.
    EXPECT_NEAR(report.levelDb, 20 * std::log10(0.5 / std::sqrt(2.0)), 1.5);
}

TEST_F(PortAudioSession, ReopeningAnOpenStreamReplacesIt)
{
    AudioCapture capture;
    CollectingHandler handler;
    capture.setHandler(&handler);
    ASSERT_TRUE(capture.open(-1, 44100));
    ASSERT_TRUE(capture.start());
    ASSERT_TRUE(capture.open(-1, 44100, true, 4096)); // the running stream is closed first
    EXPECT_TRUE(capture.isIdle());
    ASSERT_TRUE(capture.start());
    const size_t before = handler.callbacks();
    EXPECT_TRUE(waitFor([&] { return handler.callbacks() >= before + 2; }));
    capture.close();
}

// The sound server's shared audio memory this process maps now: its pools, whether made as
// memfds or under /dev/shm.
std::string sharedServerMemory()
{
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:pulseaudio") != std::string::npos
            || line.find("/dev/shm/pulse-shm-") != std::string::npos)
            found += line + "\n";
    }
    return found;
}

// ALSA's plug-in makes its own connections to the server. One that shares memory with it can
// deadlock when the server dies: its event thread, holding the plug-in's lock, waits for a
// block of imported audio that the stream's thread holds while it waits for that lock.
TEST_F(PortAudioSession, StreamsShareNoMemoryWithTheServer)
{
    AudioCapture capture;
    CollectingHandler recorded;
    capture.setHandler(&recorded);
    AudioPlayer player;
    ToneHandler tone(0.5);
    player.setHandler(&tone);
    ASSERT_TRUE(capture.open(-1, 44100));
    ASSERT_TRUE(player.open(-1, 44100));
    ASSERT_TRUE(capture.start());
    ASSERT_TRUE(player.start());
    ASSERT_TRUE(waitFor([&] { return recorded.callbacks() >= 4 && tone.callbacks.load() >= 4; }));
    const std::string shared = sharedServerMemory();
    player.close();
    capture.close();
    EXPECT_EQ(shared, "");
}

} // namespace
