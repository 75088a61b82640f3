#pragma once
#include <pulse/context.h>
#include <pulse/mainloop-api.h>

namespace sonvia {

// A connection to the sound server that shares no memory with it; null when none can be made.
// At our rates shared memory saves nothing worth having, and it exposes two faults:
// PulseAudio hands audio on by reference from one client to another, which it cannot do for
// the memory of a third client (the player that a recording hears) and which may end in the
// server's abort when that player's stream ends; and a connection that ends while it switches
// to the server's shared ring buffer leaves libpulse 16 looping for good with its lock held.
pa_context *newUnsharedContext(pa_mainloop_api *api, const char *name);

} // namespace sonvia
