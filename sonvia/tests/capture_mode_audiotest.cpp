// Capture modes with the real accompaniment sources on the private sound server: the
// microphone is the server's 880 Hz sine, other programs are tone players.
#include "capture_mode_support.h"
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "looptap_p.h"
#include "platform/named_mutex.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sched.h>
#include <unistd.h>

using namespace capturemodetest;
using namespace enginetest;
using testsupport::TonePlayer;

namespace {

class CaptureModeOnServer : public SharedEngineTest {
protected:
    static void SetUpTestSuite()
    {
        // The microphone is a tone played into the server's mic_feed sink and taken back from
        // its monitor: unlike the sine source, which hands its samples to ALSA clients in
        // bursts of two seconds, it arrives steadily, as the accompaniment queue expects of
        // a real microphone.
        microphoneTone = new TonePlayer(TONE_PLAYER_PATH, 880, 0.3, "mic_feed");
        ASSERT_EQ(testsupport::pactl({ "set-default-source", "wav_mic" }), 0);
        SharedEngineTest::SetUpTestSuite();
        channel = new ListeningChannel(stream);
        ASSERT_TRUE(stream->openCapture(-1, channel));
        ASSERT_TRUE(stream->startCapture());
    }
    static void TearDownTestSuite()
    {
        CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
        stream->stopCapture();
        stream->closeCapture();
        delete channel;
        SharedEngineTest::TearDownTestSuite();
        delete microphoneTone;
        testsupport::pactl({ "set-default-source", "test_mic" });
    }
    void SetUp() override { ASSERT_NE(engine()->looptap, nullptr) << "not on the loopback road"; }

    static AudioStreamPrivate *engine() { return static_cast<AudioStream *>(stream)->d_func(); }

    // Switches and returns the packet count at the switch. With `mayWait`, a choice the engine
    // keeps for a server too busy to answer in time (it is made once the server answers) is
    // taken too, as is always a system sound capture slower to start than the window waits,
    // and a choice that finds the keeper still making the one before (the callers wait for
    // what it records).
    static int select(int source, const std::string &player, int mode, bool mayWait = false)
    {
        const CaptureSettings settings = captureSettings(source, player, mode);
        CaptureError error {};
        const int keptBefore = logLinesWith(logs->path(), KeptForAnotherChange);
        EXPECT_TRUE(stream->setCaptureMode(&settings, &error)) << error.code;
        const bool metAnotherChange = logLinesWith(logs->path(), KeptForAnotherChange) > keptBefore;
        if (!(mayWait || source == 1 || metAnotherChange) || error.code != CaptureWaitsForServer) {
            EXPECT_EQ(error.code, 0);
        }
        return channel->packetCount();
    }

    static ListeningChannel *channel;
    static TonePlayer *microphoneTone;
};

ListeningChannel *CaptureModeOnServer::channel = nullptr;
TonePlayer *CaptureModeOnServer::microphoneTone = nullptr;

TEST_F(CaptureModeOnServer, NamedMutexIsHeldWhileTheEngineRuns)
{
    EXPECT_FALSE(abstractNameIsFree(sonvia::namedMutexName(getpid())));
}

// Another program plays 1 kHz into the default sink while the microphone carries 880 Hz.
TEST_F(CaptureModeOnServer, SystemSoundByMode)
{
    TonePlayer other(TONE_PLAYER_PATH, 1000, 0.3);
    ASSERT_TRUE(other.running());

    int mark = select(1, "", 1);
    ToneShares s = channel->waitFor(
        mark, 880, 1000, [](const ToneShares &s) { return s.first > 0.9 && s.second < 0.01; });
    EXPECT_GT(s.first, 0.9) << "microphone only";
    EXPECT_LT(s.second, 0.01) << "microphone only";

    mark = select(1, "", 2);
    s = channel->waitFor(
        mark, 880, 1000, [](const ToneShares &s) { return s.second > 0.9 && s.first < 0.01; });
    EXPECT_GT(s.second, 0.9) << "system sound only";
    EXPECT_LT(s.first, 0.01) << "system sound only";

    mark = select(1, "", 3);
    s = channel->waitFor(
        mark, 880, 1000, [](const ToneShares &s) { return s.first > 0.2 && s.second > 0.2; });
    EXPECT_GT(s.first, 0.2) << "karaoke";
    EXPECT_GT(s.second, 0.2) << "karaoke";
    EXPECT_GT(s.first + s.second, 0.9) << "karaoke";
}

// Threads of this process scheduled in real time.
int realtimeThreads()
{
    int count = 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *task = readdir(tasks)) {
            const int policy
                = task->d_name[0] == '.' ? -1 : sched_getscheduler(std::atoi(task->d_name));
            count += policy == SCHED_FIFO || policy == SCHED_RR;
        }
        closedir(tasks);
    }
    return count;
}

// The system sound is delivered at the microphone's priority: at normal priority a busy
// machine holds the plug-in's thread back while the microphone's goes on, and the
// accompaniment runs dry.
TEST_F(CaptureModeOnServer, TheAccompanimentIsDeliveredAtTheMicrophonesPriority)
{
    TonePlayer other(TONE_PLAYER_PATH, 1000, 0.3);
    ASSERT_TRUE(other.running());
    int mark = select(1, "", 1);
    channel->waitFor(mark, 880, 1000, [](const ToneShares &s) { return s.first > 0.9; });
    const int microphoneOnly = realtimeThreads();
    if (microphoneOnly == 0)
        GTEST_SKIP() << "real-time scheduling is not granted here";

    mark = select(1, "", 2);
    const ToneShares s
        = channel->waitFor(mark, 880, 1000, [](const ToneShares &s) { return s.second > 0.9; });
    ASSERT_GT(s.second, 0.9) << "the system sound is not recorded";
    EXPECT_EQ(realtimeThreads(), microphoneOnly + 1);
    select(1, "", 1);
}

