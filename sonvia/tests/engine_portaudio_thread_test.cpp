// The thread that runs every PortAudio call: calls run one at a time and in order, a call
// that overruns its bound makes later calls fail at once instead of piling up behind it
// (unless it may go on), and once it returns, what was left for it runs and calls are made
// again. Plain functions stand in for PortAudio's calls.
#include "engine_test_support.h"
#include "platform/portaudio_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace pa = sonvia::portaudio;

namespace {

// Generous: a bound that a call which returns at once never reaches.
constexpr int LongBoundMs = 5000;

// A call that holds the thread until `released` is ready.
std::function<PaError()> heldUntil(std::shared_future<void> released)
{
    return [released] {
        released.wait();
        return paNoError;
    };
}

// A call that notes it was made.
std::function<PaError()> noting(std::atomic<bool> &made)
{
    return [&made] {
        made = true;
        return paNoError;
    };
}

// Calls are made again (the thread is free) within a generous deadline.
bool runsAgain()
{
    for (int tries = 0; tries < 500; ++tries) {
        PaError result = paNoError;
        if (pa::run([] { return PaError(7); }, LongBoundMs, &result) == pa::Outcome::Done)
            return result == 7;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PortAudioThread, CallsRunOneAtATimeOnOneThread)
{
    std::atomic<int> running { 0 };
    std::atomic<int> overlapped { 0 };
    std::vector<std::thread::id> threads(40);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller) {
        callers.emplace_back([&, caller] {
            for (int i = 0; i < 10; ++i) {
                PaError result = paNoError;
                const auto outcome = pa::run(
                    [&, slot = caller * 10 + i] {
                        if (running.fetch_add(1) != 0)
                            ++overlapped;
                        threads[size_t(slot)] = std::this_thread::get_id();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        running.fetch_sub(1);
                        return PaError(slot);
                    },
                    LongBoundMs, &result);
                EXPECT_EQ(outcome, pa::Outcome::Done);
                EXPECT_EQ(result, caller * 10 + i);
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(overlapped.load(), 0);
    for (const std::thread::id &id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(PortAudioThread, AnOverrunningCallRefusesLaterCallsUntilItReturns)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EXPECT_EQ(pa::run(heldUntil(released), 20), pa::Outcome::Overran);

    std::atomic<bool> made { false };
    EXPECT_EQ(pa::run(noting(made), LongBoundMs), pa::Outcome::Refused);
    std::atomic<bool> leftOver { false };
    pa::post([&] { leftOver = true; });

    release.set_value();
    // The refused call was never made; what was posted runs once the thread is free, and
    // calls are made again.
    EXPECT_TRUE(runsAgain());
    EXPECT_TRUE(leftOver.load());
    EXPECT_FALSE(made.load());
}

TEST(PortAudioThread, ACallQueuedBehindOneThatRunsLongIsRefused)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> running;
    // Another caller's call, within its own bound: it holds the thread longer than ours allows.
    std::future<pa::Outcome> first = std::async(std::launch::async, [released, &running] {
        return pa::run(
            [released, &running] {
                running.set_value();
                released.wait();
                return paNoError;
            },
            LongBoundMs);
    });
    // Once the first call runs, ours waits for it and gives up.
    running.get_future().wait();
    std::atomic<bool> made { false };
    EXPECT_EQ(pa::run(noting(made), 20), pa::Outcome::Refused);
    release.set_value();
    EXPECT_EQ(first.get(), pa::Outcome::Done);
    EXPECT_TRUE(runsAgain());
    EXPECT_FALSE(made.load());
}

// A start or stop through a busy server is slow, not stuck: its caller stops waiting for it,
// and a call after it waits for it, as long as the slow call's own bound at most, instead of
// being refused at once.
TEST(PortAudioThread, ACallThatMayGoOnPastItsBoundHoldsLaterCallsOnlyUntilItReturns)
{
    constexpr int SlowBoundMs = 1000;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EXPECT_EQ(pa::run(heldUntil(released), SlowBoundMs, nullptr, pa::Overrun::GoesOn),
        pa::Outcome::Overran);
    // The slow call returns once the next one waits behind it (or, should that one be
    // refused and never wait, after a generous deadline).
    std::thread releaser([&] {
        enginetest::waitFor([] { return pa::callsWaiting() > 0; }, 10000);
        release.set_value();
    });
    PaError result = paNoError;
    EXPECT_EQ(pa::run([] { return PaError(9); }, LongBoundMs, &result), pa::Outcome::Done);
    EXPECT_EQ(result, 9);
    releaser.join();
}

// A start behind another stream's slow start waits its turn instead of being refused: it
// goes on as well, and runs once the call before it has returned.
TEST(PortAudioThread, ACallThatMayGoOnGoesOnBehindAnotherThatDoes)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EXPECT_EQ(pa::run(heldUntil(released), 20, nullptr, pa::Overrun::GoesOn), pa::Outcome::Overran);
    std::atomic<bool> made { false };
    EXPECT_EQ(pa::run(noting(made), 20, nullptr, pa::Overrun::GoesOn), pa::Outcome::Overran);
    release.set_value();
    EXPECT_TRUE(runsAgain());
    EXPECT_TRUE(made.load());
}

TEST(PortAudioThread, HandlersAreToldInOrderOnAnotherThread)
{
    std::vector<int> told;
    std::promise<void> done;
    for (int i = 0; i < 5; ++i)
        pa::tell([&told, i] { told.push_back(i); });
    std::thread::id teller;
    pa::tell([&] {
        teller = std::this_thread::get_id();
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(told, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_NE(teller, std::this_thread::get_id());
}

} // namespace
