// Checks the private sound server that the audio tests stand on: the microphone carries
// 880 Hz and a tone played by another process reaches the default sink's monitor.
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testsupport;

TEST(PrivateSoundServer, MicrophoneCarries880Hz)
{
    const auto pcm = recordSource("test_mic", 8192);
    ASSERT_FALSE(pcm.empty());
    const auto report = analyse(toMono(pcm.data(), 8192, 2), 44100);
    EXPECT_NEAR(report.frequency, 880, 5);
}

TEST(PrivateSoundServer, TonePlayerReachesTheMonitor)
{
    TonePlayer player(TONE_PLAYER_PATH, 1000, 0.5);
    ASSERT_TRUE(player.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto pcm = recordDefaultSinkMonitor(16384);
    ASSERT_FALSE(pcm.empty());
    const auto mono = toMono(pcm.data() + 8192 * 2, 8192, 2);
    EXPECT_NEAR(analyse(mono, 44100).frequency, 1000, 5);
    EXPECT_GT(toneShare(mono, 44100, 1000), 0.9);
}
