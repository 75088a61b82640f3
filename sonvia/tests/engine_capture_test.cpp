// The capture path, driven with synthetic microphone and accompaniment buffers: mixing by
// mode, the accompaniment queue, capture volume, the silence packet and encoding.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "codec/aacplusdec.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

using namespace enginetest;

namespace {

// Counted over both channels, interleaved: 4096 samples are 2048 stereo frames. Calls that take
// frames therefore get Samples / 2, while push() and the packets' sampleCount use the whole
// number.
constexpr int Samples = 4096;

// Each test plays both producers by hand: push() fills the accompaniment queue, capture() hands
// over a microphone buffer, and what comes out is read from the recording channel. The settings
// are written straight into the engine's private part, so no device has to be open.
class CapturePath : public OfflineEngineTest {
protected:
    void SetUp() override
    {
        d = engine->d_func();
        channel = new RecordingCaptureChannel(engine);
        channel->setVolume(1.0f);
        d->captureChannel = channel;
        // With this false and a plain source of 1, the microphone is passed on as it is and the
        // queue is not mixed in, so the mode tests need it true.
        d->loopbackRoad = true;
        d->settings.source = 1;
        d->settings.mode = 1;
        drainQueue();
    }
    void TearDown() override
    {
        // The engine holds a bare pointer to the channel, so it is cleared before the channel is
        // deleted.
        d->captureChannel = nullptr;
        delete channel;
    }
    void drainQueue() { d->accompaniment.restart(); }
    // `count` is in samples of both channels together. Left and right carry the same value, so a
    // test can judge a buffer by any of its samples.
    void push(short value, int count = Samples)
    {
        std::vector<short> samples(size_t(count), value);
        d->pushAccompaniment(samples.data(), count);
    }
    // Captures one microphone buffer of `value` and returns the first sample the channel saw
    // (after mixing and volume).
    // Enough packets for mixing to start at once, with the queue's latency.
    void pushEnough(short value)
    {
        // The bound is inclusive: one packet more than the latency goes in.
        for (int i = 0; i <= AccompanimentQueue::LatencyPackets; ++i)
            push(value);
    }
    // Returns the whole buffer, not just its first sample. It reads the channel's newest entry
    // right after the call, which relies on the engine notifying the channel before
    // onCaptureBuffer returns.
    std::vector<short> capture(short value)
    {
        std::vector<short> microphone(Samples, value);
        d->onCaptureBuffer(microphone.data(), Samples / 2);
        return channel->pcm.back().samples;
    }
    // Runs `deliveries` (pushes, then the capture that mixes them) until they all came within
    // a moment, as a producer's do: the queue reads its sides against the clock, and takes a
    // producer silent for StoppedSeconds as stopped. A busy machine can hold this thread that
    // long between two pushes.
    template <typename Deliveries>
    auto promptly(Deliveries deliveries)
    {
        using namespace std::chrono;
        // A third of the time after which a producer counts as stopped, so an accepted run stays
        // well clear of that limit.
        const duration<double> moment(AccompanimentQueue::StoppedSeconds / 3);
        // The twentieth attempt is returned however long it took, so a machine that stays busy
        // cannot loop here forever.
        for (int attempt = 1;; ++attempt) {
            // Emptied before each attempt, or a retry would mix packets left over from the one
            // before. `deliveries` may run several times and must bear that.
            drainQueue();
            const auto start = steady_clock::now();
            auto seen = deliveries();
            if (steady_clock::now() - start < moment || attempt == 20)
                return seen;
        }
    }

