// The program when its sound server dies: the user is told on the diagnostic output and in
// the window, Stop and Play still answer at once, and the next Record after the server is
// back records again, without a restart of the program. The server is this program's own,
// so killing it disturbs no other test.
#include "own_sound_server.h"
#include "program_support.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <csignal>
#include <mutex>

using namespace programtest;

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
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        delete vocamix;
    }

    // A real click in the middle of the named button; how long the window was busy with it.
    qint64 click(const char *name)
    {
        KPushButton *button = VocamixInspector::button(*vocamix, name);
        EXPECT_NE(button, nullptr) << name;
        if (!button)
            return 0;
        KWindow *window = VocamixInspector::window(*vocamix);
        const QPoint centre = window->mapFromScene(button->mapToScene(button->rect().center()));
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, centre);
        return timer.elapsed();
    }
    int counter() const { return VocamixInspector::frameCount(*vocamix).toInt(); }
    bool showsLoss() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开");
    }

    WatchedVocamix *vocamix = nullptr;
};

TEST_F(ProgramServerLoss, RecordKillStopPlayThenRecordAgainAfterARestart)
{
    EXPECT_LT(click("btnRecord"), ClickBoundMs);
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
    EXPECT_LT(click("btnRecord"), ClickBoundMs) << "Record without a server";
    EXPECT_TRUE(warned(QStringLiteral("nothing is recorded")));
    EXPECT_LT(click("btnStop"), ClickBoundMs);

    ASSERT_TRUE(server.start());
    EXPECT_LT(click("btnRecord"), ClickBoundMs);
    EXPECT_TRUE(waitFor([&] { return counter() >= 3; }, 10000)) << "records again";
    EXPECT_LT(click("btnStop"), ClickBoundMs);
    EXPECT_LT(click("btnPlay"), ClickBoundMs);
    EXPECT_TRUE(VocamixInspector::playerOpen(*vocamix)) << "the output is open again";
    EXPECT_FALSE(showsLoss());
    EXPECT_LT(click("btnStop"), ClickBoundMs);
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
    QTest::qWait(1500); // up, with its streams open
    server.kill();
    QTest::qWait(300);
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(5000)) << "still running after SIGTERM";
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(2000);
    }
    EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError())
                    .contains(QStringLiteral("sound server is gone")));
}

} // namespace
