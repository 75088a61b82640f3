// The accompaniment menu offscreen, with a fake engine: its entries, order, texts and check
// marks; what each entry does to the settings file, the engine and the debug output; the
// message boxes; adding a player through the file dialog.
#include "program_support.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore5Compat/QTextCodec>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <cstring>
#include <functional>
#include <memory>

using namespace programtest;

namespace {

const bool noSoundServer = leaveWithoutSoundServer();

// One setCaptureMode call as the engine saw it.
struct ModeCall {
    int source;
    QString player;
    int mode;
    bool operator==(const ModeCall &o) const
    {
        return source == o.source && player == o.player && mode == o.mode;
    }
};

std::ostream &operator<<(std::ostream &out, const ModeCall &call)
{
    return out << "{source " << call.source << ", \"" << call.player.toStdString() << "\", mode "
               << call.mode << "}";
}

// Records the capture modes it is given and refuses those the test says, with a reason in
// code page 936 as the engine writes it.
class FakeEngine : public StubEngine {
public:
    FakeEngine()
        : StubEngine(false)
    {
    }

    QList<ModeCall> calls;
    std::function<bool(const ModeCall &)> refuses = [](const ModeCall &) { return false; };
    QString reason = QStringLiteral("没有找到系统声音采集组件，无法采集系统声音。");

    bool setCaptureMode(const CaptureSettings *settings, CaptureError *error) override
    {
        const ModeCall call { settings->source, QString::fromLocal8Bit(settings->player),
            settings->mode };
        calls.append(call);
        if (!refuses(call))
            return true;
        const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(reason);
        error->code = -30;
        std::memset(error->message, 0, sizeof error->message);
        std::memcpy(error->message, gbk.constData(), size_t(gbk.size()));
        return false;
    }
};

// The program's debug lines.
QStringList &debugLines()
{
    static QStringList lines;
    return lines;
}

void keepDebugLines(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines().append(text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

struct Message {
    QString title;
    QString text;
    bool operator==(const Message &o) const { return title == o.title && text == o.text; }
};

std::ostream &operator<<(std::ostream &out, const Message &m)
{
    return out << "[" << m.title.toStdString() << "] " << m.text.toStdString();
}

const QString notFoundText = QStringLiteral("当前播放器不存在，请重新选择播放器。");
const QString noPlayersText
    = QStringLiteral("没有支持的伴奏播放器，请添加自定义播放器或安装酷狗音乐盒或QQ音乐盒");

QByteArray desktopEntry(const QString &exec)
{
    return "[Desktop Entry]\nType=Application\nName=Player\nExec=" + exec.toUtf8() + "\n";
}

void writeShortcut(const QString &relative, const QString &exec)
{
    const QString path = programsFolder() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(desktopEntry(exec));
}

// Runs the step on the file dialog once one runs modally.
void whenFileDialogOpens(const std::function<void(QFileDialog *)> &step)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            step(dialog);
        }
    });
    poll->start();
}

