// The sample arithmetic of the playback path works on many samples at a time; every result
// must equal the plain per-sample expression, for every length (the vector loops leave tails
// of any size), with in-range, limit, tie and damaged values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "samplebuffer.h"

namespace {

// Lengths around the 4-, 8- and 16-item steps, and a whole packet.
const int Lengths[] = { 0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 1024 };

// The reference for interleave. In the default rounding mode nearbyint takes ties to the even
// neighbour: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2.
short expectedSample(float value)
{
    const float x = value * 32768.0f;
    // Clamping does not bring a NaN into range, and converting one to short is undefined, so it
    // has to leave here as silence.
    if (std::isnan(x))
        return 0;
    // The limit comes before the conversion because a float outside short's range has no defined
    // result. Full scale 1.0 becomes 32768 and is held at 32767, while -1.0 fits exactly;
    // infinities end at the limits.
    return short(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f));
}

std::vector<short> randomSamples(int count, std::mt19937 &random)
{
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<short> samples(static_cast<size_t>(count));
    for (auto &s : samples)
        s = short(value(random));
    // The extremes, wherever they fit.
    if (count > 1) {
        // With one sample front and back are the same element, and with none there is no element
        // to write.
        samples.front() = -32768;
        samples.back() = 32767;
    }
    return samples;
}

// Floats a decoder hands back: ordinary audio, overshoot past full scale, exact ties of the
// 16-bit grid, and the values only damaged input gives.
std::vector<float> decoderOutput(int count, std::mt19937 &random)
{
    const float special[] = { 1.0f, -1.0f, 1.5f, -1.5f, 0.5f / 32768, 1.5f / 32768, -2.5f / 32768,
        32767.5f / 32768, -32768.5f / 32768, std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -0.0f };
    std::uniform_real_distribution<float> value(-1.2f, 1.2f);
    std::vector<float> out(static_cast<size_t>(count));
    // Every third item, from index 1, is a special value. NaN, the twelfth, first comes at index
    // 34, so only the 1024 length reaches it; there the 13 values repeat often enough for each to
    // fall on every position of a 16-item step.
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = i % 3 == 1 ? special[size_t(i / 3) % std::size(special)] : value(random);
    return out;
}

TEST(SampleOps, InterleaveRoundsLimitsAndOrdersChannels)
{
    // The fixed seed gives the same samples on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int channels = 1; channels <= 3; ++channels) {
        for (int frames : Lengths) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            std::vector<std::vector<float>> planes;
            std::vector<const float *> pointers;
            for (int c = 0; c < channels; ++c)
                planes.push_back(decoderOutput(frames, random));
            for (const auto &p : planes)
                pointers.push_back(p.data());
            // One sample past the end shows a write beyond the frames asked for.
            std::vector<short> out(size_t(frames * channels) + 1, 12345);
            sampleops::interleave(pointers.data(), channels, frames, out.data());
            for (int f = 0; f < frames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    const float in = planes[size_t(c)][size_t(f)];
                    // Samples lie frame by frame: with three channels, frame 2 of channel 1 is at
                    // index 7.
                    ASSERT_EQ(out[size_t(f * channels + c)], expectedSample(in))
                        << "frame " << f << " channel " << c << " value " << in;
                }
            }
            // With zero frames this is the only check: the single element must stay untouched.
            EXPECT_EQ(out.back(), 12345);
        }
    }
}

TEST(SampleOps, ScaleTruncatesTowardZeroAlsoInPlace)
{
    std::mt19937 random(11);
    for (float gain : { 0.8f, 0.5f, 0.33f, 0.1f, 0.0f }) {
        for (int count : Lengths) {
            SCOPED_TRACE(testing::Message() << "gain " << gain << ", " << count << " samples");
            const std::vector<short> in = randomSamples(count, random);
            std::vector<short> out(size_t(count) + 1, 12345);
            sampleops::scale(in.data(), out.data(), count, gain);
            // Source and destination are the same buffer here, so scale must read each sample
            // before overwriting it. The copy keeps the original input for the expected values.
            std::vector<short> inPlace = in;
            sampleops::scale(inPlace.data(), inPlace.data(), count, gain);
            for (int i = 0; i < count; ++i) {
                // The cast drops the fraction, so -3 at gain 0.5 gives -1, not -2. No gain here
                // exceeds 1, so the product fits a short without a limit.
                const auto expected = short(float(in[size_t(i)]) * gain);
                ASSERT_EQ(out[size_t(i)], expected) << "sample " << i;
                ASSERT_EQ(inPlace[size_t(i)], expected) << "sample " << i << " in place";
            }
            EXPECT_EQ(out.back(), 12345);
        }
    }
}

TEST(SampleOps, MixOfChannelsSumsAndLimits)
{
    std::mt19937 random(13);
    for (float gain : { 1.0f, 0.8f, 0.3f }) {
        for (int count : Lengths) {
            SCOPED_TRACE(testing::Message() << "gain " << gain << ", " << count << " samples");
            const auto a = randomSamples(count, random);
            const auto b = randomSamples(count, random);
            const auto c = randomSamples(count, random);
            std::vector<float> sum(size_t(count) + 1, -7.0f);
            // widen must come first: it replaces the fill value, while accumulate adds to what is
            // already there.
            sampleops::widen(sum.data(), a.data(), count);
            sampleops::accumulate(sum.data(), b.data(), count);
            sampleops::accumulate(sum.data(), c.data(), count);
            EXPECT_EQ(sum.back(), -7.0f);
            std::vector<short> out(size_t(count) + 1, 12345);
            sampleops::mixDown(sum.data(), out.data(), count, gain);
            for (int i = 0; i < count; ++i) {
                // The sum is not limited between channels: 30000 + 30000 - 30000 stays 30000.
                // Three samples reach at most 98304 in size, which a float holds exactly, so
                // comparing for equality is sound.
                const float total = float(a[size_t(i)]) + float(b[size_t(i)]) + float(c[size_t(i)]);
                ASSERT_EQ(sum[size_t(i)], total) << "sample " << i;
                // Gain is applied before the limit: three samples of -32768 at 0.3 give -29491,
                // but at 1.0 they stop at -32767. This lower limit is one step above the -32768
                // that interleave may return.
                const auto expected
                    = short(std::clamp(std::trunc(total * gain), -32767.0f, 32767.0f));
                ASSERT_EQ(out[size_t(i)], expected) << "sample " << i;
            }
            EXPECT_EQ(out.back(), 12345);
        }
    }
}

} // namespace
