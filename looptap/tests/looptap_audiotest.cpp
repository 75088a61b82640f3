// Loopback capture on the private sound server: what another process plays into the
// default sink arrives as 44.1 kHz chunks, whatever rate and channel count the sink runs
// at; start and stop keep their promises also when the server or the receiver misbehave.
#include "looptap/looptap.h"
#include "looptap_connect_gate.h"
#include "looptap_p.h"
#include "own_sound_server.h"
#include "pcm_collector.h"
#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The start's notices, as the capture thread and start() tell them.
class StartNotices {
public:
    void record(int code, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.emplace_back(code, value);
        m_changed.notify_all();
    }
    // The number of the last start that went on without its caller, 0 none.
    int goingOn()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_notices.rbegin(); it != m_notices.rend(); ++it) {
            if (it->first == LooptapStartGoesOn)
                return it->second;
        }
        return 0;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices.size();
    }
    // The notice told at `index` (code and value), zeros when none is.
    std::pair<int, int> at(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return index < m_notices.size() ? m_notices[index] : std::pair<int, int> { 0, 0 };
    }
    // How start `number`, which went on, ended: its code, 0 when nothing came in time.
    int endOf(int number)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        int code = 0;
        m_changed.wait_for(lock, 30s, [&] {
            for (const auto &notice : m_notices) {
                if (notice.second == number && notice.first != LooptapStartGoesOn)
                    code = notice.first;
            }
            return code != 0;
        });
        return code;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_notices;
};

// Starts the capture and waits until it runs: on a busy machine a start may go on after
// start() returned.
// start() returned, or gave up at the start's bound, which a busy server may outlast: then it
// is tried again, as the engine does.
bool startRunning(ILooptap *looptap, StartNotices &notices)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const size_t before = notices.count();
        if (looptap->start())
            return true;
        // What start() told before it returned.
        const std::pair<int, int> told = notices.at(before);
        const int end = told.first == LooptapStartGoesOn ? notices.endOf(told.second) : told.first;
        if (end == LooptapStarted)
            return true;
        if (end != LooptapStartTimedOut)
            return false;
    }
    return false;
}

// Collects every chunk and checks its shape.
class Collector final : public PcmCollector<ILooptapBuffer> {
public:
    // Waits (up to a generous limit) until the last 8192 frames carry `frequency`
    // and returns their analysis.
    ToneReport waitForTone(double frequency, double *share = nullptr)
    {
        ToneReport report;
        double toneShareValue = 0;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        std::unique_lock<std::mutex> lock(mutex);
        while (std::chrono::steady_clock::now() < deadline) {
            arrived.wait_for(lock, 200ms);
            if (data.size() < 8192 * 2)
                continue;
            const auto mono = toMono(data.data() + data.size() - 8192 * 2, 8192, 2);
            report = analyse(mono, 44100);
            toneShareValue = toneShare(mono, 44100, frequency);
            // The whole window must hold the tone: a window that begins before the tone
            // does has its share (silence adds no energy) but not its level.
            if (std::abs(report.frequency - frequency) < 5 && toneShareValue > 0.9
                && report.levelDb > -10.5)
                break;
        }
        if (share)
            *share = toneShareValue;
        return report;
    }

    int on_notify(int code, int value, int) override
    {
        if (code == LooptapCaptureEnded)
            ++ended;
        notices.record(code, value);
        return 0;
    }

    std::atomic<int> ended { 0 };
    StartNotices notices;
};

struct LooptapDeleter {
    void operator()(ILooptap *looptap) const { freeLooptap(looptap); }
};
using LooptapPtr = std::unique_ptr<ILooptap, LooptapDeleter>;

