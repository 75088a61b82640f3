// A real-time audio thread that runs on without sleeping is sent back to normal scheduling;
// the kernel's limit on real-time CPU time never kills the process. Needs the right to use
// SCHED_FIFO (root or CAP_SYS_NICE); skipped where it is not granted.
#include "platform/realtime_priority.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(RealtimePriority, AThreadThatNeverSleepsIsDemotedNotKilled)
{
    bool granted = false;
    bool demoted = false;
    int demotionsBefore = 0;
    std::thread spinner([&] {
        demotionsBefore = sonvia::realtimeDemotions();
        sonvia::raiseThreadToRealtime();
        granted = sonvia::threadIsRealtime();
        if (!granted)
            return;
        // Real-time CPU time counts only while the thread runs: spin until it is demoted, with
        // a watchdog far beyond the limit.
        const auto watchdog = Clock::now() + std::chrono::seconds(20);
        while (sonvia::threadIsRealtime() && Clock::now() < watchdog) { }
        demoted = !sonvia::threadIsRealtime();
    });
    spinner.join();
    if (!granted)
        GTEST_SKIP() << "SCHED_FIFO is not granted here";
    EXPECT_TRUE(demoted);
    EXPECT_GT(sonvia::realtimeDemotions(), demotionsBefore);
    // The limit that kills stays above the one that demotes.
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    EXPECT_LT(limit.rlim_cur, limit.rlim_max);

    // A second thread raised later is limited again, and demoted again.
    bool againDemoted = false;
    std::thread again([&] {
        sonvia::raiseThreadToRealtime();
        const auto watchdog = Clock::now() + std::chrono::seconds(20);
        while (sonvia::threadIsRealtime() && Clock::now() < watchdog) { }
        againDemoted = !sonvia::threadIsRealtime();
    });
    again.join();
    EXPECT_TRUE(againDemoted);
}

// The kernel hands the real-time limit's warning to any thread of the process that does not
// block it, and it can come after its thread was already demoted: a thread that is not
// real-time takes it then, and the process goes on. A process past its RLIMIT_CPU still ends.
TEST(RealtimePriority, TheWarningTakenByAnotherThreadEndsOnlyAProcessPastItsCpuLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto warnedOnANormalThread = [] {
        std::thread([] { sonvia::raiseThreadToRealtime(); }).join();
        std::raise(SIGXCPU);
        std::_Exit(0);
    };
    EXPECT_EXIT(warnedOnANormalThread(), ::testing::ExitedWithCode(0), "");

    const auto pastItsCpuLimit = [] {
        std::thread([] { sonvia::raiseThreadToRealtime(); }).join();
        const rlimit oneSecond { 1, RLIM_INFINITY };
        setrlimit(RLIMIT_CPU, &oneSecond);
        const auto watchdog = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < watchdog) { }
        std::_Exit(0);
    };
    EXPECT_EXIT(pastItsCpuLimit(), ::testing::KilledBySignal(SIGXCPU), "");
}

} // namespace
