/*
 * Synthesises sines with makeSine, folds them to mono with toMono and checks what the analysis
 * functions measure within tolerances. Each test builds its own signals, so no state is shared and
 * their order is free. The break test edits a finished mono sine, so the place of the damage is
 * known exactly.
 */
#include "tone_analysis.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(ToneAnalysis, FindsFrequencyAndLevelOfSines)
{
    // Halving the amplitude takes off about 6 dB: 1.0 gives -3, 0.5 gives -9, 0.25 gives -15.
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
    // Energy goes with the amplitude squared: 0.16 against 0.04 makes shares of 0.8 and 0.2. The
    // peaks add up to at most 0.6 of full scale, so the 16-bit sum cannot overflow.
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

// Breaks of a steady tone as a sound server may make them: a block dropped, repeated or
// zeroed is found once, near where it happens; a clean tone, also one whose clock runs a
// little apart from the analysis, has none.
TEST(ToneAnalysis, PhaseJumpsFindDroppedRepeatedAndZeroedBlocks)
{
    constexpr size_t Frames = 44100 * 2;
    constexpr size_t At = 50000;
    const auto sine = toMono(makeSine(880, 0.5, Frames, 1).data(), Frames, 1);
    struct Case {
        const char *name;
        std::vector<float> signal;
        size_t expected;
    };
    auto dropped = sine;
    // 256 frames are about 5.11 periods of 880 Hz, so the phase steps by some 0.11 of a turn; a
    // whole number of periods would leave no step to find.
    dropped.erase(dropped.begin() + At, dropped.begin() + At + 256);
    auto repeated = sine;
    // The copy comes from sine because insert must not be given iterators into the vector it
    // changes.
    repeated.insert(repeated.begin() + At, sine.begin() + At - 1024, sine.begin() + At);
    auto zeroed = sine;
    std::fill(zeroed.begin() + At, zeroed.begin() + At + 441, 0.0f);
    auto twice = dropped;
    twice.erase(twice.begin() + At + 25000, twice.begin() + At + 25128);
    const Case cases[] = {
        { "steady", sine, 0 },
        { "clock apart", toMono(makeSine(880.05, 0.5, Frames, 1).data(), Frames, 1), 0 },
        { "quiet", toMono(makeSine(880, 0.01, Frames, 1).data(), Frames, 1), 0 },
        { "dropped", dropped, 1 },
        { "repeated", repeated, 1 },
        { "zeroed", zeroed, 1 },
        { "two drops", twice, 2 },
    };
    for (const Case &c : cases) {
        const auto jumps = phaseJumps(c.signal, 44100, 880);
        ASSERT_EQ(jumps.size(), c.expected) << c.name;
        if (!jumps.empty()) {
            EXPECT_NEAR(double(jumps.front()), double(At), 1024) << c.name;
        }
    }
}
