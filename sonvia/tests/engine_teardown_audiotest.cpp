// An engine dropped while its sound server goes: with the loss report still on its way, while
// its keeper waits for a server, and while the keeper opens the streams again on a server that
// came back and stalls at once, and while the keeper is held in telling a loss (the system
// sound chosen: a keeper left running would take it up again on the freed plug-in). The
// destructor returns (a watchdog tells a hang), and nothing
// reaches the channels once it has; under the address sanitizer nothing reaches freed memory
// either. The server is this program's own, so killing it disturbs no other test.
#include "engine_test_support.h"
#include "notice_channel.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "own_sound_server.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>

using namespace enginetest;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-teardown" : "pulse-engine-teardown-portaudio");

// Counts what reaches it once its engine is gone.
class WatchedCapture : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int code, int, int) override
    {
        note();
        if (code == NotifyDeviceBack)
            ++backs;
        if (code != NotifyDeviceLost)
            return 0;
        ++losses;
        if (holdOnLoss.exchange(false)) {
            // Keeps the keeper in this call for a while, while the engine is dropped: long
            // enough for a destructor that did not stop its keeper first to free what the
            // keeper goes on with (the plug-ins, the streams) and for the keeper to wait out
            // the loss that stopping the plug-ins reports.
            holding = true;
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
        return 0;
    }
    static bool looptapLoaded()
    {
        void *module = dlopen("liblooptap.so", RTLD_NOW | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    }
    void on_pcm_buffer(short *, int, int, int) override { note(); }
    void on_aac_buffer(unsigned char *, int, int, double) override
    {
        ++packets;
        note();
    }
    void note()
    {
        if (engineGone.load())
            ++afterGone;
    }
    std::atomic<bool> engineGone { false };
    std::atomic<int> afterGone { 0 };
    std::atomic<int> packets { 0 };
    std::atomic<int> losses { 0 };
    std::atomic<int> backs { 0 };
    std::atomic<bool> holdOnLoss { false };
    std::atomic<bool> holding { false };
};

class WatchedPlayer : public IAudioPlayerChannel {
public:
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int code, int, int) override
    {
        if (code == 500)
            ++buffers;
        if (engineGone.load())
            ++afterGone;
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override
    {
        if (engineGone.load())
            ++afterGone;
    }
    std::atomic<bool> engineGone { false };
    std::atomic<int> afterGone { 0 };
    std::atomic<int> buffers { 0 };
};

// An engine of the test's own, with both streams open and running on the server.
struct RunningEngine {
    RunningEngine()
        : engine(new AudioStream)
        , capture(engine)
        , player(engine)
    {
    }
    bool start()
    {
        // With the system sound mixed in: the keeper that takes it up again after a loss
        // works on the plug-ins the destructor frees.
        const CaptureSettings systemSound = captureSettings(1, "", 3);
        // A call left on a server killed before may hold PortAudio a moment longer, and a busy
        // machine stretches a start after a restart well past its bound: the window's Record
        // would be pressed again.
        return waitFor(
                   [&] {
                       return engine->openCapture(-1, &capture) && engine->startCapture()
                           && engine->openPlayer(-1, &player) && engine->startPlayer()
                           && engine->setCaptureMode(&systemSound, nullptr);
                   },
                   60000)
            && waitFor(
                [&] { return capture.packets.load() >= 2 && player.buffers.load() >= 2; }, 30000);
    }
    // Dropped here when a test ended early: the engine calls the channels until it is gone.
    ~RunningEngine() { delete engine; }
    // Deletes the engine on a thread of its own; false when that has not returned in time.
    bool drop()
    {
        AudioStream *const going = engine;
        WatchedCapture *const c = &capture;
        WatchedPlayer *const p = &player;
        const bool returned = returnsWithin(
            [going, c, p] {
                delete going;
                c->engineGone = true;
                p->engineGone = true;
            },
            20);
        engine = nullptr;
        return returned;
    }
    // Gives whatever might still be on its way the time to arrive.
    void settle()
    {
        const int packets = capture.packets.load();
        waitFor([&] { return capture.packets.load() > packets; }, 500);
    }

    AudioStream *engine;
    WatchedCapture capture;
    WatchedPlayer player;
};

class EngineTeardown : public ::testing::Test {
protected:
    void SetUp() override
    {
        programLogFolder();
        server.holdServer(false);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
    }
    void TearDown() override { server.holdServer(false); }
};

TEST_F(EngineTeardown, DroppedWhileALossIsUnderWay)
{
    // At once: the device's report is still on its way to the keeper. After the loss is told:
    // the keeper waits for a server.
    for (const bool afterTold : { false, true }) {
        SCOPED_TRACE(afterTold ? "after the loss was told" : "with the report on its way");
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        RunningEngine e;
        ASSERT_TRUE(e.start());
        server.kill();
        if (afterTold) {
            EXPECT_TRUE(waitFor([&] { return e.capture.losses.load() >= 1; }, 10000));
        }
        ASSERT_TRUE(e.drop()) << "the destructor hangs";
        e.settle();
        EXPECT_EQ(e.capture.afterGone.load(), 0) << "the capture channel heard from a gone engine";
        EXPECT_EQ(e.player.afterGone.load(), 0) << "a player channel heard from a gone engine";
    }
}

TEST_F(EngineTeardown, DroppedWhileTheKeeperOpensAgain)
{
    // How long after the server came back (and stalled) the engine goes: the keeper is
    // waiting to reopen, opening on the stalled server, or giving up on it.
    for (const int afterMs : { 0, 150, 400, 900 }) {
        SCOPED_TRACE("dropped " + std::to_string(afterMs) + " ms after the server stalled");
        server.holdServer(false);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        RunningEngine e;
        ASSERT_TRUE(e.start());
        server.kill();
        if (onServerRoad()) {
            ASSERT_TRUE(waitFor([&] { return e.capture.losses.load() >= 1; }, 10000));
        }
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.holdServer(true));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ASSERT_TRUE(e.drop()) << "the destructor hangs";
        ASSERT_TRUE(server.holdServer(false));
        e.settle();
        EXPECT_EQ(e.capture.afterGone.load(), 0) << "the capture channel heard from a gone engine";
        EXPECT_EQ(e.player.afterGone.load(), 0) << "a player channel heard from a gone engine";
    }
}