// Makes `sink` the default sink and waits until the server reports it: PipeWire's session
// manager applies it a little later.
bool setDefaultSink(const std::string &sink)
{
    if (pactl({ "set-default-sink", sink }) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::string output;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pactl({ "get-default-sink" }, &output) == 0 && output == sink + "\n")
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// A null sink of a given format for the life of the object; `test_sink` is the default
// again afterwards, so later tests find the server as the fixture made it.
class NullSink {
public:
    NullSink(const std::string &name, int rate, int channels)
        : m_name(name)
    {
        std::string output;
        if (pactl({ "load-module", "module-null-sink", "sink_name=" + name,
                      "rate=" + std::to_string(rate), "channels=" + std::to_string(channels) },
                &output)
            == 0)
            m_module = std::stoi(output);
    }
    ~NullSink()
    {
        setDefaultSink("test_sink");
        if (m_module >= 0)
            pactl({ "unload-module", std::to_string(m_module) });
    }
    bool ok() const { return m_module >= 0; }
    const std::string &name() const { return m_name; }
    // Unloads the sink now, as unplugging a device would.
    void unload()
    {
        if (m_module >= 0)
            pactl({ "unload-module", std::to_string(m_module) });
        m_module = -1;
    }

private:
    std::string m_name;
    int m_module = -1;
};

// A null sink of a given format made the default for the life of the object.
class DefaultSinkOverride {
public:
    DefaultSinkOverride(int rate, int channels)
        : m_sink("looptap_" + std::to_string(rate) + "_" + std::to_string(channels), rate, channels)
    {
        m_ok = m_sink.ok() && setDefaultSink(m_sink.name());
    }
    bool ok() const { return m_ok; }

private:
    NullSink m_sink;
    bool m_ok = false;
};

} // namespace

TEST(LooptapCapture, CapturesWhatAnotherProcessPlays)
{
    Collector sink;
    LooptapPtr looptap(createLooptap());
    ASSERT_TRUE(looptap);
    ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
    ASSERT_TRUE(startRunning(looptap.get(), sink.notices));
    const int threads = threadCount();
    EXPECT_TRUE(looptap->start()) << "a second start reports the running capture";
    EXPECT_EQ(threadCount(), threads) << "a second start must not start another thread";

    TonePlayer player(TONE_PLAYER_PATH, 1000, 0.5);
    ASSERT_TRUE(player.running());
    double share = 0;
    const ToneReport report = sink.waitForTone(1000, &share);
    EXPECT_NEAR(report.frequency, 1000, 5);
    EXPECT_GT(share, 0.9);
    EXPECT_NEAR(report.levelDb, 20 * std::log10(0.5 / std::sqrt(2.0)), 2.0);

    looptap->stop();
    const int afterStop = sink.bufferCount();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sink.bufferCount(), afterStop) << "no chunk after stop";
    looptap->stop(); // a second stop does nothing
    EXPECT_EQ(sink.badBuffers, 0);
}

// Sinks that do not run at 44.1 kHz stereo: the capture records at the sink's own rate and
// channel count and resamples, so the tone keeps its pitch.
TEST(LooptapCapture, ResamplesTheDefaultSinksOwnFormat)
{
    struct Case {
        int rate;
        int channels;
    };
    for (const Case c : { Case { 48000, 2 }, Case { 48000, 1 }, Case { 32000, 6 } }) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        DefaultSinkOverride sinkOverride(c.rate, c.channels);
        ASSERT_TRUE(sinkOverride.ok());
        Collector sink;
        LooptapPtr looptap(createLooptap());
        ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
        ASSERT_TRUE(startRunning(looptap.get(), sink.notices));
        TonePlayer player(TONE_PLAYER_PATH, 1000, 0.5);
        double share = 0;
        const ToneReport report = sink.waitForTone(1000, &share);
        EXPECT_NEAR(report.frequency, 1000, 5);
        EXPECT_GT(share, 0.9);
        looptap->stop();
        EXPECT_EQ(sink.badBuffers, 0);
        // Both output channels carry the tone, also from a mono sink.
        std::lock_guard<std::mutex> lock(sink.mutex);
        ASSERT_GE(sink.data.size(), size_t(8192 * 2));
        const int16_t *tail = sink.data.data() + sink.data.size() - 8192 * 2;
        EXPECT_GT(toneShare(toMono(tail, 8192, 2, 0), 44100, 1000), 0.9);
        EXPECT_GT(toneShare(toMono(tail, 8192, 2, 1), 44100, 1000), 0.9);
    }
}

