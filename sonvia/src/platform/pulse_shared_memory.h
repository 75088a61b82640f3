#pragma once

namespace sonvia {

// ALSA's pulse plug-in makes its own connections to the sound server, which share memory with it
// unless the client configuration says otherwise. When the server dies, such a connection's
// event thread waits, holding the plug-in's lock, for a block of imported audio that the
// stream's own thread (or a close) holds while it waits for that lock: PortAudio's calls then
// never return. libpulse reads its configuration at every new connection, from the file
// PULSE_CLIENTCONFIG names: this points it at a file of the process's own that takes in the
// configuration the user had and turns shared memory off. Once, before PortAudio first starts.
void keepPulseClientsOffSharedMemory();

} // namespace sonvia
