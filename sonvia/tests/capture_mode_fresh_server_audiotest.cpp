// System sound recorded first thing after the sound server has started: the server's sinks
// are fresh (suspended, never run), and the first recording must sound as clean as the ones
// after it. The server is this program's own, started when the program starts, so no test
// that ran before has woken it.
#include "capture_mode_support.h"
#include "engine_test_support.h"

#include "own_sound_server.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

using namespace capturemodetest;
using namespace enginetest;
using testsupport::TonePlayer;

namespace {

testsupport::OwnSoundServer server("pulse-fresh-capture");

// About three seconds of packets, taken once system sound is heard after the switch (how
// soon that is depends on the machine's load, and is not what this test measures).
constexpr int Packets = 64;

TEST(FreshServer, FirstSystemSoundRecordingIsAsCleanAsTheNext)
{
    ASSERT_TRUE(server.running());
    // A steady microphone (880 Hz into mic_feed, heard on wav_mic) and another program
    // playing 1 kHz into the default sink.
    TonePlayer microphone(TONE_PLAYER_PATH, 880, 0.3, "mic_feed");
    ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
    TonePlayer other(TONE_PLAYER_PATH, 1000, 0.3);
    ASSERT_TRUE(other.running());

    testsupport::TempDir logs;
    useLogFolder(logs.path());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ListeningChannel channel(stream);
    // Closed before the channel goes, however the test returns: the engine tells it to the end.
    const StreamsClosedAtExit closed(stream);
    // A server just started may not have made its devices yet: opening answers false until
    // the microphone is open.
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(stream->startCapture());

    auto recordSystemSound = [&] {
        const CaptureSettings systemSound = captureSettings(1, "", 2);
        CaptureError error {};
        const int mark = channel.packetCount();
        EXPECT_TRUE(stream->setCaptureMode(&systemSound, &error)) << error.code;
        const ToneShares heard = channel.waitFor(
            mark, 880, 1000, [](const ToneShares &shares) { return shares.second > 0.9; });
        EXPECT_GT(heard.second, 0.9) << "system sound never came";
        return channel.measure(channel.packetCount(), Packets, 880, 1000);
    };
    auto backToMicrophone = [&] {
        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
    };

    const ToneShares first = recordSystemSound();
    backToMicrophone();
    const ToneShares later = recordSystemSound();
    backToMicrophone();
    stream->stopCapture();
    stream->closeCapture();

    EXPECT_GT(later.second, 0.9) << "a later recording";
    EXPECT_GT(first.second, 0.9) << "the first recording";
    EXPECT_GT(first.second, later.second - 0.05) << "the first recording against a later one";
    EXPECT_LT(first.first, 0.01) << "accompaniment only: no microphone";
    EXPECT_NEAR(first.levelDb, later.levelDb, 1.5);
}

} // namespace
