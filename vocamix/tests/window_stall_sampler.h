#pragma once
// Where the window's thread stands while its event loop stands still: a thread of its own
// watches a heartbeat the event loop gives, and once the loop has stood still for a while it
// asks the window's thread, by a signal, for the return addresses on its stack. That costs the
// thread microseconds, where a debugger that attaches would stop the process for a second and
// make the stall it looks at. The stack of the longest stall is kept, named as far as the
// build's symbols allow, with what the scheduler says of the thread across the stall (asleep,
// or ready and kept waiting for a processor) and which threads of the machine ran meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" __attribute__((weak)) void __sanitizer_symbolize_pc(
    void *pc, const char *format, char *out, size_t outSize);

namespace programtest {

class WindowStallSampler {
public:
    // Made on the window's thread.
    WindowStallSampler()
        : m_window(pid_t(syscall(SYS_gettid)))
    {
        struct sigaction action {};
        action.sa_handler = &WindowStallSampler::takeStack;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SampleSignal, &action, &m_before);
        void *warm[4];
        backtrace(warm, 4); // loads the unwinder here, not in the handler
        heartbeat();
        m_watcher = std::thread([this] { watch(); });
    }
    ~WindowStallSampler() { stop(); }
    WindowStallSampler(const WindowStallSampler &) = delete;
    WindowStallSampler &operator=(const WindowStallSampler &) = delete;

    // Called by the event loop each time it turns.
    void heartbeat() { m_beat = now(); }
    // How much of the time from `from` to `to` (now()'s clock) the whole process stood still,
    // as this sampler's own thread saw it: a machine that did not run the process at all (its
    // processor taken by the host, or by pages read back from the disk), not the window.
    long long processStoodStill(long long from, long long to)
    {
        std::lock_guard<std::mutex> guard(m_stillLock);
        long long overlap = 0;
        for (const Still &still : m_processStill)
            overlap += std::max(0LL, std::min(still.to, to) - std::max(still.from, from));
        return overlap;
    }
    // The window thread's time ready to run without a processor, as the scheduler counts it.
    long long windowWaitedForAProcessorMs() const
    {
        long long ran = 0;
        long long waited = 0;
        std::ifstream(windowTask() + "/schedstat") >> ran >> waited;
        return waited / 1000000;
    }
    static long long now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Ends the watching; the window thread's stack during the longest stall seen, one frame a
    // line, or nothing if none lasted StallMs.
    std::string stop()
    {
        if (m_watcher.joinable()) {
            m_quit = true;
            m_watcher.join();
            sigaction(SampleSignal, &m_before, nullptr);
        }
        const auto longestStill = std::max_element(m_processStill.begin(), m_processStill.end(),
            [](const Still &a, const Still &b) { return a.to - a.from < b.to - b.from; });
        if (longestStill != m_processStill.end()
            && longestStill->to - longestStill->from >= StallMs)
            m_longestStack += "  the whole process stood still up to "
                + std::to_string(longestStill->to - longestStill->from) + " ms once, with "
                + std::to_string(longestStill->majorFaults) + " major page faults\n";
        return m_longestStack;
    }

private:
    static constexpr int StallMs = 400;
    static constexpr int ProcessStillMs = 100;
    static inline const int SampleSignal = SIGRTMIN + 7;
    static inline std::atomic<int> s_depth { -1 };
    static inline void *s_frames[48];

    static void takeStack(int)
    {
        s_depth = backtrace(s_frames, 48);
    }

