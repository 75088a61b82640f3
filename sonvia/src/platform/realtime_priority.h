#pragma once
#include <sonvia/sonvia_global.h>

#include <string>

namespace sonvia {

// Asks for real-time scheduling of the calling thread, the way the sound server's own
// clients do: RealtimeKit over the system bus first, then SCHED_FIFO directly where the
// process may. Never blocks for long (a bus that does not answer is given up after 100 ms).
// Returns a line for the log saying which was granted, or that the thread runs normally.
// A real-time thread that runs 100 ms without sleeping is sent back to normal scheduling
// (by the kernel's SIGXCPU at RLIMIT_RTTIME's soft limit) rather than letting the hard limit
// kill the process.
SONVIA_AUTOTEST_EXPORT std::string raiseThreadToRealtime();

// How many real-time threads were sent back so far, process-wide; a thread that sees the count
// change checks threadIsRealtime() to learn whether it was one of them.
SONVIA_AUTOTEST_EXPORT int realtimeDemotions();
SONVIA_AUTOTEST_EXPORT bool threadIsRealtime();

// The calling thread's id, as the kernel counts threads.
SONVIA_AUTOTEST_EXPORT int currentThreadId();
// Lets thread `threadId` of this process run only when nothing else wants the processor
// (SCHED_IDLE), for a thread that cannot be stopped. False when the thread is gone or 0.
SONVIA_AUTOTEST_EXPORT bool runThreadOnlyWhenIdle(int threadId);

} // namespace sonvia