// An executable file of the sandbox.
QString writeExecutable(const QString &relative)
{
    const QString path = sandboxPath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The menu's entries as the user sees them, "-" for a separator, "[x]" for a check mark,
// "( )" for an entry that can be checked; the submenu's entries follow its title, indented.
QStringList describe(QMenu *menu, const QString &indent = QString())
{
    QStringList lines;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions) {
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("-");
            continue;
        }
        QString line = indent;
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("( ) ");
        line += action->text();
        if (!action->menu())
            line += QStringLiteral(" #%1").arg(action->data().toInt());
        lines << line;
        if (action->menu())
            lines << describe(action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

class AccompanimentMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        QFile::remove(Vocamix::settingsFilePath());
        QDir(programsFolder()).removeRecursively();
        writeShortcut(
            QStringLiteral("酷狗音乐/酷狗音乐.desktop"), QStringLiteral("/opt/kugou/kugou"));
        writeShortcut(QStringLiteral("腾讯软件/QQ音乐/QQ音乐.desktop"),
            QStringLiteral("/opt/qqmusic/qqmusic %U"));
        previousHandler = qInstallMessageHandler(keepDebugLines);
    }
    void TearDown() override
    {
        // Every message was a box, answered while it ran.
        EXPECT_EQ(answeredBoxes(), shownBoxes);
        answeredBoxes() = 0;
        qInstallMessageHandler(previousHandler);
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        vocamix.reset();
        flushDeletes();
    }

    // Starts the program with the fake engine behind it.
    void start()
    {
        vocamix = std::make_unique<Vocamix>();
        ASSERT_TRUE(vocamix->init());
        VocamixInspector::useEngine(*vocamix, &engine);
        QObject::connect(vocamix.get(), &Vocamix::informationShown,
            [this](const QString &title, const QString &text) {
                messages.append({ title, text });
                ++shownBoxes;
                answerMessageBox();
            });
        debugLines().clear();
    }

    // Opens the menu with a click on its button and chooses the entry along the path.
    void choose(const QStringList &path)
    {
        whenMenuOpens([path](KMenu *menu) { programtest::choose(menu, path); });
        VocamixInspector::clickMenuButton(*vocamix);
        flushDeletes();
    }

    // Adds the executable through the file dialog, as the user does.
    void addPlayerFile(const QString &path)
    {
        whenFileDialogOpens([path](QFileDialog *dialog) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        choose({ QStringLiteral("伴奏来源"), QStringLiteral("添加其它播放器...") });
    }

    // Opens the menu, reads it and closes it without a choice.
    QStringList shownMenu()
    {
        QStringList lines;
        whenMenuOpens([&lines](KMenu *menu) {
            lines = describe(menu);
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        VocamixInspector::clickMenuButton(*vocamix);
        flushDeletes();
        return lines;
    }

    QString savedPlayer() const
    {
        return Vocamix::loadSetting(QStringLiteral("player")).toString();
    }
    const CaptureSettings &record() const { return VocamixInspector::captureSettings(*vocamix); }

    FakeEngine engine;
    std::unique_ptr<Vocamix> vocamix;
    QList<Message> messages;
    int shownBoxes = 0;
    QtMessageHandler previousHandler = nullptr;
};

const QString sources = QStringLiteral("伴奏来源");
const QString systemSound = QStringLiteral("系统声音");
const QString addPlayer = QStringLiteral("添加其它播放器...");
const QString searchAgain = QStringLiteral("重新查找播放器...");
const QString microphoneOnly = QStringLiteral("仅播放麦克风");
const QString accompanimentOnly = QStringLiteral("仅播放伴奏");
const QString karaoke = QStringLiteral("播放卡拉OK");

TEST_F(AccompanimentMenu, ShowsSourcesPlayersAndModesWithTheirMarks)
{
    Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("酷狗音乐"));
    start();
    const QStringList expected = {
        QStringLiteral("伴奏来源"),
        QStringLiteral("  ( ) 系统声音 #996"),
        QStringLiteral("  -"),
        QStringLiteral("  ( ) QQ音乐 #997"),
        QStringLiteral("  [x] 酷狗音乐 #997"),
        QStringLiteral("  -"),
        QStringLiteral("  添加其它播放器... #998"),
        QStringLiteral("  重新查找播放器... #999"),
        QStringLiteral("[x] 仅播放麦克风 #1000"),
        QStringLiteral("( ) 仅播放伴奏 #1001"),
        QStringLiteral("( ) 播放卡拉OK #1002"),
    };
    EXPECT_EQ(shownMenu(), expected);

    // Built anew at every click: the marks follow the settings file and the mode.
    Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("QQ音乐"));
    choose({ karaoke });
    QStringList now = shownMenu();
    EXPECT_EQ(now.at(3), QStringLiteral("  [x] QQ音乐 #997"));
    EXPECT_EQ(now.at(4), QStringLiteral("  ( ) 酷狗音乐 #997"));
    EXPECT_EQ(now.mid(8),
        (QStringList { QStringLiteral("( ) 仅播放麦克风 #1000"),
            QStringLiteral("( ) 仅播放伴奏 #1001"), QStringLiteral("[x] 播放卡拉OK #1002") }));

    // Added players follow the detected ones, each group in name order; a name in both
    // groups is listed twice. The player entries carry their names.
    for (const QString &name :
        { QStringLiteral("Zeta"), QStringLiteral("QQ音乐"), QStringLiteral("Alpha") }) {
        const QString path = writeExecutable(QStringLiteral("share/bin/") + name);
        whenFileDialogOpens([path](QFileDialog *dialog) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        choose({ sources, addPlayer });
    }
    QList<QAction *> players;
    whenMenuOpens([&players](KMenu *menu) {
        const QList<QAction *> entries = entry(menu, sources)->menu()->actions();
        for (QAction *action : entries) {
            if (action->data().toInt() == 997) {
                players << action;
                EXPECT_EQ(action->property("player").toString(), action->text());
            }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    VocamixInspector::clickMenuButton(*vocamix);
    QStringList names;
    for (QAction *action : players)
        names << action->text();
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("QQ音乐"), QStringLiteral("酷狗音乐"),
            QStringLiteral("Alpha"), QStringLiteral("QQ音乐"), QStringLiteral("Zeta") }));

    // Both menus go once the menu has closed.
    QPointer<QAction> first = players.value(0);
    flushDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST_F(AccompanimentMenu, OpensAtTheCursor)
{
    start();
    QCursor::setPos(QPoint(321, 234));
    QPoint shownAt;
    whenMenuOpens([&shownAt](KMenu *menu) {
        shownAt = menu->pos();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    VocamixInspector::clickMenuButton(*vocamix);
    EXPECT_EQ(shownAt, QCursor::pos());
}

// One choice and what follows from it.
struct Step {
    QStringList path;
    QList<ModeCall> engineCalls;
    QString savedPlayer;
    int source;
    int mode;
    QStringList debug;
};

TEST_F(AccompanimentMenu, EachEntryUpdatesTheRecordTheSettingsAndTheEngine)
{
    start();
    const QString kugou = QStringLiteral("酷狗音乐");
    const QString kugouPath = QStringLiteral("/opt/kugou/kugou");
    const Step steps[] = {
        // The source alone, with the microphone only, waits for the next mode.
        { { sources, kugou }, {}, kugou, 2, 1,
            { QStringLiteral("设置伴奏源为软件播放器的声音，mode:1 - player:酷狗音乐") } },
        { { accompanimentOnly }, { { 2, kugouPath, 2 } }, kugou, 2, 2,
            { QStringLiteral("来源为播放器软件：设置当前为伴奏模式，mode:2 - player:酷狗音乐") } },
        { { karaoke }, { { 2, kugouPath, 3 } }, kugou, 2, 3,
            { QStringLiteral(
                "来源为播放器软件：设置当前为卡拉OK模式，mode:3 - player:酷狗音乐") } },
        // With a mode running the source takes effect at once.
        { { sources, systemSound }, { { 1, QString(), 3 } }, QString(), 1, 3,
            { QStringLiteral("设置伴奏源为系统声音，mode:3") } },
        { { accompanimentOnly }, { { 1, QString(), 2 } }, QString(), 1, 2,
            { QStringLiteral("来源为系统声音：设置当前为伴奏模式，mode:2 - player:") } },
        { { sources, QStringLiteral("QQ音乐") },
            { { 2, QStringLiteral("/opt/qqmusic/qqmusic"), 2 } }, QStringLiteral("QQ音乐"), 2, 2,
            { QStringLiteral("设置伴奏源为软件播放器的声音，mode:2 - player:QQ音乐") } },
        // The microphone alone never carries a player.
        { { microphoneOnly }, { { 2, QString(), 1 } }, QStringLiteral("QQ音乐"), 2, 1,
            { QStringLiteral("设置当前仅麦克风模式，mode:1 - player:QQ音乐") } },
        { { sources, systemSound }, {}, QString(), 1, 1,
            { QStringLiteral("设置伴奏源为系统声音，mode:1") } },
        { { karaoke }, { { 1, QString(), 3 } }, QString(), 1, 3,
            { QStringLiteral("来源为系统声音：设置当前为卡拉OK模式，mode:3 - player:") } },
        { { microphoneOnly }, { { 1, QString(), 1 } }, QString(), 1, 1,
            { QStringLiteral("设置当前仅麦克风模式，mode:1 - player:") } },
        // Searching again changes nothing else.
        { { sources, searchAgain }, {}, QString(), 1, 1, {} },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.path.join(QLatin1String(" > ")).toStdString());
        engine.calls.clear();
        debugLines().clear();
        choose(step.path);
        EXPECT_EQ(engine.calls, step.engineCalls);
        QSettings file(Vocamix::settingsFilePath(), QSettings::IniFormat);
        EXPECT_TRUE(file.contains(QStringLiteral("common/player")));
        EXPECT_EQ(savedPlayer(), step.savedPlayer);
        EXPECT_EQ(VocamixInspector::playerName(*vocamix), step.savedPlayer);
        EXPECT_EQ(record().source, step.source);
        EXPECT_EQ(record().mode, step.mode);
        EXPECT_EQ(debugLines(), step.debug);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AccompanimentMenu, ARefusedModeIsReportedAndNotShownAsChosen)
{
    start();
    engine.refuses = [](const ModeCall &call) { return call.source == 1 && call.mode != 1; };

    choose({ karaoke });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 1, QString(), 3 } }))
        << "what runs is left alone: the engine refused before it changed anything";
    EXPECT_EQ(messages,
        (QList<Message> { { QStringLiteral("设置错误"),
            QStringLiteral("没有找到系统声音采集组件，无法采集系统声音。") } }));
    EXPECT_EQ(record().mode, 1);
    EXPECT_EQ(shownMenu().mid(8).first(), QStringLiteral("[x] 仅播放麦克风 #1000"));
    EXPECT_TRUE(debugLines().contains(QStringLiteral("bad set capture mode.")));

    // Karaoke with a player runs; then the system sound is refused as its source: the
    // player and karaoke stay chosen and running.
    choose({ sources, QStringLiteral("酷狗音乐") });
    choose({ karaoke });
    ASSERT_EQ(record().mode, 3);
    engine.calls.clear();
    messages.clear();
    engine.reason = QStringLiteral("系统声音采集启动失败，请检查声音服务是否正常。");
    choose({ sources, systemSound });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 1, QString(), 3 } }));
    EXPECT_EQ(messages,
        (QList<Message> { { QStringLiteral("设置错误"),
            QStringLiteral("系统声音采集启动失败，请检查声音服务是否正常。") } }));
    EXPECT_EQ(record().source, 2);
    EXPECT_EQ(record().mode, 3);
    EXPECT_EQ(savedPlayer(), QStringLiteral("酷狗音乐"));
    EXPECT_EQ(VocamixInspector::playerName(*vocamix), QStringLiteral("酷狗音乐"));

    // A refused microphone-only choice keeps the mode that runs.
    engine.refuses = [](const ModeCall &) { return false; };
    choose({ sources, QStringLiteral("酷狗音乐") });
    choose({ accompanimentOnly });
    engine.refuses = [](const ModeCall &call) { return call.mode == 1; };
    engine.calls.clear();
    messages.clear();
    choose({ microphoneOnly });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 2, QString(), 1 } }));
    EXPECT_EQ(record().mode, 2);
    EXPECT_EQ(messages.size(), 1);

    // Karaoke on the system sound runs; a player the engine cannot capture (its program
    // file is gone) is refused, and karaoke on the system sound stays, ticked.
    engine.refuses = [](const ModeCall &) { return false; };
    choose({ sources, systemSound });
    choose({ karaoke });
    ASSERT_EQ(record().source, 1);
    ASSERT_EQ(record().mode, 3);
    engine.refuses = [](const ModeCall &call) { return call.source == 2; };
    engine.reason = QStringLiteral("没有找到播放器程序，请重新选择播放器。");
    engine.calls.clear();
    messages.clear();
    choose({ sources, QStringLiteral("QQ音乐") });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 2, QStringLiteral("/opt/qqmusic/qqmusic"), 3 } }))
        << "the choice is tried once; what runs is not handed over again";
    EXPECT_EQ(messages,
        (QList<Message> { { QStringLiteral("设置错误"),
            QStringLiteral("没有找到播放器程序，请重新选择播放器。") } }));
    EXPECT_EQ(record().source, 1);
    EXPECT_EQ(record().mode, 3);
    EXPECT_STREQ(record().player, "");
    EXPECT_EQ(savedPlayer(), QString());
    const QStringList menu = shownMenu();
    EXPECT_EQ(menu.at(1), QStringLiteral("  [x] 系统声音 #996"));
    EXPECT_EQ(menu.at(3), QStringLiteral("  ( ) QQ音乐 #997"));
    EXPECT_EQ(menu.at(10), QStringLiteral("[x] 播放卡拉OK #1002"));

    // The system sound started anew for another mode fails: its one capture is gone, and the
    // microphone alone is ticked.
    engine.refuses = [](const ModeCall &call) { return call.source == 1 && call.mode == 2; };
    engine.reason = QStringLiteral("系统声音采集启动失败，请检查声音服务是否正常。");
    engine.calls.clear();
    choose({ accompanimentOnly });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 1, QString(), 2 } }));
    EXPECT_EQ(record().mode, 1);
    EXPECT_EQ(shownMenu().at(8), QStringLiteral("[x] 仅播放麦克风 #1000"));
}

