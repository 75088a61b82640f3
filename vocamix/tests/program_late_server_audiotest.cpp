// The program started before any sound server answers (an autostarted program at login): with
// no server, the streams go to the sound cards themselves, and this machine has none, so the
// window says the microphone is missing from the start (not that a server was lost); once a server answers, Record records
// the microphone and karaoke records the system sound with it, without a restart of the
// program. The server is this program's own, so stopping it disturbs no other test.
#include "own_sound_server.h"
#include "program_audio_support.h"
#include "program_support.h"
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <memory>

using namespace programtest;
using testsupport::TonePlayer;

namespace {

testsupport::OwnSoundServer server("pulse-program-late");

class ProgramBeforeTheServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // The engine is built here, by the first program of the process, with no server.
        server.kill();
        ASSERT_FALSE(server.running());
        vocamix = std::make_unique<WatchedVocamix>();
        ASSERT_TRUE(vocamix->init());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
        QObject::connect(vocamix.get(), &Vocamix::informationShown,
            [this](const QString &title, const QString &text) { messages << title + text; });
    }
    void TearDown() override
    {
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        vocamix.reset();
        sounds.clear();
    }

    void click(const char *name) { clickButton(*vocamix, name); }
    bool showsLoss() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开");
    }
    bool showsMissing() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("没有找到麦克风");
    }
    std::unique_ptr<WatchedVocamix> vocamix;
    std::vector<std::unique_ptr<TonePlayer>> sounds;
    QStringList messages;
};

TEST_F(ProgramBeforeTheServer, RecordsOnceTheServerAnswers)
{
    EXPECT_TRUE(waitFor([&] { return showsMissing(); }, 5000)) << "the window says so";
    EXPECT_FALSE(showsLoss()) << "no server was lost";
    EXPECT_FALSE(VocamixInspector::captureOpen(*vocamix));

    // The server comes, with a steady microphone (880 Hz into mic_feed, heard on wav_mic) and
    // another program playing 440 Hz.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 880, 0.3, "mic_feed"));
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
    ASSERT_TRUE(waitFor(
        [&] {
            return !showsLoss() && !showsMissing() && VocamixInspector::captureOpen(*vocamix);
        },
        10000))
        << "the engine opens the streams once the server answers, before any click";

    click("btnRecord");
    std::pair<double, double> shares
        = waitForTones(*vocamix, [](double microphone, double) { return microphone > 0.9; });
    click("btnStop");
    EXPECT_GT(shares.first, 0.9) << "the microphone is recorded";
    EXPECT_LT(shares.second, 0.01) << "microphone only";
    EXPECT_FALSE(showsLoss());

    whenMenuOpens([](KMenu *menu) { choose(menu, { QStringLiteral("播放卡拉OK") }); });
    click("btnMenu");
    flushDeletes();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);

    click("btnRecord");
    shares = waitForTones(
        *vocamix, [](double microphone, double other) { return microphone > 0.2 && other > 0.2; });
    click("btnStop");
    EXPECT_GT(shares.first, 0.2) << "karaoke: the microphone";
    EXPECT_GT(shares.second, 0.2) << "karaoke: the system sound";
}

} // namespace
