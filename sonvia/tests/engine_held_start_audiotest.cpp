// A sound server that is held (its process stopped) before anything in the program has
// reached it: the server watch waits for its first answer once, not at every question, so
// that neither the engine's construction nor the window's calls wait for it again and again.
// The engine opens the streams once the server goes on, and tells so. The times the calls
// took are printed for the record; what is checked is a ratio and an order, not a time.
// A server held while the program runs, after it answered, holds up no call of the window's
// either: each returns within a small fraction of the hang.
#include "engine_test_support.h"
#include "notice_channel.h"

#include "own_sound_server.h"
#include "platform/server_watch.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-held-start" : "pulse-engine-held-start-portaudio");

using Clock = std::chrono::steady_clock;

double msOf(const std::function<void()> &call)
{
    const auto from = Clock::now();
    call();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

TEST(HeldAtStart, TheServersFirstAnswerIsWaitedForOnceAndTheStreamsOpenWhenItGoesOn)
{
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.holdServer(true));
    const struct Release {
        ~Release() { server.holdServer(false); } // also when the test ends early
    } release;

    const double first = msOf([] { sonvia::ServerWatch::presence(); });
    double later = 0;
    for (int i = 0; i < 10; ++i)
        later += msOf([] { sonvia::ServerWatch::presence(); });
    EXPECT_LT(later, first) << "ten questions after the first waited longer than the first ("
                            << later << " ms against " << first << " ms)";

    testsupport::TempDir logs;
    useLogFolder(logs.path());
    Sonvia holder;
    IAudioStream *stream = nullptr;
    const double made = msOf([&] { stream = holder.getAudioStream(); });
    ASSERT_NE(stream, nullptr);
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    bool microphoneOpened = true;
    bool outputOpened = true;
    const double capture = msOf([&] { microphoneOpened = stream->openCapture(-1, &channel); });
    const double output = msOf([&] { outputOpened = stream->openPlayer(-1, &player); });
    CaptureSettings microphoneAlone = captureSettings(1, "", 1);
    CaptureError error {};
    const double mode = msOf([&] { stream->setCaptureMode(&microphoneAlone, &error); });
    std::printf("held server: first question %.1f ms, ten more %.1f ms; making the engine "
                "%.1f ms, openCapture %.1f ms, openPlayer %.1f ms, setCaptureMode %.1f ms\n",
        first, later, made, capture, output, mode);
    EXPECT_FALSE(microphoneOpened) << "nothing opens on a server that does not answer";
    EXPECT_FALSE(outputOpened);

    ASSERT_TRUE(server.holdServer(false));
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<int> mic = channel.codesFor(0);
            const std::vector<int> out = channel.codesFor(1);
            return !mic.empty() && mic.back() == IAudioCaptureChannel::NotifyDeviceBack
                && !out.empty() && out.back() == IAudioCaptureChannel::NotifyDeviceBack;
        },
        20000))
        << "both streams are told open once the server goes on";
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 10000));
    stream->stopCapture();
}

// How long the server stays held in the next test, and the share of it a call of the window's
// may take: a call that waits for the hang to end takes all of it. (A wait for the server's
// answer within its bound takes far less: its figures are printed for the record.)
constexpr std::chrono::milliseconds Hang { 4000 };
constexpr double CallShare = 0.1;

TEST(HeldWhileRunning, TheWindowsCallsReturnWithinAFractionOfTheHangAndTheChoiceIsMadeAfter)
{
    ASSERT_TRUE(server.running());
    testsupport::TempDir logs;
    useLogFolder(logs.path());
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    ASSERT_NE(stream, nullptr);
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    stream->openCapture(-1, &channel);
    stream->openPlayer(-1, &player);
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 30000)) << "the microphone runs";
    ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 30000)) << "the output runs";
    ASSERT_TRUE(waitFor([&] { return channel.packets.load() >= 3; }, 10000));

    ASSERT_TRUE(server.holdServer(true));
    const auto heldAt = Clock::now();
    const struct Release {
        ~Release() { server.holdServer(false); }
    } release;
    const CaptureSettings karaoke = captureSettings(1, "", 3);
    const CaptureSettings accompaniment = captureSettings(1, "", 2);
    CaptureError first {};
    CaptureError second {};
    std::vector<std::pair<std::string, double>> calls;
    calls.emplace_back(
        "setCaptureMode (karaoke)", msOf([&] { stream->setCaptureMode(&karaoke, &first); }));
    calls.emplace_back("setCaptureMode (accompaniment)",
        msOf([&] { stream->setCaptureMode(&accompaniment, &second); }));
    calls.emplace_back("stopCapture", msOf([&] { stream->stopCapture(); }));
    calls.emplace_back("startCapture", msOf([&] { stream->startCapture(); }));
    calls.emplace_back("stopPlayer", msOf([&] { stream->stopPlayer(); }));
    calls.emplace_back("startPlayer", msOf([&] { stream->startPlayer(); }));
    const double hang = double(Hang.count());
    std::printf("server held for %.0f ms:", hang);
    for (const auto &[name, ms] : calls)
        std::printf(" %s %.1f ms;", name.c_str(), ms);
    std::printf("\n");
    for (const auto &[name, ms] : calls)
        EXPECT_LT(ms, hang * CallShare) << name << " waited for the held server";
    EXPECT_EQ(first.code, CaptureWaitsForServer) << "the choice is kept for the server";
    EXPECT_EQ(second.code, CaptureWaitsForServer);
    ASSERT_LT(Clock::now() - heldAt, Hang) << "the calls took the whole hang";
    std::this_thread::sleep_until(heldAt + Hang);

    ASSERT_TRUE(server.holdServer(false));
    EXPECT_TRUE(
        waitFor([&] { return channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade); }, 30000))
        << "the newest choice is made once the server goes on";
    int mode = 0;
    channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade, &mode);
    EXPECT_EQ(mode, 2);
    const CaptureSettings microphone = captureSettings(1, "", 1);
    stream->setCaptureMode(&microphone, nullptr);
}

} // namespace
