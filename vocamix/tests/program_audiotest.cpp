// The program on the private sound server: its window clicked with the mouse, the sine
// microphone recorded as AAC packets and played back to the sink.
#include "program_support.h"

#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <future>

using namespace programtest;
using namespace testsupport;

namespace {

class ProgramOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        vocamix = new WatchedVocamix;
        ASSERT_TRUE(vocamix->init());
        ASSERT_TRUE(VocamixInspector::captureOpen(*vocamix));
        ASSERT_TRUE(VocamixInspector::playerOpen(*vocamix));
        KWindow *window = VocamixInspector::window(*vocamix);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        delete vocamix;
    }

    // A real click in the middle of the named button.
    void click(const char *name)
    {
        KPushButton *button = VocamixInspector::button(*vocamix, name);
        ASSERT_NE(button, nullptr) << name;
        KWindow *window = VocamixInspector::window(*vocamix);
        const QPoint centre = window->mapFromScene(button->mapToScene(button->rect().center()));
        QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, centre);
    }
    int counter() const { return VocamixInspector::frameCount(*vocamix).toInt(); }
    const QList<AacFrame> &recorded() const { return VocamixInspector::recordedFrames(*vocamix); }

    WatchedVocamix *vocamix = nullptr;
};

// Median spacing of the engine's capture times, in microseconds.
double medianSpacing(const QList<AacFrame> &frames)
{
    std::vector<double> gaps;
    for (int i = 1; i < frames.size(); ++i)
        gaps.push_back(frames.at(i).timeStamp - frames.at(i - 1).timeStamp);
    if (gaps.empty())
        return 0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

// Plays the recording once: watches the counter fall to 0 and listens to the sink meanwhile.
struct Playback {
    QList<int> counts;
    ToneReport heard;
};

Playback playAndListen(const std::function<void()> &clickPlay, const std::function<int()> &counter)
{
    Playback result;
    clickPlay();
    spin(300); // past the encoder's start-up in the first packets
    auto listening
        = std::async(std::launch::async, [] { return recordSource("@DEFAULT_MONITOR@", 16384); });
    waitFor(
        [&] {
            const int now = counter();
            if (result.counts.isEmpty() || result.counts.last() != now)
                result.counts.append(now);
            return now == 0
                && listening.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        20000);
    const std::vector<int16_t> heard = listening.get();
    if (heard.size() >= 16384 * 2)
        result.heard = analyse(toMono(heard.data() + 8192 * 2, 8192, 2), 44100);
    return result;
}

TEST_F(ProgramOnServer, RecordsTheMicrophoneAndPlaysItBack)
{
    click("btnRecord");
    // About 21.5 packets a second: three seconds' worth.
    ASSERT_TRUE(waitFor([&] { return counter() >= 65; }, 20000)) << "counter " << counter();
    EXPECT_EQ(counter(), recorded().size());
    EXPECT_NEAR(medianSpacing(recorded()), 1e6 * 2048 / 44100, 8000);

    click("btnStop");
    const int stopped = counter();
    spin(600);
    EXPECT_EQ(counter(), stopped) << "Stop freezes the counter";
    EXPECT_EQ(recorded().size(), stopped);
    const QList<double> recording = timeStamps(recorded());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first play" : "replay");
        vocamix->written.clear();
        const Playback playback
            = playAndListen([&] { click("btnPlay"); }, [&] { return counter(); });

        ASSERT_FALSE(playback.counts.isEmpty());
        EXPECT_EQ(playback.counts.last(), 0);
        EXPECT_TRUE(std::is_sorted(playback.counts.rbegin(), playback.counts.rend()))
            << "the counter only counts down";
        EXPECT_GT(playback.counts.size(), 10);
        EXPECT_EQ(timeStamps(vocamix->written), recording) << "every packet, in order";
        EXPECT_NEAR(playback.heard.frequency, 880, 5);
        EXPECT_GT(playback.heard.levelDb, -40);
    }
}

// Ending the program while audio runs: the event loop quits, the controller goes, and the
// engine keeps running without ever calling the destroyed channels (AddressSanitizer builds
// turn such a call into a failure).
TEST_F(ProgramOnServer, QuittingWhileRecordingOrPlayingStopsTheAudioFirst)
{
    for (const char *during : { "btnRecord", "btnPlay" }) {
        SCOPED_TRACE(during);
        if (!vocamix) {
            vocamix = new WatchedVocamix;
            ASSERT_TRUE(vocamix->init());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
        }
        click("btnRecord");
        ASSERT_TRUE(waitFor([&] { return counter() >= 20; }, 20000));
        if (std::string(during) == "btnPlay") {
            click("btnPlay");
            spin(200);
        }
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        EXPECT_EQ(VocamixInspector::window(*vocamix), nullptr) << "the window goes at quit";
        delete vocamix;
        vocamix = nullptr;
        spin(500); // the engine's streams would call back within this time
    }
}

} // namespace
