// The controller without a sound server: settings file, player detection, the first capture
// mode, broken window descriptions, and the record/stop/play bookkeeping driven through the
// channels the way the engine drives them.
#include "program_support.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace programtest;

namespace {

const bool noSoundServer = leaveWithoutSoundServer();

void removeSettingsFile()
{
    QFile::remove(Vocamix::settingsFilePath());
}

class ProgramLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        removeSettingsFile();
        QDir(programsFolder()).removeRecursively();
    }
};

// --- Settings file

TEST_F(ProgramLogic, SettingsLiveInTheConfigFolder)
{
    EXPECT_EQ(Vocamix::settingsFilePath(),
        sandboxPath(QStringLiteral("config")) + QStringLiteral("/vocamix/common.ini"));

    // Absent file and absent key read as nothing.
    EXPECT_FALSE(Vocamix::loadSetting(QStringLiteral("player")).isValid());
    EXPECT_TRUE(Vocamix::loadSetting(QStringLiteral("player")).toString().isEmpty());

    Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("酷狗音乐"));
    EXPECT_TRUE(QFile::exists(Vocamix::settingsFilePath())); // folder made, written at once
    EXPECT_EQ(
        Vocamix::loadSetting(QStringLiteral("player")).toString(), QStringLiteral("酷狗音乐"));

    QVariantMap players;
    players.insert(QStringLiteral("Foo.Player"), QStringLiteral("/opt/foo/Foo.Player"));
    players.insert(QStringLiteral("Bar"), QStringLiteral("/usr/bin/bar"));
    Vocamix::saveSetting(QStringLiteral("customPlayers"), players);
    EXPECT_EQ(Vocamix::loadSetting(QStringLiteral("customPlayers")).toMap(), players);

    // An empty choice is stored as an existing key with an empty value.
    Vocamix::saveSetting(QStringLiteral("player"), QString());
    QSettings file(Vocamix::settingsFilePath(), QSettings::IniFormat);
    EXPECT_TRUE(file.contains(QStringLiteral("common/player")));
    EXPECT_TRUE(Vocamix::loadSetting(QStringLiteral("player")).toString().isEmpty());
}

