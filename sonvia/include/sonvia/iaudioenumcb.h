#pragma once
#include <sonvia/sonvia_global.h>

// Receives one call per device during IAudioStream::enumPlayerDevices and
// enumCaptureDevices, on the caller's thread.
class SONVIA_EXPORT IAudioEnumCB {
public:
    IAudioEnumCB() = default;
    IAudioEnumCB(const IAudioEnumCB &) = default;
    IAudioEnumCB &operator=(const IAudioEnumCB &) = default;

    // Return true to go on with the next device, false to stop the walk.
    virtual bool on_device(int status, int deviceIndex, bool isDefault, const char *name) = 0;

protected:
    ~IAudioEnumCB() = default;
};
