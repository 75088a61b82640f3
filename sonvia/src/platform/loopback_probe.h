#pragma once
#include <sonvia/sonvia_global.h>

namespace sonvia {

// Which road the engine takes to the system sound. True (the loopback road: the plug-ins
// record the sound server's monitors) when a PulseAudio-protocol server answers, which
// PulseAudio and PipeWire both do; false sends the engine down the mixer road.
//
// The environment variable SONVIA_CAPTURE_ROAD forces the road: "loopback" or "mixer".
// It is read on every call; the server probe itself is made once per process.
SONVIA_AUTOTEST_EXPORT bool loopbackAvailable();

// Which road the device streams take. True: straight on the sound server (libpulse
// streams), where a server answers; false: PortAudio's ALSA host. The environment variable
// SONVIA_DEVICE_ROAD forces it: "server" or "portaudio". Read on every call; the probe is
// the one above, made once per process.
SONVIA_AUTOTEST_EXPORT bool deviceStreamsOnServer();

} // namespace sonvia
