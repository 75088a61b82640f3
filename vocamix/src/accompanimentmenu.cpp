// The accompaniment menu: the source (system sound or one player program), adding and
// searching for players, and the mode, each choice kept in the capture record and, where it
// changes what is captured, handed to the engine.
#include "vocamix.h"

#include <tessaro/kmenu.h>
#include <tessaro/kmessagebox.h>
#include <tessaro/kwidget.h>
#include <tessaro/kwindow.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore5Compat/QTextCodec>
#include <QtGui/QAction>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QFileDialog>

#include <cstring>

namespace {

// The entries' codes, carried as the actions' data.
enum MenuCode {
    SystemSoundEntry = 996,
    PlayerEntry = 997,
    AddPlayerEntry = 998,
    SearchPlayersEntry = 999,
    MicrophoneOnlyEntry = 1000,
    AccompanimentOnlyEntry = 1001,
    KaraokeEntry = 1002,
};

QAction *addEntry(QMenu *menu, const QString &text, int code)
{
    QAction *action = menu->addAction(text);
    action->setData(code);
    return action;
}

QAction *addCheckableEntry(QMenu *menu, const QString &text, int code, bool checked)
{
    QAction *action = addEntry(menu, text, code);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// The engine writes its reasons in code page 936.
QString engineMessage(const CaptureError &error)
{
    const int length = int(strnlen(error.message, sizeof error.message));
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(error.message, length);
    return QString::fromLocal8Bit(error.message, length);
}

// Lets the file dialog list folders and the files the user may run, nothing else. The file
// model's own QDir::Executable filter lists nothing at all with Qt 6.4.
class ExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || QFileInfo(files->filePath(index)).isExecutable();
    }
};

void clearPlayerPath(CaptureSettings &settings)
{
    std::memset(settings.player, 0, sizeof settings.player);
}

} // namespace

void Vocamix::on_menu_button_clicked()
{
    KMenu *menu = KMenu::createPopupMenu(0);
    KMenu *sources = KMenu::createPopupMenu(0);
    sources->setTitle(QStringLiteral("伴奏来源"));

    playerName = loadSetting(QStringLiteral("player")).toString();

    QList<QAction *> entries;
    // Ticked whenever no player is chosen: the system sound is then the source.
    entries << addCheckableEntry(
        sources, QStringLiteral("系统声音"), SystemSoundEntry, playerName.isEmpty());
    sources->addSeparator();
    // Detected players first, then the added ones, each in name order; a name in both
    // maps is listed twice.
    const QStringList names = knownPlayers.keys() + customPlayers.keys();
    for (const QString &name : names) {
        QAction *player = addCheckableEntry(sources, name, PlayerEntry, name == playerName);
        player->setProperty("player", name);
        entries << player;
    }
    sources->addSeparator();
    entries << addEntry(sources, QStringLiteral("添加其它播放器..."), AddPlayerEntry);
    entries << addEntry(sources, QStringLiteral("重新查找播放器..."), SearchPlayersEntry);

    menu->addMenu(sources); // the menu now owns the submenu and frees it with itself
    const int mode = captureSettings.mode;
    entries << addCheckableEntry(
        menu, QStringLiteral("仅播放麦克风"), MicrophoneOnlyEntry, mode == 1);
    entries << addCheckableEntry(
        menu, QStringLiteral("仅播放伴奏"), AccompanimentOnlyEntry, mode == 2);
    entries << addCheckableEntry(menu, QStringLiteral("播放卡拉OK"), KaraokeEntry, mode == 3);

    for (QAction *entry : entries)
        connect(entry, &QAction::triggered, this, &Vocamix::on_musicPlay_action_clicked);

    // The chosen entry acts through its signal; the menu deletes itself once closed.
    menu->exec(qobject_cast<KWidget *>(sender()), KMenu::UnderCursor, QPoint());
}

void Vocamix::on_musicPlay_action_clicked(bool)
{
    const QAction *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return;
    switch (action->data().toInt()) {
    case SystemSoundEntry:
        chooseSystemSound();
        break;
    case PlayerEntry:
        choosePlayer(action->property("player").toString());
        break;
    case AddPlayerEntry:
        addPlayer();
        break;
    case SearchPlayersEntry:
        detectPlayers();
        // A chosen player that is not found again is forgotten.
        if (!playerName.isEmpty() && playerPath(playerName).isEmpty())
            fallBackToSystemSound();
        break;
    case MicrophoneOnlyEntry:
        chooseMode(1);
        break;
    case AccompanimentOnlyEntry:
        chooseMode(2);
        break;
    case KaraokeEntry:
        chooseMode(3);
        break;
    default:
        break;
    }
}