TEST_F(AccompanimentMenu, PlayersThatAreGoneOrUnknown)
{
    // A player saved in an earlier run whose shortcut has gone since.
    Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("Gone"));
    start();
    ASSERT_EQ(record().source, 2);
    const QString added = writeExecutable(QStringLiteral("share/bin/Added"));
    addPlayerFile(added);
    ASSERT_TRUE(VocamixInspector::customPlayers(*vocamix).contains(QStringLiteral("Added")));
    choose({ accompanimentOnly });
    EXPECT_EQ(messages, (QList<Message> { { QStringLiteral("错误"), notFoundText } }));
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(record().mode, 1);
    EXPECT_EQ(savedPlayer(), QString());
    EXPECT_TRUE(VocamixInspector::playerName(*vocamix).isEmpty());
    // The system sound is the source again, ticked; the added player stays for the run.
    EXPECT_EQ(record().source, 1);
    EXPECT_EQ(shownMenu().mid(1, 6),
        (QStringList { QStringLiteral("  [x] 系统声音 #996"), QStringLiteral("  -"),
            QStringLiteral("  ( ) QQ音乐 #997"), QStringLiteral("  ( ) 酷狗音乐 #997"),
            QStringLiteral("  ( ) Added #997"), QStringLiteral("  -") }));
    messages.clear();
    choose({ karaoke });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 1, QString(), 3 } }));
    EXPECT_TRUE(messages.isEmpty());
    choose({ sources, QStringLiteral("Added") });
    EXPECT_EQ(engine.calls.last(), (ModeCall { 2, added, 3 })) << "and can be chosen";

    // No player known at all, and a player saved in an earlier run: the hint, and nothing
    // changes.
    VocamixInspector::deleteWindow(*vocamix);
    QDir(programsFolder()).removeRecursively();
    Vocamix::saveSetting(QStringLiteral("player"), QStringLiteral("酷狗音乐"));
    start();
    engine.calls.clear();
    messages.clear();
    choose({ karaoke });
    EXPECT_EQ(messages, (QList<Message> { { QStringLiteral("提示"), noPlayersText } }));
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(record().mode, 1);
    EXPECT_EQ(savedPlayer(), QStringLiteral("酷狗音乐"));
}