TEST(LooptapCapture, StartFailsWithoutAServerAndTriesAgainLater)
{
    Collector sink;
    LooptapPtr looptap(createLooptap());
    EXPECT_FALSE(looptap->start()) << "no format yet";
    looptap->stop(); // never started: nothing happens
    ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
    EXPECT_FALSE(looptap->setFormat(44100, 2, 0, 16, &sink));
    EXPECT_FALSE(looptap->setFormat(44100, 2, 4096, 16, nullptr));

    const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/looptap/native", 1);
    const int result = static_cast<Looptap *>(looptap.get())->startCapture();
    // On a busy machine the failure may come after start() returned.
    const int end = result == Looptap::StartGoesOn ? sink.notices.endOf(sink.notices.goingOn())
                                                   : LooptapCaptureEnded;
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_TRUE(result == Looptap::SetupFailed || result == Looptap::StartGoesOn) << result;
    EXPECT_EQ(end, LooptapCaptureEnded);

    // A start waits for the server a bounded time; on a busy machine one may give up.
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt)
        started = startRunning(looptap.get(), sink.notices);
    EXPECT_TRUE(started);
    looptap->stop();
}

// A server slow to take the capture's connection (a busy machine): start() does not wait for
// it. It returns before the capture runs, saying so, and the capture thread tells how that
// start ends, with its number: running, failed, or given up at the start's bound.
TEST(LooptapCapture, StartThatTheServerIsSlowToTakeGoesOnWithoutItsCaller)
{
    enum class Meanwhile { Nothing, TheServerGoes, TheBoundPasses };
    struct Case {
        const char *name;
        Meanwhile meanwhile;
        int end;
    };
    const Case cases[] = {
        { "the server takes it", Meanwhile::Nothing, LooptapStarted },
        { "the server goes", Meanwhile::TheServerGoes, LooptapCaptureEnded },
        { "the server takes it after the bound", Meanwhile::TheBoundPasses, LooptapStartTimedOut },
    };
    TonePlayer player(TONE_PLAYER_PATH, 1000, 0.5);
    ASSERT_TRUE(player.running());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // On a busy machine the rest of a set-up let through may itself outlast the start's
        // bound: that start is given up, and the case is tried again.
        for (int attempt = 0;; ++attempt) {
            TempDir folder;
            const std::string gate = folder.path() + "/gate";
            setenv("SONVIA_TEST_LOOPTAP_CONNECT_GATE", gate.c_str(), 1);
            Collector sink;
            LooptapPtr looptap(createLooptap());
            ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
            const int connectionsBefore = looptapConnections();
            EXPECT_EQ(static_cast<Looptap *>(looptap.get())->startCapture(), Looptap::StartGoesOn);
            const int number = sink.notices.goingOn();
            EXPECT_NE(number, 0) << "told before start() returned";
            const auto deadline = std::chrono::steady_clock::now() + 15s;
            while (!looptapConnectHeld(gate.c_str()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(looptapConnectHeld(gate.c_str()))
                << "the start goes on, held by the server";
            // The capture thread counts its bound from before it connects: from here on, the
            // bound has surely run out once it has passed.
            const auto held = std::chrono::steady_clock::now();
            EXPECT_TRUE(static_cast<Looptap *>(looptap.get())->isRunning()) << "stop() ends it";

            if (c.meanwhile == Meanwhile::TheServerGoes)
                setenv("SONVIA_TEST_LOOPTAP_CONNECT_TO", "unix:/nonexistent/looptap/native", 1);
            if (c.meanwhile == Meanwhile::TheBoundPasses)
                std::this_thread::sleep_until(
                    held + std::chrono::milliseconds(Looptap::StartTimeoutMs));
            std::ofstream(gate).flush(); // the gate opens
            const int end = sink.notices.endOf(number);
            unsetenv("SONVIA_TEST_LOOPTAP_CONNECT_TO");
            unsetenv("SONVIA_TEST_LOOPTAP_CONNECT_GATE");
            if (end == LooptapStartTimedOut && c.end != end && attempt < 3)
                continue;
            EXPECT_EQ(end, c.end);
            EXPECT_EQ(looptapConnections(), connectionsBefore + 1) << "the one start, not another";
            if (c.end == LooptapStarted) {
                double share = 0;
                EXPECT_NEAR(sink.waitForTone(1000, &share).frequency, 1000, 5);
                EXPECT_GT(share, 0.9);
                EXPECT_TRUE(looptap->start()) << "a start now finds it running";
            } else {
                EXPECT_TRUE(startRunning(looptap.get(), sink.notices)) << "a new start afresh";
            }
            looptap->stop();
            EXPECT_EQ(sink.badBuffers, 0);
            break;
        }
    }
}

namespace {

// Holds the first thread that delivers inside on_pcm_buffer until released, the way a
// receiver that waits for a lock the stopping caller holds would.
class HoldingSink final : public ILooptapBuffer {
public:
    void on_pcm_buffer(short *, int, int, int) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (held == std::thread::id()) {
            held = std::this_thread::get_id();
            changed.notify_all();
        }
        if (std::this_thread::get_id() == held) {
            ++heldCalls;
            inHeldCall = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            inHeldCall = false;
            changed.notify_all();
        } else {
            ++otherCalls;
            changed.notify_all();
        }
    }
    int on_notify(int code, int value, int) override
    {
        notices.record(code, value);
        return 0;
    }

    template <typename Predicate> bool waitFor(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 15s, predicate);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id held;
    bool inHeldCall = false;
    bool released = false;
    int heldCalls = 0;
    int otherCalls = 0;
    StartNotices notices;
};

} // namespace

