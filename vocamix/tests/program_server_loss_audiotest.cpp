// The program when its sound server dies: the user is told on the diagnostic output and in
// the window, Stop and Play still answer at once, and the next Record after the server is
// back records again, with the accompaniment that was chosen, without a restart of the
// program. The server is this program's own, so killing it disturbs no other test.
#include "own_sound_server.h"
#include "program_audio_support.h"
#include "program_support.h"
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

using namespace programtest;
using testsupport::TonePlayer;

namespace {

testsupport::OwnSoundServer server("pulse-program-loss");

// Generous: a click that takes this long froze the window for all practical purposes.
constexpr qint64 ClickBoundMs = 1000;

QStringList warnings;
std::mutex warningsLock;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg) {
        std::lock_guard<std::mutex> guard(warningsLock);
        warnings << text;
    }
}

int recordsRefused()
{
    std::lock_guard<std::mutex> guard(warningsLock);
    int count = 0;
    for (const QString &w : std::as_const(warnings))
        count += w.contains(QStringLiteral("the microphone is not available")) ? 1 : 0;
    return count;
}

bool warned(const QString &part)
{
    std::lock_guard<std::mutex> guard(warningsLock);
    for (const QString &w : warnings) {
        if (w.contains(part))
            return true;
    }
    return false;
}

class ProgramServerLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        vocamix = new WatchedVocamix;
        ASSERT_TRUE(vocamix->init());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
        qInstallMessageHandler(keepWarnings);
        QObject::connect(vocamix, &Vocamix::informationShown,
            [this](const QString &title, const QString &text) { messages << title + text; });
    }
    void TearDown() override
    {
        // The engine's account of the reconnection explains most failures here; the window's
        // warnings say what it made of it (a Record refused says so only there).
        if (HasFailure()) {
            std::cerr << engineLog();
            std::lock_guard<std::mutex> guard(warningsLock);
            for (const QString &w : std::as_const(warnings))
                std::cerr << "warning: " << w.toStdString() << '\n';
        }
        qInstallMessageHandler(nullptr);
        {
            std::lock_guard<std::mutex> guard(warningsLock);
            warnings.clear();
        }
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        delete vocamix;
    }

    // A real click in the middle of the named button; how long the window was busy with it.
    qint64 click(const char *name)
    {
        QElapsedTimer timer;
        timer.start();
        clickButton(*vocamix, name);
        return timer.elapsed();
    }
    // Clicks Record, and again while the engine refuses it at once, as the user would: on a busy
    // machine a server slow to answer is taken to hang for a moment, and Record is refused
    // meanwhile. `beforeClick` runs before each click. False if it is refused for ten seconds.
    bool clickRecordUntilTaken(const std::function<void()> &beforeClick = [] {})
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int refusedBefore = recordsRefused();
            beforeClick();
            EXPECT_LT(click("btnRecord"), ClickBoundMs);
            if (recordsRefused() == refusedBefore)
                return true;
            waitFor([] { return false; }, 250); // the user's pace
        }
        return false;
    }
    int counter() const { return VocamixInspector::frameCount(*vocamix).toInt(); }
    bool showsLoss() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开");
    }
    const QList<AacFrame> &take() const { return VocamixInspector::recordedFrames(*vocamix); }
    // The server answers again, and both streams are open on it.
    bool streamsBack() const
    {
        return !showsLoss() && VocamixInspector::captureOpen(*vocamix)
            && VocamixInspector::playerOpen(*vocamix);
    }

    // The server up, a steady microphone (880 Hz into mic_feed, heard on wav_mic, the
    // default source) and `program` playing 440 Hz into the default sink.
    void startServerAndSounds(const std::string &program)
    {
        sounds.clear();
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
        sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 880, 0.3, "mic_feed"));
        sounds.push_back(std::make_unique<TonePlayer>(program, 440, 0.3));
    }
    void killServer()
    {
        // A program just started may not have reached the server yet: then it has nothing to
        // lose.
        ASSERT_TRUE(waitFor([&] { return streamsBack(); }, 10000)) << "the streams are open";
        server.kill();
        sounds.clear(); // their streams died with it
        ASSERT_TRUE(waitFor([&] { return showsLoss(); }, 5000)) << "the window shows the loss";
    }
    // Chooses along the path in the accompaniment menu, as the user does.
    void chooseFromMenu(const QStringList &path)
    {
        whenMenuOpens([path](KMenu *menu) { choose(menu, path); });
        click("btnMenu");
        flushDeletes();
    }
    WatchedVocamix *vocamix = nullptr;
    std::vector<std::unique_ptr<TonePlayer>> sounds;
    QStringList messages;
};

