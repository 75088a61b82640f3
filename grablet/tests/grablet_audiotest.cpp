// One program's sound on the private sound server: a copy of the tone player under another
// name is "the player", the original is another program playing at the same time.
#include "grablet/grablet.h"
#include "grablet_p.h"
#include "pcm_collector.h"
#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct GrabletDeleter {
    void operator()(IGrablet *grablet) const
    {
        grablet->release();
        freeGrablet(grablet);
    }
};
using GrabletPtr = std::unique_ptr<IGrablet, GrabletDeleter>;

// Collects the packets; an optional "caller lock" is taken inside each delivery the way
// the engine takes its lock.
class PacketCollector final : public PcmCollector<IGrabletBuffer> {
public:
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            waitingForCaller = true;
            arrived.notify_all();
        }
        std::lock_guard<std::mutex> caller(callerLock);
        std::lock_guard<std::mutex> lock(mutex);
        waitingForCaller = false;
        append(samples, count, bits, channels);
    }

    template <typename Predicate> bool waitFor(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 15s, predicate);
    }

    // Waits until the newest 8192 frames, all captured after packet `after`, carry
    // `frequency` alone; returns the share of that tone and of `other`.
    std::pair<double, double> waitForTone(double frequency, double other, int after = 0)
    {
        std::pair<double, double> shares { 0, 1 };
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        std::unique_lock<std::mutex> lock(mutex);
        while (std::chrono::steady_clock::now() < deadline) {
            arrived.wait_for(lock, 200ms);
            if (data.size() < size_t(after) * 4096 + 8192 * 2)
                continue;
            const auto mono = toMono(data.data() + data.size() - 8192 * 2, 8192, 2);
            shares = { toneShare(mono, 44100, frequency), toneShare(mono, 44100, other) };
            // The whole window must hold the tone: a window that begins before the tone
            // does has its share (silence adds no energy) but not its level.
            if (shares.first > 0.9 && rmsDb(mono) > -10.5)
                break;
        }
        return shares;
    }

    std::mutex callerLock;
    bool waitingForCaller = false;
};

class GrabletCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player is a copy of the tone player under a name of its own.
        playerPath = (fs::path(dir.path()) / "grablet_test_player").string();
        std::error_code error;
        fs::copy_file(TONE_PLAYER_PATH, playerPath, error);
        ASSERT_FALSE(error) << error.message();
        grablet.reset(createGrablet());
        ASSERT_TRUE(grablet);
        grablet->setFormat(44100, 2, 4096, 16, &sink);
    }

    TempDir dir;
    std::string playerPath;
    PacketCollector sink;
    GrabletPtr grablet;
};

} // namespace

TEST_F(GrabletCapture, CapturesThePlayerAlone)
{
    TonePlayer other(TONE_PLAYER_PATH, 440, 0.5);
    TonePlayer player(playerPath, 660, 0.5);
    ASSERT_TRUE(other.running());
    ASSERT_TRUE(player.running());

    const int id = grablet->findPlayer(playerPath.c_str());
    ASSERT_GT(id, 0);
    grablet->start(id);
    const auto [share660, share440] = sink.waitForTone(660, 440);
    EXPECT_GT(share660, 0.9);
    EXPECT_LT(share440, 0.001);
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        const auto mono = toMono(sink.data.data() + sink.data.size() - 8192 * 2, 8192, 2);
        EXPECT_NEAR(analyse(mono, 44100).frequency, 660, 5);
        EXPECT_NEAR(rmsDb(mono), 20 * std::log10(0.5 / std::sqrt(2.0)), 2.0);
    }

    grablet->stop();
    const int afterStop = sink.bufferCount();
    std::this_thread::sleep_for(300ms);
    // stop() does not wait for a delivery already under way, which may still land.
    EXPECT_LE(sink.bufferCount(), afterStop + 1) << "packets after stop";
    EXPECT_EQ(sink.badBuffers, 0);
}

