// The engine's streams share no memory with the sound server. PulseAudio hands audio that one
// client gave it on to another by reference where both offer shared memory; it cannot do that
// for the memory of a third client (it says so in its log and copies), and when that client's
// stream then ends it may abort on an assertion, taking the server and every stream with it.
// The microphone's stream may record a source that carries another program's sound, and the
// output's may be recorded by another program: neither may take part in that. The server is
// this program's own, since the test reads its log.
#include "engine_test_support.h"
#include "notice_channel.h"

#include "own_sound_server.h"
#include "pulse_recorder.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace enginetest;
using testsupport::TonePlayer;

namespace {

testsupport::OwnSoundServer server("pulse-engine-shared-memory");

std::string serverLog()
{
    std::ifstream in(server.runtime() + "/pulse.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tone player's stream is on the server.
bool playerPlays()
{
    std::string inputs;
    testsupport::pactl({ "list", "short", "sink-inputs" }, &inputs);
    return inputs.find("protocol-native") != std::string::npos;
}

class SharedMemory : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        if (!onServerRoad())
            GTEST_SKIP() << "on PortAudio's road the streams are ALSA's plug-in's connections";
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        if (!std::ifstream(server.runtime() + "/pulse.log"))
            GTEST_SKIP() << "the server keeps no log of its own (PipeWire)";
        logFrom = serverLog().size();
    }
    void TearDown() override
    {
        stream->closeCapture();
        stream->closePlayer();
        if (IsSkipped())
            return;
        const std::string said = serverLog().substr(logFrom);
        EXPECT_EQ(said.find("Cannot send block reference"), std::string::npos)
            << "the server handed another client's memory on by reference";
        EXPECT_EQ(said.find("Assertion"), std::string::npos) << "the server aborted";
        EXPECT_TRUE(server.running());
    }

    // Where the server's log stood when the test began.
    size_t logFrom = 0;
};

// A microphone that is the monitor of what another program plays (a virtual microphone), the
// program starting and ending under the recording.
TEST_F(SharedMemory, TheMicrophoneRecordsAnotherProgramsSound)
{
    ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
    ASSERT_TRUE(channel.started([&] { return stream->startCapture(); }, 0));
    setenv("VOCAMIX_TONE_PLAYER_SHARED_MEMORY", "1", 1);
    for (int round = 0; round < 3; ++round) {
        auto player = std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 660, 0.5, "mic_feed");
        ASSERT_TRUE(player->running());
        // A second of the take once the player plays.
        ASSERT_TRUE(waitFor([&] { return playerPlays(); }, 60000)) << "round " << round;
        const int from = channel.packets.load();
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= from + 22; }, 60000));
    }
    unsetenv("VOCAMIX_TONE_PLAYER_SHARED_MEMORY");
    stream->stopCapture();
    ASSERT_TRUE(server.pactl("set-default-source test_mic"));
}

// Another program records what the engine plays, and the playback ends under it.
TEST_F(SharedMemory, TheOutputIsRecordedByAnotherProgram)
{
    testsupport::SourceRecording other(testsupport::defaultSinkMonitor(), 1024);
    ASSERT_TRUE(other.waitForFrames(4096));
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
        ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
        const int from = player.buffers.load();
        const size_t recorded = other.frames();
        EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= from + 20; }, 60000));
        EXPECT_TRUE(other.waitForFrames(recorded + 8192));
        stream->stopPlayer();
        stream->closePlayer();
    }
}

} // namespace
