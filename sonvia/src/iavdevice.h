#pragma once
#include <sonvia/sonvia_global.h>

// One PortAudio callback stream of signed 16-bit samples.
class SONVIA_AUTOTEST_EXPORT IAVDevice {
public:
    enum Kind { Capture = 0, Player = 1 };

    virtual ~IAVDevice();
    // Opens stereo with the device's default buffer size: 4096 samples a buffer for
    // capture, 2048 for playback. `device` below 0 is the default device of the direction.
    virtual bool open(int device, int sampleRate) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Open and not running (stopped, or never started).
    virtual bool isIdle() = 0;
    virtual int kind() = 0;
};

class SONVIA_AUTOTEST_EXPORT IAudioCapture : public IAVDevice { };

class SONVIA_AUTOTEST_EXPORT IAudioPlayer : public IAVDevice { };