// A player added and started through a symbolic link (as /usr/bin/paplay is a link to
// pacat): its streams announce the program the link resolves to.
TEST_F(GrabletCapture, CapturesAPlayerNamedThroughASymbolicLink)
{
    const std::string linkPath = (fs::path(dir.path()) / "linked_player").string();
    std::error_code error;
    fs::create_symlink(playerPath, linkPath, error);
    ASSERT_FALSE(error) << error.message();
    TonePlayer other(TONE_PLAYER_PATH, 440, 0.5);
    TonePlayer player(linkPath, 660, 0.5);
    ASSERT_TRUE(other.running());
    ASSERT_TRUE(player.running());

    const int id = grablet->findPlayer(linkPath.c_str());
    ASSERT_GT(id, 0);
    grablet->start(id);
    const auto [share660, share440] = sink.waitForTone(660, 440);
    EXPECT_GT(share660, 0.9);
    EXPECT_LT(share440, 0.001);
    grablet->stop();
    EXPECT_EQ(sink.badBuffers, 0);
}

// The player need not play when capture starts, and a player that ends and comes back
// (with a new stream) is followed without a new start.
TEST_F(GrabletCapture, FollowsThePlayersStreamsAsTheyComeAndGo)
{
    TonePlayer other(TONE_PLAYER_PATH, 440, 0.5);
    grablet->start(grablet->findPlayer(playerPath.c_str()));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sink.bufferCount(), 0) << "another program's sound was captured";

    auto first = std::make_unique<TonePlayer>(playerPath, 660, 0.5);
    EXPECT_GT(sink.waitForTone(660, 440).first, 0.9);
    first.reset();
    // Let the ended stream's last packets drain before counting.
    std::this_thread::sleep_for(300ms);
    const int beforeRestart = sink.bufferCount();

    TonePlayer second(playerPath, 660, 0.5);
    const auto [share660, share440] = sink.waitForTone(660, 440, beforeRestart);
    EXPECT_GT(share660, 0.9);
    EXPECT_LT(share440, 0.001);
    EXPECT_GE(sink.bufferCount(), beforeRestart + 4);
    grablet->stop();
}

// The engine stops capture while holding the lock its deliveries wait for: stop must not
// wait for such a delivery, nor must freeing the object.
TEST_F(GrabletCapture, StopNeverWaitsForADeliveryBlockedOnTheCaller)
{
    const int threadsBefore = threadCount();
    TonePlayer player(playerPath, 660, 0.5);
    const int id = grablet->findPlayer(playerPath.c_str());
    grablet->start(id);
    ASSERT_TRUE(sink.waitFor([&] { return sink.buffers >= 2; }));

    auto stopWhileDeliveryWaits = [&](auto action) {
        std::unique_lock<std::mutex> caller(sink.callerLock);
        if (!sink.waitFor([&] { return sink.waitingForCaller; }))
            return false;
        auto done = std::async(std::launch::async, action);
        // A generous bound that only a deadlock exceeds.
        const bool returned = done.wait_for(20s) == std::future_status::ready;
        caller.unlock();
        done.wait();
        return returned;
    };

    EXPECT_TRUE(stopWhileDeliveryWaits([&] { grablet->stop(); }));
    // The delivery that was already under way may complete; nothing follows it.
    ASSERT_TRUE(sink.waitFor([&] { return !sink.waitingForCaller; }));
    const int afterStop = sink.bufferCount();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sink.bufferCount(), afterStop);

    grablet->start(id);
    ASSERT_TRUE(sink.waitFor([&] { return sink.buffers >= afterStop + 2; }));
    IGrablet *raw = grablet.release();
    EXPECT_TRUE(stopWhileDeliveryWaits([&] { freeGrablet(raw); }));
    // The delivery thread that freeing left behind ends on its own once it gets loose.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(threadCount(), threadsBefore);
    // Its last touch of the sink was releasing these; taking them orders that before the
    // sink's destruction for the thread checker too.
    std::scoped_lock last(sink.callerLock, sink.mutex);
}
