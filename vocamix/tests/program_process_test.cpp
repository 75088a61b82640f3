// The built program as a user starts it: under a real X server (Xvfb) with the private sound
// server, shown on screen, ended by SIGTERM; and refusing to start without a usable window
// description.
#include "test_environment.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <csignal>

namespace {

const QString programPath = QStringLiteral(VOCAMIX_PROGRAM_PATH);
const QString windowTitle = QStringLiteral("vocamix");

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = QString::fromStdString(m_home.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
            { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "SONVIA_LOG_DIR" }) {
            const QString folder = root + u'/' + QString::fromLatin1(name);
            QDir().mkpath(folder);
            env.insert(QString::fromLatin1(name), folder);
        }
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

// The on-screen rectangle of the window with the title, or an empty one while it is not shown.
QRect windowGeometry(const QString &title)
{
    const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-name"), title });
    const auto number = [&info](const char *label) {
        const QRegularExpression pattern(
            QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    if (!info.contains(QLatin1String("IsViewable")))
        return {};
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
        number("Height"));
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

TEST_F(ProgramProcess, ShowsItsWindowAndQuitsCleanlyOnSigterm)
{
    m_process.start(programPath, {});
    ASSERT_TRUE(m_process.waitForStarted(10000));

    QRect geometry;
    QDeadlineTimer deadline(20000);
    while (geometry.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QThread::msleep(100);
        geometry = windowGeometry(windowTitle);
    }
    ASSERT_FALSE(geometry.isEmpty())
        << "no window; the program said: " << m_process.readAllStandardError().toStdString();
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
