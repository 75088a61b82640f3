// The program on PortAudio's road (ALSA's "default" through the sound server's plug-in) when
// its server restarts between two takes: the engine opens the streams again by itself, and
// the next take holds the microphone for as long as it was recorded. A report that the old
// stream was lost, coming in after the new one opened, must not end the new one. The server
// is this program's own.
#include "own_sound_server.h"
#include "program_audio_support.h"
#include "program_support.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cstdlib>
#include <memory>

using namespace programtest;

namespace {

// The road is this test's premise: chosen before the engine is built.
const bool alsaRoad = setenv("SONVIA_DEVICE_ROAD", "portaudio", 1) == 0;

testsupport::OwnSoundServer server("pulse-program-alsa-restart");

// One 2048-frame packet at 44.1 kHz.
constexpr double PacketsPerSecond = 44100.0 / 2048;

TEST(ProgramAlsaRestart, TakeAfterARestartHoldsTheMicrophoneThroughout)
{
    ASSERT_TRUE(alsaRoad);
    application();
    ASSERT_TRUE(server.running());
    const auto vocamix = std::make_unique<WatchedVocamix>();
    ASSERT_TRUE(vocamix->init());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
    const struct Window {
        Vocamix &vocamix;
        ~Window() { VocamixInspector::deleteWindow(vocamix); }
    } window { *vocamix };
    const auto take
        = [&]() -> const QList<AacFrame> & { return VocamixInspector::recordedFrames(*vocamix); };
    const auto showsLoss
        = [&] { return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开"); };

    // PortAudio's start is not waited for by the window: the engine tells it when the streams
    // are open.
    ASSERT_TRUE(waitFor(
        [&] {
            return VocamixInspector::captureOpen(*vocamix)
                && VocamixInspector::playerOpen(*vocamix);
        },
        20000))
        << "the streams open";
    clickButton(*vocamix, "btnRecord");
    ASSERT_TRUE(waitFor([&] { return take().size() >= 5; }, 20000)) << "the first take";
    clickButton(*vocamix, "btnStop");
    const QList<double> first = timeStamps(take());

    server.kill();
    ASSERT_TRUE(waitFor([&] { return showsLoss(); }, 10000)) << "the window shows the loss";
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor(
        [&] {
            return !showsLoss() && VocamixInspector::captureOpen(*vocamix)
                && VocamixInspector::playerOpen(*vocamix);
        },
        20000))
        << "the streams come back with the server, before any click";

    // About four seconds of the microphone (the server's 880 Hz test_mic).
    const int wanted = int(4 * PacketsPerSecond);
    clickButton(*vocamix, "btnRecord");
    const bool recorded = waitFor(
        [&] { return timeStamps(take().mid(0, first.size())) != first && take().size() >= wanted; },
        30000);
    clickButton(*vocamix, "btnStop");
    EXPECT_TRUE(recorded) << "the second take stopped at " << take().size() << " packets";

    const QList<AacFrame> second = take();
    const std::vector<int16_t> pcm = decode(second);
    // Counted in packet-sized pieces of the decoded sound (the decoder's first output may
    // be shorter than a packet).
    int withTone = 0;
    for (size_t at = 0; at + 4096 <= pcm.size(); at += 4096) {
        const std::vector<float> mono = testsupport::toMono(pcm.data() + at, 2048, 2);
        if (testsupport::toneShare(mono, 44100, 880) > 0.5)
            ++withTone;
    }
    EXPECT_GE(withTone, int(3 * PacketsPerSecond))
        << "packets with the microphone: " << withTone << " of " << second.size();
}

} // namespace