bool both(double microphone, double accompaniment)
{
    return microphone > 0.2 && accompaniment > 0.2;
}

TEST_F(ProgramServerLoss, RecordKillStopPlayThenRecordAgainAfterARestart)
{
    ASSERT_TRUE(clickRecordUntilTaken());
    ASSERT_TRUE(waitFor([&] { return counter() >= 5; }, 10000)) << "counter " << counter();

    server.kill();
    ASSERT_TRUE(waitFor([&] { return showsLoss(); }, 5000)) << "the window shows the loss";
    ASSERT_TRUE(waitFor(
        [&] {
            return !VocamixInspector::captureOpen(*vocamix)
                && !VocamixInspector::playerOpen(*vocamix);
        },
        5000))
        << "both streams are known lost";
    EXPECT_TRUE(warned(QStringLiteral("sound server is gone")));
    const int recorded = int(VocamixInspector::recordedFrames(*vocamix).size());
    EXPECT_GE(recorded, 5) << "what was recorded stays";

    EXPECT_LT(click("btnStop"), ClickBoundMs);
    EXPECT_LT(click("btnPlay"), ClickBoundMs);
    EXPECT_TRUE(warned(QStringLiteral("nothing is played")));
    EXPECT_LT(click("btnStop"), ClickBoundMs);
    const QList<double> kept = timeStamps(take());
    EXPECT_LT(click("btnRecord"), ClickBoundMs) << "Record without a server";
    EXPECT_TRUE(warned(QStringLiteral("nothing is recorded")));
    EXPECT_LT(click("btnStop"), ClickBoundMs);
    EXPECT_EQ(timeStamps(take()), kept) << "the kept take is not wiped";
    EXPECT_EQ(counter(), recorded);
    const std::vector<float> mono = newestPackets(take(), recorded - 2);
    ASSERT_FALSE(mono.empty());
    EXPECT_GT(testsupport::toneShare(mono, 44100, 880), 0.9) << "and it still holds the microphone";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([&] { return streamsBack(); }, 10000))
        << "the streams come back with the server, before any click";
    EXPECT_TRUE(warned(QStringLiteral("sound server is back")));
    ASSERT_TRUE(clickRecordUntilTaken());
    EXPECT_TRUE(waitFor([&] { return timeStamps(take()) != kept && counter() >= 3; }, 10000))
        << "records again";
    EXPECT_LT(click("btnStop"), ClickBoundMs);
    EXPECT_LT(click("btnPlay"), ClickBoundMs);
    EXPECT_FALSE(showsLoss());
    EXPECT_LT(click("btnStop"), ClickBoundMs);
}

// Karaoke over system sound, and the server restarts: the next take holds the microphone and
// the accompaniment again, and the menu still ticks karaoke.
// Karaoke is recorded after a restart, whether it was chosen before the server died or while
// there was none (its socket gone too): a gone server keeps the choice as a hung one does.
class ProgramKaraokeAcrossARestart : public ProgramServerLoss,
                                     public ::testing::WithParamInterface<bool> { };

TEST_P(ProgramKaraokeAcrossARestart, IsRecordedOnceTheServerIsBack)
{
    const bool chosenWhileGone = GetParam();
    startServerAndSounds(TONE_PLAYER_PATH);
    // The source an earlier test chose (a player) is remembered across starts.
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("系统声音") });
    if (!chosenWhileGone) {
        chooseFromMenu({ QStringLiteral("播放卡拉OK") });
        ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);
        ASSERT_TRUE(clickRecordUntilTaken());
        const std::pair<double, double> shares = waitForTones(*vocamix, both);
        ASSERT_TRUE(both(shares.first, shares.second))
            << "before the restart: " << shares.first << " " << shares.second;
        click("btnStop");
    }

    killServer();
    if (chosenWhileGone) {
        std::remove((server.runtime() + "/pulse/native").c_str());
        answerMessageBox(); // a refusal would wait for it
        chooseFromMenu({ QStringLiteral("播放卡拉OK") });
        EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3) << "the choice is kept";
        EXPECT_EQ(VocamixInspector::status(*vocamix), QString::fromUtf8("伴奏等待声音服务"))
            << "the window says the accompaniment waits for a server";
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }
    startServerAndSounds(TONE_PLAYER_PATH);
    EXPECT_TRUE(waitFor([&] { return streamsBack(); }, 10000))
        << "the streams come back with the server, before any click";
    ASSERT_TRUE(clickRecordUntilTaken());
    const std::pair<double, double> shares = waitForTones(*vocamix, both);
    click("btnStop");
    EXPECT_GT(shares.first, 0.2) << "the microphone after the restart";
    EXPECT_GT(shares.second, 0.2) << "the accompaniment after the restart";
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Karaoke, ProgramKaraokeAcrossARestart, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "ChosenWhileTheServerIsGone" : "ChosenBeforeTheServerDies");
    });

