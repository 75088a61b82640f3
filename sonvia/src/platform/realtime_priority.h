#pragma once
#include <sonvia/sonvia_global.h>

#include <string>

namespace sonvia {

// Asks for real-time scheduling of the calling thread, the way the sound server's own
// clients do: RealtimeKit over the system bus first, then SCHED_FIFO directly where the
// process may. Never blocks for long (a bus that does not answer is given up after 100 ms).
// Returns a line for the log saying which was granted, or that the thread runs normally.
SONVIA_AUTOTEST_EXPORT std::string raiseThreadToRealtime();

} // namespace sonvia
