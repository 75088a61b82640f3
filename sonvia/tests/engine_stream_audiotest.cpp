// The whole engine on the private sound server: record the sine microphone as AAC packets,
// then play those packets and listen to the sink's monitor.
#include "engine_test_support.h"

#include "codec/aacplusdec.h"
#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace testsupport;
using namespace enginetest;

namespace {

struct Recorded {
    std::vector<unsigned char> bytes;
    double timeStamp;
};

class CollectingChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp) override
    {
        std::lock_guard<std::mutex> guard(lock);
        sampleCounts.push_back(sampleCount);
        packets.push_back({ std::vector<unsigned char>(data, data + length), timeStamp });
        count = int(packets.size());
    }
    std::mutex lock;
    std::vector<Recorded> packets;
    std::vector<int> sampleCounts;
    std::atomic<int> count { 0 };
};

// Plays a list of packets over and over, writing the next one whenever the engine reports
// that few are left, the way the program keeps its player fed.
class LoopingPlayer : public IAudioPlayerChannel {
public:
    LoopingPlayer(IAudioStream *stream, std::vector<Recorded> packets)
        : IAudioPlayerChannel(stream)
        , m_packets(std::move(packets))
    {
    }
    int on_notify(int code, int value, int) override
    {
        if (code == 500)
            for (int queued = value; queued < 5; ++queued)
                writeNext();
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override { }
    void writeNext()
    {
        const Recorded &p = m_packets[m_next++ % m_packets.size()];
        write(p.bytes.data(), int(p.bytes.size()), 4096, p.timeStamp);
    }

private:
    std::vector<Recorded> m_packets;
    size_t m_next = 0;
};

class EngineOnServer : public SharedEngineTest {
protected:
    static void SetUpTestSuite()
    {
        SharedEngineTest::SetUpTestSuite();
        ASSERT_NE(stream, nullptr);
    }

    static std::vector<Recorded> recording;
};

std::vector<Recorded> EngineOnServer::recording;

// Packets handed over together (within 20 ms) form one delivery: a microphone stream hands
// over one packet at a time, a source with a long fixed latency (like the test server's
// sine) seconds of them at once. Returns the index of each delivery's first packet.
std::vector<size_t> deliveries(const std::vector<Recorded> &packets)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (i == 0 || packets[i].timeStamp - packets[i - 1].timeStamp > 20000)
            starts.push_back(i);
    }
    return starts;
}

// Each delivery carries what was recorded since the one before, so the packets of the
// deliveries after the first over the time they took give the packet rate, whether the
// packets come one by one or in bursts. The last delivery is left out: capture may have
// stopped in the middle of it.
double packetsPerSecond(const std::vector<Recorded> &packets)
{
    const auto starts = deliveries(packets);
    if (starts.size() < 3)
        return 0;
    const size_t last = starts.back();
    const double seconds = (packets[last - 1].timeStamp - packets.front().timeStamp) / 1e6;
    return double(last - starts[1]) / seconds;
}

ToneReport listen()
{
    const auto heard = recordDefaultSinkMonitor(16384);
    if (heard.empty())
        return {};
    return analyse(toMono(heard.data() + 8192 * 2, 8192, 2), 44100);
}

void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

TEST_F(EngineOnServer, RecordsTheMicrophoneAsTimedAacPackets)
{
    CollectingChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    channel.setVolume(1.0f);
    ASSERT_TRUE(stream->openCapture(-1, &channel));
    ASSERT_TRUE(stream->startCapture());
    // Until three deliveries apart in time have come (the sine source hands over two
    // seconds at once) and enough packets for the tone.
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::lock_guard<std::mutex> guard(channel.lock);
        if (channel.packets.size() >= 60 && deliveries(channel.packets).size() >= 3)
            break;
    }
    stream->stopCapture();
    stream->closeCapture();
    ASSERT_GE(channel.count.load(), 60);

    AacPlusDec decoder;
    decoder.init(44100, 24000, true, nullptr, 0);
    std::vector<int16_t> decoded;
    for (size_t i = 0; i < channel.packets.size(); ++i) {
        const Recorded &p = channel.packets[i];
        EXPECT_EQ(channel.sampleCounts[i], 4096);
        std::vector<short> pcm(4096);
        int count = 0;
        ASSERT_GT(decoder.decode(p.bytes.data(), int(p.bytes.size()), pcm.data(), 4096, count), 0)
            << "packet " << i;
        decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + count);
        if (i > 0) {
            EXPECT_GT(p.timeStamp, channel.packets[i - 1].timeStamp);
        }
    }
    EXPECT_NEAR(packetsPerSecond(channel.packets), 44100.0 / 2048, 1.5);

    const auto report = analyse(toMono(decoded.data() + 4 * 4096, 8 * 2048, 2), 44100);
    EXPECT_NEAR(report.frequency, 880, 5);
    recording = channel.packets;
}

TEST_F(EngineOnServer, PlaysThePacketsAtTheMasterVolume)
{
    ASSERT_GE(recording.size(), 20u) << "needs the recording of the test before";
    // Leave out the first packets: they hold the encoder's start-up.
    LoopingPlayer player(stream, std::vector<Recorded>(recording.begin() + 4, recording.end()));
    player.setVolume(1.0f);
    ASSERT_TRUE(stream->openPlayer(-1, &player));
    player.writeNext();
    stream->setVolume(1.0f);
    ASSERT_TRUE(stream->startPlayer());
    settle();
    const ToneReport full = listen();
    stream->setVolume(0.5f);
    settle();
    const ToneReport half = listen();
    stream->setMute(true);
    settle();
    const ToneReport muted = listen();
    stream->setMute(false);
    stream->setVolume(0.05f);
    settle();
    const ToneReport quiet = listen();
    stream->stopPlayer();
    stream->closePlayer();
    stream->setVolume(0.5f);

    EXPECT_NEAR(full.frequency, 880, 5);
    EXPECT_GT(full.levelDb, -40);
    EXPECT_NEAR(half.frequency, 880, 5);
    EXPECT_NEAR(half.levelDb - full.levelDb, -6.02, 1.0);
    EXPECT_LT(muted.levelDb, -90);
    EXPECT_LT(quiet.levelDb, -90);
}

} // namespace