// A stop that gives up on a stuck thread must leave the object free to start again and to
// be freed, and the stuck thread must deliver nothing once it gets loose.
TEST(LooptapCapture, TimedOutStopLeavesNothingShared)
{
    HoldingSink sink;
    TonePlayer player(TONE_PLAYER_PATH, 1000, 0.5);
    auto *looptap = static_cast<Looptap *>(createLooptap());
    ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
    ASSERT_TRUE(startRunning(looptap, sink.notices));
    ASSERT_TRUE(sink.waitFor([&] { return sink.inHeldCall; }));

    looptap->stop();
    EXPECT_FALSE(looptap->lastStopJoined());
    EXPECT_FALSE(looptap->isRunning());

    ASSERT_TRUE(startRunning(looptap, sink.notices))
        << "a new run while the old thread is still stuck";
    EXPECT_TRUE(sink.waitFor([&] { return sink.otherCalls >= 3; }));
    freeLooptap(looptap); // stops the new run; the stuck thread owns nothing of the object

    sink.release();
    ASSERT_TRUE(sink.waitFor([&] { return !sink.inHeldCall; }));
    std::this_thread::sleep_for(300ms);
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_EQ(sink.heldCalls, 1) << "the stuck thread delivered after its stop";
}

// The user picks another output (or plugs in headphones) while system sound is recorded:
// the recording moves to the new output, also when that one runs at another rate and
// channel count, and back again; a capture started after the change records the new output
// from the start. Each tone begins after its change on the then default sink (the servers
// move playing streams to the new default, which would blur what was recorded where).
TEST(LooptapCapture, FollowsTheDefaultSink)
{
    struct Case {
        int rate;
        int channels;
    };
    for (const Case c : { Case { 44100, 2 }, Case { 48000, 1 } }) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        NullSink headphones("looptap_follow", c.rate, c.channels);
        ASSERT_TRUE(headphones.ok());

        Collector during;
        LooptapPtr looptap(createLooptap());
        ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &during));
        ASSERT_TRUE(startRunning(looptap.get(), during.notices));
        auto speakerTone = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 700, 0.5, "test_sink");
        EXPECT_NEAR(during.waitForTone(700).frequency, 700, 5) << "before the change";
        speakerTone.reset();

        ASSERT_TRUE(setDefaultSink(headphones.name()));
        auto headphoneTone
            = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 1000, 0.5, headphones.name());
        double share = 0;
        EXPECT_NEAR(during.waitForTone(1000, &share).frequency, 1000, 5) << "after the change";
        EXPECT_GT(share, 0.9);
        looptap->stop();
        EXPECT_EQ(during.ended, 0);
        EXPECT_EQ(during.badBuffers, 0);

        Collector next;
        ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &next));
        ASSERT_TRUE(startRunning(looptap.get(), next.notices));
        EXPECT_NEAR(next.waitForTone(1000, &share).frequency, 1000, 5) << "the next capture";
        EXPECT_GT(share, 0.9);
        headphoneTone.reset();
        ASSERT_TRUE(setDefaultSink("test_sink"));
        speakerTone = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 700, 0.5, "test_sink");
        EXPECT_NEAR(next.waitForTone(700, &share).frequency, 700, 5) << "back to the first";
        EXPECT_GT(share, 0.9);
        looptap->stop();
        EXPECT_EQ(next.ended, 0);
        EXPECT_EQ(next.badBuffers, 0);
    }
}

