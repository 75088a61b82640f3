#pragma once
#include <sonvia/sonvia_global.h>

#include <portaudio.h>

class IAVDevice;

// Receives every buffer a device stream hands over, on that stream's callback thread.
class SONVIA_AUTOTEST_EXPORT IAVHandler {
public:
    virtual ~IAVHandler();
    virtual int onReserved1() { return 0; }
    // `buffer` is the input of a capture device (null when PortAudio had none) or the output
    // of a player, `frames` frames of interleaved 16-bit samples. Return 0 to go on.
    virtual int onDeviceData(IAVDevice *device, void *buffer, unsigned long frames,
        const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags flags);
    virtual int onReserved3() { return 0; }

    enum DeviceEvent {
        // The stream died under the device (the sound server went away or ended it): no
        // buffer comes any more, and start fails until the device is opened again.
        DeviceLost = 1,
        // Something worth a line in the log, such as the priority the audio thread got.
        DeviceNote = 2,
        // As DeviceLost, but the server stays: the stream's device went (a microphone that
        // was unplugged, whose stream the server moved onto an output's monitor).
        DeviceGone = 3,
    };
    // Called on the device's event thread with no lock of the device held; `text` says what
    // happened, for the log; `opening` is the device's opening the event is about (see
    // AudioDevice::opening): it may come after the device was closed or opened again. The
    // default ignores it.
    virtual int onDeviceEvent(IAVDevice *device, int event, const char *text, unsigned opening);
};
