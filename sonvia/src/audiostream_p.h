#pragma once
#include "accompaniment_queue.h"
#include "audiocapture.h"
#include "audioplayer.h"
#include "avbase.h"
#include "codec/aacplusenc.h"
#include "log/logfile.h"
#include "log/repeatedfailurelog.h"
#include "platform/sound_cards.h"
#include "samplebuffer.h"
#include "stream_keeper.h"

#include <grablet/grablet.h>
#include <looptap/looptap.h>
#include <sonvia/capturesettings.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AudioStream;
class IAudioCaptureChannel;
class IAudioPlayerChannel;
class IAudioChannel;
class PlayerDecoder;
struct CaptureError;

// All state of the engine.
//
// Locks, always taken in this order:
//   channel call lock        (recursive) held while a channel is called back, and by whoever
//                            removes a channel, so that a removed channel is never called
//                            again; no other engine lock is held while a channel is called,
//                            so a channel may call any engine method back
//   a stream's lock          (the keeper's, per device stream) one call on the microphone or
//                            the output at a time, the keeper's reconnection included
//   mode lock                one change of source and mode at a time, with the producers'
//                            starts and stops; never taken on an audio thread, so it may be
//                            held while a plug-in or the server is waited for
//   engine lock (recursive)  the settings, the channel tables, the capture and play paths'
//                            shared state, the log. Never held across a wait on the server
//                            or a plug-in, nor while a channel is called
//   a decoder's lock         that player channel's queue and PCM (PlayerDecoder)
//   accompaniment lock       the accompaniment queue's own; innermost. The producers
//                            (plug-in threads, the second capture stream) deliver under it
//                            only, so the engine can stop a producer while it holds the
//                            engine lock without waiting on a delivery.
class SONVIA_AUTOTEST_EXPORT AudioStreamPrivate : public AVBasePrivate,
                                                  public IGrabletBuffer,
                                                  public ILooptapBuffer {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int BitRate = 24000;
    static constexpr int SamplesPerBuffer = 4096;

    explicit AudioStreamPrivate(AudioStream *owner);
    ~AudioStreamPrivate() override;

    // Capture path: one microphone buffer (null counts as silence).
    void onCaptureBuffer(const short *input, unsigned long frames);
    // Accompaniment queue. push is what every producer calls; count samples of null are
    // silence.
    void pushAccompaniment(const short *samples, int count);
    void mixAccompaniment(short *samples, int count);

    // Playback path: fills one output buffer.
    void onPlayBuffer(short *output, unsigned long frames);
    // The same, for the channels in fillingPlayers.
    void fillPlayBuffer(short *output, int samples);
    // Engine lock held by the caller for these three.
    void registerPlayerChannel(IAudioPlayerChannel *channel);
    void removePlayerChannel(IAudioChannel *channel);
    void removeAllPlayerChannels();
    // Channel call lock held: frees a removed channel's decoder, or keeps it until the
    // playback path is done with the buffer it fills.
    void retireDecoder(PlayerDecoder *decoder);
    // Channel call lock held: `channel` is still played with `decoder`.
    bool stillPlayed(IAudioPlayerChannel *channel, const PlayerDecoder *decoder) const;

    // Switches accompaniment source and mode (capture_mode.cpp). A change that cannot be
    // made is refused with its reason, and the microphone alone is recorded meanwhile.
    bool setCaptureMode(const CaptureSettings *settings, CaptureError *error);
    // The same on the mixer road, where the sound server offers no loopback
    // (capture_mode_mixer.cpp). Mode lock held, engine lock not.
    bool setCaptureModeWithMixer(const CaptureSettings *settings, CaptureError *error);
    // The keeper's, after a loss. Whether the chosen source has to be captured again (its
    // producer went with a sound server, or the road to the system sound changed): then
    // `wanted` is the mode to restore and `choice` the application's choice it belongs to.
    bool captureModeToRestore(CaptureSettings *wanted, unsigned *choice);
    // Captures `wanted` again, unless the application has chosen a mode since `choice`; the
    // refusal's code (the microphone alone is recorded meanwhile), CaptureWaitsForServer
    // while the server does not answer (nothing changed), or 0: `made` then says whether it
    // was captured (false: a newer choice stands). `quietly`: without the log lines of a mode
    // change (a retry of a source that keeps failing).
    int restoreCaptureMode(
        const CaptureSettings &wanted, unsigned choice, bool *made = nullptr, bool quietly = false);
    // The device the application's `device` names, decided once, when the application opens
    // the stream: a place that PortAudio's list does not hold for the direction is the
    // default device (-1). The keeper opens what was decided again after a loss, and a named
    // device is then found by its name: the list may have been read again meanwhile, in
    // another order or without it, and the default is a device the application did not name.
    int deviceNamedBy(StreamKeeper::Which stream, int device);
    // Opens the microphone or the output on `device` as deviceNamedBy decided it, in the
    // engine's one format: the application's openings and the keeper's alike. A `brief`
    // opening (the application's, on the window's thread) waits for nothing slow: what it
    // cannot finish at once is left pending for the keeper.
    bool openStream(StreamKeeper::Which stream, int device, bool brief = false);
    // Window's thread: closes the second capture stream once the mode lock is free, unless a
    // mode is chosen meanwhile (the choice decides about it then).
    void closeSecondCaptureLater();
    // Takes `settings` as what the capture path mixes by.
    void storeSettings(const CaptureSettings &settings);
    // One stamped line in the engine log, under the engine lock.
    void logLine(const std::string &line);

    // Master volume as a single player channel gets it: 0 at or below 0.1, 1 above 0.9.
    float masterGain() const;

    // IGrabletBuffer and ILooptapBuffer: deliveries of accompaniment.
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override;
    int on_notify(int code, int value, int reserved) override;

    AudioCapture microphone;
    AudioCapture secondCapture;
    AudioPlayer output;
    std::vector<char> aacOutput = std::vector<char>(1);
    IAudioCaptureChannel *captureChannel = nullptr;
    AacPlusEnc encoder;
    std::map<IAudioPlayerChannel *, PlayerDecoder *> players;
    // The playback path's, under the channel call lock: the channels of the buffer being
    // filled, and the decoders of channels removed meanwhile by a callback of that very path,
    // freed once the buffer is done.
    bool filling = false;
    std::vector<std::pair<IAudioPlayerChannel *, PlayerDecoder *>> fillingPlayers;
    std::vector<PlayerDecoder *> retiredDecoders;
    std::atomic<float> masterVolume { 0.5f };
    std::atomic<bool> masterMute { false };
    std::vector<float> mixBuffer;
    SampleBuffer work;
    AccompanimentQueue accompaniment { SamplesPerBuffer / 2, SampleRate };
    SampleBuffer accompanimentMix { SamplesPerBuffer }; // what one microphone buffer mixes
    std::recursive_mutex callbackLock;
    sonvia::BoundedLock modeLock; // waited for with a bound by setCaptureMode
    // Ready once the thread closeSecondCaptureLater made has closed the second capture. The
    // thread is let go, not joined: the engine lives as long as the program, and a thread
    // that ended would stay unjoined until the next such close.
    std::future<void> secondCaptureClosed;
    std::recursive_mutex engineLock;
    CaptureSettings settings {};
    std::atomic<unsigned> modeChoices { 0 }; // setCaptureMode calls so far
    // The same calls, counted as they begin, under the channel call lock: never behind
    // modeChoices, and equal to it while no call is under way.
    std::atomic<unsigned> modeChoicesAsked { 0 };
    bool quietModeChange = false; // under the mode lock: a change logs nothing
    // Under the mode lock: the source the loopback road's plug-ins capture now (1 the system
    // sound, 2 the player `playerRunning`), 0 none. A choice that keeps it leaves it running.
    int sourceRunning = 0;
    int playerRunning = 0;
    bool keepersChange = false; // under the mode lock: the keeper makes the change
    std::atomic<int> captureModeRestores { 0 }; // the keeper's restores so far
    // The system sound's start as looptap tells it (see capture_mode.cpp): one that gave up
    // waiting for the server before it returned, and one that went on without its caller.
    struct LooptapStart {
        std::mutex lock;
        std::condition_variable settled;
        bool timedOut = false;
        int goingOn = 0; // the number of the start that went on, 0 none
        int outcome = 0; // the code that ended it: LooptapStarted, ...TimedOut, ...CaptureEnded
    } looptapStart;
    // Part of on_notify: true when `code` was about the system sound's start.
    bool noteLooptapStart(int code, int value);
    void *grabletModule = nullptr;
    CreateGrabletFn createGrablet = nullptr;
    FreeGrabletFn freeGrablet = nullptr;
    IGrablet *grablet = nullptr;
    void *looptapModule = nullptr;
    CreateLooptapFn createLooptap = nullptr;
    FreeLooptapFn freeLooptap = nullptr;
    ILooptap *looptap = nullptr;
    std::string decoderSpecificInfo;
    LogFile encoderLog;
    RepeatedFailureLog encoderFailures;
    // The road to system sound, decided at construction and again at every mode change and
    // opening of the microphone: true when the sound server offers loopback (the plug-ins),
    // false for the mixer road. Written under the engine lock.
    bool loopbackRoad = false;
    // The producer of the accompaniment ended with its sound server (a device stream was
    // lost, or the plug-in said so): the keeper captures the source again.
    std::atomic<bool> accompanimentLost { false };
    // This engine's copy of the process-wide sound-card inventory.
    std::vector<SoundCardEntry> soundCards;
    int soundCardCount = 0;

    void loadLooptap();

    // Made last and stopped first: it works on everything above.
    std::unique_ptr<StreamKeeper> keeper;

private:
    void loadGrablet();
    // The road to the system sound as it is now (loopback: true).
    bool decideCaptureRoad();
    // Mode lock held: applies `wanted` on `road`.
    // CaptureWaitsForServer in `error` when the server does not answer: nothing changed.
    bool applyCaptureMode(const CaptureSettings &wanted, CaptureError *error, bool road);
};