// The default output goes away (headphones unplugged): the server picks another default,
// and the recording follows the default instead of ending or staying where the server put
// it.
TEST(LooptapCapture, FollowsWhenTheDefaultSinkGoesAway)
{
    NullSink headphones("looptap_unplugged", 48000, 2);
    ASSERT_TRUE(headphones.ok());
    ASSERT_TRUE(setDefaultSink(headphones.name()));

    Collector sink;
    LooptapPtr looptap(createLooptap());
    ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
    ASSERT_TRUE(startRunning(looptap.get(), sink.notices));
    auto headphoneTone
        = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 1000, 0.5, headphones.name());
    EXPECT_NEAR(sink.waitForTone(1000).frequency, 1000, 5);

    headphones.unload();
    headphoneTone.reset();
    // Whichever sink the server chose, the user's choice comes next.
    ASSERT_TRUE(setDefaultSink("test_sink"));
    TonePlayer speakerTone(TONE_PLAYER_PATH, 700, 0.5, "test_sink");
    double share = 0;
    EXPECT_NEAR(sink.waitForTone(700, &share).frequency, 700, 5);
    EXPECT_GT(share, 0.9);
    EXPECT_TRUE(static_cast<Looptap *>(looptap.get())->isRunning());
    looptap->stop();
    EXPECT_EQ(sink.ended, 0);
    EXPECT_EQ(sink.badBuffers, 0);
}

namespace {

// A server of this test's own, for a check that reads the server's log: the process's
// sound-server settings point at it while it lives and at the shared one again after.
class OwnServerForCase {
public:
    OwnServerForCase()
        : m_saved(saved())
        , m_server("pulse-looptap-own")
    {
    }
    ~OwnServerForCase()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    OwnSoundServer &server() { return m_server; }

private:
    static std::vector<std::pair<std::string, std::string>> saved()
    {
        std::vector<std::pair<std::string, std::string>> values;
        for (const char *name : { "XDG_RUNTIME_DIR", "PULSE_SERVER", "PULSE_CLIENTCONFIG" }) {
            const char *value = std::getenv(name);
            values.emplace_back(name, value ? value : "");
        }
        return values;
    }
    std::vector<std::pair<std::string, std::string>> m_saved;
    OwnSoundServer m_server;
};

} // namespace

// Another program plays alone into the default sink, and the server hands its audio on to
// the capture as it came: by reference to the player's shared memory, where the capture's
// connection offers shared memory. PulseAudio cannot do that for memory of another client
// (it says so in its log and copies), and when that player then ends it may abort on an
// assertion: the server, and every stream of the program, gone. The capture's connection
// offers none, so the server copies from the start.
TEST(LooptapCapture, APlayerThatEndsWhileCapturedLeavesTheServerStanding)
{
    OwnServerForCase own;
    ASSERT_TRUE(own.server().running());
    const std::string log = own.server().runtime() + "/pulse.log";
    if (!std::ifstream(log))
        GTEST_SKIP() << "the server keeps no log of its own (PipeWire)";
    setenv("VOCAMIX_TONE_PLAYER_SHARED_MEMORY", "1", 1);
    for (int round = 0; round < 3; ++round) {
        Collector sink;
        LooptapPtr looptap(createLooptap());
        ASSERT_TRUE(looptap->setFormat(44100, 2, 4096, 16, &sink));
        ASSERT_TRUE(startRunning(looptap.get(), sink.notices));
        auto player = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 1000, 0.5);
        EXPECT_NEAR(sink.waitForTone(1000).frequency, 1000, 5);
        player.reset();
        looptap->stop();
    }
    unsetenv("VOCAMIX_TONE_PLAYER_SHARED_MEMORY");
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Cannot send block reference"), std::string::npos)
        << "the server handed a player's memory on to the capture";
    EXPECT_EQ(text.find("Assertion"), std::string::npos) << "the server aborted";
    EXPECT_TRUE(own.server().running());
}
