// The built program as a user starts it: under a real X server (Xvfb) with the private sound
// server, shown on screen, ended by SIGTERM; its accompaniment menu driven with the mouse and
// the keyboard; and refusing to start without a usable window description.
#include "program_sandbox.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <csignal>
#include <filesystem>

namespace {

const QString programPath = QStringLiteral(VOCAMIX_PROGRAM_PATH);
const QString windowTitle = QStringLiteral("vocamix");

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = QString::fromStdString(m_home.path());
        QProcessEnvironment env = sandboxedEnvironment(root);
        m_process.setProcessEnvironment(env);
    }

    // Runs `program` until it ends by itself.
    int runToEnd(const QString &program, QString *errors)
    {
        m_process.start(program, {});
        EXPECT_TRUE(m_process.waitForFinished(20000)) << "still running";
        *errors = QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    testsupport::TempDir m_home;
    QProcess m_process;
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The on-screen rectangle of the shown top-level window with the title, or an empty one while
// there is none. Qt names more than the main window after the program (its hidden client
// leader window, for one), so the first window found by name need not be the one shown.
QRect windowGeometry(const QString &title)
{
    const QStringList ids = run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            u'^' + QRegularExpression::escape(title) + u'$' })
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id });
        const auto number = [&info](const char *label) {
            const QRegularExpression pattern(
                QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        // Popups (the menus) are override-redirect windows of their own.
        if (info.contains(QLatin1String("IsViewable"))
            && info.contains(QLatin1String("Override Redirect State: no")))
            return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                number("Width"), number("Height"));
    }
    return {};
}

// How many pixels of the image are close to the colour.
int pixelsNear(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                    + qAbs(c.blue() - colour.blue())
                < 40)
                ++count;
        }
    }
    return count;
}

// The window on screen once it shows, or an empty rectangle when it does not within the time.
QRect waitForWindow(QProcess &process)
{
    QRect geometry;
    if (!process.waitForStarted(10000))
        return geometry;
    // Generous: a sanitized build on a busy machine takes its time to start.
    QDeadlineTimer deadline(60000);
    while (geometry.isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running) {
        QThread::msleep(100);
        geometry = windowGeometry(windowTitle);
    }
    return geometry;
}

// The program's windows that are on screen now.
QStringList shownWindows()
{
    return run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
            QStringLiteral("vocamix") })
        .split(u'\n', Qt::SkipEmptyParts);
}

QPoint windowPosition(const QString &id)
{
    const QString info
        = run(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), id });
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(info);
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

// What a program whose window does not show is doing: what it printed, the windows it made
// and its threads (gdb prints their stacks where it is installed).
std::string whyNoWindow(QProcess &process)
{
    QString report = QStringLiteral("the program said: ")
        + QString::fromLocal8Bit(process.readAllStandardError())
        + QStringLiteral("\nwindows named vocamix:\n");
    const QStringList tree
        = run(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") })
              .split(u'\n');
    for (const QString &line : tree)
        if (line.contains(windowTitle))
            report += line + u'\n';
    if (process.state() == QProcess::Running) {
        // Where each thread stands as the kernel sees it, which needs no debugger.
        const QString task = QStringLiteral("/proc/%1/task").arg(process.processId());
        report += QStringLiteral("its threads (name, state, kernel wait, system call):\n");
        for (const QString &thread : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const auto read = [&](const char *name) {
                QFile file(task + u'/' + thread + u'/' + QLatin1String(name));
                return file.open(QIODevice::ReadOnly)
                    ? QString::fromLocal8Bit(file.readAll()).trimmed()
                    : QString();
            };
            const QString stat = read("stat");
            const QString state = stat.mid(stat.lastIndexOf(u')') + 2, 1);
            report += QStringLiteral("  %1 %2 %3 %4 [%5]\n")
                          .arg(thread, read("comm"), state, read("wchan"), read("syscall"));
        }
        QProcess gdb;
        // A debugger that cannot attach says why on its error output.
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"),
            { QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(process.processId()),
                QStringLiteral("-ex"), QStringLiteral("thread apply all bt") });
        if (!gdb.waitForFinished(60000))
            report += QStringLiteral("gdb did not finish: ") + gdb.errorString() + u'\n';
        report += QStringLiteral("their stacks:\n") + QString::fromLocal8Bit(gdb.readAll());
    }
    return report.toStdString();
}

