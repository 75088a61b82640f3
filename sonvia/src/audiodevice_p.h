#pragma once
#include "avbase.h"
#include "iavdevice.h"
#include "iavhandler.h"
#include "platform/portaudio_worker.h"
#include "platform/server_watch.h"

#include <portaudio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AudioDevicePrivate;
class ServerStream;

// What a PortAudio stream's callbacks reach instead of the device itself. A stream we gave up
// on (its call never returned) may still call back later, after the device is gone: the gate
// outlives it, emptied, so those calls find no device rather than freed memory.
struct PortAudioGate {
    PortAudioGate(AudioDevicePrivate *device, int channels, unsigned opening)
        : device(device)
        , channels(channels)
        , opening(opening)
    {
    }
    std::atomic<AudioDevicePrivate *> device;
    std::atomic<int> inCallback { 0 };
    const int channels;
    const unsigned opening; // of the device, when this stream was made
    std::atomic<int> thread { 0 }; // PortAudio's thread of the stream, once it has called
    // A stream left while its thread ran on (see leaveSpinningStream): closed once that thread
    // ends, by whichever of the two comes second, the leaving or the thread's end.
    std::atomic<PaStream *> left { nullptr };
    std::atomic<bool> ended { false }; // the stream's thread has called its end
};

// How word of a stream reaches its device from another thread: the device empties it when it
// goes, so what is still on the way finds no device rather than freed memory.
struct DeviceLink {
    explicit DeviceLink(AudioDevicePrivate *device)
        : device(device)
    {
    }
    std::mutex mutex;
    AudioDevicePrivate *device;
};

// State and stream work shared by the capture and the player device: they differ only in
// direction. The stream runs straight on the sound server where one answers, else through
// PortAudio.
class SONVIA_AUTOTEST_EXPORT AudioDevicePrivate : public AVBasePrivate {
public:
    AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input);
    ~AudioDevicePrivate() override;

    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer, bool brief);
    // `endpoint` is the server's name for the device, empty for the server's default.
    bool openOnServer(int device, const std::string &endpoint, int sampleRate, bool stereo,
        int samplesPerBuffer, int boundMs);
    // Opens the PortAudio stream with `parameters`, `openedRate` and `openedFrames`, waiting
    // at most `boundMs` for PortAudio.
    bool openPortAudioStream(int boundMs);
    bool startPortAudioStream();
    bool start();
    void stop();
    void close();
    bool isOpen() const;
    bool isIdle() const;
    // The open stream died (or its sound server went) and has not been closed since.
    bool isLost() const;
    void setHandler(IAVHandler *handler);
    // Tells the handler, once per stream, that the stream of `opening` died. The handler
    // hears of it on another thread, perhaps after the device was opened again: `opening`
    // tells it apart.
    void reportLost(const char *why, unsigned opening);
    void reportLost(const char *why) { reportLost(why, opening.load()); }
    // A PortAudio call on the open stream, bounded in time; true when it returned paNoError.
    // `boundMs`: how long the call may take before the stream is given up.
    bool portAudioCall(const std::function<PaError()> &call, int boundMs);
    // Leaves the open stream to be closed once PortAudio is free again (`closeLater`) or
    // for good; its callbacks find no device from now on.
    void giveUpStream(bool closeLater = true);
    // The stream's server went while it ran, and its PortAudio thread did not end: such a
    // thread can spin for good, and stopping or closing the stream waits for it for ever.
    bool streamBeyondReach();
    // Leaves such a stream, its thread running only when nothing else would; closed on
    // PortAudio's thread if that thread ever ends.
    void leaveSpinningStream();
    // Closes on PortAudio's thread, later, a left stream whose thread has ended.
    static void closeLeftStream(PortAudioGate *itsGate);
    // Empties the gate of the open stream; callbacks under way are let finish.
    void emptyGate();
    // Keeps the gate of a stream left for good (its close failed or never came): a callback
    // may still come through it.
    static void keepGate(PortAudioGate *abandoned);
    // No word of any stream reaches the handler any more (reports on the way included);
    // waits for one being told.
    void cutLink();

    IAVDevice *const device;
    const bool input;
    // Set by the engine, read on the callback thread.
    std::atomic<IAVHandler *> handler { nullptr };
    PaStreamParameters parameters {};
    // parameters.device as the mode's routing reads it, on the application's thread, while
    // the keeper may be opening the stream.
    std::atomic<int> deviceForRouting { paNoDevice };
    PaStream *stream = nullptr; // the PortAudio road
    PortAudioGate *gate = nullptr; // what `stream` calls back through
    // The sound-server connection `stream` was made under (see ServerWatch).
    std::shared_ptr<const sonvia::ServerWatch::Connection> serverConnection;
    const std::shared_ptr<DeviceLink> link;
    std::unique_ptr<ServerStream> server; // the sound-server road, made on first use
    std::atomic<bool> stopping { false }; // the PortAudio stream ends because we asked
    // A stop left to PortAudio's thread (its server hung, or was slow to abort the stream)
    // that has not returned yet.
    std::shared_ptr<std::atomic<bool>> stopUnderWay;
    // That stop found the server gone instead of answering: the stream was not aborted, and
    // its thread may loop for good (see leaveSpinningStream).
    std::shared_ptr<std::atomic<bool>> abortLeft;
    // A start that ran past its bound and has not returned yet: a stop meanwhile is left to
    // PortAudio's thread, after it.
    std::shared_ptr<std::atomic<bool>> startUnderWay;
    std::atomic<bool> lost { false }; // the PortAudio stream died
    // Counts openings and closings: a report names the opening of its stream, and one about
    // an opening that is not the current one is stale.
    std::atomic<unsigned> opening { 0 };
    bool started = false; // the PortAudio stream was started and not stopped since
    std::atomic<bool> threadEnded { false }; // the started stream's PortAudio thread ended
    // The last open failed on an answer (no such device), not on a wait.
    bool openRefused = false;
    // The last open ran out of its time before anything was known of the device.
    bool openPending = false;
    // The PortAudio stream is on PortAudio's default device while a sound server answered:
    // ALSA's default goes through the server, and the device is the server's default.
    bool throughServer = false;
    // Through a server a start, stop or close is quick, but a busy server makes the ALSA
    // plug-in's stream slowly: the caller waits no longer than for a brief answer of it, and
    // the call goes on on PortAudio's thread, later calls queued behind it (an opening too
    // goes on past its own bound). On the cards themselves the caller's own bound stays, and
    // a call that overruns it wedges the thread.
    int boundFor(int cardsBoundMs) const;
    sonvia::portaudio::Overrun overrun() const;
    // Such a stream's server has no source of its own (capture) or no output (playback):
    // the device went, though the server stays.
    bool serverLacksDevice() const;
    // The device the application named by its place in PortAudio's list, and that device's
    // name then: the list is read again when devices come and go, and a device keeps its
    // name, not its place.
    int namedIndex = -1;
    std::string namedDevice;
    // Under a PortAudio reader: where the device the application named as `index` is in the
    // list now; -1 when the list no longer has it.
    int placeOfNamedDevice(int index);
    int openedRate = 0; // what the PortAudio stream was opened with, to open it again
    unsigned long openedFrames = 0;
    double sampleRate = 0;
    double latency = 0;
};