void Vocamix::chooseSystemSound()
{
    const CaptureSettings previous = captureSettings;
    const QString previousName = playerName;
    playerName.clear();
    captureSettings.source = 1;
    clearPlayerPath(captureSettings);
    // With the microphone alone the source only takes effect with the next mode. A source
    // that cannot run leaves the previous one recording, and ticked.
    if (captureSettings.mode != 1 && !applyCaptureMode(previous))
        playerName = previousName;
    saveSetting(QStringLiteral("player"), playerName);
    qDebug().noquote() << QStringLiteral("设置伴奏源为系统声音，mode:%1").arg(captureSettings.mode);
}

void Vocamix::choosePlayer(const QString &name)
{
    const CaptureSettings previous = captureSettings;
    const QString previousName = playerName;
    playerName = name;
    captureSettings.source = 2;
    if (captureSettings.mode != 1) {
        const QString path = playerPath(playerName);
        if (path.isEmpty()) {
            // What runs stays chosen, unless it is gone as well.
            captureSettings = previous;
            playerName = previousName;
            forgetMissingPlayer();
            return;
        }
        // A player that cannot be captured leaves the previous source recording, and ticked.
        if (!setPlayerPath(path) || !applyCaptureMode(previous)) {
            captureSettings = previous;
            playerName = previousName;
        }
    }
    saveSetting(QStringLiteral("player"), playerName);
    qDebug().noquote() << QStringLiteral("设置伴奏源为软件播放器的声音，mode:%1 - player:%2")
                              .arg(captureSettings.mode)
                              .arg(playerName);
}

void Vocamix::addPlayer()
{
    QFileDialog dialog(window.data(), QStringLiteral("Open Exe"), QDir::homePath());
    // Qt's own dialog: the desktop's dialogs take no filter model.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("播放器 (*)"));
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return;
    if (!playerPathFits(path))
        return;
    const QFileInfo file(path);
    // The name drops the last extension only, and only from the file name itself.
    QString name = file.completeBaseName();
    if (name.isEmpty())
        name = file.fileName();
    customPlayers.insert(name, path);
    saveSetting(QStringLiteral("customPlayers"), QVariant(customPlayers));
}

void Vocamix::chooseMode(int mode)
{
    const CaptureSettings previous = captureSettings;
    if (mode == 1) {
        captureSettings.mode = 1;
        clearPlayerPath(captureSettings);
        if (applyCaptureMode(previous)) {
            qDebug().noquote() << QStringLiteral("设置当前仅麦克风模式，mode:%1 - player:%2")
                                      .arg(captureSettings.mode)
                                      .arg(playerName);
        }
        return;
    }

    if (captureSettings.source == 1) {
        captureSettings.mode = mode;
        clearPlayerPath(captureSettings);
        if (applyCaptureMode(previous)) {
            qDebug().noquote() << (mode == 2
                    ? QStringLiteral("来源为系统声音：设置当前为伴奏模式，mode:%1 - player:%2")
                    : QStringLiteral("来源为系统声音：设置当前为卡拉OK模式，mode:%1 - player:%2"))
                                      .arg(captureSettings.mode)
                                      .arg(playerName);
        }
        return;
    }

    if (knownPlayers.isEmpty() && customPlayers.isEmpty()) {
        saveSetting(QStringLiteral("player"), playerName);
        showInformation(QStringLiteral("提示"),
            QStringLiteral("没有支持的伴奏播放器，请添加自定义播放器或安装酷狗音乐盒或QQ音乐盒"));
        return;
    }
    const QString path = playerPath(playerName);
    if (path.isEmpty()) {
        forgetMissingPlayer();
        return;
    }
    if (!setPlayerPath(path))
        return;
    captureSettings.mode = mode;
    if (applyCaptureMode(previous)) {
        qDebug().noquote() << (mode == 2
                ? QStringLiteral("来源为播放器软件：设置当前为伴奏模式，mode:%1 - player:%2")
                : QStringLiteral("来源为播放器软件：设置当前为卡拉OK模式，mode:%1 - player:%2"))
                                  .arg(captureSettings.mode)
                                  .arg(playerName);
    }
}