// The keeper is telling a loss (the channel holds it there) when the engine is dropped: the
// engine stops the keeper before it frees what the keeper works on, the plug-ins and the
// streams, and cuts the streams' reports off before it goes.
TEST_F(EngineTeardown, DroppedWhileTheKeeperTellsALoss)
{
    RunningEngine e;
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(WatchedCapture::looptapLoaded()) << "the system sound is captured by its plug-in";
    AudioStreamPrivate *d = e.engine->d_func();
    const auto reportLost = [&] {
        const unsigned opening = d->microphone.opening();
        e.engine->onDeviceEvent(&d->microphone, IAVHandler::DeviceLost, "lost (test)", opening);
        return opening;
    };
    // Once through, so that the keeper has seen the server answer: it reopens at once after
    // the next loss is told. Through once the keeper has opened the microphone anew: a back
    // told while the start waited for PortAudio may come first, and a report made before
    // the reopening is about the stream the keeper is replacing, which is no loss of its own.
    const int backs = e.capture.backs.load();
    const unsigned lostOpening = reportLost();
    ASSERT_TRUE(waitFor(
        [&] {
            return d->microphone.opening() != lostOpening
                && !d->keeper->reconnecting(StreamKeeper::Microphone)
                && e.capture.backs.load() > backs;
        },
        15000));
    e.capture.holdOnLoss = true;
    reportLost();
    ASSERT_TRUE(waitFor([&] { return e.capture.holding.load(); }, 10000));
    ASSERT_TRUE(e.drop()) << "the destructor hangs";
    e.settle();
    EXPECT_EQ(e.capture.afterGone.load(), 0) << "the capture channel heard from a gone engine";
    EXPECT_EQ(e.player.afterGone.load(), 0) << "a player channel heard from a gone engine";
}

} // namespace
