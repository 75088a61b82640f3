#pragma once
#include <sonvia/sonvia_global.h>

namespace sonvia {

// Nothing listens at the sound server's address, as the process's server watch sees it now
// (see ServerWatch). A server that accepted the connection but does not answer counts as
// there: it is stalled or busy, not gone.
SONVIA_AUTOTEST_EXPORT bool soundServerAbsent();

// Which road the engine takes to the system sound. True (the loopback road: the plug-ins
// record the sound server's monitors) when a PulseAudio-protocol server is there, which
// PulseAudio and PipeWire both are; false sends the engine down the mixer road.
//
// The environment variable SONVIA_CAPTURE_ROAD forces the road: "loopback" or "mixer".
// Both are decided afresh on every call: a server may come after the program, or go.
SONVIA_AUTOTEST_EXPORT bool loopbackAvailable();
// The road SONVIA_CAPTURE_ROAD forces: 1 loopback, 0 mixer, -1 none.
SONVIA_AUTOTEST_EXPORT int forcedCaptureRoad();

// Which road the device streams take. True: straight on the sound server (libpulse
// streams), where a server is there; false: PortAudio's ALSA host. The environment variable
// SONVIA_DEVICE_ROAD forces it: "server" or "portaudio". Decided afresh on every call.
SONVIA_AUTOTEST_EXPORT bool deviceStreamsOnServer();
// The road SONVIA_DEVICE_ROAD forces: 1 server, 0 PortAudio, -1 none.
SONVIA_AUTOTEST_EXPORT int forcedDeviceRoad();

} // namespace sonvia
