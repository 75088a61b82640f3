#pragma once
// What the program's tests share: a sandbox for every folder the program reads or writes
// (set up before anything caches a folder), one application object, and a view of the
// controller's state.

#include "audiochannels.h"
#include "test_environment.h"
#include "vocamix.h"
#include "window_stall_sampler.h"

#include <tessaro/klabel.h>
#include <tessaro/kmenu.h>
#include <tessaro/kpushbutton.h>
#include <tessaro/kwindow.h>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace programtest {

inline const QString &sandboxRoot()
{
    static testsupport::TempDir dir;
    static const QString path = QString::fromStdString(dir.path());
    return path;
}

inline QString sandboxPath(const QString &relative)
{
    return sandboxRoot() + u'/' + relative;
}

inline bool installSandbox()
{
    const auto set = [](const char *name, const QString &relative) {
        QDir().mkpath(sandboxPath(relative));
        setenv(name, QFile::encodeName(sandboxPath(relative)).constData(), 1);
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_CONFIG_HOME", QStringLiteral("config"));
    set("XDG_DATA_HOME", QStringLiteral("data"));
    set("XDG_DATA_DIRS", QStringLiteral("share"));
    set("XDG_STATE_HOME", QStringLiteral("state"));
    set("SONVIA_LOG_DIR", QStringLiteral("log"));
    return true;
}

inline const bool sandboxInstalled = installSandbox();

// What the engine wrote to its log files in the sandbox: shown with a failure it may explain.
inline std::string engineLog()
{
    std::string text;
    const QDir folder(sandboxPath(QStringLiteral("log")));
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += "--- " + name.toStdString() + "\n" + file.readAll().toStdString();
    }
    return text;
}

// Points the sound-server clients at a server that does not exist: the engine builds but opens
// no device, as on a machine without sound. Call it before anything connects.
inline bool leaveWithoutSoundServer()
{
    setenv("PULSE_SERVER", "unix:/nonexistent/vocamix-test/native", 1);
    setenv("PULSE_CLIENTCONFIG", "/nonexistent/vocamix-test/client.conf", 1);
    setenv("PULSE_RUNTIME_PATH", "/nonexistent/vocamix-test", 1);
    return true;
}

// The all-users Programs folder the player detection reads.
inline QString programsFolder()
{
    return sandboxPath(QStringLiteral("share/applications"));
}

inline QApplication *application()
{
    static int argc = 1;
    static char name[] = "vocamix_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = [] {
        auto *created = new QApplication(argc, argv);
        Vocamix::registerResourceFolders();
        return created;
    }();
    return app;
}

// Runs the event loop until the condition holds or the time is up; the condition's last answer.
inline bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void spin(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

// Ticks every 10 ms on the window's thread and keeps the longest time between two ticks, and
// the longest such time that was the window's own: less what the thread spent ready but
// waiting for a processor (other programs on a busy machine), or what the whole process stood
// still (a host that did not run it at all). Neither is the window's doing.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_start = m_last = WindowStallSampler::now();
        m_waitedBefore = m_sampler.windowWaitedForAProcessorMs();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    // When the longest gap began, in ms after the meter started.
    qint64 longestFrom() const { return m_longestFrom; }
    // The longest gap less what was not the window's doing in it.
    qint64 longestOfTheWindow()
    {
        qint64 longest = 0;
        for (const Gap &gap : m_gaps) {
            const long long notOwn
                = std::max(gap.waited, m_sampler.processStoodStill(gap.from, gap.to));
            longest = std::max(longest, qint64(gap.to - gap.from - notOwn));
        }
        return longest;
    }
    // Ends the meter's watch of the window's thread: where that thread stood in the longest gap.
    std::string whereTheLongestGapStood() { return m_sampler.stop(); }

private:
    struct Gap {
        long long from;
        long long to;
        long long waited; // ready, without a processor
    };
    void tick()
    {
        const long long now = WindowStallSampler::now();
        const long long waited = m_sampler.windowWaitedForAProcessorMs();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestFrom = m_last - m_start;
        }
        if (now - m_last >= 100)
            m_gaps.push_back({ m_last, now, waited - m_waitedBefore });
        m_last = now;
        m_waitedBefore = waited;
        m_sampler.heartbeat();
    }
    WindowStallSampler m_sampler;
    QTimer m_timer;
    long long m_start = 0;
    long long m_last = 0;
    long long m_waitedBefore = 0;
    qint64 m_longest = 0;
    qint64 m_longestFrom = 0;
    std::vector<Gap> m_gaps; // of 100 ms or more
};

// Runs the window's event loop as the program does, asleep between events (waitFor() spins,
// which on a busy machine makes the scheduler treat the window's thread as a hog), until the
// condition holds or the time is up; the condition's last answer, with no call after it.
inline bool turnUntil(const std::function<bool()> &condition, int milliseconds)
{
    bool held = condition();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!held && condition()) {
            held = true;
            loop.quit();
        }
    });
    check.start(10);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (!held)
        loop.exec();
    return held || condition();
}

// The popup menu that is open now, or null.
inline KMenu *openMenu()
{
    return qobject_cast<KMenu *>(QApplication::activePopupWidget());
}

// Runs the step once the next modal menu loop runs; the step drives the open menu.
inline void whenMenuOpens(const std::function<void(KMenu *)> &step)
{
    QTimer::singleShot(0, [step] {
        KMenu *menu = openMenu();
        if (!menu) {
            ADD_FAILURE() << "no menu is open";
            return;
        }
        step(menu);
    });
}

