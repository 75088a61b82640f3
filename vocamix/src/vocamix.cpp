#include "vocamix.h"

#include "audiochannels.h"
#include "serverstatelook.h"

#include <tessaro/klabel.h>
#include <tessaro/kpushbutton.h>
#include <tessaro/kresource.h>
#include <tessaro/kutility.h>
#include <tessaro/kwindow.h>
#include <tessaro/kxmlui.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <cstring>

namespace {

// Players whose sound can serve as accompaniment, found through the shortcuts their
// installers put below the all-users Programs folder.
struct KnownPlayer {
    const char *name;
    const char *shortcut;
};

const KnownPlayer knownPlayerTable[] = {
    { "QQ音乐", "\\腾讯软件\\QQ音乐\\QQ音乐.lnk" },
    { "酷狗音乐", "\\酷狗音乐\\酷狗音乐.lnk" },
    { "OrviaTallo虚拟视频", "\\OrviaTallo虚拟视频\\OrviaTallo虚拟视频.lnk" },
};
constexpr int knownPlayerCount = int(sizeof(knownPlayerTable) / sizeof(knownPlayerTable[0]));

// Packets handed to the player at the start of playback; afterwards one per consumed packet
// keeps the engine's queue about this deep.
constexpr int primingPackets = 5;

const char *const namedButtons[] = { "btnMenu", "btnRecord", "btnStop", "btnPlay" };

const char serverLostText[] = "声音服务已断开";

// How often lost streams are tried again: often while no server refuses at once, seldom when
// trying takes long (a server that is there but does not answer).
constexpr int reopenIntervalMs = 500;
constexpr int slowReopenIntervalMs = 5000;
constexpr qint64 slowReopenMs = 200;

} // namespace

const char Vocamix::WindowDescription[] = "res:/Resources/layout/vocamix.xml";

Vocamix::Vocamix(QObject *parent)
    : QObject(parent)
{
    std::memset(&captureSettings, 0, sizeof(captureSettings));
    captureSettings.mode = 1;
    window = KXmlUI::windowFromFile(WindowDescription, nullptr);
}

Vocamix::~Vocamix()
{
    shutdownAudio();
    // The engine no longer knows the channels, so nothing can call them any more.
    delete captureChannel;
    delete playerChannel;
}

void Vocamix::registerResourceFolders()
{
    const QString own = KUtility::osExeInstancePath();
    KResource::addSearchPath(QStringLiteral("app"), own);
    KResource::addSearchPath(QStringLiteral("res"), own);
    const QString beside
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/../vocamix"));
    KResource::addSearchPath(QStringLiteral("appdir"), beside);
    KResource::addSearchPath(QStringLiteral("app"), beside);
    KResource::addSearchPath(QStringLiteral("res"), beside);
}

bool Vocamix::init()
{
    if (!window) {
        qCritical("vocamix: cannot load the window description %s (missing or not a valid "
                  "window description)",
            WindowDescription);
        return false;
    }
    KWidget *root = window->rootWidget();
    QStringList missing;
    KPushButton *buttons[4] = {};
    for (int i = 0; i < 4; ++i) {
        buttons[i]
            = root ? root->findChild<KPushButton *>(QLatin1String(namedButtons[i])) : nullptr;
        if (!buttons[i])
            missing << QStringLiteral("KPushButton %1").arg(QLatin1String(namedButtons[i]));
    }
    KLabel *label = root ? root->findChild<KLabel *>(QStringLiteral("frameCount")) : nullptr;
    if (!label)
        missing << QStringLiteral("KLabel frameCount");
    if (!missing.isEmpty()) {
        qCritical("vocamix: the window description %s lacks %s", WindowDescription,
            qPrintable(missing.join(QLatin1String(", "))));
        return false;
    }

    connect(this, &Vocamix::sendBuffer, this, &Vocamix::on_sendBuffer, Qt::QueuedConnection);
    connect(this, &Vocamix::recvBuffer, this, &Vocamix::on_recvBuffer, Qt::QueuedConnection);
    connect(this, &Vocamix::deviceLost, this, &Vocamix::on_deviceLost, Qt::QueuedConnection);
    connect(
        this, &Vocamix::captureModeLost, this, &Vocamix::on_captureModeLost, Qt::QueuedConnection);
    connect(buttons[0], &KPushButton::clicked, this, &Vocamix::on_menu_button_clicked);
    connect(buttons[1], &KPushButton::clicked, this, &Vocamix::on_button_record_clicked);
    connect(buttons[2], &KPushButton::clicked, this, &Vocamix::on_button_stop_clicked);
    connect(buttons[3], &KPushButton::clicked, this, &Vocamix::on_button_play_clicked);
    frameCountLabel = label;
    // Optional: where a lost sound server is shown.
    statusLabel = root->findChild<KLabel *>(QStringLiteral("subtitle"));
    if (statusLabel)
        statusText = statusLabel->text();

    // Audio stops before the window and the channels go away, whichever way the program ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Vocamix::shutdownAudio);
    window->setAutoDeleteWhenAppQuit(true);
    window->show();

    detectPlayers();
    playerName = loadSetting(QStringLiteral("player")).toString();

    // At start the engine is always asked for the microphone alone; a saved player only
    // decides the source, its path is looked up when a mode is picked.
    captureSettings.source = playerName.isEmpty() ? 1 : 2;
    captureSettings.mode = 1;
    captureSettings.player[0] = '\0';
    CaptureError error;
    std::memset(&error, 0, sizeof(error));

    stream = audioHolder()->getAudioStream();
    if (!stream) {
        qWarning("vocamix: the audio engine could not be built; Record and Play do nothing");
        return true;
    }
    captureChannel = new MyAudioCaptureChannel(stream, this);
    captureOpen = stream->openCapture(-1, captureChannel);
    if (!captureOpen)
        qWarning("vocamix: cannot open the default microphone; Record will collect nothing");
    playerChannel = new MyAudioPlayerChannel(stream, this);
    playerOpen = stream->openPlayer(-1, playerChannel);
    if (!playerOpen)
        qWarning("vocamix: cannot open the default sound output; Play will be silent");
    if (!stream->setCaptureMode(&captureSettings, &error))
        qDebug("bad set capture mode.");
    // Started before the sound server (an autostarted program at login): say so, as after a
    // loss; the first Record or Play that finds a server opens the streams.
    if (!captureOpen || !playerOpen) {
        showServerState(true);
        scheduleReopen(reopenIntervalMs);
    }
    return true;
}

