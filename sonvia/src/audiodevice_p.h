#pragma once
#include "avbase.h"
#include "iavdevice.h"
#include "iavhandler.h"

#include <portaudio.h>

#include <atomic>
#include <functional>
#include <memory>

class ServerStream;

// State and stream work shared by the capture and the player device: they differ only in
// direction. The stream runs straight on the sound server where one answers, else through
// PortAudio.
class SONVIA_AUTOTEST_EXPORT AudioDevicePrivate : public AVBasePrivate {
public:
    AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input);
    ~AudioDevicePrivate() override;

    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer);
    bool openOnServer(int device, int sampleRate, bool stereo, int samplesPerBuffer);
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

    IAVDevice *const device;
    const bool input;
    // Set by the engine, read on the callback thread.
    std::atomic<IAVHandler *> handler { nullptr };
    PaStreamParameters parameters {};
    PaStream *stream = nullptr; // the PortAudio road
    std::unique_ptr<ServerStream> server; // the sound-server road, made on first use
    std::atomic<bool> stopping { false }; // the PortAudio stream ends because we asked
    std::atomic<bool> lost { false }; // the PortAudio stream died
    double sampleRate = 0;
    double latency = 0;
};
