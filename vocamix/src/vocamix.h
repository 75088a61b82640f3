#pragma once

#include "aacframe.h"

#include <sonvia/sonvia.h>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <atomic>
#include <functional>
#include <thread>

class KLabel;
class KWindow;
class MyAudioCaptureChannel;
class MyAudioPlayerChannel;

// The program's one controller: it owns the window, the engine holder and the two engine
// channels, the known player programs, the accompaniment settings and the recorded packets.
// Everything but the report and push methods that the channels call, and engineSource, runs
// on the GUI thread.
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

    // Wires the window, detects the players, reads the settings and shows the window (painted
    // once where nobody sees it first, so that its first paint once mapped is quick), then
    // leaves making the engine, opening its capture and player with the two channels and sending
    // the first capture mode to a thread of their own: each may wait for a sound server or a slow
    // sound library, and the window answers meanwhile, saying what it waits for. False, with
    // the reason on the diagnostic output, when the window description is missing, unreadable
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
    // Called on the engine's playback thread for an output buffer in which the player channel
    // had no packet to play.
    void reportPlayerStarved();
    // Called on the engine's thread with what it tells of its streams (0 the microphone, 1
    // the output): one died with the sound server, is open again, or cannot be had from a
    // server that answers.
    void reportDeviceLost(int device);
    void reportDeviceBack(int device);
    void reportDeviceMissing(int device);
    // Called by the engine when the chosen accompaniment could not be captured again after a
    // loss (`code` says why): it records the microphone alone now.
    void reportCaptureModeLost(int code);
    // Called by the engine when a mode it kept for the sound server is captured now.
    void reportCaptureModeMade(int mode);

    // Stops capture and playback and detaches both channels from the engine; after it no
    // callback reaches this object. Runs when the application is about to quit and again on
    // destruction.
    void shutdownAudio();

    // Every message the program shows the user goes through here: a box with the one
    // button "确定" over the window. informationShown() comes first.
    void showInformation(const QString &title, const QString &text);

Q_SIGNALS:
    // A message is about to be shown to the user.
    void informationShown(const QString &title, const QString &text);
    void deviceLost(int device);
    void deviceBack(int device);
    void deviceMissing(int device);
    void captureModeLost(int code);
    void captureModeMade(int mode);

protected:
    // Emitted on the engine's threads, queued to the GUI thread.
    Q_SIGNAL void sendBuffer(QByteArray buf, int sampleCount, double timeStamp);
    Q_SIGNAL void recvBuffer(QByteArray buf);
    Q_SIGNAL void playerStarved();

    // Queues one packet on the engine's player channel.
    virtual void writeToPlayer(const AacFrame &frame);
    // Where the engine the program talks to comes from: empty for the process's holder. Taken
    // when the streams are opened at start, and called on the thread that opens them.
    std::function<IAudioStream *(Sonvia *)> engineSource;

private Q_SLOTS:
    // Builds the accompaniment menu from the current state and runs it at the cursor.
    void on_menu_button_clicked();
    void on_button_record_clicked();
    void on_button_stop_clicked();
    void on_button_play_clicked();
    // One entry of the accompaniment menu was chosen; dispatches on the entry's code.
    void on_musicPlay_action_clicked(bool checked);
    void on_sendBuffer(QByteArray buf, int sampleCount, double timeStamp);
    void on_recvBuffer(QByteArray buf);
    // The output played silence for the whole buffer: once the take has played out, the
    // output rests as after Stop.
    void on_playerStarved();
    // Tell the user on the diagnostic output (one line when the sound goes, one when it is
    // back) and in the window. A recording or playback that used a lost stream ends; the
    // take stays. The engine opens the streams again on its own.
    void on_deviceLost(int device);
    void on_deviceBack(int device);
    void on_deviceMissing(int device);
    // The user is told why and the menu ticks the microphone alone, which is what the engine
    // records now.
    void on_captureModeLost(int code);
    // The accompaniment that waited for the server is recorded: the window stops saying so.
    void on_captureModeMade(int mode);

