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
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStringList>

#include <cstring>
#include <utility>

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
const char accompanimentWaitsText[] = "伴奏等待声音服务";
const char microphoneMissingText[] = "没有找到麦克风";
const char outputMissingText[] = "没有找到声音输出设备";
const char microphoneOpeningText[] = "正在打开麦克风";
const char outputOpeningText[] = "正在打开声音输出设备";
const char recordWaitsText[] = "录音等待麦克风";
const char playWaitsText[] = "播放等待声音输出设备";

// Output buffers of silence in a row after which a take that has been handed over entirely
// has also been heard: the output's queues (the engine's, the server's, the device's) hold
// well under this much (about half a second).
constexpr int playedOutBuffers = 11;

const char *streamName(int stream)
{
    return stream == 0 ? "microphone" : "output";
}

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
    // Also waits for the start thread, which may still be opening the streams.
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
    connect(this, &Vocamix::playerStarved, this, &Vocamix::on_playerStarved, Qt::QueuedConnection);
    connect(this, &Vocamix::deviceLost, this, &Vocamix::on_deviceLost, Qt::QueuedConnection);
    connect(this, &Vocamix::deviceBack, this, &Vocamix::on_deviceBack, Qt::QueuedConnection);
    connect(this, &Vocamix::deviceMissing, this, &Vocamix::on_deviceMissing, Qt::QueuedConnection);
    connect(
        this, &Vocamix::captureModeLost, this, &Vocamix::on_captureModeLost, Qt::QueuedConnection);
    connect(
        this, &Vocamix::captureModeMade, this, &Vocamix::on_captureModeMade, Qt::QueuedConnection);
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

    detectPlayers();
    playerName = loadSetting(QStringLiteral("player")).toString();

    // At start the engine is always asked for the microphone alone; a saved player only
    // decides the source, its path is looked up when a mode is picked.
    captureSettings.source = playerName.isEmpty() ? 1 : 2;
    captureSettings.mode = 1;
    captureSettings.player[0] = '\0';

    // The window says from its first paint on that the streams are being opened.
    starting = true;
    openingStreams = { 0, 1 };
    showAudioState();
    // A first paint loads the fonts of the texts, shapes and renders their glyphs and decodes
    // the images: tens of milliseconds, several times that in a sanitized build or on a busy
    // machine, during which a mapped window answers nothing. Painted once here, where nobody
    // sees it, the window finds all of that in Qt's caches when it is mapped.
    window->grab();
    window->show();

    startAudio();
    return true;
}

void Vocamix::startAudio()
{
    // The holder only is made here; the engine itself, on the start thread.
    Sonvia *engineHolder = audioHolder();
    const CaptureSettings first = captureSettings;
    const std::function<IAudioStream *(Sonvia *)> source = engineSource;
    starter = std::thread([this, engineHolder, first, source] {
        StartResult result;
        result.stream = source ? source(engineHolder) : engineHolder->getAudioStream();
        if (result.stream) {
            result.capture = new MyAudioCaptureChannel(result.stream, this);
            result.player = new MyAudioPlayerChannel(result.stream, this);
            // A stream that does not open now (no sound server yet, as for a program started
            // at login, a sound library still starting, or no such device) is the engine's to
            // open later: it tells when, or why not.
            result.captureOpen = result.stream->openCapture(-1, result.capture);
            result.playerOpen = result.stream->openPlayer(-1, result.player);
            CaptureError error;
            std::memset(&error, 0, sizeof(error));
            result.modeSet = result.stream->setCaptureMode(&first, &error);
        }
        started = result;
        QMetaObject::invokeMethod(
            this, [this] { finishStart(); }, Qt::QueuedConnection);
    });
}

void Vocamix::finishStart()
{
    // shutdownAudio() may have taken the result already.
    if (!starter.joinable())
        return;
    starter.join();
    adoptStart();
}

