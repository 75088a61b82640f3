#include "looptap_p.h"

#include <pulse/mainloop.h>

#include <chrono>
#include <system_error>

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
    if (d->running)
        return AlreadyRunning;
    if (!d->sink)
        return NoFormat;

    auto run = std::make_shared<CaptureRun>();
    run->sampleRate = d->sampleRate;
    run->channels = d->channels;
    run->frameSamples = d->frameSamples;
    run->bits = d->bits;
    run->sink = d->sink;
    try {
        d->thread = std::thread(runCapture, run);
    } catch (const std::system_error &) {
        return ThreadFailed;
    }

    std::unique_lock<std::mutex> lock(run->mutex);
    const bool reported = run->changed.wait_for(lock, std::chrono::milliseconds(StartTimeoutMs),
        [&] { return run->phase != CaptureRun::Phase::Starting; });
    const CaptureRun::Phase phase = run->phase;
    lock.unlock();

    if (phase == CaptureRun::Phase::Running) {
        d->run = std::move(run);
        d->running = true;
        return StartedNow;
    }
    if (reported) {
        d->thread.join();
        return SetupFailed;
    }
    // The sound server did not answer in time: the thread gets the stop and goes its own
    // way with its run; this object keeps nothing of it.
    run->requestStop();
    d->thread.detach();
    d->sink->on_notify(LooptapStartTimedOut, 0, 0);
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

bool Looptap::isRunning() const
{
    return d->running;
}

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
