// The conversion from the server's format to the caller's chunks, without a server:
// chunking and carry-over, the channel cases, clamping, and real resampling.
#include "looptap/looptap.h"
#include "looptapconverter.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

using namespace testsupport;
using SampleType = LooptapConverter::SampleType;

namespace {

// Keeps every chunk it is given, as 16-bit samples or floats.
class ChunkCollector final : public ILooptapBuffer {
public:
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override
    {
        ++chunks;
        lastCount = count;
        lastBits = bits;
        lastChannels = channels;
        if (bits == 32) {
            const auto *f = reinterpret_cast<const float *>(samples);
            floats.insert(floats.end(), f, f + count);
        } else {
            ints.insert(ints.end(), samples, samples + count);
        }
    }
    int on_notify(int, int, int) override { return 0; }

    int chunks = 0;
    int lastCount = 0;
    int lastBits = 0;
    int lastChannels = 0;
    std::vector<int16_t> ints;
    std::vector<float> floats;
};

} // namespace

// Output that does not fill a chunk waits for the next packet, and every chunk continues
// exactly where the previous one stopped.
TEST(LooptapConverter, ChunkingCarriesPartialChunksOver)
{
    struct Case {
        const char *name;
        int channels;
        int frameSamples;
        std::vector<int> packetFrames;
        std::vector<int> chunksAfter;
        std::vector<int> pendingAfter;
    };
    const Case cases[] = {
        { "stereo, three packets of 1500 frames", 2, 4096, { 1500, 1500, 1500 }, { 0, 1, 2 },
            { 3000, 1904, 808 } },
        { "mono, three packets of 1500 frames", 1, 4096, { 1500, 1500, 1500 }, { 0, 0, 1 },
            { 1500, 3000, 404 } },
        { "one packet worth two chunks and more", 2, 4096, { 5000 }, { 2 }, { 1808 } },
        { "exactly one chunk", 2, 4096, { 2048 }, { 1 }, { 0 } },
        { "tiny packets", 2, 8, { 1, 1, 1, 1, 3, 2 }, { 0, 0, 0, 1, 1, 2 }, { 2, 4, 6, 0, 6, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChunkCollector sink;
        LooptapConverter converter;
        ASSERT_TRUE(converter.open(
            44100, 2, SampleType::Int16, 44100, c.channels, c.frameSamples, 16, &sink));
        // A ramp, so the joins between chunks can be checked sample by sample.
        int next = 0;
        for (size_t p = 0; p < c.packetFrames.size(); ++p) {
            std::vector<float> left, right;
            for (int j = 0; j < c.packetFrames[p]; ++j, ++next) {
                left.push_back(float(next % 30000));
                // Mono output is the mean of the two, so it keeps the ramp too.
                right.push_back(c.channels == 1 ? float(next % 30000) : -float(next % 30000));
            }
            converter.writeFrames(left.data(), right.data(), c.packetFrames[p]);
            EXPECT_EQ(sink.chunks, c.chunksAfter[p]) << "after packet " << p;
            EXPECT_EQ(converter.pendingSamples(), c.pendingAfter[p]) << "after packet " << p;
        }
        EXPECT_EQ(sink.lastCount, sink.chunks ? c.frameSamples : 0);
        for (size_t i = 0; i < sink.ints.size(); ++i) {
            const int frame = int(i) / c.channels;
            const int expected = c.channels == 2 && i % 2 ? -(frame % 30000) : frame % 30000;
            ASSERT_EQ(sink.ints[i], expected) << "sample " << i;
        }
    }
}

// How the first two source channels become the requested channels, with truncation and
// the symmetric clamp.
TEST(LooptapConverter, ChannelMappingAndClamping)
{
    struct Case {
        const char *name;
        int channels;
        bool stereoSource;
        float left;
        float right;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        { "mono from stereo rounds toward zero", 1, true, 3, -4, { 0 } },
        { "mono from stereo, positive odd sum", 1, true, 7, 2, { 4 } },
        { "mono from stereo, negative odd sum", 1, true, -7, -2, { -4 } },
        { "mono from loud stereo", 1, true, 40000, 40000, { 32767 } },
        { "mono from loud negative stereo", 1, true, -40000, -40000, { -32767 } },
        { "mono from mono", 1, false, 5, 0, { 5 } },
        { "stereo truncates toward zero", 2, true, 1.9f, -1.9f, { 1, -1 } },
        { "stereo clamps symmetrically", 2, true, -32768, 40000, { -32767, 32767 } },
        { "stereo from mono doubles the channel", 2, false, -123, 0, { -123, -123 } },
        { "not a number becomes silence", 2, true, std::nanf(""), 8, { 0, 8 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChunkCollector sink;
        LooptapConverter converter;
        ASSERT_TRUE(converter.open(44100, c.stereoSource ? 2 : 1, SampleType::Int16, 44100,
            c.channels, c.channels, 16, &sink));
        converter.writeFrames(&c.left, c.stereoSource ? &c.right : nullptr, 1);
        EXPECT_EQ(sink.ints, c.expected);
        EXPECT_EQ(sink.lastChannels, c.channels);
        EXPECT_EQ(sink.lastBits, 16);
    }
}

TEST(LooptapConverter, FloatChunksClampToUnitRange)
{
    ChunkCollector sink;
    LooptapConverter stereo;
    ASSERT_TRUE(stereo.open(48000, 2, SampleType::Float32, 44100, 2, 4, 32, &sink));
    const float left[] = { 2.0f, 0.25f };
    const float right[] = { -3.0f, -0.5f };
    stereo.writeFrames(left, right, 2);
    EXPECT_EQ(sink.lastBits, 32);
    EXPECT_EQ(sink.floats, (std::vector<float> { 1.0f, -1.0f, 0.25f, -0.5f }));

    ChunkCollector monoSink;
    LooptapConverter mono;
    ASSERT_TRUE(mono.open(48000, 2, SampleType::Float32, 44100, 1, 2, 32, &monoSink));
    mono.writeFrames(left, right, 2);
    EXPECT_EQ(monoSink.floats, (std::vector<float> { 0.0f, -0.125f }));
}

TEST(LooptapConverter, RefusesFormatsItCannotWorkWith)
{
    ChunkCollector sink;
    LooptapConverter converter;
    EXPECT_FALSE(converter.open(0, 2, SampleType::Int16, 44100, 2, 4096, 16, &sink));
    EXPECT_FALSE(converter.open(48000, 0, SampleType::Int16, 44100, 2, 4096, 16, &sink));
    EXPECT_FALSE(converter.open(48000, 2, SampleType::Int16, 44100, 3, 4096, 16, &sink));
    EXPECT_FALSE(converter.open(48000, 2, SampleType::Int16, 44100, 2, 0, 16, &sink));
    EXPECT_FALSE(converter.open(48000, 2, SampleType::Int16, 44100, 2, 4096, 16, nullptr));
    EXPECT_FALSE(converter.convert("abcd", 4));
}

namespace {

// Interleaved source signal: channel k carries a sine of frequencies[k] (0: silence).
template <typename Sample>
std::vector<Sample> sourceSignal(
    int rate, int frames, const std::vector<double> &frequencies, double amplitude)
{
    const int channels = int(frequencies.size());
    std::vector<Sample> data(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f) {
        for (int k = 0; k < channels; ++k) {
            const double v = frequencies[size_t(k)] > 0
                ? amplitude * std::sin(2 * M_PI * frequencies[size_t(k)] * f / rate)
                : 0.0;
            data[size_t(f) * size_t(channels) + size_t(k)]
                = std::is_same_v<Sample, float> ? Sample(v) : Sample(std::lround(v * 32767));
        }
    }
    return data;
}

std::vector<float> channelOf(const std::vector<float> &interleaved, int channels, int channel)
{
    std::vector<float> mono;
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels))
        mono.push_back(interleaved[i]);
    return mono;
}

} // namespace

// Real resampling through the packet path: the output keeps each channel's tone at the
// requested rate, nothing is lost at packet joins, and extra channels never leak in.
TEST(LooptapConverter, ConvertsPacketsAtTheServersRate)
{
    struct Case {
        const char *name;
        int sourceRate;
        std::vector<double> sourceTones; // one entry per source channel
        SampleType type;
        int bits;
        int packetFrames;
        double expectLeft;
        double expectRight;
    };
    const Case cases[] = {
        { "48 kHz stereo to 44.1 kHz", 48000, { 1000, 500 }, SampleType::Int16, 16, 480, 1000,
            500 },
        { "same rate", 44100, { 1000, 500 }, SampleType::Int16, 16, 441, 1000, 500 },
        { "22.05 kHz mono, resampler output limits the input taken", 22050, { 1000 },
            SampleType::Int16, 16, 4000, 1000, 1000 },
        { "5.1 keeps front left and right only", 48000, { 1000, 1000, 3000, 3000, 3000, 3000 },
            SampleType::Int16, 16, 480, 1000, 1000 },
        { "48 kHz float to float chunks", 48000, { 1000, 500 }, SampleType::Float32, 32, 480, 1000,
            500 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int sourceChannels = int(c.sourceTones.size());
        const int seconds = 1;
        const int totalFrames = c.sourceRate * seconds;
        ChunkCollector sink;
        LooptapConverter converter;
        ASSERT_TRUE(
            converter.open(c.sourceRate, sourceChannels, c.type, 44100, 2, 4096, c.bits, &sink));
        EXPECT_DOUBLE_EQ(converter.factor(), 44100.0 / c.sourceRate);
        bool carried = false;
        if (c.type == SampleType::Int16) {
            const auto data = sourceSignal<int16_t>(c.sourceRate, totalFrames, c.sourceTones, 0.5);
            for (int f = 0; f < totalFrames; f += c.packetFrames) {
                const int frames = std::min(c.packetFrames, totalFrames - f);
                ASSERT_TRUE(converter.convert(data.data() + size_t(f) * size_t(sourceChannels),
                    size_t(frames * sourceChannels) * 2));
                carried = carried || converter.carriedBytes() > 0;
            }
        } else {
            const auto data = sourceSignal<float>(c.sourceRate, totalFrames, c.sourceTones, 0.5);
            for (int f = 0; f < totalFrames; f += c.packetFrames) {
                const int frames = std::min(c.packetFrames, totalFrames - f);
                ASSERT_TRUE(converter.convert(data.data() + size_t(f) * size_t(sourceChannels),
                    size_t(frames * sourceChannels) * 4));
            }
        }
        if (c.sourceRate < 44100) {
            EXPECT_TRUE(carried) << "upsampling should leave input for the next packet";
        }

        EXPECT_EQ(sink.lastCount, 4096);
        EXPECT_EQ(sink.lastChannels, 2);
        EXPECT_EQ(sink.lastBits, c.bits);
        // All output, delivered or pending, is the input taken so far at the new rate, less
        // the filter's delay (a few dozen frames) and, when upsampling fills the output, what
        // the resampler holds in its own buffer (up to 4096 input frames).
        const double produced = sink.chunks * 2048.0 + converter.pendingSamples() / 2.0;
        const double sampleBytes = c.type == SampleType::Int16 ? 2 : 4;
        const double waiting = double(converter.carriedBytes()) / (sampleBytes * sourceChannels);
        const double held = converter.factor() > 1 ? 4096 * converter.factor() : 0;
        EXPECT_NEAR(produced, (totalFrames - waiting) * converter.factor(), 100 + held);

        std::vector<float> interleaved;
        if (c.bits == 32) {
            interleaved = sink.floats;
        } else {
            for (int16_t s : sink.ints)
                interleaved.push_back(s / 32768.0f);
        }
        ASSERT_GE(interleaved.size(), size_t(2 * 16384));
        // Skip the filter's start-up.
        const std::vector<float> tail(interleaved.end() - 2 * 16384, interleaved.end());
        const auto left = channelOf(tail, 2, 0);
        const auto right = channelOf(tail, 2, 1);
        EXPECT_NEAR(analyse(left, 44100).frequency, c.expectLeft, 3);
        EXPECT_NEAR(analyse(right, 44100).frequency, c.expectRight, 3);
        EXPECT_GT(toneShare(left, 44100, c.expectLeft), 0.95);
        EXPECT_GT(toneShare(right, 44100, c.expectRight), 0.95);
        EXPECT_LT(toneShare(left, 44100, 3000), 0.001);
        EXPECT_NEAR(rmsDb(left), 20 * std::log10(0.5 / std::sqrt(2.0)), 1.0);
    }
}

TEST(LooptapConverter, LeavesPacketsOfAnotherSampleTypeUnused)
{
    ChunkCollector sink;
    LooptapConverter converter;
    ASSERT_TRUE(converter.open(48000, 2, SampleType::Float32, 44100, 2, 16, 16, &sink));
    const std::vector<float> packet(960, 0.5f);
    EXPECT_TRUE(converter.convert(packet.data(), packet.size() * 4));
    EXPECT_EQ(sink.chunks, 0);
    EXPECT_EQ(converter.carriedBytes(), 0u);
}

// The capture moves to a device of another format: the unfinished chunk is kept and filled
// from the new device, bytes of the old layout are not read as the new one, and the tone
// keeps its pitch at the new factor.
TEST(LooptapConverter, ChangeOfSourceKeepsTheUnfinishedChunk)
{
    ChunkCollector sink;
    LooptapConverter converter;
    ASSERT_TRUE(converter.open(44100, 2, SampleType::Int16, 44100, 2, 4096, 16, &sink));
    const auto before = sourceSignal<int16_t>(44100, 3000, { 500, 500 }, 0.5);
    // Three whole frames and a half: the half frame waits for the rest of its frame.
    ASSERT_TRUE(converter.convert(before.data(), before.size() * 2 - 2));
    const int pending = converter.pendingSamples();
    const int chunksBefore = sink.chunks;
    EXPECT_GT(pending, 0);
    EXPECT_GT(converter.carriedBytes(), 0u);

    ASSERT_TRUE(converter.changeSource(48000, 1));
    EXPECT_EQ(converter.pendingSamples(), pending);
    EXPECT_EQ(converter.carriedBytes(), 0u) << "a half frame of the old layout";
    EXPECT_DOUBLE_EQ(converter.factor(), 44100.0 / 48000);

    const int frames = 48000;
    const auto after = sourceSignal<int16_t>(48000, frames, { 1000 }, 0.5);
    for (int f = 0; f < frames; f += 480)
        ASSERT_TRUE(converter.convert(after.data() + f, 480 * 2));
    // Every frame produced so far is in a chunk or pending: the first chunk after the
    // change begins with what was pending before it.
    const double produced
        = (sink.chunks - chunksBefore) * 2048.0 + (converter.pendingSamples() - pending) / 2.0;
    EXPECT_NEAR(produced, frames * 44100.0 / 48000, 100);
    ASSERT_EQ(sink.lastCount, 4096);
    ASSERT_EQ(sink.lastChannels, 2);
    ASSERT_GE(sink.ints.size(), size_t(2 * 16384));
    std::vector<float> tail;
    for (auto it = sink.ints.end() - 2 * 16384; it != sink.ints.end(); ++it)
        tail.push_back(*it / 32768.0f);
    for (int channel : { 0, 1 }) {
        const auto samples = channelOf(tail, 2, channel);
        EXPECT_NEAR(analyse(samples, 44100).frequency, 1000, 3);
        EXPECT_GT(toneShare(samples, 44100, 1000), 0.95);
    }

    EXPECT_FALSE(converter.changeSource(0, 2));
    EXPECT_FALSE(converter.isOpen()) << "unusable values close the converter";
    EXPECT_FALSE(converter.changeSource(48000, 2)) << "only an open converter changes source";
}
