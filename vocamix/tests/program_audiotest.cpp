// The program on the private sound server: its window clicked with the mouse, the sine
// microphone recorded as AAC packets and played back to the sink, and a player program chosen
// from the accompaniment menu recorded alone.
#include "program_audio_support.h"
#include "program_support.h"

#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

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
        // Opened on a thread of their own, while the window answers.
        ASSERT_TRUE(waitFor(
            [this] {
                return VocamixInspector::captureOpen(*vocamix)
                    && VocamixInspector::playerOpen(*vocamix);
            },
            20000));
        KWindow *window = VocamixInspector::window(*vocamix);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        delete vocamix;
    }

    void click(const char *name) { clickButton(*vocamix, name); }
    // Opens the accompaniment menu and chooses the entry at `path`.
    void chooseFromMenu(const QStringList &path)
    {
        whenMenuOpens([path](KMenu *menu) { choose(menu, path); });
        click("btnMenu");
        flushDeletes();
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

// Plays the recording once: watches the counter fall to 0 and listens to the sink from before
// Play until then. The sink is judged in windows of 8192 frames: the loudest tells what was
// heard, and the share of windows that carry it how much of the playback was heard. A busy
// machine may start the listener or the playback late, so no moment is fixed in advance.
struct Playback {
    QList<int> counts;
    ToneReport heard;
    double heardShare = 0; // of the recording's length, in windows that carry the heard tone
};

Playback playAndListen(const std::function<void()> &clickPlay, const std::function<int()> &counter)
{
    constexpr size_t Window = 8192;
    Playback result;
    SourceRecording listening(defaultSinkMonitor(), 1024);
    clickPlay();
    // The counter shows the packets left once the playback has begun.
    waitFor([&] { return counter() > 0; }, 20000);
    waitFor(
        [&] {
            const int now = counter();
            if (result.counts.isEmpty() || result.counts.last() != now)
                result.counts.append(now);
            return now == 0;
        },
        20000);
    const std::vector<int16_t> heard = listening.stop();
    const size_t frames = heard.size() / 2;
    std::vector<ToneReport> windows;
    for (size_t at = 0; at + Window <= frames; at += Window / 2)
        windows.push_back(analyse(toMono(heard.data() + at * 2, Window, 2), 44100));
    if (windows.empty())
        return result;
    result.heard = *std::max_element(windows.begin(), windows.end(),
        [](const ToneReport &a, const ToneReport &b) { return a.levelDb < b.levelDb; });
    const auto carries = [&](const ToneReport &w) {
        return std::abs(w.frequency - result.heard.frequency) <= 5
            && w.levelDb > result.heard.levelDb - 6;
    };
    result.heardShare = double(std::count_if(windows.begin(), windows.end(), carries)) * Window
        / 2 / double(frames);
    return result;
}

// A detected player (a QQ音乐 shortcut) whose program is a copy of the tone player at `path`,
// which a test removes to make it gone; the shortcut goes with the object.
struct GonePlayerShortcut {
    explicit GonePlayerShortcut(const std::string &path)
        : shortcut(programsFolder() + QStringLiteral("/腾讯软件/QQ音乐/QQ音乐.desktop"))
    {
        std::filesystem::copy_file(TONE_PLAYER_PATH, path);
        QDir().mkpath(QFileInfo(shortcut).path());
        QFile file(shortcut);
        written = file.open(QIODevice::WriteOnly)
            && file.write("[Desktop Entry]\nType=Application\nName=Gone\nExec="
                   + QByteArray(path.c_str()) + "\n")
                > 0;
    }
    ~GonePlayerShortcut() { QFile::remove(shortcut); }
    GonePlayerShortcut(const GonePlayerShortcut &) = delete;
    GonePlayerShortcut &operator=(const GonePlayerShortcut &) = delete;

    const QString shortcut;
    bool written = false;
};

TEST_F(ProgramOnServer, RecordsTheMicrophoneAndPlaysItBack)
{
    click("btnRecord");
    // About 21.5 packets a second: two seconds' worth.
    ASSERT_TRUE(waitFor([&] { return counter() >= 45; }, 20000)) << "counter " << counter();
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
        // The listener ran from before Play until the counter reached 0, a little longer than
        // the take: most of that time the take is heard.
        EXPECT_GT(playback.heardShare, 0.5) << "the take is heard for most of its playback";
    }
}

// The sound server has a playback stream of the program with this file name.
bool playing(const std::string &binary)
{
    std::string streams;
    pactl({ "list", "sink-inputs" }, &streams);
    return streams.find("\"" + binary + "\"") != std::string::npos;
}

