#include "looptap_p.h"

#include <pulse/mainloop.h>

#include <chrono>
#include <system_error>
#include <utility>

void CaptureRun::requestStop()
{
    stopRequested = true;
    std::lock_guard<std::mutex> lock(mutex);
    if (mainloop)
        pa_mainloop_wakeup(mainloop);
}

Looptap::Looptap()
    : d(std::make_unique<LooptapState>(this))
{
}

Looptap::~Looptap()
{
    stop();
}

bool Looptap::setFormat(
    int sampleRate, int channels, int frameSamples, int bits, ILooptapBuffer *sink)
{
    // The capture thread divides by these and hands chunks to the sink: refuse values it
    // could not work with rather than fail later on the thread.
    if (sampleRate <= 0 || channels < 1 || channels > 2 || frameSamples <= 0
        || frameSamples % channels != 0 || !sink)
        return false;
    d->sampleRate = sampleRate;
    d->channels = channels;
    d->frameSamples = frameSamples;
    d->bits = bits;
    d->sink = sink;
    return true;
}

bool Looptap::start()
{
    return startCapture() >= 0;
}

int Looptap::startCapture()
{
    if (d->running) {
        CaptureRun::Phase phase;
        bool ran;
        {
            std::lock_guard<std::mutex> lock(d->run->mutex);
            phase = d->run->phase;
            ran = d->run->ran;
        }
        // A start that went on without its caller is waited for again, and one that failed
        // since is made afresh; a capture that ended by itself counts as running until
        // stop(), as the interface says.
        if (phase == CaptureRun::Phase::Starting)
            return awaitStart(StartWaitMs);
        if (ran)
            return AlreadyRunning;
        finishRun(StopTimeoutMs);
    }
    if (!d->sink)
        return NoFormat;

    auto run = std::make_shared<CaptureRun>();
    run->sampleRate = d->sampleRate;
    run->channels = d->channels;
    run->frameSamples = d->frameSamples;
    run->bits = d->bits;
    run->sink = d->sink;
    run->number = ++d->starts;
    try {
        d->thread = std::thread(runCapture, run);
    } catch (const std::system_error &) {
        return ThreadFailed;
    }
    d->run = std::move(run);
    d->running = true;
    return awaitStart(StartWaitMs);
}

int Looptap::awaitStart(int waitMs)
{
    const std::shared_ptr<CaptureRun> run = d->run;
    std::unique_lock<std::mutex> lock(run->mutex);
    run->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
        [&] { return run->phase != CaptureRun::Phase::Starting; });
    if (run->phase == CaptureRun::Phase::Running)
        return StartedNow;
    if (run->phase == CaptureRun::Phase::Starting) {
        // The server is slow to answer (a busy machine, a server that hangs): the thread goes
        // on within its own bound and tells how the start ends. Told with the lock held, so
        // that the thread's word on the end cannot come first.
        if (!std::exchange(run->goesOn, true))
            d->sink->on_notify(LooptapStartGoesOn, run->number, 0);
        return StartGoesOn;
    }
    // The set-up failed, or ran out of time, before the caller was left.
    const bool timedOut = run->timedOut;
    const bool toldByThread = run->goesOn;
    lock.unlock();
    d->run.reset();
    d->running = false;
    d->thread.join();
    if (!timedOut)
        return SetupFailed;
    if (!toldByThread)
        d->sink->on_notify(LooptapStartTimedOut, run->number, 0);
    return SetupTimedOut;
}

void Looptap::stop()
{
    if (!d->running)
        return;
    finishRun(StopTimeoutMs);
}

void Looptap::finishRun(int timeoutMs)
{
    std::shared_ptr<CaptureRun> run = std::move(d->run);
    d->running = false;
    run->requestStop();
    std::unique_lock<std::mutex> lock(run->mutex);
    const bool ended = run->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return run->phase == CaptureRun::Phase::Ended; });
    lock.unlock();
    if (ended) {
        d->thread.join();
    } else {
        // Still stuck (for example inside a delivery that waits for its receiver): it
        // holds its own run, delivers nothing more once it sees the stop and ends alone.
        d->thread.detach();
    }
    m_lastStopJoined = ended;
}

void Looptap::release() { }

extern "C" {

ILooptap *createLooptap()
{
    return new (std::nothrow) Looptap;
}

void freeLooptap(ILooptap *looptap)
{
    // Plain delete: the destructor stops a running capture as stop() does.
    delete static_cast<Looptap *>(looptap);
}
}