private:
    enum class Activity { Idle, Recording, Playing };

    // Counts the signals the engine's threads emit and the GUI thread receives, so that those
    // still on their way when a session ends are recognised on arrival. The count is taken
    // before the emission, so a signal counted before a session began is never taken for one
    // of that session.
    class SignalGate {
    public:
        void sent() { m_sent.fetch_add(1, std::memory_order_acq_rel); }
        // Called for every arrival, in arrival order; false for one sent before close().
        bool arrived() { return ++m_arrived > m_staleUntil; }
        // Everything sent so far belongs to the session that ends now.
        void close() { m_staleUntil = m_sent.load(std::memory_order_acquire); }

    private:
        std::atomic<quint64> m_sent { 0 };
        quint64 m_arrived = 0; // GUI thread only, as is m_staleUntil
        quint64 m_staleUntil = 0;
    };

    // What the thread that makes the engine and opens its streams hands to the window's.
    struct StartResult {
        IAudioStream *stream = nullptr;
        MyAudioCaptureChannel *capture = nullptr;
        MyAudioPlayerChannel *player = nullptr;
        bool captureOpen = false;
        bool playerOpen = false;
        bool modeSet = false;
    };
    // Makes the engine and opens its streams on the start thread; finishStart() takes the
    // result on the window's thread once it is there.
    void startAudio();
    void finishStart();
    void adoptStart();

    // A new session: whatever the engine sent for an earlier one is dropped from now on.
    void beginSession(Activity activity);
    // Record's start once the microphone runs; a Record pressed while the microphone is being
    // opened waits for it.
    void beginRecording();
    void recordWhenOpen();
    void recordNowIfWaiting();
    void stopWaitingToRecord(int device);
    // Play's start once the output runs; a Play pressed while the output is being opened
    // waits for it, as Record does for the microphone.
    bool startPlayback();
    void beginPlaying();
    void playWhenOpen();
    void playNowIfWaiting();
    void stopWaitingToPlay(int device);
    void showFrameCount(int count);
    void writeHeadOfQueue();
    // The window's subtitle: the lost server, a missing device, or its own text.
    void showAudioState();
    void showServerState(bool lost);
    void showNotice(const QString &text);
    QString unavailableReason(int device) const;

    // The accompaniment menu's entries (accompanimentmenu.cpp).
    void chooseSystemSound();
    void choosePlayer(const QString &name);
    void addPlayer();
    void chooseMode(int mode);
    // The executable of a detected or added player; empty when neither knows the name.
    QString playerPath(const QString &name) const;
    // Rebuilds knownPlayers from the desktop's shortcuts; the added players stay.
    void findKnownPlayers();
    // The chosen player is gone: search again, fall back to the system sound and ask for
    // another player.
    void forgetMissingPlayer();
    // The chosen player is known no more: the system sound is the source again, and the
    // engine records it where a mode with accompaniment runs.
    void fallBackToSystemSound();
    // False, after telling the user, for a path too long for the capture record.
    bool playerPathFits(const QString &path);
    // Puts the path into the capture record; false, after telling the user, when it does
    // not fit.
    bool setPlayerPath(const QString &path);
    // Hands captureSettings to the engine. A choice the engine refuses changes nothing that
    // runs: the record goes back to `fallback`, what the engine records still, and the user is
    // shown the engine's reason. A choice the engine keeps for a sound server that does not
    // answer stays ticked, and the window says that the accompaniment waits for the server.
    // While the engine is still being made the choice is only recorded, and handed over once
    // it is there.
    bool applyCaptureMode(const CaptureSettings &fallback);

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
    // Record keeps the earlier take until the new recording brings its first packet.
    bool replaceTake = false;
    bool audioShutDown = false;
    // The start thread makes the engine and opens the streams; until finishStart() the
    // window's thread does not call the engine.
    std::thread starter;
    StartResult started; // written by the start thread, read once it has been joined
    bool starting = false;
    // Streams the engine told lost with the server, streams the server lacks, and streams
    // still being opened (at start, or by the engine's own thread after an opening that did
    // not finish) that the engine has told nothing of yet.
    QSet<int> lostStreams;
    QSet<int> missingStreams;
    QSet<int> openingStreams;
    // Streams open at some time in this run: one the server lacks went, or was never there.
    QSet<int> openedStreams;
    // Record was pressed while the microphone was being opened: it records once it runs.
    bool recordWaits = false;
    // Record was taken by the engine for a microphone it is opening again on a sound server
    // that answers: the take begins with its first packet, until which the window says it
    // waits; a loss or missing microphone told meanwhile ends it. Cleared by every session.
    bool recordStarting = false;
    // Play was pressed while the output was being opened: it plays once it runs.
    bool playWaits = false;
    // Output buffers in a row that played silence after the take had been handed over.
    int silentBuffers = 0;
    // The engine keeps the chosen accompaniment until the sound server answers.
    bool accompanimentWaits = false;
    SignalGate capturedPackets;
    SignalGate playerRequests;
};
