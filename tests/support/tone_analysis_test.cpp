#include "tone_analysis.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(ToneAnalysis, FindsFrequencyAndLevelOfSines)
{
    struct Case { double frequency, amplitude, expectedDb; };
    for (const Case c : {Case{880, 1.0, -3.0}, Case{440, 0.5, -9.0}, Case{1000, 0.25, -15.0}}) {
        const auto pcm = makeSine(c.frequency, c.amplitude, 8192, 2);
        const auto report = analyse(toMono(pcm.data(), 8192, 2), 44100);
        EXPECT_NEAR(report.frequency, c.frequency, 3) << c.frequency;
        EXPECT_NEAR(report.levelDb, c.expectedDb, 0.2) << c.frequency;
    }
}

TEST(ToneAnalysis, ShareSeparatesTwoTones)
{
    auto a = makeSine(660, 0.4, 8192, 1);
    const auto b = makeSine(440, 0.2, 8192, 1);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = int16_t(a[i] + b[i]);
    const auto mono = toMono(a.data(), 8192, 1);
    EXPECT_NEAR(toneShare(mono, 44100, 660), 0.8, 0.05);
    EXPECT_NEAR(toneShare(mono, 44100, 440), 0.2, 0.05);
    EXPECT_LT(toneShare(mono, 44100, 1000), 0.01);
}

TEST(ToneAnalysis, SilenceHasNoFrequency)
{
    const std::vector<float> silence(4096, 0.0f);
    const auto report = analyse(silence, 44100);
    EXPECT_EQ(report.frequency, 0);
    EXPECT_LE(report.levelDb, -199);
}
