#pragma once
#include "avbase.h"
#include "iavdevice.h"
#include "iavhandler.h"

#include <portaudio.h>

#include <atomic>
#include <functional>
#include <memory>

class AudioDevicePrivate;
class ServerStream;

// What a PortAudio stream's callbacks reach instead of the device itself. A stream we gave up
// on (its call never returned) may still call back later, after the device is gone: the gate
// outlives it, emptied, so those calls find no device rather than freed memory.
struct PortAudioGate {
    explicit PortAudioGate(AudioDevicePrivate *device, int channels)
        : device(device)
        , channels(channels)
    {
    }
    std::atomic<AudioDevicePrivate *> device;
    std::atomic<int> inCallback { 0 };
    const int channels;
};

// State and stream work shared by the capture and the player device: they differ only in
// direction. The stream runs straight on the sound server where one answers, else through
// PortAudio.
class SONVIA_AUTOTEST_EXPORT AudioDevicePrivate : public AVBasePrivate {
public:
    AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input);
    ~AudioDevicePrivate() override;

    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer);
    bool openOnServer(int device, int sampleRate, bool stereo, int samplesPerBuffer);
    // Opens the PortAudio stream with `parameters`, `openedRate` and `openedFrames`.
    bool openPortAudioStream();
    bool startPortAudioStream();
    bool start();
    void stop();
    void close();
    bool isOpen() const;
    bool isIdle() const;
    void setHandler(IAVHandler *handler);
    // Tells the handler, once per stream, that the stream died.
    void reportLost(const char *why);
    // A PortAudio call, bounded in time; true when it returned paNoError.
    // `boundMs`: how long the call may take before the stream is given up.
    bool portAudioCall(const std::function<PaError()> &call, int boundMs);
    // Empties the gate of a stream we give up on and leaves it to that stream for good.
    void abandonGate();

    IAVDevice *const device;
    const bool input;
    // Set by the engine, read on the callback thread.
    std::atomic<IAVHandler *> handler { nullptr };
    PaStreamParameters parameters {};
    PaStream *stream = nullptr; // the PortAudio road
    PortAudioGate *gate = nullptr; // what `stream` calls back through
    std::unique_ptr<ServerStream> server; // the sound-server road, made on first use
    std::atomic<bool> stopping { false }; // the PortAudio stream ends because we asked
    std::atomic<bool> lost { false }; // the PortAudio stream died
    int openedRate = 0; // what the PortAudio stream was opened with, to open it again
    unsigned long openedFrames = 0;
    double sampleRate = 0;
    double latency = 0;
};