void Vocamix::adoptStart()
{
    starting = false;
    stream = started.stream;
    captureChannel = started.capture;
    playerChannel = started.player;
    if (audioShutDown)
        return;
    if (!stream) {
        openingStreams.clear();
        recordWaits = false;
        playWaits = false;
        qWarning("vocamix: the audio engine could not be built; Record and Play do nothing");
        showAudioState();
        return;
    }
    if (!started.modeSet)
        qDebug("bad set capture mode.");
    // What the engine has told of a stream since is newer than what its opening returned.
    if (openingStreams.contains(0) && started.captureOpen) {
        openingStreams.remove(0);
        captureOpen = true;
        openedStreams.insert(0);
    }
    if (openingStreams.contains(1) && started.playerOpen) {
        openingStreams.remove(1);
        playerOpen = true;
        openedStreams.insert(1);
    }
    // A mode chosen meanwhile was only recorded; the engine records the microphone alone.
    if (captureSettings.mode != 1) {
        CaptureSettings microphoneAlone = captureSettings;
        microphoneAlone.mode = 1;
        std::memset(microphoneAlone.player, 0, sizeof microphoneAlone.player);
        applyCaptureMode(microphoneAlone);
    }
    if (captureOpen)
        recordNowIfWaiting();
    if (playerOpen)
        playNowIfWaiting();
    showAudioState();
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
    findKnownPlayers();
    customPlayers.clear();
}

void Vocamix::findKnownPlayers()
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

void Vocamix::reportPlayerStarved()
{
    // Counted with the requests: the two arrive in the order they were sent.
    playerRequests.sent();
    Q_EMIT playerStarved();
}

void Vocamix::reportDeviceLost(int device)
{
    Q_EMIT deviceLost(device);
}

void Vocamix::reportDeviceBack(int device)
{
    Q_EMIT deviceBack(device);
}

void Vocamix::reportDeviceMissing(int device)
{
    Q_EMIT deviceMissing(device);
}

void Vocamix::reportCaptureModeLost(int code)
{
    Q_EMIT captureModeLost(code);
}

void Vocamix::reportCaptureModeMade(int mode)
{
    Q_EMIT captureModeMade(mode);
}

void Vocamix::on_deviceLost(int device)
{
    if (audioShutDown || (device != 0 && device != 1))
        return;
    (device == 0 ? captureOpen : playerOpen) = false;
    const bool wasLost = !lostStreams.isEmpty();
    lostStreams.insert(device);
    missingStreams.remove(device);
    openingStreams.remove(device);
    stopWaitingToRecord(device);
    stopWaitingToPlay(device);
    // What was recorded stays; the session that used the stream has ended with it.
    if ((device == 0 && activity == Activity::Recording)
        || (device == 1 && activity == Activity::Playing))
        beginSession(Activity::Idle);
    if (!wasLost)
        qWarning("vocamix: the sound server is gone (%s stream lost); it is opened again as soon "
                 "as a server answers",
            streamName(device));
    showAudioState();
}

void Vocamix::on_deviceBack(int device)
{
    if (audioShutDown || (device != 0 && device != 1))
        return;
    (device == 0 ? captureOpen : playerOpen) = true;
    openedStreams.insert(device);
    const bool wasLost = !lostStreams.isEmpty();
    const bool wasMissing = missingStreams.contains(device);
    lostStreams.remove(device);
    missingStreams.remove(device);
    openingStreams.remove(device);
    if (wasLost && lostStreams.isEmpty())
        qWarning("vocamix: the sound server is back");
    else if (wasMissing)
        qWarning("vocamix: the %s is back", streamName(device));
    if (device == 0)
        recordNowIfWaiting();
    else
        playNowIfWaiting();
    showAudioState();
}

void Vocamix::on_deviceMissing(int device)
{
    if (audioShutDown || (device != 0 && device != 1))
        return;
    (device == 0 ? captureOpen : playerOpen) = false;
    openingStreams.remove(device);
    stopWaitingToRecord(device);
    stopWaitingToPlay(device);
    // A server that came back without the device is back all the same.
    if (lostStreams.remove(device) && lostStreams.isEmpty())
        qWarning("vocamix: the sound server is back");
    // A device that went under a take ends it, as a loss does; what was recorded stays.
    if ((device == 0 && activity == Activity::Recording)
        || (device == 1 && activity == Activity::Playing))
        beginSession(Activity::Idle);
    // One never open in this run did not go: it was never found.
    if (!missingStreams.contains(device)) {
        if (openedStreams.contains(device))
            qWarning("vocamix: the %s is gone (there is none to open); vocamix opens it when "
                     "one comes",
                streamName(device));
        else
            qWarning("vocamix: no %s found (there is none to open); vocamix opens it when one "
                     "comes",
                streamName(device));
    }
    missingStreams.insert(device);
    showAudioState();
}

