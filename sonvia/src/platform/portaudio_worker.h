#pragma once
// The PortAudio road's two threads, one each per process, made on first use and kept to the
// end: one runs every PortAudio call, the other tells device handlers what happened to their
// streams.
//
// PortAudio is not thread-safe, and a call into it waits as long as a stalled sound server
// does, or for good: a start whose stream died with its server never returns. So the calls
// run one at a time, in the order asked, and the caller waits a bounded time. A call that
// overruns its bound wedges the thread: later calls are refused at once rather than queued
// behind it, until it returns. A call that is only slow at times (a start or a stop through a
// busy server) may instead go on, whether it runs or still waits its turn: the calls after it
// wait for it no longer than its bound each, those that may go on then go on likewise, and
// any other still held then wedges the thread.
#include <sonvia/sonvia_global.h>

#include <portaudio.h>

#include <functional>

namespace sonvia::portaudio {

enum class Outcome {
    Done, // the call returned
    // The call runs on past the bound, or waits its turn (see Overrun::GoesOn): give up
    // whatever it works on, unless it may go on.
    Overran,
    Refused, // an earlier call still runs: this one was not made
};

enum class Overrun {
    Wedges, // later calls are refused until it returns
    GoesOn, // later calls wait for it, each as long as its bound at most (see above)
};

// Runs `call` on the PortAudio thread and waits at most `boundMs` for it. `*result` holds
// what it returned when Done.
SONVIA_AUTOTEST_EXPORT Outcome run(const std::function<PaError()> &call, int boundMs,
    PaError *result = nullptr, Overrun overrun = Overrun::Wedges);

// How long, in milliseconds, the calling thread has waited in all for calls that ran on past
// their bounds, or were held past them behind an earlier call (each such call's wait).
SONVIA_AUTOTEST_EXPORT int waitedOnOverruns();

// How many calls and posted jobs wait their turn behind the one that runs.
SONVIA_AUTOTEST_EXPORT int callsWaiting();

// Queues `work` for the PortAudio thread after everything asked before, without waiting:
// closing a stream that was given up on, once the call that held it returns.
SONVIA_AUTOTEST_EXPORT void post(std::function<void()> work);

// Runs `work` on the thread that tells handlers, after everything queued before. A handler is
// never told on the thread that noticed: that may be a PortAudio thread the handler's own
// caller waits for, or the caller itself under its locks.
SONVIA_AUTOTEST_EXPORT void tell(std::function<void()> work);

} // namespace sonvia::portaudio
