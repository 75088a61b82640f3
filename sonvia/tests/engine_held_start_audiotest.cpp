// A sound server that is held (its process stopped) before anything in the program has
// reached it: the server watch waits for its first answer once, not at every question, so
// that neither the engine's construction nor the window's calls wait for it again and again.
// The engine opens the streams once the server goes on, and tells so. The times the calls
// took are printed for the record; what is checked is a ratio and an order, not a time.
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

} // namespace
