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
};