// Whether the server runs a playback stream of this program: one that is there and not corked.
bool outputRuns()
{
    std::string streams;
    pactl({ "list", "sink-inputs" }, &streams);
    const QStringList inputs
        = QString::fromStdString(streams).split(QStringLiteral("Sink Input #"));
    for (const QString &input : inputs) {
        if (input.contains(QStringLiteral("\"program_audiotest\""))
            && input.contains(QStringLiteral("Corked: no")))
            return true;
    }
    return false;
}

// Play counts down to 0 without Stop: once the take has played out the output rests, as it
// does after Stop.
TEST_F(ProgramOnServer, PlaybackThatEndsLetsTheOutputRest)
{
    click("btnRecord");
    ASSERT_TRUE(waitFor([&] { return counter() >= 20; }, 20000)) << "counter " << counter();
    click("btnStop");
    ASSERT_TRUE(waitFor([] { return !outputRuns(); }, 10000));

    click("btnPlay");
    EXPECT_TRUE(waitFor([] { return outputRuns(); }, 10000)) << "the output plays the take";
    ASSERT_TRUE(waitFor([&] { return counter() == 0; }, 20000)) << "counter " << counter();
    EXPECT_TRUE(waitFor([] { return !outputRuns(); }, 10000))
        << "the output still runs after the take";
    EXPECT_EQ(timeStamps(vocamix->written), timeStamps(recorded())) << "the whole take was played";
}

TEST_F(ProgramOnServer, RecordsThePlayerChosenInTheMenuAlone)
{
    // The player is a copy of the tone player under a name of its own, known through its
    // shortcut; the original plays at the same time as another program.
    TempDir folder;
    const std::string playerPath = installPlayerCopy(folder.path(), "vocamix_test_player");
    ASSERT_FALSE(playerPath.empty());

    TonePlayer other(TONE_PLAYER_PATH, 440, 0.5);
    TonePlayer player(playerPath, 660, 0.5);
    ASSERT_TRUE(waitFor(
        [] { return playing("vocamix_test_player") && playing("vocamix_tone_player"); }, 10000));

    QStringList messages;
    QObject::connect(vocamix, &Vocamix::informationShown,
        [&messages](const QString &title, const QString &text) { messages << title + text; });
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("重新查找播放器...") });
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("酷狗音乐") });
    chooseFromMenu({ QStringLiteral("仅播放伴奏") });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 2);

    click("btnRecord");
    // The player's sound reaches the recording once its capture has started: wait for the
    // newest packets to carry it (decoded from one packet before them, so the decoder has the
    // overlap), then check what else they carry.
    std::vector<float> mono;
    const auto newest = [&] {
        if (recorded().size() < 20)
            return false;
        mono = newestPackets(recorded(), 16);
        return toneShare(mono, 44100, 660) > 0.9;
    };
    EXPECT_TRUE(waitFor(newest, 15000)) << "counter " << counter();
    click("btnStop");
    ASSERT_FALSE(mono.empty());
    EXPECT_GT(toneShare(mono, 44100, 660), 0.9);
    EXPECT_LT(toneShare(mono, 44100, 440), 0.01) << "the other program";
    EXPECT_LT(toneShare(mono, 44100, 880), 0.01) << "the microphone";
    EXPECT_NEAR(analyse(mono, 44100).frequency, 660, 5);
}

// A player that cannot be captured (its program was removed since it was found) is refused
// with its reason, and the player recorded before goes on being recorded, and ticked.
TEST_F(ProgramOnServer, ARefusedPlayerLeavesThePreviousOneRecording)
{
    TempDir folder;
    const std::string playerPath = installPlayerCopy(folder.path(), "vocamix_test_player");
    ASSERT_FALSE(playerPath.empty());
    // A second known player, whose program goes once it has been found.
    const std::string gonePath = folder.path() + "/vocamix_gone_player";
    const GonePlayerShortcut shortcut(gonePath);
    ASSERT_TRUE(shortcut.written);

    TonePlayer player(playerPath, 660, 0.5);
    ASSERT_TRUE(waitFor([] { return playing("vocamix_test_player"); }, 10000));
    QStringList messages;
    QObject::connect(vocamix, &Vocamix::informationShown,
        [&messages](const QString &title, const QString &text) { messages << title + text; });
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("重新查找播放器...") });
    ASSERT_TRUE(VocamixInspector::knownPlayers(*vocamix).contains(QStringLiteral("QQ音乐")));
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("酷狗音乐") });
    chooseFromMenu({ QStringLiteral("仅播放伴奏") });
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    std::filesystem::remove(gonePath);
    // The box is answered as soon as it shows.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits("KMessageBox"))
                QTest::keyClick(window, Qt::Key_Return);
        }
    });
    answerer.start(20);
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("QQ音乐") });
    answerer.stop();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("没有找到播放器程序")))
        << messages.first().toStdString();
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 2) << "the mode stays";
    EXPECT_EQ(VocamixInspector::playerName(*vocamix), QStringLiteral("酷狗音乐"))
        << "the menu ticks the player still recorded";

    click("btnRecord");
    std::vector<float> mono;
    const auto newest = [&] {
        if (recorded().size() < 20)
            return false;
        mono = newestPackets(recorded(), 16);
        return toneShare(mono, 44100, 660) > 0.9;
    };
    EXPECT_TRUE(waitFor(newest, 15000)) << "the first player is still recorded: "
                                        << (mono.empty() ? 0.0 : toneShare(mono, 44100, 660));
    click("btnStop");
}

