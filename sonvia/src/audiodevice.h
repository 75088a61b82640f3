#pragma once
#include "avbase.h"
#include "iavdevice.h"

class IAVHandler;
class AudioDevicePrivate;

// A PortAudio stream in one direction that trades each buffer with its handler: a capture
// hands over the buffer it filled, a player asks for the buffer it is about to play.
template <class Interface, IAVDevice::Kind DeviceKind>
class SONVIA_AUTOTEST_EXPORT AudioDevice : public Interface, public AVBase {
public:
    ~AudioDevice() override;

    bool open(int device, int sampleRate) override;
    // Opening an open device closes the old stream first. An opening that is `brief` waits
    // for nothing that may take long: not for PortAudio's start, nor for a server that has
    // not answered yet or does not answer a question within BriefOpenMs (a server that
    // answers makes the stream in its time); it fails with openPending() instead, and a
    // patient opening finishes it.
    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer, bool brief = false);
    static constexpr int BriefOpenMs = 80;
    bool start() override;
    void stop() override;
    void close() override;
    bool isOpen() override;
    bool isIdle() override;
    int kind() override { return DeviceKind; }

    void setHandler(IAVHandler *handler);
    IAVHandler *handler() const;
    // The PortAudio device of the last open; -1 (paNoDevice) before the first.
    int deviceIndex() const;
    double sampleRate() const;
    double latency() const;
    // Counts the device's openings and closings; device events name the one they are about.
    unsigned opening() const;
    // The open stream died, or its sound server went, and it has not been closed since.
    bool isLost() const;
    // Lost with its device while the server stays (see ServerStream::deviceGone; on
    // PortAudio's road, the server behind ALSA's default device has no such device left).
    bool deviceGone() const;
    // The open stream runs straight on the sound server (false: through PortAudio).
    bool onServerRoad() const;
    // A stop left to PortAudio's thread (the server hung, or did not answer at once) has not
    // returned yet: starting the stream fails until it has.
    bool stopUnderWay() const;
    // The stream goes through PortAudio to a sound server that does not answer within
    // BriefOpenMs (held, say, before the server watch counts it hung): its start would wait
    // for the server.
    bool startWaitsForServer() const;
    // The last open failed on an answer (no such device), not for want of one.
    bool openRefused() const;
    // The last open could not finish in its time, and says nothing of the device: PortAudio
    // had not started yet (or was reading its list again), the server had not answered yet,
    // or a brief opening ran out of time.
    bool openPending() const;
    // The next open names its device afresh (the application chose it): a device named before
    // is not looked for by its name.
    void forgetNamedDevice();
    // No event reaches the handler any more, not even one already on its way.
    void cutLink();

protected:
    AudioDevice();

private:
    SONVIA_DECLARE_PRIVATE(AudioDevice)
};

// Both directions are instantiated once, in the library.
extern template class AudioDevice<IAudioCapture, IAVDevice::Capture>;
extern template class AudioDevice<IAudioPlayer, IAVDevice::Player>;