// A program copied under the player's name plays 660 Hz, another program 440 Hz.
TEST_F(CaptureModeOnServer, OnePlayersSoundFollowsItsRestart)
{
    testsupport::TempDir dir;
    const std::string playerPath = copyOfTonePlayer(dir.path(), "capture_mode_player");
    ASSERT_FALSE(playerPath.empty());
    TonePlayer other(TONE_PLAYER_PATH, 440, 0.3);
    auto player = std::make_unique<TonePlayer>(playerPath, 660, 0.3);

    int mark = select(2, playerPath, 2);
    ToneShares s = channel->waitFor(
        mark, 660, 440, [](const ToneShares &s) { return s.first > 0.9 && s.second < 0.01; });
    EXPECT_GT(s.first, 0.9);
    EXPECT_LT(s.second, 0.01);

    // The player ends: accompaniment-only falls silent, not over to the other program.
    player.reset();
    mark = channel->packetCount();
    s = channel->waitFor(
        mark, 660, 440, [](const ToneShares &s) { return s.levelDb < -50; }, 0);
    EXPECT_LT(s.levelDb, -50);

    // It starts again: capture resumes without a new selection.
    player = std::make_unique<TonePlayer>(playerPath, 660, 0.3);
    mark = channel->packetCount();
    s = channel->waitFor(
        mark, 660, 440, [](const ToneShares &s) { return s.first > 0.9 && s.second < 0.01; }, 0);
    EXPECT_GT(s.first, 0.9);
    EXPECT_LT(s.second, 0.01);
}

// Switching while both sources deliver: no switch waits on a delivery, the loopback thread
// always ends within its stop, and the microphone keeps flowing.
TEST_F(CaptureModeOnServer, ManySwitchesWhileCapturing)
{
    testsupport::TempDir dir;
    const std::string playerPath = copyOfTonePlayer(dir.path(), "capture_mode_player");
    TonePlayer other(TONE_PLAYER_PATH, 1000, 0.3);
    TonePlayer player(playerPath, 660, 0.3);
    struct Choice {
        int source;
        const char *player;
        int mode;
    };
    const Choice cycle[] = { { 1, "", 1 }, { 1, "", 2 }, { 2, playerPath.c_str(), 2 }, { 1, "", 3 },
        { 2, playerPath.c_str(), 3 } };
    auto *looptap = static_cast<Looptap *>(engine()->looptap);
    double slowestMs = 0;
    for (int i = 0; i < 200; ++i) {
        const Choice &c = cycle[i % 5];
        const auto begin = std::chrono::steady_clock::now();
        // Two hundred starts of the system sound's capture on a busy machine: now and then the
        // server is slow to take one.
        select(c.source, c.player, c.mode, true);
        const std::chrono::duration<double, std::milli> took
            = std::chrono::steady_clock::now() - begin;
        slowestMs = std::max(slowestMs, took.count());
        ASSERT_TRUE(looptap->lastStopJoined()) << "switch " << i << " left a thread behind";
    }
    RecordProperty("slowest_switch_ms", std::to_string(slowestMs));
    std::printf("slowest of 200 switches: %.1f ms\n", slowestMs);

    const int after = channel->packetCount();
    EXPECT_TRUE(channel->waitForPackets(after + 10)) << "the microphone stopped";
    // The last choice (player, karaoke) works.
    const ToneShares s = channel->waitFor(
        after, 660, 880, [](const ToneShares &s) { return s.first > 0.2 && s.second > 0.2; });
    EXPECT_GT(s.first, 0.2);
    EXPECT_GT(s.second, 0.2);
}

// The mixer road (forced) on a machine whose cards have no stereo-mix line: choosing system
// sound is refused with the reason, and the microphone alone goes on being recorded rather
// than a mode that records something else.
TEST_F(CaptureModeOnServer, MixerRoadWithoutAStereoMixLineRefusesSystemSound)
{
    TonePlayer other(TONE_PLAYER_PATH, 1000, 0.3);
    // The output open too, as in the program: the routing compares the two streams' cards.
    RecordingPlayerChannel player(stream);
    ASSERT_TRUE(stream->openPlayer(-1, &player));
    setenv("SONVIA_CAPTURE_ROAD", "mixer", 1);
    for (const int mode : { 2, 3 }) {
        SCOPED_TRACE(mode == 2 ? "accompaniment only" : "karaoke");
        const CaptureSettings systemSound = captureSettings(1, "", mode);
        CaptureError error {};
        EXPECT_FALSE(stream->setCaptureMode(&systemSound, &error));
        // Which step refuses depends on the cards the ALSA mixers show at that moment (-1211:
        // the card has no stereo-mix line; -5: the routing found no card to match the
        // microphone with, seen once on a loaded machine): a refusal it must be.
        EXPECT_LT(error.code, 0) << "refused";
        EXPECT_NE(error.message[0], '\0') << "a reason for the user";
        EXPECT_EQ(engine()->settings.mode, 1);
        const int mark = channel->packetCount();
        const ToneShares s = channel->waitFor(
            mark, 880, 1000, [](const ToneShares &s) { return s.first > 0.9 && s.second < 0.01; });
        EXPECT_GT(s.first, 0.9) << "the microphone is recorded";
        EXPECT_LT(s.second, 0.01) << "nothing else";
    }
    const CaptureSettings microphone = captureSettings(1, "", 1);
    stream->setCaptureMode(&microphone, nullptr);
    unsetenv("SONVIA_CAPTURE_ROAD");
    stream->closePlayer();
}

} // namespace