// Where in `pcm` (stereo frames, from `from`) a window of 2048 frames, moved 512 at a time,
// first holds the tone at a fair share; -1 when none does.
long long toneOnset(const std::vector<int16_t> &pcm, size_t from, double frequency)
{
    constexpr size_t Window = 2048;
    for (size_t frame = from; frame + Window <= pcm.size() / 2; frame += Window / 4) {
        const std::vector<float> mono = testsupport::toMono(pcm.data() + frame * 2, Window, 2);
        if (testsupport::rmsDb(mono) > -40 && testsupport::toneShare(mono, 44100, frequency) > 0.1)
            return (long long)frame;
    }
    return -1;
}

// The first take after a restart begins when Record is pressed. Recordings of the test's own
// run on both microphones across the click, and a marker tone starts on each once the take
// runs (a different one on each: the program may have opened its stream on the server's first
// default source before the test chose wav_mic). How long after the click the marker began
// is told by those recordings; the take, if it began at the click, holds it as long after its
// own start. A take that began late holds it sooner.
TEST_F(ProgramServerLoss, FirstTakeAfterARestartBeginsAtRecord)
{
    startServerAndSounds(TONE_PLAYER_PATH);
    killServer();
    startServerAndSounds(TONE_PLAYER_PATH);
    ASSERT_TRUE(waitFor([&] { return streamsBack(); }, 10000))
        << "the streams come back with the server";

    struct Microphone {
        const char *source;
        const char *feed;
        double marker;
    };
    const Microphone microphones[]
        = { { "wav_mic", "mic_feed", 660 }, { "test_mic", "sine_feed", 550 } };
    // The first data of a source just asked for a low latency can come a second or two late
    // (PulseAudio's null sinks): both recordings run before the click, as a user's microphone
    // would long since.
    std::vector<std::unique_ptr<testsupport::SourceRecording>> references;
    for (const Microphone &microphone : microphones) {
        references.push_back(
            std::make_unique<testsupport::SourceRecording>(microphone.source, 1024));
        ASSERT_TRUE(references.back()->waitForFrames(4096)) << microphone.source;
    }
    std::vector<size_t> clickedAt(references.size());
    ASSERT_TRUE(clickRecordUntilTaken([&] {
        for (size_t i = 0; i < references.size(); ++i)
            clickedAt[i] = references[i]->frames();
    }));
    ASSERT_TRUE(waitFor([&] { return take().size() >= 5; }, 20000)) << "counter " << counter();
    std::vector<std::unique_ptr<TonePlayer>> markers;
    for (const Microphone &microphone : microphones)
        markers.push_back(std::make_unique<TonePlayer>(
            TONE_PLAYER_PATH, microphone.marker, 0.3, microphone.feed));

    // Where each marker began in its reference, counted from the click.
    std::vector<long long> markerAfterClick(std::size(microphones), -1);
    ASSERT_TRUE(waitFor(
        [&] {
            for (size_t i = 0; i < references.size(); ++i) {
                if (markerAfterClick[i] < 0) {
                    const long long onset
                        = toneOnset(references[i]->recorded(), clickedAt[i], microphones[i].marker);
                    if (onset >= 0)
                        markerAfterClick[i] = onset - (long long)clickedAt[i];
                }
            }
            return markerAfterClick[0] >= 0 && markerAfterClick[1] >= 0;
        },
        20000))
        << "the markers never played";
    // A busy server may hand the take its audio late and then in a burst: wait until the take
    // reaches well past where either marker must be.
    const long long latest = std::max(markerAfterClick[0], markerAfterClick[1]);
    const int enough = int(latest / 2048) + 10;
    ASSERT_TRUE(waitFor([&] { return take().size() >= enough; }, 20000)) << "counter " << counter();
    click("btnStop");

    const std::vector<int16_t> pcm = decode(take().mid(0, enough));
    // The first packet that carries sound at the tone's level is the microphone's. A stream just
    // started on PipeWire hands silence until the server's graph runs it, which on a loaded
    // machine took up to five packets.
    const auto loud = [&](int packet) {
        return testsupport::rmsDb(testsupport::toMono(pcm.data() + size_t(packet) * 4096, 2048, 2))
            > -30;
    };
    int first = 0;
    while (first < 10 && !loud(first))
        ++first;
    EXPECT_GT(testsupport::toneShare(
                  testsupport::toMono(pcm.data() + size_t(first) * 4096, 2048, 2), 44100, 880),
        0.3)
        << "the take begins with the microphone, at " << first;

    // The take holds the marker of the microphone it records.
    size_t recorded = std::size(microphones);
    long long inTake = -1;
    for (size_t i = 0; i < std::size(microphones) && inTake < 0; ++i) {
        inTake = toneOnset(pcm, 0, microphones[i].marker);
        recorded = i;
    }
    ASSERT_GE(inTake, 0) << "the marker is recorded once it plays";
    // Half a second covers a busy machine's way from the click to the server. A take that lost
    // what was sung first after a restart holds the marker sooner than that, and one that holds
    // audio from before the click later.
    const double lateSeconds = double(markerAfterClick[recorded] - inTake) / 44100;
    EXPECT_LT(std::abs(lateSeconds), 0.5)
        << "the take begins at the click: the marker came " << markerAfterClick[recorded] / 44100.0
        << " s after the click and " << inTake / 44100.0 << " s into the take ("
        << microphones[recorded].source << ")";
}