TEST_F(ProgramLogic, UnreadableSettingsFileReadsAsEmpty)
{
    QDir().mkpath(QFileInfo(Vocamix::settingsFilePath()).path());
    QFile garbage(Vocamix::settingsFilePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02[[[common\nplayer\n\xff\xfe");
    garbage.close();
    EXPECT_TRUE(Vocamix::loadSetting(QStringLiteral("player")).toString().isEmpty());
}

TEST_F(ProgramLogic, SettingsPathThatIsNoRegularFileIsLeftAlone)
{
    // A FIFO would block the settings class for ever; a folder cannot hold settings.
    const QString path = Vocamix::settingsFilePath();
    QDir().mkpath(QFileInfo(path).path());
    for (const char *kind : { "fifo", "folder" }) {
        SCOPED_TRACE(kind);
        if (std::strcmp(kind, "fifo") == 0)
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(path));
        EXPECT_FALSE(Vocamix::loadSetting(QStringLiteral("player")).isValid());
        Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("酷狗音乐"));
        const QFileInfo after(path);
        EXPECT_TRUE(after.exists());
        EXPECT_FALSE(after.isFile());
        if (std::strcmp(kind, "fifo") == 0)
            ASSERT_TRUE(QFile::remove(path));
        else
            ASSERT_TRUE(QDir().rmdir(path));
    }
}

// --- Player detection

void writeShortcut(const QString &relative, const QByteArray &content)
{
    const QString path = programsFolder() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray desktopEntry(const QString &exec)
{
    return "[Desktop Entry]\nType=Application\nName=Player\nExec=" + exec.toUtf8() + "\n";
}

TEST_F(ProgramLogic, DetectsThePlayersWhoseShortcutsExist)
{
    Vocamix vocamix;
    vocamix.detectPlayers();
    EXPECT_TRUE(VocamixInspector::knownPlayers(vocamix).isEmpty()) << "no shortcut present";

    writeShortcut(QStringLiteral("腾讯软件/QQ音乐/QQ音乐.desktop"),
        desktopEntry(QStringLiteral("/opt/qqmusic/qqmusic %U")));
    writeShortcut(QStringLiteral("酷狗音乐/酷狗音乐.desktop"), desktopEntry(QStringLiteral("sh")));
    // Present but starting nothing: left out.
    writeShortcut(QStringLiteral("OrviaTallo虚拟视频/OrviaTallo虚拟视频.desktop"),
        "[Desktop Entry]\nType=Application\nName=Nothing\n");
    vocamix.detectPlayers();

    QMap<QString, QString> expected;
    expected.insert(QStringLiteral("QQ音乐"), QStringLiteral("/opt/qqmusic/qqmusic"));
    expected.insert(
        QStringLiteral("酷狗音乐"), QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_EQ(VocamixInspector::knownPlayers(vocamix), expected);

    // A player that went away is gone after the next detection.
    QDir(programsFolder() + QStringLiteral("/腾讯软件")).removeRecursively();
    vocamix.detectPlayers();
    EXPECT_EQ(
        VocamixInspector::knownPlayers(vocamix).keys(), QStringList { QStringLiteral("酷狗音乐") });
}

// --- Start-up

TEST_F(ProgramLogic, FirstCaptureModeIsMicrophoneOnly)
{
    struct Case {
        const char *savedPlayer; // null: no setting
        int source;
    };
    for (const Case &c : { Case { nullptr, 1 }, Case { "", 1 }, Case { "QQ音乐", 2 } }) {
        SCOPED_TRACE(c.savedPlayer ? c.savedPlayer : "(none)");
        removeSettingsFile();
        if (c.savedPlayer)
            Vocamix::saveSetting(QStringLiteral("player"), QString::fromUtf8(c.savedPlayer));
        Vocamix vocamix;
        ASSERT_TRUE(vocamix.init());
        const CaptureSettings &sent = VocamixInspector::captureSettings(vocamix);
        EXPECT_EQ(sent.source, c.source);
        EXPECT_STREQ(sent.player, "") << "a saved player is only looked up when a mode is picked";
        EXPECT_EQ(sent.mode, 1);
        EXPECT_EQ(VocamixInspector::playerName(vocamix),
            QString::fromUtf8(c.savedPlayer ? c.savedPlayer : ""));
        VocamixInspector::deleteWindow(vocamix);
    }
}

TEST_F(ProgramLogic, StartsWithItsWindowAndNoDevices)
{
    Vocamix vocamix;
    ASSERT_TRUE(vocamix.init());
    KWindow *window = VocamixInspector::window(vocamix);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    for (const char *name : { "btnMenu", "btnRecord", "btnStop", "btnPlay" })
        EXPECT_NE(VocamixInspector::button(vocamix, name), nullptr) << name;
    // The engine is made on a thread of its own.
    EXPECT_TRUE(waitFor([&] { return VocamixInspector::stream(vocamix) != nullptr; }, 20000));
    EXPECT_FALSE(VocamixInspector::captureOpen(vocamix));
    EXPECT_FALSE(VocamixInspector::playerOpen(vocamix));

    // Without devices the buttons do nothing harmful.
    whenMenuOpens([](KMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    for (const char *name :
        { "btnRecord", "btnStop", "btnPlay", "btnRecord", "btnPlay", "btnMenu" })
        Q_EMIT VocamixInspector::button(vocamix, name)->clicked();
    spin(50);
    EXPECT_TRUE(VocamixInspector::recordedFrames(vocamix).isEmpty());
    VocamixInspector::deleteWindow(vocamix);
}

// WCAG 2 contrast ratio of two opaque colours.
double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of a label's text as the window paints it: its most common pixel is the
// background, and the pixel that stands out most from it is the text's own colour.
double paintedContrast(KWindow *window, KLabel *label)
{
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QRect area = window->mapFromScene(label->mapRectToScene(label->rect()))
                           .boundingRect()
                           .intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

TEST_F(ProgramLogic, LostServerNoticeReadsAsAWarning)
{
    Vocamix vocamix;
    ASSERT_TRUE(vocamix.init());
    KWindow *window = VocamixInspector::window(vocamix);
    KLabel *label = VocamixInspector::statusLabel(vocamix);
    ASSERT_NE(label, nullptr);
    // No server and no sound card here: the engine tells the microphone missing (on its own
    // thread, so the notice comes a moment later), not a lost server. The subtitle's look first.
    // The start is over, too, and has told of both streams: nothing else changes the label.
    EXPECT_TRUE(waitFor(
        [&] {
            return VocamixInspector::startSettled(vocamix)
                && label->text() == QString::fromUtf8("没有找到麦克风");
        },
        10000));
    VocamixInspector::showServerState(vocamix, false);
    const QString subtitle = label->text();
    const QColor subtitleColor = label->textColor();
    const bool subtitleBold = label->bold();
    const double subtitleContrast = paintedContrast(window, label);

    VocamixInspector::showServerState(vocamix, true);
    EXPECT_EQ(label->text(), QString::fromUtf8("声音服务已断开"));
    EXPECT_GE(paintedContrast(window, label), 4.5);
    EXPECT_NE(label->textColor(), subtitleColor);
    VocamixInspector::showServerState(vocamix, true); // told twice: still its own look after
    VocamixInspector::showServerState(vocamix, false);
    EXPECT_EQ(label->text(), subtitle);
    EXPECT_EQ(label->textColor(), subtitleColor);
    EXPECT_EQ(label->bold(), subtitleBold);
    EXPECT_NEAR(paintedContrast(window, label), subtitleContrast, 0.01);
    VocamixInspector::deleteWindow(vocamix);
}

class BrokenDescription : public ProgramLogic {
protected:
    void SetUp() override
    {
        ProgramLogic::SetUp();
        m_saved = QDir::searchPaths(QStringLiteral("res"));
        QDir::setSearchPaths(QStringLiteral("res"), { QString::fromStdString(m_folder.path()) });
        QDir().mkpath(
            QString::fromStdString(m_folder.path()) + QStringLiteral("/Resources/layout"));
    }
    void TearDown() override { QDir::setSearchPaths(QStringLiteral("res"), m_saved); }

    void writeDescription(const QByteArray &xml)
    {
        QFile file(QString::fromStdString(m_folder.path())
            + QStringLiteral("/Resources/layout/vocamix.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }

    testsupport::TempDir m_folder;
    QStringList m_saved;
};

TEST_F(BrokenDescription, EndsStartUpWithoutBuildingTheEngine)
{
    const QByteArray complete = "<uitree><KWindow>"
                                "<KPushButton objectName=\"btnMenu\"/>"
                                "<KPushButton objectName=\"btnRecord\"/>"
                                "<KPushButton objectName=\"btnStop\"/>"
                                "<KPushButton objectName=\"btnPlay\"/>"
                                "<KLabel objectName=\"frameCount\"/>"
                                "</KWindow></uitree>";
    struct Case {
        const char *what;
        QByteArray xml; // empty: no file at all
    };
    const Case cases[] = {
        { "missing", {} },
        { "not XML", "<uitree><KWindow><KPushButton" },
        { "no window", "<uitree><KPushButton objectName=\"btnMenu\"/></uitree>" },
        { "a label in place of a button",
            QByteArray(complete).replace(
                "KPushButton objectName=\"btnPlay\"", "KLabel objectName=\"btnPlay\"") },
        { "no counter", QByteArray(complete).replace("frameCount", "counter") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(m_folder.path())
            + QStringLiteral("/Resources/layout/vocamix.xml"));
        if (!c.xml.isEmpty())
            writeDescription(c.xml);
        Vocamix vocamix;
        EXPECT_FALSE(vocamix.init());
        EXPECT_EQ(VocamixInspector::stream(vocamix), nullptr);
        if (KWindow *window = VocamixInspector::window(vocamix)) {
            EXPECT_FALSE(window->isVisible());
            VocamixInspector::deleteWindow(vocamix);
        }
    }
    // The same folder with a complete description starts.
    writeDescription(complete);
    Vocamix vocamix;
    EXPECT_TRUE(vocamix.init());
    VocamixInspector::deleteWindow(vocamix);
}

// --- A start whose streams take long to open

// Streams that open as the test says. The capture's opening first waits at a gate the test
// opens, as it waits for a sound library that is slow to start; a gate left shut gives up
// after a while, so that a program that waits for it does not wait for ever. Record works
// once the test says the microphone runs.
class GatedEngine : public StubEngine {
public:
    GatedEngine()
        : StubEngine(true)
    {
    }

    bool openCapture(int, IAudioCaptureChannel *) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_gateMoved.wait_for(lock, std::chrono::seconds(15), [this] { return m_answered; });
        m_gaveUp = !m_answered;
        return m_answered && m_opens;
    }
    bool startCapture() override { return microphoneRuns; }
    bool openPlayer(int, IAudioPlayerChannel *) override { return outputOpens; }
    bool startPlayer() override
    {
        if (!outputRuns)
            return false;
        ++playerStarts;
        return true;
    }

    // The opening returns now, with `opens` as its answer.
    void answer(bool opens)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answered = true;
        m_opens = opens;
        m_gateMoved.notify_all();
    }
    // Still waiting at the gate, or about to: the test has not answered, and it has not
    // given up.
    bool held()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return !m_answered && !m_gaveUp;
    }

    std::atomic<bool> microphoneRuns { false };
    std::atomic<bool> outputOpens { true };
    std::atomic<bool> outputRuns { true };
    std::atomic<int> playerStarts { 0 };

private:
    std::mutex m_lock;
    std::condition_variable m_gateMoved;
    bool m_answered = false;
    bool m_opens = false;
    bool m_gaveUp = false;
};

// The program on the test's engine.
class GatedVocamix : public WatchedVocamix {
public:
    explicit GatedVocamix(IAudioStream *engine)
    {
        engineSource = [engine](Sonvia *) { return engine; };
    }
};

// Runs `step` on the window's thread once the window is shown, in its first turn of the event
// loop after that.
class FirstTurnAfterShow : public QObject {
public:
    FirstTurnAfterShow(QWidget *window, std::function<void()> step)
        : m_step(std::move(step))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_step) {
            QTimer::singleShot(0, this, m_step);
            m_step = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_step;
};

const QString opensMicrophone = QString::fromUtf8("正在打开麦克风");
const QString recordWaits = QString::fromUtf8("录音等待麦克风");
const QString playWaits = QString::fromUtf8("播放等待声音输出设备");

TEST_F(ProgramLogic, WindowAnswersWhileTheStreamsAreStillBeingOpened)
{
    GatedEngine engine;
    GatedVocamix vocamix(&engine);
    bool answered = false;
    bool heldThen = false;
    QString statusThen;
    FirstTurnAfterShow ping(VocamixInspector::window(vocamix), [&] {
        answered = true;
        heldThen = engine.held();
        statusThen = VocamixInspector::status(vocamix);
    });
    ASSERT_TRUE(vocamix.init());
    ASSERT_TRUE(waitFor([&] { return answered; }, 60000));
    EXPECT_TRUE(heldThen) << "the window answered only once the opening had returned";
    EXPECT_EQ(statusThen, opensMicrophone) << "the window says what it waits for";

    engine.answer(true);
    EXPECT_TRUE(waitFor([&] { return VocamixInspector::captureOpen(vocamix); }, 20000));
    EXPECT_TRUE(
        waitFor([&] { return VocamixInspector::status(vocamix) != opensMicrophone; }, 20000))
        << "the window stops saying so once the streams are open";
    VocamixInspector::deleteWindow(vocamix);
}

// Record pressed while the microphone is still being opened: recorded once it runs, or the
// window says why not.
TEST_F(ProgramLogic, RecordPressedWhileTheMicrophoneIsOpenedWaitsForIt)
{
    struct Case {
        const char *name;
        bool opensAtOnce; // the start's opening returns the stream open
        int told; // what the engine tells of the microphone after the opening returned, or 0
        bool stopFirst; // Stop is pressed before the microphone is open
        bool records;
        const char *status; // the window's notice afterwards; null: none of the waiting texts
        // The output's loss with the server before is told only now, before the microphone's
        // news: the window still says Record waits.
        bool outputLostLate;
    };
    const Case cases[] = {
        { "opened by the start", true, 0, false, true, nullptr, false },
        { "opened later by the engine", false, IAudioCaptureChannel::NotifyDeviceBack, false, true,
            nullptr, false },
        { "missing", false, IAudioCaptureChannel::NotifyDeviceMissing, false, false,
            "没有找到麦克风", false },
        { "the server went", false, IAudioCaptureChannel::NotifyDeviceLost, false, false,
            "声音服务已断开", false },
        { "Stop pressed meanwhile", false, IAudioCaptureChannel::NotifyDeviceBack, true, false,
            nullptr, false },
        { "the output's loss told late", false, IAudioCaptureChannel::NotifyDeviceBack, false, true,
            nullptr, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GatedEngine engine;
        GatedVocamix vocamix(&engine);
        ASSERT_TRUE(vocamix.init());
        // The engine's packets, from another thread, once the program may record.
        int next = 0;
        const auto capture = [&](int count) {
            std::thread thread([&] {
                for (int i = 0; i < count; ++i, ++next) {
                    const unsigned char bytes[3] = { 0xff, 0xf1, static_cast<unsigned char>(next) };
                    vocamix.pushCapturedFrame(bytes, 3, 4096, 1000.0 * next);
                }
            });
            thread.join();
        };
        const auto tell = [&](int code, int device = 0) {
            std::thread thread(
                [&] { VocamixInspector::captureChannel(vocamix)->on_notify(code, device, 0); });
            thread.join();
        };

        Q_EMIT VocamixInspector::button(vocamix, "btnRecord")->clicked();
        EXPECT_EQ(VocamixInspector::status(vocamix), recordWaits);
        capture(1); // nothing runs yet: a stray packet is no take
        if (c.stopFirst)
            Q_EMIT VocamixInspector::button(vocamix, "btnStop")->clicked();
        engine.microphoneRuns = c.opensAtOnce;
        engine.answer(c.opensAtOnce);
        ASSERT_TRUE(waitFor([&] { return VocamixInspector::stream(vocamix) != nullptr; }, 20000));
        if (c.outputLostLate) {
            tell(IAudioCaptureChannel::NotifyDeviceLost, 1);
            spin(50);
            EXPECT_EQ(VocamixInspector::status(vocamix), recordWaits);
        }
        if (c.told) {
            if (c.told == IAudioCaptureChannel::NotifyDeviceBack)
                engine.microphoneRuns = true;
            tell(c.told);
        }
        spin(50);
        if (c.status) {
            EXPECT_TRUE(waitFor(
                [&] { return VocamixInspector::status(vocamix) == QString::fromUtf8(c.status); },
                5000))
                << VocamixInspector::status(vocamix).toStdString();
            // The microphone that comes after all does not start a take by itself.
            engine.microphoneRuns = true;
            tell(IAudioCaptureChannel::NotifyDeviceBack);
            spin(50);
        } else {
            EXPECT_NE(VocamixInspector::status(vocamix), recordWaits);
            EXPECT_NE(VocamixInspector::status(vocamix), opensMicrophone);
        }
        capture(3);
        if (c.records) {
            EXPECT_TRUE(waitFor(
                [&] { return VocamixInspector::recordedFrames(vocamix).size() == 3; }, 5000))
                << "recorded from the moment the microphone runs";
            EXPECT_EQ(VocamixInspector::frameCount(vocamix), QStringLiteral("3"));
        } else {
            spin(100);
            EXPECT_TRUE(VocamixInspector::recordedFrames(vocamix).isEmpty());
        }
        VocamixInspector::deleteWindow(vocamix);
    }
}

// Play pressed while the output is still being opened: played once it runs, or the window
// says why not, as for Record.
TEST_F(ProgramLogic, PlayPressedWhileTheOutputIsOpenedWaitsForIt)
{
    struct Case {
        const char *name;
        bool opensAtOnce; // the start's opening returns the output open
        int told; // what the engine tells of the output after the opening returned, or 0
        bool stopFirst; // Stop is pressed before the output is open
        bool plays;
        const char *status; // the window's notice afterwards; null: none of the waiting texts
    };
    const Case cases[] = {
        { "opened by the start", true, 0, false, true, nullptr },
        { "opened later by the engine", false, IAudioCaptureChannel::NotifyDeviceBack, false, true,
            nullptr },
        { "missing", false, IAudioCaptureChannel::NotifyDeviceMissing, false, false,
            "没有找到声音输出设备" },
        { "the server went", false, IAudioCaptureChannel::NotifyDeviceLost, false, false,
            "声音服务已断开" },
        { "Stop pressed meanwhile", false, IAudioCaptureChannel::NotifyDeviceBack, true, false,
            nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GatedEngine engine;
        engine.microphoneRuns = true;
        engine.outputOpens = c.opensAtOnce;
        engine.outputRuns = c.opensAtOnce;
        GatedVocamix vocamix(&engine);
        ASSERT_TRUE(vocamix.init());
        const auto tell = [&](int code) {
            std::thread thread(
                [&] { VocamixInspector::captureChannel(vocamix)->on_notify(code, 1, 0); });
            thread.join();
        };

        Q_EMIT VocamixInspector::button(vocamix, "btnPlay")->clicked();
        EXPECT_EQ(VocamixInspector::status(vocamix), playWaits);
        if (c.stopFirst)
            Q_EMIT VocamixInspector::button(vocamix, "btnStop")->clicked();
        engine.answer(true);
        ASSERT_TRUE(waitFor([&] { return VocamixInspector::stream(vocamix) != nullptr; }, 20000));
        if (c.told) {
            if (c.told == IAudioCaptureChannel::NotifyDeviceBack)
                engine.outputRuns = true;
            tell(c.told);
        }
        spin(50);
        if (c.status) {
            EXPECT_TRUE(waitFor(
                [&] { return VocamixInspector::status(vocamix) == QString::fromUtf8(c.status); },
                5000))
                << VocamixInspector::status(vocamix).toStdString();
            // The output that comes after all does not start a playback by itself.
            engine.outputRuns = true;
            tell(IAudioCaptureChannel::NotifyDeviceBack);
            spin(50);
        } else {
            EXPECT_NE(VocamixInspector::status(vocamix), playWaits);
        }
        if (c.plays) {
            EXPECT_TRUE(waitFor([&] { return engine.playerStarts.load() == 1; }, 5000))
                << "played from the moment the output runs";
        } else {
            spin(100);
            EXPECT_EQ(engine.playerStarts.load(), 0);
        }
        VocamixInspector::deleteWindow(vocamix);
    }
}

// --- Recording and playback bookkeeping

// Streams that open and start, or not, as the test says; the packets come from the test.
class StreamsEngine : public StubEngine {
public:
    StreamsEngine()
        : StubEngine(true)
    {
    }
    void stopPlayer() override { ++playerStops; }
    int playerStops = 0;
};

class Bookkeeping : public ProgramLogic {
protected:
    void SetUp() override
    {
        ProgramLogic::SetUp();
        ASSERT_TRUE(vocamix.init());
        VocamixInspector::useEngine(vocamix, &engine);
    }
    void TearDown() override { VocamixInspector::deleteWindow(vocamix); }

    void click(const char *name) { Q_EMIT VocamixInspector::button(vocamix, name)->clicked(); }
    QString counter() const { return VocamixInspector::frameCount(vocamix); }
    const QList<AacFrame> &recorded() const { return VocamixInspector::recordedFrames(vocamix); }

    // Packets from another thread, as the engine's capture thread hands them over.
    void capture(int count)
    {
        std::thread thread([this, count] {
            for (int i = 0; i < count; ++i) {
                const unsigned char bytes[3] = { 0xff, 0xf1, static_cast<unsigned char>(next) };
                vocamix.pushCapturedFrame(bytes, 3, 4096, 1000.0 * next);
                ++next;
            }
        });
        thread.join();
    }
    // The engine played an output buffer with no packet of the player channel.
    void starve()
    {
        std::thread thread([this] {
            IAudioPlayerChannel *channel = VocamixInspector::playerChannel(vocamix);
            channel->on_notify(500, 0, 0);
            channel->on_notify(501, 1, 0);
        });
        thread.join();
        spin(1);
    }
    // The engine consumed one packet of the player channel.
    void consume(int stillQueued = 0)
    {
        std::thread thread([this, stillQueued] {
            IAudioPlayerChannel *channel = VocamixInspector::playerChannel(vocamix);
            channel->on_notify(500, stillQueued, 0);
            channel->on_notify(501, 0, 0);
        });
        thread.join();
        spin(5);
    }

    StreamsEngine engine;
    WatchedVocamix vocamix;
    int next = 0;
};

TEST_F(Bookkeeping, RecordKeepsAndCountsEveryPacket)
{
    click("btnRecord");
    EXPECT_EQ(counter(), QStringLiteral("0"));
    capture(3);
    EXPECT_EQ(recorded().size(), 0) << "packets arrive through the event loop";
    ASSERT_TRUE(waitFor([&] { return counter() == QStringLiteral("3"); }, 2000));
    ASSERT_EQ(recorded().size(), 3);
    EXPECT_EQ(recorded().at(2).buf, QByteArray("\xff\xf1\x02", 3));
    EXPECT_EQ(recorded().at(2).sampleCount, 4096);
    EXPECT_EQ(recorded().at(2).timeStamp, 2000.0);

    // A silent packet is one zero byte and is kept like any other.
    const unsigned char silence = 0;
    vocamix.pushCapturedFrame(&silence, 1, 4096, 1.0e9);
    ASSERT_TRUE(waitFor([&] { return counter() == QStringLiteral("4"); }, 2000));
    EXPECT_EQ(recorded().last().buf, QByteArray(1, '\0'));

    // A new Record starts a new recording, which replaces the kept one with its first packet.
    click("btnRecord");
    EXPECT_EQ(recorded().size(), 4);
    capture(1);
    EXPECT_TRUE(waitFor([&] { return counter() == QStringLiteral("1"); }, 2000));
    EXPECT_EQ(recorded().size(), 1);
}

TEST_F(Bookkeeping, RecordThatCannotStartKeepsTheTake)
{
    click("btnRecord");
    capture(5);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 5; }, 2000));
    click("btnStop");

    engine.streamsWork = false; // the sound server is gone
    click("btnRecord");
    capture(1); // a late packet of nobody's recording
    spin(50);
    EXPECT_EQ(recorded().size(), 5);
    EXPECT_EQ(counter(), QStringLiteral("5"));
    click("btnPlay");
    click("btnStop");

    engine.streamsWork = true;
    vocamix.written.clear();
    click("btnPlay");
    EXPECT_EQ(vocamix.written.size(), 5) << "the take still plays";
    click("btnStop");
}

TEST_F(Bookkeeping, PacketsOnTheirWayWhenRecordingEndsAreDropped)
{
    click("btnRecord");
    capture(2);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 2; }, 2000));

    capture(1); // sent before Stop, delivered after it
    click("btnStop");
    capture(1); // a late callback after Stop
    spin(50);
    EXPECT_EQ(recorded().size(), 2);
    EXPECT_EQ(counter(), QStringLiteral("2"));

    click("btnRecord");
    capture(2);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 2; }, 2000));
    capture(1); // sent before Play, delivered after it
    click("btnPlay");
    spin(50);
    EXPECT_EQ(recorded().size(), 2);
    EXPECT_EQ(vocamix.written.size(), 2);

    // Stale packets of an earlier recording do not slip into the next one (which keeps the
    // take before it until a packet of its own arrives).
    const QList<double> kept = timeStamps(recorded());
    click("btnRecord");
    capture(1);
    click("btnRecord");
    spin(50);
    EXPECT_EQ(timeStamps(recorded()), kept);
    capture(1);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 1; }, 2000));
    EXPECT_EQ(recorded().first().timeStamp, 1000.0 * (next - 1));
}

