// Reports change only what they are about: a loss report about an older opening of a stream
// leaves the stream open now alone; one about the opening under way is kept until the opening
// is done; the loss of a capture mode the application has chosen anew since is not told; and a
// stream closed while another call holds its lock is closed all the same. The server is this
// program's own, so the test disturbs no other.
#include "engine_test_support.h"
#include "notice_channel.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "log/logfile.h"
#include "own_sound_server.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace enginetest;
using testsupport::TonePlayer;
using Which = StreamKeeper::Which;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-report" : "pulse-engine-report-portaudio");

constexpr int Lost = IAudioCaptureChannel::NotifyDeviceLost;
constexpr int Back = IAudioCaptureChannel::NotifyDeviceBack;
constexpr int ModeLost = IAudioCaptureChannel::NotifyCaptureModeLost;

class Reports : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        engine = static_cast<AudioStream *>(stream);
        d = engine->d_func();
    }
    void TearDown() override
    {
        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
        stream->closeCapture(); // no callback reaches the channels after these
        stream->closePlayer();
    }
    // What a device reports about the microphone's stream of `opening`.
    void reportLost(unsigned opening)
    {
        engine->onDeviceEvent(&d->microphone, IAVHandler::DeviceLost, "lost (test)", opening);
    }
    bool engineLogHas(const std::string &text)
    {
        const std::time_t now = std::time(nullptr);
        std::tm today {};
        localtime_r(&now, &today);
        std::ifstream file(LogFile::fileName(LogFile::folder(), "audioenc", today));
        for (std::string line; std::getline(file, line);) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    AudioStream *engine = nullptr;
    AudioStreamPrivate *d = nullptr;
};

TEST_F(Reports, AReportAboutAnOlderOpeningChangesNothing)
{
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
    const unsigned first = d->microphone.opening();
    // Opened again, once over the open stream and once after closing it.
    for (const bool closedBetween : { false, true }) {
        SCOPED_TRACE(closedBetween ? "closed, then opened" : "opened over the open stream");
        const unsigned before = d->microphone.opening();
        if (closedBetween)
            stream->closeCapture();
        ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
        ASSERT_TRUE(stream->startCapture());

        reportLost(first);
        reportLost(before);
        EXPECT_FALSE(d->keeper->reconnecting(Which::Microphone))
            << "a report about an older opening took the stream for lost";
        const int packets = channel.packets.load();
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= packets + 3; }, 60000))
            << "the microphone records on";
        EXPECT_FALSE(channel.heard(Lost));
        stream->stopCapture();
    }
}

// The keeper's caller opens the stream and says so under the stream's lock (as the
// application's openCapture does); the device reports the new stream lost in between.
TEST_F(Reports, ALossReportedWhileTheStreamOpensIsKept)
{
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    for (const bool openBefore : { false, true }) {
        SCOPED_TRACE(openBefore ? "opened over the open stream" : "opened from closed");
        ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
        if (!openBefore) {
            // Closed below the application, which keeps the channel set.
            auto held = d->keeper->tryLock(Which::Microphone, std::chrono::milliseconds(5000));
            ASSERT_TRUE(bool(held));
            d->keeper->applicationClosed(Which::Microphone, true);
            d->microphone.close();
        }
        const size_t heardBefore = channel.noticeCount();
        {
            auto held = d->keeper->tryLock(Which::Microphone, std::chrono::milliseconds(5000));
            ASSERT_TRUE(bool(held));
            // On a busy machine an opening can outlast its bound: tried again, as the keeper
            // does.
            ASSERT_TRUE(waitFor([&] { return d->openStream(Which::Microphone, -1); }, 60000));
            reportLost(d->microphone.opening());
            d->keeper->applicationOpened(Which::Microphone, -1, true);
        }
        EXPECT_TRUE(d->keeper->reconnecting(Which::Microphone)) << "the loss was dropped";
        // Told, and opened again.
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<int> codes = channel.codesFor(0);
                return codes.size() >= 2 && codes[codes.size() - 2] == Lost && codes.back() == Back;
            },
            15000))
            << channel.noticeCount() - heardBefore << " notices since the opening";
        EXPECT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
        const int packets = channel.packets.load();
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= packets + 3; }, 60000));
        stream->closeCapture();
    }
}

// Another call holds the stream's lock past the bound of closeCapture and closePlayer (one
// stuck on a stalled server): the stream is closed once the lock is free.
TEST_F(Reports, AStreamClosedWhileItsLockIsHeldIsClosed)
{
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    for (const Which which : { Which::Microphone, Which::Output }) {
        const bool microphone = which == Which::Microphone;
        SCOPED_TRACE(microphone ? "microphone" : "output");
        const auto isOpen = [&] {
            std::lock_guard<sonvia::BoundedLock> held(d->keeper->lockOf(which));
            return microphone ? d->microphone.isOpen() : d->output.isOpen();
        };
        // An opening that outlasts its bound on a busy machine is the keeper's to finish.
        if (microphone)
            stream->openCapture(-1, &channel);
        else
            stream->openPlayer(-1, &player);
        ASSERT_TRUE(waitFor(isOpen, 60000));

        std::mutex m;
        std::condition_variable cv;
        bool holding = false;
        bool release = false;
        std::thread holder([&] {
            std::lock_guard<sonvia::BoundedLock> held(d->keeper->lockOf(which));
            std::unique_lock<std::mutex> lock(m);
            holding = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return holding; });
        }
        if (microphone)
            stream->closeCapture();
        else
            stream->closePlayer();
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        holder.join();
        EXPECT_TRUE(waitFor([&] { return !isOpen(); }, 60000)) << "left open";
    }
}

// The accompaniment's player went: the keeper tries to capture it again and gives up. The
// application chooses another mode after the keeper gave up but before it could tell: the
// new choice stands and nothing is told about the old one.
TEST_F(Reports, TheLossOfAModeChosenAnewSinceIsNotTold)
{
    testsupport::TempDir folder;
    const std::string playerPath = copyOfTonePlayer(folder.path(), "report_player");
    ASSERT_FALSE(playerPath.empty());
    auto player = std::make_unique<TonePlayer>(playerPath, 440, 0.3);

    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    // Not started: no packet needs the lock. An opening that outlasts its bound on a busy
    // machine is the keeper's to finish.
    stream->openCapture(-1, &channel);
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<sonvia::BoundedLock> held(d->keeper->lockOf(Which::Microphone));
            return d->microphone.isOpen();
        },
        60000));
    const CaptureSettings accompaniment = captureSettings(2, playerPath, 3);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;

    player.reset();
    std::remove(playerPath.c_str()); // uninstalled meanwhile
    const CaptureSettings microphone = captureSettings(1, "", 1);
    {
        // Holding the channel call lock keeps the keeper's notices back.
        std::unique_lock<std::recursive_mutex> calling(d->callbackLock);
        d->on_notify(GrabletServerLost, 0, 0); // as the plug-in says its capture ended
        ASSERT_TRUE(
            waitFor([&] { return engineLogHas("accompaniment: not captured again"); }, 30000));
        ASSERT_TRUE(stream->setCaptureMode(&microphone, &error)) << error.code;
    }
    EXPECT_FALSE(waitFor([&] { return channel.heard(ModeLost); }, 2000))
        << "told the loss of a mode the application has replaced";
    std::lock_guard<std::recursive_mutex> guard(d->engineLock);
    EXPECT_EQ(d->settings.mode, 1);
}

} // namespace