// Searching again finds the chosen player no more: the system sound is the source again,
// ticked, and a mode with accompaniment records it from then on.
TEST_F(AccompanimentMenu, APlayerNotFoundAgainFallsBackToTheSystemSound)
{
    start();
    struct Case {
        const char *name;
        int mode; // running when the player goes
        QList<ModeCall> engineCalls; // on searching again
    };
    const Case cases[] = {
        { "microphone alone", 1, {} },
        { "karaoke", 3, { { 1, QString(), 3 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeShortcut(
            QStringLiteral("酷狗音乐/酷狗音乐.desktop"), QStringLiteral("/opt/kugou/kugou"));
        choose({ sources, searchAgain });
        choose({ microphoneOnly });
        choose({ sources, QStringLiteral("酷狗音乐") });
        if (c.mode == 3)
            choose({ karaoke });
        ASSERT_EQ(record().source, 2);
        ASSERT_EQ(record().mode, c.mode);

        QFile::remove(programsFolder() + QStringLiteral("/酷狗音乐/酷狗音乐.desktop"));
        engine.calls.clear();
        choose({ sources, searchAgain });
        EXPECT_EQ(engine.calls, c.engineCalls);
        EXPECT_EQ(record().source, 1);
        EXPECT_EQ(record().mode, c.mode);
        EXPECT_EQ(savedPlayer(), QString());
        EXPECT_EQ(shownMenu().mid(1, 3),
            (QStringList { QStringLiteral("  [x] 系统声音 #996"), QStringLiteral("  -"),
                QStringLiteral("  ( ) QQ音乐 #997") }));

        // Karaoke takes the system sound: no hint, no box.
        engine.calls.clear();
        choose({ karaoke });
        EXPECT_EQ(engine.calls, (QList<ModeCall> { { 1, QString(), 3 } }));
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(AccompanimentMenu, PlayerPathsThatDoNotFitTheRecordAreRefused)
{
    const QString longPath
        = QStringLiteral("/opt/") + QString(300, u'p') + QStringLiteral("/player");
    writeShortcut(QStringLiteral("酷狗音乐/酷狗音乐.desktop"), longPath);
    start();
    const Message tooLong { QStringLiteral("错误"),
        QStringLiteral("播放器的路径太长，无法使用：%1").arg(longPath) };

    choose({ sources, QStringLiteral("酷狗音乐") });
    choose({ accompanimentOnly });
    EXPECT_EQ(messages, QList<Message> { tooLong });
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(record().mode, 1);

    // With a mode running, the player that runs stays chosen and goes on.
    choose({ sources, QStringLiteral("QQ音乐") });
    choose({ karaoke });
    messages.clear();
    engine.calls.clear();
    choose({ sources, QStringLiteral("酷狗音乐") });
    EXPECT_EQ(messages, QList<Message> { tooLong });
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(record().mode, 3);
    EXPECT_EQ(savedPlayer(), QStringLiteral("QQ音乐"));
}

TEST_F(AccompanimentMenu, AddingAPlayerThroughTheFileDialog)
{
    start();
    const QString home = sandboxPath(QStringLiteral("home"));
    const QString dotted = writeExecutable(QStringLiteral("home/Foo.Player.sh"));
    const QString plain = writeExecutable(QStringLiteral("home/my.app/player"));
    QFile notes(home + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    const QString longName = QString(250, u'x');
    const QString tooLong = writeExecutable(QStringLiteral("home/") + longName);

    struct Case {
        QString select; // empty: cancel
        QString name; // the name it is listed under; empty: nothing added
        QString message; // the box's text, if any
    };
    const Case cases[] = {
        { dotted, QStringLiteral("Foo.Player"), {} },
        { plain, QStringLiteral("player"), {} },
        { {}, {}, {} },
        { tooLong, {}, QStringLiteral("播放器的路径太长，无法使用：%1").arg(tooLong) },
    };
    QVariantMap added;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.select.toStdString());
        messages.clear();
        QStringList listed;
        QString startedIn, caption;
        whenFileDialogOpens([&](QFileDialog *dialog) {
            startedIn = dialog->directory().absolutePath();
            caption = dialog->windowTitle();
            // What the dialog lists.
            auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
            if (view) {
                waitFor(
                    [&] {
                        QAbstractItemModel *model = view->model();
                        if (model->canFetchMore(view->rootIndex()))
                            model->fetchMore(view->rootIndex());
                        return model->rowCount(view->rootIndex()) >= 3;
                    },
                    3000);
                spin(50);
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
            if (c.select.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a user would; selectFile() leaves a focused name field alone.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(c.select);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        choose({ sources, addPlayer });
        EXPECT_EQ(startedIn, home);
        EXPECT_EQ(caption, QStringLiteral("Open Exe"));
        listed.sort();
        EXPECT_EQ(listed,
            (QStringList { QStringLiteral("Foo.Player.sh"), QStringLiteral("my.app"), longName }))
            << "folders and executable files only";
        if (!c.name.isEmpty())
            added.insert(c.name, c.select);
        EXPECT_EQ(VocamixInspector::customPlayers(*vocamix), added);
        EXPECT_EQ(Vocamix::loadSetting(QStringLiteral("customPlayers")).toMap(), added);
        EXPECT_EQ(messages.size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty() && !messages.isEmpty()) {
            EXPECT_EQ(messages.first().text, c.message);
        }
    }
    // Neither source nor mode changed; the players are listed from the next click on, and
    // are usable as the source.
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(record().source, 1);
    QStringList menu = shownMenu();
    EXPECT_EQ(menu.mid(3, 4),
        (QStringList { QStringLiteral("  ( ) QQ音乐 #997"), QStringLiteral("  ( ) 酷狗音乐 #997"),
            QStringLiteral("  ( ) Foo.Player #997"), QStringLiteral("  ( ) player #997") }));
    choose({ sources, QStringLiteral("Foo.Player") });
    choose({ karaoke });
    EXPECT_EQ(engine.calls, (QList<ModeCall> { { 2, dotted, 3 } }));

    // Searching again forgets them.
    choose({ sources, searchAgain });
    menu = shownMenu();
    EXPECT_EQ(menu.mid(3, 3),
        (QStringList { QStringLiteral("  ( ) QQ音乐 #997"), QStringLiteral("  ( ) 酷狗音乐 #997"),
            QStringLiteral("  -") }));
}

} // namespace
