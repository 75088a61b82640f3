#pragma once
#include "audiodevice.h"

// An output stream that asks its handler for each buffer.
class SONVIA_AUTOTEST_EXPORT AudioPlayer : public AudioDevice<IAudioPlayer, IAVDevice::Player> { };