// The longest run of 1024-frame blocks of stereo `pcm` (from `skip` samples on) that lack
// the accompaniment's 440 Hz (under a tenth of its usual power, the upper quartile's, which
// holds where the accompaniment is missing from most of the take), begins by block `until`
// and ends at block `reaching` or later.
struct Holes {
    size_t blocks = 0;
    int longest = 0;
    size_t end = 0; // the last block of the longest
    std::string around; // the power there, in % of the median
};

Holes accompanimentHoles(
    const std::vector<int16_t> &pcm, size_t skip, size_t until, size_t reaching = 0)
{
    Holes holes;
    std::vector<double> power;
    for (size_t at = skip; at + 2048 <= pcm.size(); at += 2048)
        power.push_back(tonePower(toMono(pcm.data() + at, 1024, 2), 44100, 440));
    holes.blocks = power.size();
    if (power.empty())
        return holes;
    std::vector<double> sorted = power;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 3 / 4, sorted.end());
    const double usual = sorted[sorted.size() * 3 / 4];
    for (size_t i = 0, run = 0; i <= power.size(); ++i) {
        if (i < power.size() && power[i] < usual / 10) {
            ++run;
            continue;
        }
        // A run ends before block i.
        if (int(run) > holes.longest && i - run <= until && i >= reaching + 1) {
            holes.longest = int(run);
            holes.end = i - 1;
        }
        run = 0;
    }
    for (size_t i = holes.end > 6 ? holes.end - 6 : 0; i < std::min(power.size(), holes.end + 4);
         ++i)
        holes.around += std::to_string(int(100 * power[i] / usual)) + " ";
    return holes;
}

// A choice made while the system sound is recorded leaves no hole in the accompaniment: one
// that is refused (a player whose program is gone) changes nothing that runs, and a switch
// between accompaniment only and karaoke keeps the same source's capture running.
struct ChoiceCase {
    const char *name;
    const char *before; // the mode recorded when the choice comes
    QStringList choice;
    bool refused;
    int modeAfter;
};

const ChoiceCase choiceCases[] = {
    { "RefusedPlayerDuringKaraoke", "播放卡拉OK",
        { QStringLiteral("伴奏来源"), QStringLiteral("QQ音乐") }, true, 3 },
    { "KaraokeAfterAccompanimentOnly", "仅播放伴奏", { QStringLiteral("播放卡拉OK") }, false, 3 },
    { "AccompanimentOnlyAfterKaraoke", "播放卡拉OK", { QStringLiteral("仅播放伴奏") }, false, 2 },
};

class ProgramChoiceOnTheSystemSound : public ProgramOnServer,
                                      public ::testing::WithParamInterface<ChoiceCase> { };

