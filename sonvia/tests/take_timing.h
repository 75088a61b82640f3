#pragma once
// What the end-to-end accompaniment takes share: when each frame of a recording arrived, and
// busy threads that load the machine while a take runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace taketest {

using Clock = std::chrono::steady_clock;

// When each frame of a recording arrived, to line two recordings up in time.
class ArrivalTimes {
public:
    void note(size_t frames, Clock::time_point when) { m_marks.emplace_back(frames, when); }
    Clock::time_point timeOf(size_t frame) const
    {
        const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), frame,
            [](const auto &mark, size_t f) { return mark.first < f; });
        return it == m_marks.end() ? m_marks.back().second : it->second;
    }
    size_t frameAt(Clock::time_point when) const
    {
        const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), when,
            [](const auto &mark, Clock::time_point t) { return mark.second < t; });
        return it == m_marks.end() ? m_marks.back().first : it->first;
    }
    bool empty() const { return m_marks.empty(); }
    // Where the frames stopped coming for longer than `least`: the frame after each gap.
    std::vector<std::pair<size_t, Clock::duration>> gaps(Clock::duration least) const
    {
        std::vector<std::pair<size_t, Clock::duration>> found;
        for (size_t i = 1; i < m_marks.size(); ++i)
            if (m_marks[i].second - m_marks[i - 1].second > least)
                found.emplace_back(m_marks[i - 1].first, m_marks[i].second - m_marks[i - 1].second);
        return found;
    }

private:
    std::vector<std::pair<size_t, Clock::time_point>> m_marks;
};

// `count` busy threads, for as long as the object lives.
class BusyThreads {
public:
    explicit BusyThreads(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    BusyThreads(const BusyThreads &) = delete;
    BusyThreads &operator=(const BusyThreads &) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};

} // namespace taketest
