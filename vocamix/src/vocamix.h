#pragma once

#include "aacframe.h"

#include <sonvia/sonvia.h>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <atomic>

class KLabel;
class KWindow;
class MyAudioCaptureChannel;
class MyAudioPlayerChannel;

// The program's one controller: it owns the window, the engine holder and the two engine
// channels, the known player programs, the accompaniment settings and the recorded packets.
// Everything but pushCapturedFrame() and requestNextFrame() runs on the GUI thread.
class Vocamix : public QObject {
    Q_OBJECT

public:
    // Where the window description is looked up (see registerResourceFolders()).
    static const char WindowDescription[];

    // Loads the window; init() does the rest.
    explicit Vocamix(QObject *parent = nullptr);
    // Stops capture and playback first, so no audio callback outlives this object.
    ~Vocamix() override;

    // Registers the resource prefixes "app" and "res" for the program's folder, then
    // "appdir", "app" and "res" for the folder "vocamix" beside it (only folders that exist),
    // so the program's own folder is searched first. Needs the application object.
    static void registerResourceFolders();

    // Wires the window, detects the players, reads the settings, opens the engine's capture
    // and player with the two channels and sends the first capture mode. False, with the
    // reason on the diagnostic output, when the window description is missing, unreadable
    // or lacks one of its named parts; nothing else is set up then.
    bool init();

    // The process's engine holder, made on the first call. The engine it builds lives until
    // the process ends, so every Vocamix of a process shares one holder.
    Sonvia *audioHolder();

    // Rebuilds knownPlayers from the desktop's shortcuts and forgets the added players.
    void detectPlayers();

    // $XDG_CONFIG_HOME/vocamix/common.ini.
    static QString settingsFilePath();
    // The value of "common/<name>"; an invalid variant when the key is absent.
    static QVariant loadSetting(const QString &name);
    // Stores "common/<name>" and writes the file at once.
    static void saveSetting(const QString &name, const QVariant &value);

    // Called on the engine's capture thread: copies the packet into a queued signal.
    void pushCapturedFrame(
        const unsigned char *data, int length, int sampleCount, double timeStamp);
    // Called on the engine's playback thread whenever the player consumed a packet.
    void requestNextFrame();
    // Called on an engine thread when a device stream died: 0 the microphone, 1 the output.
    void reportDeviceLost(int device);

    // Stops capture and playback and detaches both channels from the engine; after it no
    // callback reaches this object. Runs when the application is about to quit and again on
    // destruction.
    void shutdownAudio();

Q_SIGNALS:
    // Both carry the session they were emitted in: a packet or a request that was still on
    // its way when Record, Stop or Play began another session is dropped on arrival.
    void sendBuffer(QByteArray buf, int sampleCount, double timeStamp, quint64 session);
    void recvBuffer(QByteArray buf, quint64 session);
    void deviceLost(int device);

protected:
    // Queues one packet on the engine's player channel.
    virtual void writeToPlayer(const AacFrame &frame);

private Q_SLOTS:
    void on_button_record_clicked();
    void on_button_stop_clicked();
    void on_button_play_clicked();
    void on_sendBuffer(QByteArray buf, int sampleCount, double timeStamp, quint64 session);
    void on_recvBuffer(QByteArray buf, quint64 session);
    // Tells the user on the diagnostic output and in the window; the next Record or Play
    // opens the stream again.
    void on_deviceLost(int device);

private:
    enum class Activity { Idle, Recording, Playing };

    // A new session: whatever the engine sent for an earlier one is dropped from now on.
    void beginSession(Activity activity);
    void showFrameCount(int count);
    void writeHeadOfQueue();
    // Start the microphone or the output, opening the stream again first when it was lost or
    // never opened, and once more when starting fails (the loss may not have been told yet).
    bool startCaptureStream();
    bool startPlayerStream();
    void showServerState(bool lost);

    friend struct VocamixInspector; // the tests' view of the state

    QMap<QString, QString> knownPlayers;
    QMap<QString, QVariant> customPlayers;
    QString playerName;
    CaptureSettings captureSettings;
    QPointer<KWindow> window;
    Sonvia *holder = nullptr;
    MyAudioCaptureChannel *captureChannel = nullptr;
    MyAudioPlayerChannel *playerChannel = nullptr;
    IAudioStream *stream = nullptr;
    QPointer<KLabel> frameCountLabel;
    QPointer<KLabel> statusLabel;
    QString statusText;
    QList<AacFrame> playQueue;
    QList<AacFrame> recordedFrames;

    bool captureOpen = false;
    bool playerOpen = false;
    Activity activity = Activity::Idle;
    // Written on the GUI thread, read by the engine's threads when they emit.
    std::atomic<quint64> session { 0 };
};
