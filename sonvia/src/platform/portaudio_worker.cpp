#include "platform/portaudio_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace sonvia::portaudio {
namespace {

struct Job {
    enum State { Queued, Running, Finished, Dropped };
    std::function<PaError()> call;
    std::function<void()> work;
    State state = Queued;
    PaError result = paNoError;
};

// How long, in all, the calling thread has waited out bounds: for its own calls that ran past
// them, and behind earlier calls that held the thread.
thread_local int waitedOnOverrunsMs = 0;

// A thread that runs jobs in order. It is never joined: it may be stuck in a call that
// never returns, and it serves the process to its end.
class Worker {
public:
    Outcome run(const std::function<PaError()> &call, int boundMs, PaError *result, Overrun overrun)
    {
        auto job = std::make_shared<Job>();
        job->call = call;
        std::unique_lock<std::mutex> guard(m_mutex);
        if (m_wedged)
            return Outcome::Refused;
        enqueue(job);
        const int waitMs = m_goingOnBoundMs > 0 ? std::min(boundMs, m_goingOnBoundMs) : boundMs;
        m_changed.wait_for(
            guard, std::chrono::milliseconds(waitMs), [&] { return job->state == Job::Finished; });
        if (job->state == Job::Finished) {
            if (result)
                *result = job->result;
            return Outcome::Done;
        }
        waitedOnOverrunsMs += waitMs;
        if (overrun == Overrun::GoesOn) {
            // Under way, or still queued behind an earlier call: it runs in its turn.
            m_goingOnBoundMs = waitMs;
            return Outcome::Overran;
        }
        // The thread is held past this call's bound: refuse what comes until it is free.
        m_wedged = true;
        if (job->state == Job::Queued) {
            job->state = Job::Dropped; // held by an earlier call
            return Outcome::Refused;
        }
        return Outcome::Overran;
    }

    int waiting()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return int(std::count_if(m_jobs.begin(), m_jobs.end(),
            [](const std::shared_ptr<Job> &job) { return job->state == Job::Queued; }));
    }

    void post(std::function<void()> work)
    {
        auto job = std::make_shared<Job>();
        job->work = std::move(work);
        std::lock_guard<std::mutex> guard(m_mutex);
        enqueue(job);
    }

private:
    void enqueue(std::shared_ptr<Job> job)
    {
        m_jobs.push_back(std::move(job));
        if (!m_thread) {
            m_thread = true;
            std::thread([this] { serve(); }).detach();
        }
        m_changed.notify_all();
    }

    void serve()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        for (;;) {
            m_changed.wait(guard, [this] { return !m_jobs.empty(); });
            const std::shared_ptr<Job> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (job->state == Job::Dropped)
                continue;
            job->state = Job::Running;
            guard.unlock();
            PaError result = paNoError;
            if (job->call)
                result = job->call();
            else
                job->work();
            guard.lock();
            job->result = result;
            job->state = Job::Finished;
            m_wedged = false;
            m_goingOnBoundMs = 0;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_thread = false;
    bool m_wedged = false;
    // The bound of a call that went on past it: the calls behind it wait no longer each.
    int m_goingOnBoundMs = 0;
};

// Made once and never destroyed: its thread may outlive every static object.
Worker &calls()
{
    static Worker *const worker = new Worker;
    return *worker;
}

Worker &tellers()
{
    static Worker *const worker = new Worker;
    return *worker;
}

} // namespace

Outcome run(const std::function<PaError()> &call, int boundMs, PaError *result, Overrun overrun)
{
    return calls().run(call, boundMs, result, overrun);
}

int waitedOnOverruns()
{
    return waitedOnOverrunsMs;
}

int callsWaiting()
{
    return calls().waiting();
}

void post(std::function<void()> work)
{
    calls().post(std::move(work));
}

void tell(std::function<void()> work)
{
    tellers().post(std::move(work));
}

} // namespace sonvia::portaudio
