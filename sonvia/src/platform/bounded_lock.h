#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sonvia {

// A lock that can be waited for with a time limit. Built on a plain mutex and a condition
// variable rather than std::timed_mutex, whose timed wait the thread checker cannot follow.
class BoundedLock {
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_free.wait(guard, [this] { return !m_held; });
        m_held = true;
    }
    bool try_lock_for(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        if (!m_free.wait_for(guard, bound, [this] { return !m_held; }))
            return false;
        m_held = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_held = false;
        }
        // All: a waiter whose time ran out may have taken a single wake-up with it.
        m_free.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_held = false;
};

} // namespace sonvia