// The entry of the menu with the text, or null.
inline QAction *entry(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Chooses an entry the way the keyboard does: entries along a path of texts, submenus opened
// with Right, the last entry triggered with Return.
inline void choose(KMenu *menu, const QStringList &path)
{
    for (int i = 0; i < path.size(); ++i) {
        QAction *action = entry(menu, path[i]);
        if (!action) {
            ADD_FAILURE() << "no entry " << path[i].toStdString();
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(action);
        if (i + 1 == path.size()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        KMenu *submenu = openMenu();
        if (submenu == menu || !submenu) {
            ADD_FAILURE() << "no submenu " << path[i].toStdString();
            return;
        }
        menu = submenu;
    }
}

// Message boxes answered by answerMessageBox().
inline int &answeredBoxes()
{
    static int count = 0;
    return count;
}

// Answers the message box that is about to show with Enter, its "确定".
inline void answerMessageBox()
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible() && window->inherits("KMessageBox")) {
                QTest::keyClick(window, Qt::Key_Return);
                ++answeredBoxes();
                poll->stop();
                poll->deleteLater();
                return;
            }
        }
        // No box came. Generous: a box about an accompaniment that did not come back with
        // its server comes only after the engine has tried it for a while.
        if (waited->elapsed() > 30000) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// Frees the menus that closed.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An engine without devices whose streams open and start, or not, as `streamsWork` says; it
// takes every capture mode. Tests override what they watch.
class StubEngine : public IAudioStream {
public:
    explicit StubEngine(bool streamsWork)
        : streamsWork(streamsWork)
    {
    }

    bool streamsWork;

    bool openCapture(int, IAudioCaptureChannel *) override { return streamsWork; }
    bool setCaptureMode(const CaptureSettings *, CaptureError *) override { return true; }
    bool startCapture() override { return streamsWork; }
    void stopCapture() override { }
    void closeCapture() override { }
    bool openPlayer(int, IAudioPlayerChannel *) override { return streamsWork; }
    bool startPlayer() override { return streamsWork; }
    void stopPlayer() override { }
    bool addPlayerChannel(IAudioPlayerChannel *) override { return streamsWork; }
    void closePlayer() override { }
    void removeChannel(IAudioChannel *) override { }
    bool enumPlayerDevices(IAudioEnumCB *) override { return false; }
    bool enumCaptureDevices(IAudioEnumCB *) override { return false; }
    float volume() override { return 1; }
    void setVolume(float) override { }
    bool mute() override { return false; }
    void setMute(bool) override { }
};

} // namespace programtest

// Declared a friend by Vocamix: what the tests read of its state and reach of its channels.
struct VocamixInspector {
    static const QMap<QString, QString> &knownPlayers(const Vocamix &v) { return v.knownPlayers; }
    static const QMap<QString, QVariant> &customPlayers(const Vocamix &v)
    {
        return v.customPlayers;
    }
    static QString playerName(const Vocamix &v) { return v.playerName; }
    static const CaptureSettings &captureSettings(const Vocamix &v) { return v.captureSettings; }
    static KWindow *window(const Vocamix &v) { return v.window; }
    static IAudioStream *stream(const Vocamix &v) { return v.stream; }
    static IAudioCaptureChannel *captureChannel(const Vocamix &v) { return v.captureChannel; }
    static IAudioPlayerChannel *playerChannel(const Vocamix &v) { return v.playerChannel; }
    static bool captureOpen(const Vocamix &v) { return v.captureOpen; }
    static bool playerOpen(const Vocamix &v) { return v.playerOpen; }
    // The start is over and the engine has told what became of every stream it did not open.
    static bool startSettled(const Vocamix &v) { return !v.starting && v.openingStreams.isEmpty(); }
    static const QList<AacFrame> &recordedFrames(const Vocamix &v) { return v.recordedFrames; }
    static const QList<AacFrame> &playQueue(const Vocamix &v) { return v.playQueue; }

    static KPushButton *button(const Vocamix &v, const char *name)
    {
        return v.window ? v.window->rootWidget()->findChild<KPushButton *>(QLatin1String(name))
                        : nullptr;
    }
    static QString frameCount(const Vocamix &v)
    {
        return v.frameCountLabel ? v.frameCountLabel->text() : QString();
    }
    static QString status(const Vocamix &v)
    {
        return v.statusLabel ? v.statusLabel->text() : QString();
    }
    static KLabel *statusLabel(const Vocamix &v) { return v.statusLabel; }
    static void showServerState(Vocamix &v, bool lost) { v.showServerState(lost); }
    static void deleteWindow(Vocamix &v) { delete v.window.data(); }

    // The program talks to `engine` from now on; the real engine no longer knows its channels.
    static void useEngine(Vocamix &v, IAudioStream *engine)
    {
        v.shutdownAudio();
        v.stream = engine;
    }
    static void clickMenuButton(Vocamix &v) { Q_EMIT button(v, "btnMenu")->clicked(); }
    static void chooseMode(Vocamix &v, int mode) { v.chooseMode(mode); }
};

namespace programtest {

// A real click in the middle of the named button of the program's window.
inline void clickButton(const Vocamix &vocamix, const char *name)
{
    KPushButton *button = VocamixInspector::button(vocamix, name);
    ASSERT_NE(button, nullptr) << name;
    KWindow *window = VocamixInspector::window(vocamix);
    const QPoint centre = window->mapFromScene(button->mapToScene(button->rect().center()));
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, centre);
}

// Keeps a copy of every packet handed to the player channel, in the order handed over.
class WatchedVocamix : public Vocamix {
public:
    QList<AacFrame> written;

protected:
    void writeToPlayer(const AacFrame &frame) override
    {
        written.append(frame);
        Vocamix::writeToPlayer(frame);
    }
};

inline QList<double> timeStamps(const QList<AacFrame> &frames)
{
    QList<double> stamps;
    for (const AacFrame &frame : frames)
        stamps.append(frame.timeStamp);
    return stamps;
}

} // namespace programtest
