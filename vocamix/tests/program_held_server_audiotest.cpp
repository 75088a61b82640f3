// The program while its sound server hangs (alive, but stopped with SIGSTOP so that nothing
// answers) right after a restart: the window's thread keeps turning its event loop the whole
// time, and once the server goes on, the streams come back and Record records. Runs on each
// device road (SONVIA_DEVICE_ROAD); the server is this program's own.
#include "own_sound_server.h"
#include "program_audio_support.h"
#include "program_support.h"
#include "pulse_recorder.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace programtest;
using testsupport::TonePlayer;

namespace {

// One folder per road: the runs may go on at once.
std::string folderName()
{
    const char *road = std::getenv("SONVIA_DEVICE_ROAD");
    return std::string("pulse-program-held-") + (road && *road ? road : "probed");
}

testsupport::OwnSoundServer server(folderName());

// Longer than every bound of the engine's calls and than its retries of the accompaniment.
constexpr qint64 HoldMs = 10000;
// The longest the window's event loop may stand still during the hang: a tenth of it. A call
// that waited on the hung server would stand it still for one of the engine's bounds (a
// second or more) or the whole hang; a busy machine, or a sanitizer, stretches a paint or a
// click to a few hundred milliseconds.
constexpr qint64 LongestGapMs = HoldMs / 10;

// Releases the server also when a test ends early, so the next test finds it answering.
struct HeldServer {
    bool held = server.holdServer(true);
    ~HeldServer() { server.holdServer(false); }
};

struct HoldCase {
    const char *name;
    bool karaoke; // system sound recorded with the microphone
    bool afterStreamsBack; // held once the window shows the streams back, not at once
    bool clicks; // the user clicks Record, Stop, Play and Stop while the server hangs
    bool choosesKaraoke; // the user chooses karaoke from the menu while the server hangs
};

class ProgramHeldServer : public ::testing::TestWithParam<HoldCase> {
protected:
    void SetUp() override
    {
        application();
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        vocamix = std::make_unique<WatchedVocamix>();
        ASSERT_TRUE(vocamix->init());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
        QObject::connect(vocamix.get(), &Vocamix::informationShown,
            [this](const QString &title, const QString &text) { messages << title + text; });
        // Any message box is answered, whenever it comes: one left open would wait for ever.
        QObject::connect(&boxAnswerer, &QTimer::timeout, [] {
            const QList<QWidget *> windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                if (window->isVisible() && window->inherits("KMessageBox"))
                    QTest::keyClick(window, Qt::Key_Return);
            }
        });
        boxAnswerer.start(20);
    }
    void TearDown() override
    {
        boxAnswerer.stop();
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        vocamix.reset();
        sounds.clear();
    }

    void click(const char *name) { clickButton(*vocamix, name); }
    int counter() const { return VocamixInspector::frameCount(*vocamix).toInt(); }
    bool showsLoss() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开");
    }
    bool streamsBack() const
    {
        return !showsLoss() && VocamixInspector::captureOpen(*vocamix)
            && VocamixInspector::playerOpen(*vocamix);
    }
    const QList<AacFrame> &take() const { return VocamixInspector::recordedFrames(*vocamix); }

    // Records a new take until its newest packets carry the tones as `enough` wants them; the
    // shares then. Record is clicked again, as a user would, when the engine gave the stream
    // up meanwhile (on PortAudio's road a start that overruns its bound on a loaded machine
    // counts as lost) and opened it again.
    std::pair<double, double> record(const std::function<bool(double, double)> &enough)
    {
        const QList<double> kept = timeStamps(take());
        const auto fresh = [&](double microphone, double other) {
            const bool replaced
                = !take().isEmpty() && (kept.isEmpty() || take().first().timeStamp != kept.first());
            return replaced && enough(microphone, other);
        };
        std::pair<double, double> shares;
        for (int attempt = 0; attempt < 3; ++attempt) {
            waitFor([&] { return streamsBack(); }, 20000);
            click("btnRecord");
            shares = waitForTones(*vocamix, fresh);
            if (fresh(shares.first, shares.second))
                break;
        }
        click("btnStop");
        return shares;
    }

    std::unique_ptr<WatchedVocamix> vocamix;
    // Another program playing 440 Hz into the default sink; the microphone is the server's
    // 880 Hz test_mic.
    std::vector<std::unique_ptr<TonePlayer>> sounds;
    QStringList messages;
    QTimer boxAnswerer;
};