TEST_F(Bookkeeping, PlayFeedsThePlayerInOrderAndCountsDown)
{
    click("btnPlay"); // nothing recorded yet: writes nothing
    spin(20);
    EXPECT_TRUE(vocamix.written.isEmpty());

    click("btnRecord");
    capture(8);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 8; }, 2000));
    click("btnStop");
    const QList<double> recording = timeStamps(recorded());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first play" : "replay");
        vocamix.written.clear();
        const QString before = counter();
        click("btnPlay");
        // Primed with five; the counter waits for the engine.
        EXPECT_EQ(timeStamps(vocamix.written), recording.mid(0, 5));
        EXPECT_EQ(counter(), before);
        const char *const expectedCounts[] = { "3", "2", "1", "0", "0" };
        for (const char *expected : expectedCounts) {
            consume();
            EXPECT_EQ(counter(), QString::fromLatin1(expected));
        }
        EXPECT_EQ(timeStamps(vocamix.written), recording);
        EXPECT_EQ(timeStamps(recorded()), recording) << "Play keeps the recording";
    }
}

TEST_F(Bookkeeping, FewPacketsAreWrittenAtOnceAndStopEndsTheFeeding)
{
    click("btnRecord");
    capture(3);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 3; }, 2000));
    click("btnPlay");
    EXPECT_EQ(vocamix.written.size(), 3);
    EXPECT_EQ(counter(), QStringLiteral("3")) << "unchanged until the engine asks";
    consume();
    EXPECT_EQ(counter(), QStringLiteral("0"));

    click("btnRecord");
    capture(12);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 12; }, 2000));
    vocamix.written.clear();
    click("btnPlay");
    consume();
    click("btnStop");
    consume(); // a request still on its way when Stop came
    EXPECT_EQ(vocamix.written.size(), 6);
    EXPECT_EQ(counter(), QStringLiteral("7"));

    // Record during playback empties the queue, and the kept take once the new one begins.
    click("btnPlay");
    click("btnRecord");
    EXPECT_TRUE(VocamixInspector::playQueue(vocamix).isEmpty());
    vocamix.written.clear();
    consume();
    EXPECT_TRUE(vocamix.written.isEmpty());
    capture(1);
    EXPECT_TRUE(waitFor([&] { return recorded().size() == 1; }, 2000));
}

