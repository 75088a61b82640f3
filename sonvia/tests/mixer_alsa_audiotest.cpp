// The ALSA mixer backend driving a real ALSA control device: the PulseAudio plug-in's control,
// whose "Capture" element is the volume and switch of the server's default source.
#include "platform/mixer_alsa.h"
#include "pulse_recorder.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

namespace {

// Changes volume and mute through AlsaMixerBackend and asks the sound server with pactl what came
// of it, so a write is not judged by the backend's return value alone. The fixture opens the one
// control "pulse" as mixer 0, skips the test when that lists no recording source, and puts
// test_mic back to full volume and unmuted afterwards. This empty handler replaces ALSA's own,
// which would print the library's errors among the test results.
void quietAlsa(const char *, int, const char *, int, const char *, ...) { }

std::string pactlOutput(const std::vector<std::string> &args)
{
    std::string out;
    EXPECT_EQ(testsupport::pactl(args, &out), 0);
    return out;
}

class AlsaPulseMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        snd_lib_error_set_handler(quietAlsa);
        if (alsa.recordingSources(0).empty())
            GTEST_SKIP() << "the PulseAudio plug-in's ALSA control is not installed";
    }
    void TearDown() override
    {
        testsupport::pactl({ "set-source-volume", "test_mic", "100%" });
        testsupport::pactl({ "set-source-mute", "test_mic", "0" });
    }
    AlsaMixerBackend alsa { { "pulse" } };
};

TEST_F(AlsaPulseMixerTest, MicrophoneVolumeAndMuteReachTheSource)
{
    const std::vector<std::string> sources = alsa.recordingSources(0);
    EXPECT_NE(std::find(sources.begin(), sources.end(), "Capture"), sources.end());

    EXPECT_TRUE(alsa.setLineVolume(0, kMicrophoneLine, 50));
    EXPECT_NE(pactlOutput({ "get-source-volume", "test_mic" }).find("50%"), std::string::npos);
    EXPECT_TRUE(alsa.setLineMute(0, kMicrophoneLine, true));
    EXPECT_NE(pactlOutput({ "get-source-mute", "test_mic" }).find("yes"), std::string::npos);
    EXPECT_TRUE(alsa.setLineMute(0, kMicrophoneLine, false));
    EXPECT_NE(pactlOutput({ "get-source-mute", "test_mic" }).find("no"), std::string::npos);
}

// This control offers a capture element but no selector and no stereo-mix line, so those calls
// must fail instead of falling back to the microphone. It still counts as a recording mixer.
TEST_F(AlsaPulseMixerTest, ControlWithoutStereoMixOrSelectorFails)
{
    EXPECT_FALSE(alsa.hasSourceSelector(0));
    EXPECT_FALSE(alsa.selectRecordingSource(0, kStereoMixLine));
    EXPECT_FALSE(alsa.setLineMute(0, kStereoMixLine, true));
    EXPECT_FALSE(alsa.setLineVolume(0, kStereoMixLine, 0));
    MixerDestination d;
    EXPECT_TRUE(alsa.recordingDestination(0, &d));
    EXPECT_EQ(alsa.firstRecordingMixer(), 0);
}

} // namespace
