// The chosen accompaniment when the sound server restarts under the engine: once the engine
// has opened the microphone stream again, what is recorded is what was chosen (system sound from
// the loopback plug-in, or one player's sound), or, where that source cannot be had any more,
// the microphone alone and the capture channel is told why. The server is this program's
// own, so killing it disturbs no other test.
#include "capture_mode_support.h"
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "own_sound_server.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace capturemodetest;
using namespace enginetest;
using testsupport::TonePlayer;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-accompaniment-restart" : "pulse-accompaniment-restart-portaudio");

// Keeps the packets, and the codes the engine notifies.
class WatchingChannel : public ListeningChannel {
public:
    using ListeningChannel::ListeningChannel;
    int on_notify(int code, int value, int) override
    {
        std::lock_guard<std::mutex> guard(lock);
        notifications.emplace_back(code, value);
        return 0;
    }
    bool heard(int code, int *value = nullptr)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &n : notifications) {
            if (n.first == code) {
                if (value)
                    *value = n.second;
                return true;
            }
        }
        return false;
    }
    int count(int code)
    {
        std::lock_guard<std::mutex> guard(lock);
        return int(std::count_if(notifications.begin(), notifications.end(),
            [code](const std::pair<int, int> &n) { return n.first == code; }));
    }
    std::mutex lock;
    std::vector<std::pair<int, int>> notifications;
};

class AccompanimentAfterRestart : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        folder = std::make_unique<testsupport::TempDir>();
        playerPath = copyOfTonePlayer(folder->path(), "restart_player");
        ASSERT_FALSE(playerPath.empty());
        channel = std::make_unique<WatchingChannel>(stream);
    }
    void TearDown() override
    {
        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
        stream->stopCapture();
        stream->closeCapture(); // no callback reaches the channel after this
        channel.reset();
        sounds.clear();
    }

    // The server up, a steady microphone (880 Hz into mic_feed, heard on wav_mic) and a
    // program playing `tone` into the default sink: `player` (a copy of the tone player under
    // a name of its own) or the tone player.
    void startServerAndSounds(const std::string &program, double tone)
    {
        sounds.clear();
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
        sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 880, 0.3, "mic_feed"));
        sounds.push_back(std::make_unique<TonePlayer>(program, tone, 0.3));
    }

    void killServer(WatchingChannel &listener)
    {
        server.kill();
        sounds.clear(); // their streams died with the server
        if (onServerRoad()) {
            ASSERT_TRUE(waitFor(
                [&] { return listener.heard(IAudioCaptureChannel::NotifyDeviceLost); }, 60000))
                << "the loss is told";
        }
    }

    // Opens and starts the microphone. A start that outlasts its bound on a busy machine gives
    // the stream up, and the engine opens it again: Record is pressed again, as the window does.
    void openAndStart(WatchingChannel &listener)
    {
        ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &listener); }, 60000));
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    }

    // After a loss the engine opens the microphone again on its own and says so (`backBefore`:
    // how often it had said so before the loss); the program then starts it, as Record does.
    void startWhenBack(WatchingChannel &listener, int backBefore)
    {
        ASSERT_TRUE(waitFor(
            [&] { return listener.count(IAudioCaptureChannel::NotifyDeviceBack) > backBefore; },
            60000))
            << "the microphone is open again";
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    }

    std::unique_ptr<testsupport::TempDir> folder;
    std::string playerPath;
    std::vector<std::unique_ptr<TonePlayer>> sounds;
    std::unique_ptr<WatchingChannel> channel;
};

bool both(const ToneShares &s)
{
    return s.first > 0.2 && s.second > 0.2;
}

TEST_F(AccompanimentAfterRestart, KaraokeIsRecordedAgainWithTheChosenSource)
{
    for (const int source : { 1, 2 }) {
        SCOPED_TRACE(source == 1 ? "system sound" : "one player");
        const std::string program = source == 1 ? std::string(TONE_PLAYER_PATH) : playerPath;
        startServerAndSounds(program, 440);
        channel = std::make_unique<WatchingChannel>(stream); // the last one is closed
        openAndStart(*channel);
        const CaptureSettings karaoke = captureSettings(source, source == 2 ? playerPath : "", 3);
        CaptureError error {};
        ASSERT_TRUE(stream->setCaptureMode(&karaoke, &error)) << error.code;
        ToneShares s = channel->waitFor(channel->packetCount(), 880, 440, both);
        ASSERT_TRUE(both(s)) << "before the restart: " << s.first << " " << s.second;
        stream->stopCapture();

        const int back = channel->count(IAudioCaptureChannel::NotifyDeviceBack);
        killServer(*channel);
        startServerAndSounds(program, 440);
        startWhenBack(*channel, back);
        s = channel->waitFor(channel->packetCount(), 880, 440, both);
        EXPECT_GT(s.first, 0.2) << "the microphone after the restart";
        EXPECT_GT(s.second, 0.2) << "the accompaniment after the restart";
        EXPECT_FALSE(channel->heard(IAudioCaptureChannel::NotifyCaptureModeLost));
        stream->stopCapture();
        stream->closeCapture();
    }
}