// Play counts down to 0: once the output has played out the take, it rests as after Stop.
TEST_F(Bookkeeping, PlaybackThatEndsLetsTheOutputRest)
{
    click("btnRecord");
    capture(8);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 8; }, 2000));
    click("btnStop");

    click("btnPlay");
    const int stopsAtPlay = engine.playerStops;
    // The engine ran dry before the window handed the rest over (a busy window): each
    // request still brings the next packet, and the take goes on.
    for (int i = 0; i < 3; ++i)
        starve();
    EXPECT_EQ(engine.playerStops, stopsAtPlay) << "stopped before the take was handed over";
    ASSERT_EQ(counter(), QStringLiteral("1"));
    ASSERT_EQ(vocamix.written.size(), 8);

    // Silence from now on; a generous bound, far beyond any output's queues.
    int silent = 0;
    while (engine.playerStops == stopsAtPlay && silent < 200) {
        starve();
        ++silent;
    }
    EXPECT_EQ(engine.playerStops, stopsAtPlay + 1) << "the output still runs after the take";
    RecordProperty("silentBuffersBeforeRest", silent);
    // Ended: more silence does not stop it again, and the take is still there to play.
    for (int i = 0; i < 20; ++i)
        starve();
    EXPECT_EQ(engine.playerStops, stopsAtPlay + 1);
    EXPECT_EQ(recorded().size(), 8);
    vocamix.written.clear();
    click("btnPlay");
    EXPECT_EQ(vocamix.written.size(), 5);
    click("btnStop");
}