// The chosen player was uninstalled while the server was away: the user is told why, and the
// menu ticks the microphone alone, which is what the take holds.
TEST_F(ProgramServerLoss, AccompanimentThatCannotComeBackIsToldAndNotTicked)
{
    testsupport::TempDir folder;
    const std::string playerPath = installPlayerCopy(folder.path(), "loss_test_player");
    ASSERT_FALSE(playerPath.empty());

    startServerAndSounds(playerPath);
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("重新查找播放器...") });
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("酷狗音乐") });
    chooseFromMenu({ QStringLiteral("仅播放伴奏") });
    ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 2);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The player is being recorded when the server dies, as a user's would be. (Killed while
    // the plug-in is still connecting, libpulse 16 can keep the plug-in's loop busy for a
    // long while; that is not what this test is about.)
    ASSERT_TRUE(waitFor(
        [&] { return server.pactl("list source-outputs | grep -q 'media.name = \"grablet\"'"); },
        10000));

    killServer();
    std::remove(playerPath.c_str());
    // The streams come back with the server, and the accompaniment cannot: the user is told.
    answerMessageBox();
    startServerAndSounds(TONE_PLAYER_PATH); // another program plays meanwhile
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 20000)) << "the user is told";
    ASSERT_TRUE(clickRecordUntilTaken());
    EXPECT_TRUE(messages.first().contains(QStringLiteral("没有找到播放器程序")))
        << messages.first().toStdString();
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 1)
        << "the menu ticks the microphone";
    const std::pair<double, double> shares = waitForTones(
        *vocamix, [](double microphone, double other) { return microphone > 0.9 && other < 0.01; });
    click("btnStop");
    EXPECT_GT(shares.first, 0.9) << "the take holds the microphone";
    EXPECT_LT(shares.second, 0.01) << "and not another program";
    QDir(programsFolder()).removeRecursively();
}

// The built program, its server killed under it, still ends on SIGTERM.
TEST(ProgramProcessServerLoss, AnswersSigtermAfterTheServerDied)
{
    if (!server.running()) {
        ASSERT_TRUE(server.start());
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VOCAMIX_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Up, with its streams open on the server.
    const QString binary
        = QStringLiteral("\"%1\"").arg(QFileInfo(QStringLiteral(VOCAMIX_PROGRAM_PATH)).fileName());
    const auto hasStreams = [&] {
        std::string outputs;
        std::string inputs;
        testsupport::pactl({ "list", "source-outputs" }, &outputs);
        testsupport::pactl({ "list", "sink-inputs" }, &inputs);
        return QString::fromStdString(outputs).contains(binary)
            && QString::fromStdString(inputs).contains(binary);
    };
    ASSERT_TRUE(waitFor(hasStreams, 30000)) << "the program did not open its streams";
    server.kill();
    QByteArray errors;
    const auto told = [&] {
        program.waitForReadyRead(10);
        errors += program.readAllStandardError();
        return errors.contains("sound server is gone");
    };
    EXPECT_TRUE(waitFor(told, 10000)) << "the program noticed the loss";
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(5000)) << "still running after SIGTERM";
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(2000);
    }
    errors += program.readAllStandardError();
    EXPECT_TRUE(errors.contains("sound server is gone"));
}

} // namespace