// The server hangs (held, longer than any bound of the engine's) while karaoke on the system
// sound is chosen: while recording, or as soon as it has restarted. Once it goes on, each of
// its streams hands out what it kept at once, the microphone's more than the accompaniment's.
// The take then holds the accompaniment again.
TEST_F(AccompanimentAfterRestart, KaraokeIsRecordedAgainAfterTheServerHangs)
{
    constexpr auto Hang = std::chrono::seconds(10); // the hang itself, not a wait
    for (const bool restart : { false, true }) {
        SCOPED_TRACE(restart ? "held as soon as it restarts" : "held while recording");
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        // The microphone is the server's own 880 Hz sine, which needs no player after a
        // restart.
        ASSERT_TRUE(server.pactl("set-default-source test_mic"));
        sounds.clear();
        sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
        channel = std::make_unique<WatchingChannel>(stream);
        openAndStart(*channel);
        const CaptureSettings karaoke = captureSettings(1, "", 3);
        CaptureError error {};
        ASSERT_TRUE(stream->setCaptureMode(&karaoke, &error)) << error.code;
        ToneShares s = channel->waitFor(channel->packetCount(), 880, 440, both);
        ASSERT_TRUE(both(s)) << "before the hang: " << s.first << " " << s.second;

        const int back = channel->count(IAudioCaptureChannel::NotifyDeviceBack);
        if (restart) {
            stream->stopCapture();
            killServer(*channel);
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(server.holdServer(true));
        std::this_thread::sleep_for(Hang);
        ASSERT_TRUE(server.holdServer(false));
        if (restart) {
            sounds.clear();
            sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
            startWhenBack(*channel, back);
        } else {
            // The engine may have given the stalled stream up and opened it again.
            ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
        }
        s = channel->waitFor(channel->packetCount(), 880, 440, both);
        EXPECT_GT(s.first, 0.2) << "the microphone after the hang";
        EXPECT_GT(s.second, 0.2) << "the accompaniment after the hang";
        EXPECT_FALSE(channel->heard(IAudioCaptureChannel::NotifyCaptureModeLost));
        stream->stopCapture();
        stream->closeCapture();
    }
}

// The player's program is gone when the server comes back: the engine records the microphone
// alone, says so to the capture channel, and refuses the mode with the reason when asked.
TEST_F(AccompanimentAfterRestart, SourceThatCannotComeBackIsToldAndTheMicrophoneRecorded)
{
    startServerAndSounds(playerPath, 440);
    openAndStart(*channel);
    const CaptureSettings accompaniment = captureSettings(2, playerPath, 2);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;
    ToneShares s = channel->waitFor(channel->packetCount(), 880, 440,
        [](const ToneShares &s) { return s.second > 0.9 && s.first < 0.01; });
    ASSERT_GT(s.second, 0.9) << "the player alone before the restart";
    stream->stopCapture();

    const int back = channel->count(IAudioCaptureChannel::NotifyDeviceBack);
    killServer(*channel);
    std::remove(playerPath.c_str()); // uninstalled meanwhile
    startServerAndSounds(TONE_PLAYER_PATH, 440);
    startWhenBack(*channel, back);
    int code = 0;
    EXPECT_TRUE(waitFor(
        [&] { return channel->heard(IAudioCaptureChannel::NotifyCaptureModeLost, &code); }, 60000));
    EXPECT_EQ(code, -41);
    s = channel->waitFor(channel->packetCount(), 880, 440,
        [](const ToneShares &s) { return s.first > 0.9 && s.second < 0.01; });
    EXPECT_GT(s.first, 0.9) << "the microphone is what is recorded";
    EXPECT_LT(s.second, 0.01) << "not another program";
    EXPECT_EQ(static_cast<AudioStream *>(stream)->d_func()->settings.mode, 1);

    error = {};
    EXPECT_FALSE(stream->setCaptureMode(&accompaniment, &error));
    EXPECT_EQ(error.code, -41);
}

} // namespace