QStringList warnings;
std::mutex warningsLock;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg) {
        std::lock_guard<std::mutex> guard(warningsLock);
        warnings << text;
    }
}

QStringList warningsWith(const QString &part)
{
    std::lock_guard<std::mutex> guard(warningsLock);
    return warnings.filter(part);
}

// A choice the engine keeps is told on stderr with the engine's own reason: before the program
// has heard of the output, a server without one is not a server that does not answer.
TEST_F(ProgramLogic, KeptChoiceIsToldWithTheEnginesReason)
{
    const char noOutput[] = "no output (the engine's text)";
    class KeepingEngine : public StubEngine {
    public:
        explicit KeepingEngine(const char *reason)
            : StubEngine(true)
            , m_reason(reason)
        {
        }
        bool setCaptureMode(const CaptureSettings *settings, CaptureError *error) override
        {
            if (settings->mode != 1 && error) {
                error->code = CaptureWaitsForServer;
                std::strncpy(error->message, m_reason, sizeof error->message - 1);
            }
            return true;
        }

    private:
        const char *m_reason;
    } engine(noOutput);
    {
        std::lock_guard<std::mutex> guard(warningsLock);
        warnings.clear();
    }
    qInstallMessageHandler(keepWarnings);
    WatchedVocamix vocamix;
    ASSERT_TRUE(vocamix.init());
    VocamixInspector::useEngine(vocamix, &engine);
    ASSERT_EQ(VocamixInspector::captureSettings(vocamix).source, 1) << "the system sound";
    VocamixInspector::chooseMode(vocamix, 3);
    qInstallMessageHandler(nullptr);
    const QStringList told = warningsWith(QStringLiteral("accompaniment"));
    VocamixInspector::deleteWindow(vocamix);
    const std::string all = told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told.filter(QString::fromUtf8(noOutput)).size(), 1) << all;
    EXPECT_EQ(told.filter(QStringLiteral("does not answer")).size(), 0) << all;
}

