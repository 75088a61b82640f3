#pragma once

namespace sonvia {

// ALSA's pulse plug-in makes its own connections to the sound server (PortAudio's streams and
// device list, the ALSA mixer), which share memory with it unless the client configuration
// says otherwise, and which then fail as our own connections would (see pulse_context.h):
// when the server dies, such a connection's event thread waits, holding the plug-in's lock,
// for a block of imported audio that the stream's own thread (or a close) holds while it waits
// for that lock, so PortAudio's calls never return; and one that dies while it switches to the
// server's shared ring buffer loops for good. libpulse reads its configuration at every new
// connection, from the file PULSE_CLIENTCONFIG names: this points it at a file of the
// process's own that takes in the configuration the user had and turns shared memory off.
// Once, before the first such connection, on a thread that changes the environment alone.
void keepPulseClientsOffSharedMemory();

} // namespace sonvia