QString Vocamix::playerPath(const QString &name) const
{
    const QString known = knownPlayers.value(name);
    if (!known.isEmpty())
        return known;
    return customPlayers.value(name).toString();
}

void Vocamix::forgetMissingPlayer()
{
    findKnownPlayers();
    if (playerPath(playerName).isEmpty())
        fallBackToSystemSound();
    showInformation(QStringLiteral("错误"), QStringLiteral("当前播放器不存在，请重新选择播放器。"));
}

void Vocamix::fallBackToSystemSound()
{
    const CaptureSettings previous = captureSettings;
    const QString previousName = playerName;
    playerName.clear();
    captureSettings.source = 1;
    clearPlayerPath(captureSettings);
    // A mode with accompaniment records the system sound from now on; should that be refused,
    // what runs stays chosen.
    if (previous.mode != 1 && previous.source != 1 && !applyCaptureMode(previous))
        playerName = previousName;
    saveSetting(QStringLiteral("player"), playerName);
}

bool Vocamix::playerPathFits(const QString &path)
{
    // The record holds the path and its terminating zero.
    if (QFile::encodeName(path).size() < qsizetype(sizeof captureSettings.player))
        return true;
    showInformation(
        QStringLiteral("错误"), QStringLiteral("播放器的路径太长，无法使用：%1").arg(path));
    return false;
}

bool Vocamix::setPlayerPath(const QString &path)
{
    if (!playerPathFits(path))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    clearPlayerPath(captureSettings);
    std::memcpy(captureSettings.player, encoded.constData(), size_t(encoded.size()));
    return true;
}

bool Vocamix::applyCaptureMode(const CaptureSettings &fallback)
{
    // No engine (yet): the choice is only recorded; the start hands it over.
    if (!stream)
        return true;
    CaptureError error;
    std::memset(&error, 0, sizeof error);
    if (stream->setCaptureMode(&captureSettings, &error)) {
        const bool waits = error.code == CaptureWaitsForServer;
        if (waits != accompanimentWaits) {
            accompanimentWaits = waits;
            // The engine says what it waits for: a server that does not answer, one without
            // an output to record the system sound from, or devices still starting. The
            // program may not have heard of the output yet.
            if (waits)
                qWarning("vocamix: the accompaniment is not recorded yet: %s",
                    qPrintable(engineMessage(error)));
            showAudioState();
        }
        return true;
    }

    qDebug("bad set capture mode.");
    // The engine checks a choice before it lets go of what runs: a refused one leaves that
    // recording, untouched (were it lost, the engine would tell so). The record follows. The
    // one exception: there is one capture of the system sound, so a new start of it that
    // fails leaves the microphone alone.
    const bool systemSoundAgain = captureSettings.source == 1 && captureSettings.mode != 1
        && fallback.source == 1 && fallback.mode != 1;
    captureSettings = fallback;
    if (systemSoundAgain) {
        captureSettings.mode = 1;
        clearPlayerPath(captureSettings);
    }
    showInformation(QStringLiteral("设置错误"), engineMessage(error));
    return false;
}

void Vocamix::on_captureModeMade(int)
{
    if (audioShutDown || !accompanimentWaits)
        return;
    accompanimentWaits = false;
    qWarning("vocamix: the accompaniment is recorded now");
    showAudioState();
}

void Vocamix::on_captureModeLost(int code)
{
    if (accompanimentWaits) {
        accompanimentWaits = false;
        showAudioState();
    }
    if (audioShutDown || !stream || captureSettings.mode == 1)
        return;
    // The engine records the microphone alone now: the menu ticks what is recorded.
    captureSettings.mode = 1;
    clearPlayerPath(captureSettings);
    qWarning("vocamix: the accompaniment could not be captured again (code %d); recording the "
             "microphone alone",
        code);
    CaptureError error;
    std::memset(&error, 0, sizeof error);
    describeCaptureError(code, &error);
    showInformation(QStringLiteral("设置错误"), engineMessage(error));
}

void Vocamix::showInformation(const QString &title, const QString &text)
{
    Q_EMIT informationShown(title, text);
    KMessageBox::information(window ? window->rootWidget() : nullptr, title, text,
        QStringLiteral("确定"), QString(), QString(), -1);
}