TEST_F(ProgramProcess, ShowsItsWindowAndQuitsCleanlyOnSigterm)
{
    m_process.start(programPath, {});
    const QRect geometry = waitForWindow(m_process);
    ASSERT_FALSE(geometry.isEmpty()) << "no window; " << whyNoWindow(m_process);
    const QString shot = qEnvironmentVariable("VOCAMIX_TEST_TMP", QDir::tempPath())
        + QStringLiteral("/vocamix_window.png");
    QDir().mkpath(QFileInfo(shot).path());
    // The first paint may come well after the window is mapped (a sanitizer build is slow):
    // look again until it shows or the deadline passes.
    QImage window;
    QSet<QRgb> colours;
    QDeadlineTimer painted(15000);
    do {
        QThread::msleep(300);
        QProcess import;
        import.start(
            QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), shot });
        ASSERT_TRUE(import.waitForFinished(20000));
        ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
        const QImage screen(shot);
        ASSERT_FALSE(screen.isNull());
        window = screen.copy(geometry).convertToFormat(QImage::Format_RGB32);
        colours.clear();
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x)
                colours.insert(window.pixel(x, y));
    } while (colours.size() <= 50 && !painted.hasExpired());
    EXPECT_GT(colours.size(), 50) << "the window looks blank; see " << shot.toStdString();
    // The button icons: red Record, green Play.
    EXPECT_GT(pixelsNear(window, QColor(0xe5, 0x48, 0x4d)), 40) << shot.toStdString();
    EXPECT_GT(pixelsNear(window, QColor(0x2f, 0x9e, 0x6b)), 30) << shot.toStdString();

    ASSERT_EQ(::kill(pid_t(m_process.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_process.waitForFinished(15000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
}

TEST_F(ProgramProcess, TheMenuChoosesSourceAndModeAndTheChoiceSurvivesARestart)
{
    // A player program known through its shortcut, playing.
    const QString root = QString::fromStdString(m_home.path());
    const QString player = root + QStringLiteral("/vocamix_menu_player");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TONE_PLAYER_PATH), player));
    QDir().mkpath(root + QStringLiteral("/XDG_DATA_DIRS/applications/酷狗音乐"));
    QFile shortcut(root + QStringLiteral("/XDG_DATA_DIRS/applications/酷狗音乐/酷狗音乐.desktop"));
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    shortcut.write(
        "[Desktop Entry]\nType=Application\nName=Player\nExec=" + player.toUtf8() + "\n");
    shortcut.close();
    testsupport::TonePlayer playing(player.toStdString(), 660, 0.3);
    ASSERT_TRUE(playing.running());

    const auto engineLog = [&root] {
        QByteArray all;
        const QDir logs(root + QStringLiteral("/SONVIA_LOG_DIR"));
        for (const QString &name : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return QString::fromUtf8(all);
    };
    const auto logShows = [&engineLog](const QString &line, int times) {
        QDeadlineTimer deadline(10000);
        while (engineLog().count(line) < times && !deadline.hasExpired())
            QThread::msleep(100);
        return engineLog().count(line) >= times;
    };
    // Clicks 伴奏 (the top right button) and types the keys into the menu that opens at the
    // cursor.
    const auto useMenu = [this](const QRect &window, const QStringList &keys) {
        const QPoint cursor(window.right() - 16 - 44, window.top() + 12 + 15);
        run(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QString::number(cursor.x()), QString::number(cursor.y()),
                QStringLiteral("click"), QStringLiteral("1") });
        QStringList windows;
        QDeadlineTimer deadline(10000);
        while ((windows = shownWindows()).size() < 2 && !deadline.hasExpired())
            QThread::msleep(100);
        ASSERT_EQ(windows.size(), 2)
            << "no menu; the program said: " << m_process.readAllStandardError().toStdString();
        const QRect main = windowGeometry(windowTitle);
        QPoint menu;
        for (const QString &id : windows) {
            const QPoint at = windowPosition(id);
            if (at != main.topLeft())
                menu = at;
        }
        EXPECT_EQ(menu, cursor) << "the menu opens at the cursor";
        run(QStringLiteral("xdotool"), QStringList { QStringLiteral("key") } + keys);
    };
    const QString systemSound = QStringLiteral("Avrt:系统声音");
    const QString playerSound = QStringLiteral("Avrt:播放器声器") + player;

    m_process.start(programPath, {});
    QRect window = waitForWindow(m_process);
    ASSERT_FALSE(window.isEmpty()) << whyNoWindow(m_process);
    QThread::msleep(500);

    // 仅播放伴奏, the third entry, with the system sound, the source at first start.
    useMenu(window,
        { QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
            QStringLiteral("Return") });
    EXPECT_TRUE(logShows(systemSound, 1)) << engineLog().toStdString();

    // The player, the first one of the source submenu: taken at once, the mode running.
    useMenu(window,
        { QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
            QStringLiteral("Return") });
    EXPECT_TRUE(logShows(playerSound, 1)) << engineLog().toStdString();
    // Stored once the engine took the player, a moment after its log line.
    const auto storedPlayer = [&] {
        const QSettings settings(
            root + QStringLiteral("/XDG_CONFIG_HOME/vocamix/common.ini"), QSettings::IniFormat);
        return settings.value(QStringLiteral("common/player")).toString();
    };
    for (QDeadlineTimer stored(20000); storedPlayer().isEmpty() && !stored.hasExpired();)
        QThread::msleep(50);
    EXPECT_EQ(storedPlayer(), QStringLiteral("酷狗音乐"));

    ASSERT_EQ(::kill(pid_t(m_process.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_process.waitForFinished(15000));

    // After a restart the saved player is the source of the mode chosen next.
    m_process.start(programPath, {});
    window = waitForWindow(m_process);
    ASSERT_FALSE(window.isEmpty()) << whyNoWindow(m_process);
    QThread::msleep(500);
    useMenu(window,
        { QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
            QStringLiteral("Return") });
    EXPECT_TRUE(logShows(playerSound, 2)) << engineLog().toStdString();
    EXPECT_EQ(engineLog().count(systemSound), 1);

    ::kill(pid_t(m_process.processId()), SIGTERM);
    EXPECT_TRUE(m_process.waitForFinished(15000));
    const QString errors = QString::fromLocal8Bit(m_process.readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("设置错误"))) << errors.toStdString();
}

TEST_F(ProgramProcess, RefusesToStartWithoutAUsableWindowDescription)
{
    // The program alone in a folder of its own: nothing to find beside it.
    testsupport::TempDir install;
    const QString bin = QString::fromStdString(install.path()) + QStringLiteral("/bin");
    QDir().mkpath(bin + QStringLiteral("/Resources/layout"));
    const QString program = bin + QStringLiteral("/vocamix");
    ASSERT_TRUE(QFile::copy(programPath, program));

    QString errors;
    EXPECT_EQ(runToEnd(program, &errors), 1);
    EXPECT_TRUE(errors.contains(QLatin1String("window description"))) << errors.toStdString();

    QFile broken(bin + QStringLiteral("/Resources/layout/vocamix.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<uitree><KWindow><KPushButton objectName=\"btnMenu\"");
    broken.close();
    EXPECT_EQ(runToEnd(program, &errors), 1);
    EXPECT_TRUE(errors.contains(QLatin1String("window description"))) << errors.toStdString();
}

} // namespace