// A device the server lacks was never found until it has been open in this run; only one
// that was open is gone.
TEST_F(ProgramLogic, MissingDeviceIsGoneOnlyOnceItWasOpen)
{
    qInstallMessageHandler(keepWarnings);
    WatchedVocamix vocamix;
    ASSERT_TRUE(vocamix.init());
    ASSERT_TRUE(waitFor([&] { return VocamixInspector::startSettled(vocamix); }, 20000));
    vocamix.reportDeviceMissing(1);
    const bool told
        = waitFor([] { return !warningsWith(QStringLiteral("output")).isEmpty(); }, 20000);
    const QStringList atStart = warningsWith(QStringLiteral("output"));
    vocamix.reportDeviceBack(1);
    vocamix.reportDeviceMissing(1);
    const bool gone
        = waitFor([] { return !warningsWith(QStringLiteral("output is gone")).isEmpty(); }, 20000);
    qInstallMessageHandler(nullptr);
    VocamixInspector::deleteWindow(vocamix);
    const std::string all = warningsWith(QString()).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(told) << all;
    EXPECT_EQ(atStart.filter(QStringLiteral("gone")).size(), 0) << all;
    EXPECT_EQ(atStart.filter(QStringLiteral("no output found")).size(), 1) << all;
    EXPECT_TRUE(gone) << all;
}

} // namespace