bool microphoneAlone(double microphone, double other)
{
    return microphone > 0.9 && other < 0.01;
}

bool both(double microphone, double accompaniment)
{
    return microphone > 0.2 && accompaniment > 0.2;
}

TEST_P(ProgramHeldServer, WindowTurnsWhileTheRestartedServerHangs)
{
    const HoldCase &c = GetParam();
    if (c.karaoke) {
        sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
        whenMenuOpens([](KMenu *menu) { choose(menu, { QStringLiteral("播放卡拉OK") }); });
        click("btnMenu");
        flushDeletes();
        ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);
    }
    const std::pair<double, double> before = record(c.karaoke ? both : microphoneAlone);
    ASSERT_TRUE(c.karaoke ? both(before.first, before.second)
                          : microphoneAlone(before.first, before.second))
        << "before the restart: " << before.first << " " << before.second;

    server.kill();
    sounds.clear(); // their streams died with it
    ASSERT_TRUE(waitFor([&] { return showsLoss(); }, 10000)) << "the window shows the loss";
    ASSERT_TRUE(server.start());
    if (c.afterStreamsBack) {
        ASSERT_TRUE(waitFor([&] { return streamsBack(); }, 20000))
            << "the streams come back with the server";
    }

    std::unique_ptr<GapMeter> meter;
    {
        const HeldServer hold;
        ASSERT_TRUE(hold.held);
        meter = std::make_unique<GapMeter>();
        QElapsedTimer held;
        held.start();
        const char *const clicks[] = { "btnRecord", "btnStop", "btnPlay", "btnStop" };
        size_t clicked = c.clicks ? 0 : std::size(clicks);
        bool chosen = !c.choosesKaraoke;
        turnUntil(
            [&] {
                // One click a second, from the first second of the hang on.
                if (clicked < std::size(clicks) && held.elapsed() >= qint64(clicked + 1) * 1000)
                    click(clicks[clicked++]);
                if (!chosen && held.elapsed() >= 1000) {
                    chosen = true;
                    whenMenuOpens(
                        [](KMenu *menu) { choose(menu, { QStringLiteral("播放卡拉OK") }); });
                    click("btnMenu");
                }
                return held.elapsed() >= HoldMs;
            },
            HoldMs + 60000);
        if (c.choosesKaraoke) {
            EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3)
                << "the menu ticks the choice while the server hangs";
            EXPECT_EQ(VocamixInspector::status(*vocamix), QString::fromUtf8("伴奏等待声音服务"))
                << "the window says the accompaniment waits for the server";
        }
    }
    const bool back = turnUntil([&] { return streamsBack(); }, 30000);
    const qint64 longest = meter->longest();
    const qint64 longestFrom = meter->longestFrom();
    const std::string stood = meter->whereTheLongestGapStood();
    const qint64 window = meter->longestOfTheWindow();
    meter.reset();
    RecordProperty("longestGapMs", int(longest));
    EXPECT_LT(window, LongestGapMs)
        << "the window's event loop stood still up to " << window
        << " ms of its own (not waiting for a processor, nor with the whole process stopped); its "
           "longest stop, "
        << longest << " ms, began " << longestFrom << " ms into the hang, here:\n"
        << stood;
    ASSERT_TRUE(back) << "the streams come back once the server goes on";

    // Record records again: the microphone, and the system sound while karaoke is still
    // chosen (the engine may have given it up during the hang, and then told the user).
    if (c.karaoke || c.choosesKaraoke)
        sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
    const auto karaoke = [&] { return VocamixInspector::captureSettings(*vocamix).mode == 3; };
    const auto wanted = [&](double microphone, double other) {
        return karaoke() ? both(microphone, other) : microphoneAlone(microphone, other);
    };
    const std::pair<double, double> after = record(wanted);
    EXPECT_TRUE(wanted(after.first, after.second))
        << "after the hang: " << after.first << " " << after.second;
    if (c.karaoke && !karaoke()) {
        EXPECT_FALSE(messages.isEmpty()) << "karaoke was given up without telling the user";
    }
    if (c.choosesKaraoke) {
        EXPECT_TRUE(karaoke()) << "the choice made during the hang stands";
        EXPECT_TRUE(both(after.first, after.second))
            << "the take after the hang holds both tones: " << after.first << " " << after.second
            << "; told: " << messages.join(QLatin1Char('|')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramHeldServer,
    ::testing::Values(HoldCase { "HeldAsSoonAsItStarts", false, false, false, false },
        HoldCase { "HeldOnceTheStreamsAreBack", false, true, false, false },
        HoldCase { "KaraokeHeldAsSoonAsItStarts", true, false, false, false },
        HoldCase { "ClickedWhileHeldOnceTheStreamsAreBack", false, true, true, false },
        HoldCase { "KaraokeChosenWhileHeld", false, true, false, true }),
    [](const ::testing::TestParamInfo<HoldCase> &info) { return std::string(info.param.name); });

// The server stays up but every sink and source goes (their modules unloaded, as when a
// sound card's driver goes), then comes back: karaoke, chosen before, records both tones again
// without a new choice.
class ProgramDevicesGone : public ProgramHeldServer {
public:
    // The server's own devices, as scripts/test-pulse-server.sh makes them on PulseAudio.
    bool loadDevices()
    {
        return server.pactl(
                   "load-module module-null-sink sink_name=test_sink rate=44100 channels=2")
            && server.pactl(
                "load-module module-null-sink sink_name=sine_feed rate=44100 channels=2")
            && server.pactl("load-module module-sine sink=sine_feed frequency=880")
            && server.pactl("load-module module-remap-source master=sine_feed.monitor "
                            "source_name=test_mic")
            && server.pactl("load-module module-null-sink sink_name=mic_feed rate=44100 channels=2")
            && server.pactl("load-module module-remap-source master=mic_feed.monitor "
                            "source_name=wav_mic")
            && server.pactl("set-default-sink test_sink")
            && server.pactl("set-default-source test_mic");
    }
};

TEST_F(ProgramDevicesGone, KaraokeComesBackWithTheDevices)
{
    std::string info;
    testsupport::pactl({ "info" }, &info);
    if (info.find("PipeWire") != std::string::npos)
        GTEST_SKIP() << "the devices are made by the server's script, not its modules";
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
    whenMenuOpens([](KMenu *menu) { choose(menu, { QStringLiteral("播放卡拉OK") }); });
    click("btnMenu");
    flushDeletes();
    ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);
    const std::pair<double, double> before = record(both);
    ASSERT_TRUE(both(before.first, before.second)) << before.first << " " << before.second;

    QSet<int> gone;
    // Told on the engine's thread: kept on the window's. Either word will do: on PortAudio's
    // road a stream that went with every device of its server may be told lost.
    for (const auto notice : { &Vocamix::deviceMissing, &Vocamix::deviceLost }) {
        QObject::connect(
            vocamix.get(), notice, vocamix.get(), [&gone](int device) { gone.insert(device); });
    }
    // The devices come back however the test ends: the next tests need them.
    struct DevicesBack {
        ProgramDevicesGone &test;
        bool loaded = false;
        ~DevicesBack()
        {
            if (!loaded)
                test.loadDevices();
        }
    } devicesBack { *this };
    sounds.clear(); // their sink goes
    for (const char *module : { "module-remap-source", "module-sine", "module-null-sink" })
        server.pactl(std::string("unload-module ") + module);
    // The devices come back once the engine has heard both go: with them went the system
    // sound's capture, and the choice is the engine's to keep from then on.
    ASSERT_TRUE(turnUntil([&] { return gone.contains(0) && gone.contains(1); }, 60000))
        << "the window is told the microphone and the output went";
    devicesBack.loaded = true;
    ASSERT_TRUE(loadDevices());
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));

    const std::pair<double, double> after = record(both);
    EXPECT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3) << "karaoke stays chosen";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(both(after.first, after.second))
        << "the take after the devices came back: " << after.first << " " << after.second;
}

} // namespace