Sonvia *Vocamix::audioHolder()
{
    if (!holder) {
        // Deliberately never deleted: the engine it holds outlives every Vocamix.
        static Sonvia *const processHolder = new Sonvia;
        holder = processHolder;
    }
    return holder;
}

void Vocamix::detectPlayers()
{
    knownPlayers.clear();
    // A folder that cannot be determined reads as empty; the paths are then used as they are.
    const QString programs = KUtility::loadCommonProgramShortcutPath();
    QString targets[knownPlayerCount];
    for (int i = knownPlayerCount - 1; i >= 0; --i) {
        targets[i] = KUtility::loadSpecifiedShortcutTargetPath(
            programs + QString::fromUtf8(knownPlayerTable[i].shortcut));
    }
    for (int i = 0; i < knownPlayerCount; ++i) {
        if (!targets[i].isEmpty())
            knownPlayers.insert(QString::fromUtf8(knownPlayerTable[i].name), targets[i]);
    }
    customPlayers.clear();
}

QString Vocamix::settingsFilePath()
{
    return KUtility::osAppDataPath() + QLatin1String("/vocamix/common.ini");
}

namespace {

// The settings class reads whatever the path names: a FIFO would block the program inside it
// for ever, a device would never end. Only a regular file (or none yet) is used.
bool settingsFileUsable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return true;
    qWarning(
        "vocamix: %s is not a regular file; the settings are not read or saved", qPrintable(path));
    return false;
}

} // namespace

QVariant Vocamix::loadSetting(const QString &name)
{
    const QString path = settingsFilePath();
    if (!settingsFileUsable(path))
        return QVariant();
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(QLatin1String("common/") + name);
}

void Vocamix::saveSetting(const QString &name, const QVariant &value)
{
    const QString path = settingsFilePath();
    if (!settingsFileUsable(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QLatin1String("common/") + name, value);
    settings.sync();
}

void Vocamix::pushCapturedFrame(
    const unsigned char *data, int length, int sampleCount, double timeStamp)
{
    if (!data || length < 0)
        return;
    capturedPackets.sent();
    Q_EMIT sendBuffer(
        QByteArray(reinterpret_cast<const char *>(data), length), sampleCount, timeStamp);
}

void Vocamix::requestNextFrame()
{
    playerRequests.sent();
    Q_EMIT recvBuffer(QByteArray());
}

void Vocamix::reportDeviceLost(int device)
{
    Q_EMIT deviceLost(device);
}

void Vocamix::reportCaptureModeLost()
{
    Q_EMIT captureModeLost();
}

void Vocamix::on_captureModeLost()
{
    if (!stream || captureSettings.mode == 1)
        return;
    qWarning("vocamix: the accompaniment was not captured again after the sound server came "
             "back; asking once more");
    CaptureSettings microphoneOnly = captureSettings;
    microphoneOnly.mode = 1;
    applyCaptureMode(microphoneOnly);
}

void Vocamix::on_deviceLost(int device)
{
    if (device == 0)
        captureOpen = false;
    else if (device == 1)
        playerOpen = false;
    else
        return;
    qWarning("vocamix: the sound server is gone (%s stream lost); the next %s opens it again",
        device == 0 ? "microphone" : "output", device == 0 ? "Record" : "Play");
    showServerState(true);
    scheduleReopen(reopenIntervalMs);
}

void Vocamix::scheduleReopen(int milliseconds)
{
    if (audioShutDown || !stream)
        return;
    if (!reopenTimer) {
        reopenTimer = new QTimer(this);
        reopenTimer->setSingleShot(true);
        connect(reopenTimer, &QTimer::timeout, this, &Vocamix::reopenLostStreams);
    }
    if (!reopenTimer->isActive())
        reopenTimer->start(milliseconds);
}

void Vocamix::reopenLostStreams()
{
    if (audioShutDown || !stream)
        return;
    QElapsedTimer took;
    took.start();
    // Opening does not start anything: a session under way is not disturbed.
    if (!captureOpen)
        captureOpen = stream->openCapture(-1, captureChannel);
    if (!playerOpen)
        playerOpen = stream->openPlayer(-1, playerChannel);
    if (captureOpen && playerOpen) {
        showServerState(false); // the server answers again
        return;
    }
    scheduleReopen(took.elapsed() > slowReopenMs ? slowReopenIntervalMs : reopenIntervalMs);
}

void Vocamix::showServerState(bool lost)
{
    if (!statusLabel)
        return;
    statusLabel->setText(lost ? QString::fromUtf8(serverLostText) : statusText);
    ServerStateLook::apply(statusLabel, lost);
}

bool Vocamix::startCaptureStream()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!captureOpen)
            captureOpen = stream->openCapture(-1, captureChannel);
        if (captureOpen && stream->startCapture()) {
            showServerState(false); // the server answers again
            return true;
        }
        captureOpen = false;
    }
    return false;
}