    void watch()
    {
        long long stallBegan = -1;
        long long longest = 0;
        long long woke = now();
        long long faultsWhenWoke = processMajorFaults();
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // This thread standing still too means the whole process did: not scheduled, or
            // waiting for pages of its own read back from the disk.
            const long long faults = processMajorFaults();
            if (now() - woke >= 50 + ProcessStillMs) {
                std::lock_guard<std::mutex> guard(m_stillLock);
                m_processStill.push_back({ woke + 50, now(), faults - faultsWhenWoke });
            }
            woke = now();
            faultsWhenWoke = faults;
            const long long beat = m_beat.load();
            const long long stood = now() - beat;
            if (stood < StallMs || beat == stallBegan)
                continue;
            // Once per stall, StallMs into it; kept if this stall outlasts the one kept.
            stallBegan = beat;
            s_depth = -1;
            syscall(SYS_tgkill, getpid(), m_window, SampleSignal);
            for (int i = 0; i < 100 && s_depth.load() < 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::string stack = named(s_depth.load());
            const Scheduled atSample = scheduled();
            const long long processFaults = processMajorFaults();
            const std::string running = runningThreads();
            while (!m_quit && m_beat.load() == beat)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (now() - beat > longest) {
                longest = now() - beat;
                const Scheduled atEnd = scheduled();
                std::ostringstream told;
                told << stack << "  the window's thread was '" << atSample.state << "' " << StallMs
                     << " ms into the stall; from then to its end it ran "
                     << (atEnd.runNs - atSample.runNs) / 1000000 << " ms, waited "
                     << (atEnd.waitNs - atSample.waitNs) / 1000000
                     << " ms ready for a processor, and took "
                     << atEnd.majorFaults - atSample.majorFaults
                     << " major page faults (the process " << processMajorFaults() - processFaults
                     << ")\n  threads running or ready then:\n"
                     << running;
                m_longestStack = told.str();
            }
            woke = now();
            faultsWhenWoke = processMajorFaults();
        }
    }

    struct Scheduled {
        char state = '?';
        long long runNs = 0;
        long long waitNs = 0;
        long long majorFaults = 0;
    };
    // The field after the state in /proc's stat line, counted from 1 (majflt is 10).
    static long long statField(const std::string &line, int field)
    {
        const size_t end = line.rfind(')');
        if (end == std::string::npos)
            return 0;
        std::istringstream fields(line.substr(end + 2));
        std::string value;
        for (int i = 0; i < field && fields >> value;)
            ++i;
        return std::atoll(value.c_str());
    }
    static long long processMajorFaults()
    {
        std::ifstream stat("/proc/self/stat");
        std::string line;
        std::getline(stat, line);
        return statField(line, 10);
    }
    std::string windowTask() const { return "/proc/self/task/" + std::to_string(m_window); }
    Scheduled scheduled() const
    {
        Scheduled s;
        std::ifstream stat(windowTask() + "/stat");
        std::string line;
        const size_t end = std::getline(stat, line) ? line.rfind(')') : std::string::npos;
        if (end != std::string::npos && end + 2 < line.size())
            s.state = line[end + 2];
        s.majorFaults = statField(line, 10);
        std::ifstream(windowTask() + "/schedstat") >> s.runNs >> s.waitNs;
        return s;
    }
    // Every thread of the machine that runs or waits for a processor, with its scheduling
    // class, real-time priority and processor.
    static std::string runningThreads()
    {
        std::string lines;
        if (FILE *ps = popen("ps -eLo pid,tid,cls,rtprio,stat,psr,comm --no-headers", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, ps)) {
                std::istringstream fields(line);
                std::string pid, tid, cls, prio, state;
                fields >> pid >> tid >> cls >> prio >> state;
                if (state.find('R') != std::string::npos)
                    lines += std::string("    ") + line;
            }
            pclose(ps);
        }
        return lines;
    }

    static std::string named(int depth)
    {
        std::string lines;
        for (int i = 0; i < depth; ++i) {
            char line[512];
            if (__sanitizer_symbolize_pc) {
                __sanitizer_symbolize_pc(s_frames[i], "%F %S", line, sizeof line);
            } else {
                char **symbol = backtrace_symbols(&s_frames[i], 1);
                std::snprintf(line, sizeof line, "%s", symbol ? symbol[0] : "?");
                std::free(symbol);
            }
            lines += "    ";
            lines += line;
            lines += '\n';
        }
        return lines;
    }

    const pid_t m_window;
    struct sigaction m_before {};
    std::atomic<long long> m_beat { 0 };
    std::atomic<bool> m_quit { false };
    std::string m_longestStack;
    // Times the watcher itself overslept: the whole process stood still.
    struct Still {
        long long from;
        long long to;
        long long majorFaults; // the process's, meanwhile
    };
    std::mutex m_stillLock;
    std::vector<Still> m_processStill;
    std::thread m_watcher;
};

} // namespace programtest