void Vocamix::showAudioState()
{
    // What the user asked for last comes first: the server that took it answers again. A
    // loss of the microphone ends the wait; the output's, heard late from the server before,
    // does not. A choice kept for a server says that no server answers as well, and that the
    // choice stands.
    if (recordStarting || recordWaits)
        showNotice(QString::fromUtf8(recordWaitsText));
    else if (!lostStreams.isEmpty() && accompanimentWaits)
        showNotice(QString::fromUtf8(accompanimentWaitsText));
    else if (!lostStreams.isEmpty())
        showServerState(true);
    else if (missingStreams.contains(0))
        showNotice(QString::fromUtf8(microphoneMissingText));
    else if (missingStreams.contains(1))
        showNotice(QString::fromUtf8(outputMissingText));
    else if (playWaits)
        showNotice(QString::fromUtf8(playWaitsText));
    else if (accompanimentWaits)
        showNotice(QString::fromUtf8(accompanimentWaitsText));
    else if (openingStreams.contains(0))
        showNotice(QString::fromUtf8(microphoneOpeningText));
    else if (openingStreams.contains(1))
        showNotice(QString::fromUtf8(outputOpeningText));
    else
        showServerState(false);
}

void Vocamix::showServerState(bool lost)
{
    if (lost) {
        showNotice(QString::fromUtf8(serverLostText));
    } else if (statusLabel) {
        statusLabel->setText(statusText);
        ServerStateLook::apply(statusLabel, false);
    }
}

// A notice reads as a warning, in the window's own palette.
void Vocamix::showNotice(const QString &text)
{
    if (!statusLabel)
        return;
    statusLabel->setText(text);
    ServerStateLook::apply(statusLabel, true);
}

// Why Record or Play cannot start now, for the diagnostic output: the stream is being
// reconnected, or the server lacks the device.
QString Vocamix::unavailableReason(int device) const
{
    if (lostStreams.contains(device))
        return QStringLiteral("the sound server is gone; it is opened again as soon as a server "
                              "answers");
    if (missingStreams.contains(device))
        return QStringLiteral("there is no such device");
    if (openingStreams.contains(device))
        return QStringLiteral("it is still being opened");
    return QStringLiteral("it did not start");
}

void Vocamix::shutdownAudio()
{
    audioShutDown = true;
    recordWaits = false;
    playWaits = false;
    beginSession(Activity::Idle);
    // The streams the start thread opens are stopped and detached with the others.
    if (starter.joinable()) {
        starter.join();
        adoptStart();
    }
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
    recordStarting = false;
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
    recordWaits = false;
    playWaits = false;
    if (!stream) {
        if (starting)
            recordWhenOpen();
        return;
    }
    stream->stopPlayer();
    stream->stopCapture();
    if (!stream->startCapture()) {
        if (openingStreams.contains(0)) {
            recordWhenOpen();
            return;
        }
        qWarning("vocamix: the microphone is not available (%s); nothing is recorded, the take "
                 "is kept",
            qPrintable(unavailableReason(0)));
        showAudioState();
        return;
    }
    // Taken for a microphone the engine was opening again: it starts it once it is open.
    const bool openingAgain = !captureOpen;
    if (openingAgain) {
        lostStreams.remove(0);
        missingStreams.remove(0);
        openingStreams.insert(0);
        qWarning("vocamix: the microphone is being opened again; recording starts as soon as "
                 "it runs");
    }
    beginRecording();
    if (openingAgain) {
        recordStarting = true;
        showAudioState();
    }
}

void Vocamix::beginRecording()
{
    showAudioState();
    playQueue.clear();
    replaceTake = true;
    beginSession(Activity::Recording);
    stream->setVolume(1.0f);
}

void Vocamix::recordWhenOpen()
{
    recordWaits = true;
    qWarning("vocamix: the microphone is still being opened; recording starts as soon as it runs");
    showAudioState();
}

