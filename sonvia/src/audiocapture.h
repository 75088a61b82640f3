#pragma once
#include "audiodevice.h"

// A microphone (or any input) stream that hands each buffer to its handler.
class SONVIA_AUTOTEST_EXPORT AudioCapture : public AudioDevice<IAudioCapture, IAVDevice::Capture> {
};