    AudioStreamPrivate *d = nullptr;
    RecordingCaptureChannel *channel = nullptr;
};

TEST_F(CapturePath, QuietOrMutedChannelGetsTheSilencePacket)
{
    struct Case {
        float volume;
        bool muted;
    };
    // 0.05 counts as silent too, since a channel volume below 0.1 snaps to 0.
    for (const Case c : { Case { 0.05f, false }, Case { 0.5f, true }, Case { 0.0f, false } }) {
        SCOPED_TRACE(testing::Message() << c.volume << (c.muted ? " muted" : ""));
        channel->pcm.clear();
        channel->packets.clear();
        channel->setVolume(c.volume);
        channel->setMute(c.muted);
        capture(1000);
        ASSERT_EQ(channel->pcm.size(), 1u);
        EXPECT_TRUE(channel->pcm[0].null);
        EXPECT_EQ(channel->pcm[0].count, 0);
        EXPECT_EQ(channel->pcm[0].bits, 16);
        EXPECT_EQ(channel->pcm[0].channels, 2);
        ASSERT_EQ(channel->packets.size(), 1u);
        // The silence packet is a single zero byte, yet it still stands for a full buffer of 4096
        // samples.
        EXPECT_EQ(channel->packets[0].bytes, std::vector<unsigned char> { 0 });
        EXPECT_EQ(channel->packets[0].sampleCount, Samples);
    }
}

TEST_F(CapturePath, CaptureVolumeScalesTowardZero)
{
    struct Case {
        float volume;
        short in;
        short out;
    };
    // The product is cut off, not rounded: 1001 x 0.5 = 500.5 gives 500, and -500.5 gives -500
    // where rounding down would give -501. 0.995 lies above 0.9 and snaps to 1, so 1001 passes
    // unchanged.
    const Case cases[] = {
        { 0.5f, 1001, 500 },
        { 0.5f, -1001, -500 },
        { 0.995f, 1001, 1001 },
        { 1.0f, -32768, -32768 },
        { 0.3f, 1000, 300 },
        { 0.1f, 32767, 3276 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " x " << c.in);
        channel->setVolume(c.volume);
        const auto seen = capture(c.in);
        ASSERT_EQ(seen.size(), size_t(Samples));
        EXPECT_EQ(seen.front(), c.out);
        EXPECT_EQ(seen.back(), c.out);
        EXPECT_EQ(channel->pcm.back().bits, 16);
        EXPECT_EQ(channel->pcm.back().channels, 2);
    }
}

TEST_F(CapturePath, MixingByMode)
{
    struct Case {
        int mode;
        short microphone;
        short accompaniment;
        short out;
    };
    // Mode 3 adds and clamps evenly on both sides: 30000 + 10000 = 40000 becomes 32767, and -40000
    // becomes -32767. The lower limit also holds without an overflow, so -32768 + 0 comes out as
    // -32767. Mode 2 gives the accompaniment alone; 1 and 7 give the microphone alone.
    const Case cases[] = {
        { 3, 30000, 10000, 32767 },
        { 3, -30000, -10000, -32767 },
        { 3, -32768, 0, -32767 },
        { 3, 100, -250, -150 },
        { 2, 500, 1234, 1234 },
        { 1, 500, 1234, 500 },
        { 7, 500, 1234, 500 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << "mode " << c.mode << ": " << c.microphone << " + " << c.accompaniment);
        d->settings.mode = c.mode;
        int queued = 0;
        const std::vector<short> seen = promptly([&] {
            pushEnough(c.accompaniment);
            // Taken after the pushes and before the capture. A retry overwrites it, so it belongs
            // to the same attempt as `seen`.
            queued = d->accompaniment.queuedFrames();
            return capture(c.microphone);
        });
        EXPECT_EQ(seen.front(), c.out);
        EXPECT_EQ(seen.back(), c.out);
        // Every mode takes a packet's worth, so the queue keeps flowing.
        EXPECT_LE(d->accompaniment.queuedFrames(), queued - Samples / 2);
    }
}

TEST_F(CapturePath, AccompanimentOnlyIsSilentUntilTheQueueStartsAndOnceItIsDry)
{
    d->settings.mode = 2;
    // Nothing is queued yet, and the microphone's 100 must not leak through in its place.
    EXPECT_EQ(capture(100).front(), 0);
    pushEnough(700);
    std::vector<short> seen = capture(100);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](short s) { return s == 700; }));
    // The queue plays out, then leaves silence, not stale audio.
    for (int i = 0; i < 2 * AccompanimentQueue::CapacityPackets && !seen.empty(); ++i) {
        seen = capture(100);
        // The last sample is tested because the queue can run dry inside a buffer, which then
        // starts with 700 and ends in silence.
        if (seen.back() == 0)
            break;
    }
    EXPECT_EQ(seen.back(), 0);
    seen = capture(100);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](short s) { return s == 0; }));
    EXPECT_FALSE(d->accompaniment.mixing());
}