void Vocamix::recordNowIfWaiting()
{
    if (!recordWaits || !stream || audioShutDown)
        return;
    recordWaits = false;
    if (!stream->startCapture()) {
        qWarning("vocamix: the microphone opened but did not start; nothing is recorded, the "
                 "take is kept");
        showAudioState();
        return;
    }
    beginRecording();
}

void Vocamix::stopWaitingToRecord(int device)
{
    if (device != 0 || !(recordWaits || recordStarting))
        return;
    // The window says why: the notice of the lost server or the missing microphone.
    recordWaits = false;
    recordStarting = false;
    qWarning("vocamix: the microphone could not be opened; nothing is recorded, the take is kept");
}

void Vocamix::on_button_stop_clicked()
{
    const bool startingRecord = recordStarting;
    beginSession(Activity::Idle);
    if (recordWaits || playWaits || startingRecord) {
        recordWaits = false;
        playWaits = false;
        showAudioState();
    }
    if (!stream)
        return;
    stream->stopCapture();
    stream->stopPlayer();
}

void Vocamix::on_button_play_clicked()
{
    // The recording stays: Play again replays it, until the next Record replaces it.
    playQueue = recordedFrames;
    beginSession(Activity::Idle);
    recordWaits = false;
    playWaits = false;
    if (!stream) {
        if (starting) {
            playWhenOpen();
            return;
        }
        qWarning("vocamix: the sound output is not available (%s); nothing is played",
            qPrintable(unavailableReason(1)));
        showAudioState();
        return;
    }
    if (!startPlayback()) {
        if (openingStreams.contains(1)) {
            playWhenOpen();
            return;
        }
        qWarning("vocamix: the sound output is not available (%s); nothing is played",
            qPrintable(unavailableReason(1)));
        showAudioState();
        return;
    }
    beginPlaying();
}

bool Vocamix::startPlayback()
{
    stream->stopPlayer();
    stream->stopCapture();
    // Packets an earlier playback left in the engine's queue would play first: start the
    // channel afresh.
    stream->removeChannel(playerChannel);
    stream->addPlayerChannel(playerChannel);
    // The session begins before the start: the output asks for packets at once.
    beginSession(Activity::Playing);
    silentBuffers = 0;
    if (stream->startPlayer())
        return true;
    beginSession(Activity::Idle);
    return false;
}

void Vocamix::beginPlaying()
{
    showAudioState();
    stream->setVolume(1.0f);
    for (int i = 0; i < primingPackets && !playQueue.isEmpty(); ++i)
        writeHeadOfQueue();
}

void Vocamix::playWhenOpen()
{
    playWaits = true;
    qWarning("vocamix: the sound output is still being opened; playback starts as soon as it "
             "runs");
    showAudioState();
}

void Vocamix::playNowIfWaiting()
{
    if (!playWaits || !stream || audioShutDown)
        return;
    playWaits = false;
    if (!startPlayback()) {
        qWarning("vocamix: the sound output opened but did not start; nothing is played");
        showAudioState();
        return;
    }
    beginPlaying();
}

void Vocamix::stopWaitingToPlay(int device)
{
    if (device != 1 || !playWaits)
        return;
    // The window says why: the notice of the lost server or the missing output.
    playWaits = false;
    qWarning("vocamix: the sound output could not be opened; nothing is played");
}

void Vocamix::on_sendBuffer(QByteArray buf, int sampleCount, double timeStamp)
{
    if (!capturedPackets.arrived() || activity != Activity::Recording)
        return;
    if (replaceTake) {
        replaceTake = false;
        recordedFrames.clear();
    }
    if (std::exchange(recordStarting, false)) {
        openingStreams.remove(0);
        showAudioState();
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

void Vocamix::on_playerStarved()
{
    if (!playerRequests.arrived() || activity != Activity::Playing)
        return;
    // The engine ran dry before the take was handed over (a busy window): not the end.
    if (!playQueue.isEmpty()) {
        silentBuffers = 0;
        return;
    }
    if (++silentBuffers < playedOutBuffers)
        return;
    beginSession(Activity::Idle);
    if (stream)
        stream->stopPlayer();
}