bool Vocamix::startPlayerStream()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!playerOpen) {
            // Opening registers the channel afresh.
            playerOpen = stream->openPlayer(-1, playerChannel);
        } else {
            // Packets an earlier playback left in the engine's queue would play first: start
            // the channel afresh.
            stream->removeChannel(playerChannel);
            stream->addPlayerChannel(playerChannel);
        }
        if (playerOpen && stream->startPlayer()) {
            showServerState(false); // the server answers again
            return true;
        }
        playerOpen = false;
    }
    return false;
}

void Vocamix::shutdownAudio()
{
    audioShutDown = true;
    if (reopenTimer)
        reopenTimer->stop();
    beginSession(Activity::Idle);
    if (!stream)
        return;
    stream->stopCapture();
    stream->stopPlayer();
    // Under the engine lock: once these return no callback of ours is running or will run.
    if (captureChannel)
        stream->removeChannel(captureChannel);
    if (playerChannel)
        stream->removeChannel(playerChannel);
    captureOpen = false;
    playerOpen = false;
}

void Vocamix::beginSession(Activity next)
{
    activity = next;
    capturedPackets.close();
    playerRequests.close();
}

void Vocamix::showFrameCount(int count)
{
    if (frameCountLabel)
        frameCountLabel->setText(QStringLiteral("%1").arg(count));
}

void Vocamix::writeToPlayer(const AacFrame &frame)
{
    if (!playerChannel)
        return;
    playerChannel->write(reinterpret_cast<const unsigned char *>(frame.buf.constData()),
        int(frame.buf.size()), frame.sampleCount, frame.timeStamp);
}

void Vocamix::writeHeadOfQueue()
{
    writeToPlayer(playQueue.first());
    playQueue.removeFirst();
}

void Vocamix::on_button_record_clicked()
{
    // The take that is kept goes only once the new one has begun: a Record that records
    // nothing (no sound server) must not cost the user what they have.
    beginSession(Activity::Idle);
    if (!stream)
        return;
    stream->stopPlayer();
    stream->stopCapture();
    if (!startCaptureStream()) {
        qWarning("vocamix: the microphone is not available; nothing is recorded");
        return;
    }
    playQueue.clear();
    replaceTake = true;
    beginSession(Activity::Recording);
    stream->setVolume(1.0f);
}

void Vocamix::on_button_stop_clicked()
{
    beginSession(Activity::Idle);
    if (!stream)
        return;
    stream->stopCapture();
    stream->stopPlayer();
}

void Vocamix::on_button_play_clicked()
{
    // The recording stays: Play again replays it, until the next Record replaces it.
    playQueue = recordedFrames;
    beginSession(Activity::Playing);
    if (!stream)
        return;
    stream->stopPlayer();
    stream->stopCapture();
    if (!startPlayerStream())
        qWarning("vocamix: the sound output is not available; nothing is played");
    stream->setVolume(1.0f);
    for (int i = 0; i < primingPackets && !playQueue.isEmpty(); ++i)
        writeHeadOfQueue();
}

void Vocamix::on_sendBuffer(QByteArray buf, int sampleCount, double timeStamp)
{
    if (!capturedPackets.arrived() || activity != Activity::Recording)
        return;
    if (replaceTake) {
        replaceTake = false;
        recordedFrames.clear();
    }
    recordedFrames.append(AacFrame { buf, sampleCount, timeStamp });
    showFrameCount(int(recordedFrames.size()));
}

void Vocamix::on_recvBuffer(QByteArray)
{
    if (!playerRequests.arrived() || activity != Activity::Playing)
        return;
    showFrameCount(int(playQueue.size()));
    if (!playQueue.isEmpty())
        writeHeadOfQueue();
}