TEST_F(CapturePath, ShortDeliveriesJoinUp)
{
    for (int mode : { 2, 3 }) {
        SCOPED_TRACE(mode);
        d->settings.mode = mode;
        // Each push is 50 frames, and 4096 is no multiple of 100, so packet boundaries fall inside
        // a delivery. The division drops at most 99 samples of the total.
        const auto seen = promptly([&] {
            for (int i = 0; i < (AccompanimentQueue::LatencyPackets + 1) * Samples / 100; ++i)
                push(900, 100);
            return capture(50);
        });
        EXPECT_EQ(seen.front(), mode == 2 ? 900 : 950);
        EXPECT_EQ(seen.back(), mode == 2 ? 900 : 950);
    }
}

TEST_F(CapturePath, MicrophoneCarriesTheMixOnTheMixerRoadWithSystemSound)
{
    d->loopbackRoad = false;
    d->settings.source = 1;
    d->settings.mode = 2;
    pushEnough(1234);
    EXPECT_EQ(capture(500).front(), 500);
    // Once the source is marked as a second capture stream, the queue is mixed again.
    d->settings.source = 1 | 0xFFFF0000;
    // Nothing is pushed between the two captures, so this 1234 comes from the packets queued
    // before the first.
    EXPECT_EQ(capture(500).front(), 1234);
}

TEST_F(CapturePath, NullInputIsSilence)
{
    d->onCaptureBuffer(nullptr, Samples / 2);
    ASSERT_EQ(channel->pcm.size(), 1u);
    ASSERT_EQ(channel->pcm[0].samples.size(), size_t(Samples));
    for (short s : channel->pcm[0].samples)
        ASSERT_EQ(s, 0);
}

TEST_F(CapturePath, PacketsDecodeBackToTheTone)
{
    // Counts frames across buffers so that each sine continues the phase of the last; a restart at
    // 0 would put a jump at every seam.
    size_t frame = 0;
    for (int i = 0; i < 30; ++i, frame += Samples / 2) {
        auto sine = testsupport::makeSine(880, 0.5, Samples / 2, 2, 44100, frame);
        d->onCaptureBuffer(sine.data(), Samples / 2);
    }
    // The encoder holds back its priming, so the first buffer may give no packet.
    ASSERT_GE(channel->packets.size(), 29u);
    AacPlusDec decoder;
    ASSERT_TRUE(decoder.init(
        44100, 24000, true, d->decoderSpecificInfo.data(), int(d->decoderSpecificInfo.size())));
    std::vector<int16_t> decoded;
    double previous = -1;
    for (const AacPacket &packet : channel->packets) {
        EXPECT_EQ(packet.sampleCount, Samples);
        // Time stamps must rise strictly; starting from -1 lets the first one be 0.
        EXPECT_GT(packet.timeStamp, previous);
        previous = packet.timeStamp;
        std::vector<short> pcm(Samples);
        int count = 0;
        ASSERT_GT(decoder.decode(
                      packet.bytes.data(), int(packet.bytes.size()), pcm.data(), Samples, count),
            0);
        decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + count);
    }
    // Skips 8192 samples, or 4096 frames, where the codec is still starting up, then measures
    // 16384 frames, about 0.37 s.
    const auto mono = testsupport::toMono(decoded.data() + 8192, 16384, 2);
    EXPECT_NEAR(testsupport::analyse(mono, 44100).frequency, 880, 5);
}

TEST_F(CapturePath, RepeatedEncoderFailuresLogOnceThenACount)
{
    // Without an encoder each of the 50 captures fails, giving one full log line and 49 repeats.
    d->encoder.destroy();
    for (int i = 0; i < 50; ++i)
        capture(100);
    EXPECT_TRUE(channel->packets.empty());
    ASSERT_TRUE(d->encoder.init(44100, 24000, true));
    // More than one capture, as the first buffer after a fresh start may give no packet.
    for (int i = 0; i < 3; ++i)
        capture(100);
    EXPECT_FALSE(channel->packets.empty());

    // Flushed first, so that the lines are in the file when it is read below.
    d->encoderLog.flush();
    const std::time_t now = std::time(nullptr);
    std::tm today {};
    localtime_r(&now, &today);
    std::ifstream file(LogFile::fileName(LogFile::folder(), "audioenc", today));
    ASSERT_TRUE(file.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // The first failure in full, then one line that counts the 49 repeats.
    std::vector<std::string> aboutIt;
    for (const std::string &line : lines) {
        if (line.find("from out failed to init encoder. code:-1") != std::string::npos)
            aboutIt.push_back(line);
    }
    ASSERT_EQ(aboutIt.size(), 2u);
    EXPECT_EQ(aboutIt[1].find("49") != std::string::npos, true) << aboutIt[1];
}

} // namespace
