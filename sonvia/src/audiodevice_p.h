#pragma once
#include "avbase.h"
#include "iavdevice.h"
#include "iavhandler.h"

#include <portaudio.h>

#include <atomic>

// State and PortAudio work shared by the capture and the player device: they differ only
// in direction.
class SONVIA_AUTOTEST_EXPORT AudioDevicePrivate : public AVBasePrivate {
public:
    AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input);
    ~AudioDevicePrivate() override;

    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer);
    bool start();
    void stop();
    void close();
    bool isOpen() const { return stream != nullptr; }
    bool isIdle() const;

    IAVDevice *const device;
    const bool input;
    // Set by the engine, read on the callback thread.
    std::atomic<IAVHandler *> handler { nullptr };
    PaStreamParameters parameters {};
    PaStream *stream = nullptr;
    double sampleRate = 0;
    double latency = 0;
};
