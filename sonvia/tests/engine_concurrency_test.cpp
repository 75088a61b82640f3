// The engine's paths running at once on the threads they run on in use: producers
// delivering accompaniment, the capture and play callbacks, the application writing packets
// and changing volumes and channels. Built with ThreadSanitizer this checks the locking.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace enginetest;

namespace {

class EngineThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useNoSoundServer();
        logs = new testsupport::TempDir;
        useLogFolder(logs->path());
    }
    static void TearDownTestSuite() { delete logs; }
    static testsupport::TempDir *logs;
};

testsupport::TempDir *EngineThreads::logs = nullptr;

TEST_F(EngineThreads, DeliveriesNeverWaitForTheEngineLock)
{
    AudioStream engine;
    AudioStreamPrivate *d = engine.d_func();
    std::vector<short> samples(4096, 100);
    // A mode change holds the engine lock while it stops the producers; a producer that is
    // delivering at that moment must get through, or stopping it would deadlock.
    std::unique_lock<std::recursive_mutex> modeChange(d->engineLock);
    auto delivery = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5; ++i) {
            d->on_pcm_buffer(samples.data(), 4096, 16, 2);
            static_cast<ILooptapBuffer *>(d)->on_pcm_buffer(samples.data(), 4096, 16, 2);
        }
    });
    ASSERT_EQ(delivery.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a delivery waited for the engine lock";
    modeChange.unlock();
    EXPECT_EQ(d->accompaniment.queuedFrames(), 10 * 2048);
}

TEST_F(EngineThreads, AllPathsAtOnce)
{
    AudioStream engine;
    AudioStreamPrivate *d = engine.d_func();
    d->loopbackRoad = true;
    d->settings.mode = 3;
    RecordingCaptureChannel capture(&engine);
    d->captureChannel = &capture;
    RecordingPlayerChannel players[2]
        = { RecordingPlayerChannel(&engine), RecordingPlayerChannel(&engine) };
    // The engine's order: the channel call lock, then the engine lock.
    {
        std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->registerPlayerChannel(&players[0]);
        d->registerPlayerChannel(&players[1]);
    }
    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
    threads.emplace_back([&] { // an accompaniment producer
        std::vector<short> samples(4096, 50);
        while (running)
            d->on_pcm_buffer(samples.data(), 4096, 16, 2);
    });
    threads.emplace_back([&] { // the microphone stream
        std::vector<short> samples(4096, 1000);
        for (int i = 0; i < 200; ++i)
            engine.onDeviceData(&d->microphone, samples.data(), 2048, nullptr, 0);
    });
    threads.emplace_back([&] { // the output stream
        std::vector<short> out(4096);
        for (int i = 0; i < 400; ++i)
            engine.onDeviceData(&d->output, out.data(), 2048, nullptr, 0);
    });
    threads.emplace_back([&] { // the application writing packets
        const unsigned char packet[1] = { 0 };
        while (running) {
            players[0].write(packet, 1, 4096, 0);
            players[1].write(packet, 1, 4096, 0);
        }
    });
    // The application's thread: volumes, mutes, channels.
    for (int i = 0; i < 2000; ++i) {
        engine.setVolume(float(i % 10) / 10);
        engine.setMute(i % 7 == 0);
        capture.setVolume(float(i % 10) / 10);
        players[i % 2].setMute(i % 3 == 0);
        if (i == 1000)
            engine.removeChannel(&players[1]);
    }
    threads[1].join();
    threads[2].join();
    running = false;
    threads[0].join();
    threads[3].join();
    EXPECT_EQ(capture.packets.size(), 200u);
    EXPECT_EQ(d->players.size(), 1u);
    EXPECT_LE(d->accompaniment.queuedFrames(), AccompanimentQueue::CapacityPackets * 2048);
}

} // namespace