TEST_P(ProgramChoiceOnTheSystemSound, LeavesNoHoleInTheAccompaniment)
{
    const ChoiceCase &row = GetParam();
    TempDir folder;
    const std::string gonePath = folder.path() + "/vocamix_gone_player";
    const GonePlayerShortcut shortcut(gonePath);
    ASSERT_TRUE(shortcut.written);

    // The system sound: another program's 440 Hz; the microphone: the server's 880 Hz.
    TonePlayer other(TONE_PLAYER_PATH, 440, 0.3);
    ASSERT_TRUE(waitFor([] { return playing("vocamix_tone_player"); }, 10000));
    // Every box is answered as soon as it shows.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits("KMessageBox"))
                QTest::keyClick(window, Qt::Key_Return);
        }
    });
    answerer.start(20);
    QStringList messages;
    QObject::connect(vocamix, &Vocamix::informationShown,
        [&messages](const QString &title, const QString &text) { messages << title + text; });
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("重新查找播放器...") });
    ASSERT_TRUE(VocamixInspector::knownPlayers(*vocamix).contains(QStringLiteral("QQ音乐")));
    chooseFromMenu({ QStringLiteral("伴奏来源"), QStringLiteral("系统声音") });
    chooseFromMenu({ QString::fromUtf8(row.before) });
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const bool karaokeBefore = VocamixInspector::captureSettings(*vocamix).mode == 3;

    click("btnRecord");
    const auto recording = [&] {
        const std::vector<float> mono = newestPackets(recorded(), 8);
        return !mono.empty() && (!karaokeBefore || toneShare(mono, 44100, 880) > 0.2)
            && toneShare(mono, 44100, 440) > 0.2;
    };
    ASSERT_TRUE(waitFor(recording, 20000)) << "the take carries the accompaniment";
    // The server's own recording of what it plays, from here to the end: the holes that the
    // playing program or the server make on a loaded machine are in it too.
    SourceRecording reference(defaultSinkMonitor(), 1024);
    const qsizetype referenceFrom = recorded().size();
    // A second more of it, then the choice.
    const qsizetype steady = recorded().size();
    ASSERT_TRUE(waitFor([&] { return recorded().size() >= steady + 22; }, 20000));
    if (row.refused)
        std::filesystem::remove(gonePath);
    const qsizetype choiceAt = recorded().size();
    chooseFromMenu(row.choice);
    // Four seconds after the choice.
    const qsizetype chosen = recorded().size();
    ASSERT_TRUE(waitFor([&] { return recorded().size() >= chosen + 88; }, 30000));
    click("btnStop");
    // The server may hand its recording over late on a loaded machine: all of the take's span.
    EXPECT_TRUE(reference.waitForFrames(size_t(recorded().size() - referenceFrom) * 2048 * 9 / 10))
        << "the server's recording";
    const std::vector<int16_t> heard = reference.stop();
    if (row.refused) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(QStringLiteral("没有找到播放器程序")))
            << messages.first().toStdString();
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, row.modeAfter);
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).source, 1) << "on the system sound";

    // The accompaniment in 1024-frame blocks from a second before the choice to the end: a
    // block that lacks it (under a tenth of its usual power) is a hole. A capture of the system
    // sound made anew leaves one of 7 blocks and more, within a second of the choice. A hole
    // that ends before the choice was recorded before it was made, and one that begins more
    // than two seconds after it, are the steady accompaniment's tests' (and those see them).
    // A loaded machine brings holes of its own (the playing program's, the server's): those
    // the server's recording has too are not the program's. (The take lags the server by the
    // accompaniment's latency: its first blocks hold what was played before the server's
    // recording began.)
    const QList<AacFrame> take = recorded();
    const qsizetype from = std::max<qsizetype>(0, choiceAt - 22);
    const std::vector<int16_t> pcm = decode(take.mid(from - (from > 0 ? 1 : 0)));
    const size_t skip = from > 0 ? 4096 : 0; // the packet decoded for the overlap only
    const size_t choiceBlock = size_t(choiceAt - from) * 2;
    const Holes inTake = accompanimentHoles(pcm, skip, choiceBlock + 86, choiceBlock);
    const Holes inReference = accompanimentHoles(heard, 0, heard.size());
    ASSERT_GT(inTake.blocks, size_t(200));
    ASSERT_GT(inReference.blocks, size_t(150)) << "the server's recording";
    RecordProperty("longestAccompanimentHoleBlocks", inTake.longest);
    RecordProperty("longestReferenceHoleBlocks", inReference.longest);
    EXPECT_LT(inTake.longest, std::max(5, inReference.longest + 3))
        << "the accompaniment lacks " << inTake.longest * 1024 * 1000 / 44100
        << " ms after the choice (the server's recording at most "
        << inReference.longest * 1024 * 1000 / 44100 << " ms); the choice came at block "
        << (choiceAt - from) * 2 << " and the hole ends at block " << inTake.end
        << "; power in % of the usual around it: " << inTake.around;
}

INSTANTIATE_TEST_SUITE_P(Choices, ProgramChoiceOnTheSystemSound, ::testing::ValuesIn(choiceCases),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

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
    // A quit that comes after the loop it ended leaves every later event loop (a menu's
    // too) ending at once: one more run of the application's loop takes it.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

} // namespace
