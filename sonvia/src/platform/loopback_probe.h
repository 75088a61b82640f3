#pragma once
#include <sonvia/sonvia_global.h>

namespace sonvia {

// What a sound server at the client's address does when asked for a connection.
enum class ServerAnswer {
    Ready, // it answers
    Refused, // nothing listens there: no server runs
    Silent, // something listens but does not answer in time (a stalled or very busy server)
};

// Asks the PulseAudio-protocol server now, waiting at most `boundMs` for its answer.
SONVIA_AUTOTEST_EXPORT ServerAnswer probeSoundServer(int boundMs = 300);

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

} // namespace sonvia
