// With no sound server to reach there are no devices: every open fails cleanly and the
// rest of the engine goes on working.
#include "engine_test_support.h"

#include "audiocapture.h"
#include "audioplayer.h"
#include "audiostream.h"
#include "platform/loopback_probe.h"
#include "platform/portaudio_setup.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace enginetest;

namespace {

// The setup runs once for the whole suite, not before each test, so a test that changes the
// environment must put it back itself.
class NoSoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useNoSoundServer();
        // A value inherited from the shell would override the answer that the last test expects to
        // follow from the server alone.
        unsetenv("SONVIA_CAPTURE_ROAD");
    }
};

TEST_F(NoSoundServer, DevicesDoNotOpen)
{
    ASSERT_TRUE(sonvia::initialisePortAudio());
    // With an empty device list even index 0 is past the end.
    for (int device : { -1, 0, 5, 1000 }) {
        SCOPED_TRACE(device);
        AudioCapture capture;
        EXPECT_FALSE(capture.open(device, 44100));
        EXPECT_FALSE(capture.isOpen());
        EXPECT_FALSE(capture.isIdle());
        EXPECT_FALSE(capture.start());
        capture.stop(); // harmless without a stream
        capture.close();
        AudioPlayer player;
        EXPECT_FALSE(player.open(device, 44100));
        EXPECT_FALSE(player.start());
        EXPECT_EQ(player.sampleRate(), 0);
    }
    // Reached even when a check above fails, since EXPECT, unlike ASSERT, does not leave the test.
    sonvia::terminatePortAudio();
}

TEST_F(NoSoundServer, EngineOpensNothingAndKeepsWorking)
{
    // Locals are destroyed in reverse order: the channels go before the engine they point to, and
    // the folder goes last.
    testsupport::TempDir logs;
    useLogFolder(logs.path());
    AudioStream engine;
    RecordingCaptureChannel capture(&engine);
    RecordingPlayerChannel player(&engine);
    EXPECT_FALSE(engine.openCapture(-1, &capture));
    EXPECT_FALSE(engine.startCapture());
    engine.stopCapture();
    EXPECT_FALSE(engine.openPlayer(-1, &player));
    EXPECT_FALSE(engine.startPlayer());
    EXPECT_FALSE(engine.addPlayerChannel(&player));
    engine.stopPlayer();
    engine.closePlayer();
    engine.closeCapture();

    struct Counter : IAudioEnumCB {
        int calls = 0;
        bool on_device(int, int, bool, const char *) override { return ++calls, true; }
    } counter;
    // PortAudio starts in the background, however long it takes: until then a walk says so.
    ASSERT_TRUE(waitFor([&] { return engine.enumCaptureDevices(&counter); }, 60000));
    // Walks made while waiting may have counted too; from here only the two below do. True with
    // zero calls means a finished walk over an empty list.
    counter.calls = 0;
    EXPECT_TRUE(engine.enumCaptureDevices(&counter));
    EXPECT_TRUE(engine.enumPlayerDevices(&counter));
    EXPECT_EQ(counter.calls, 0);
    // The same walk has just succeeded with a callback, so the null pointer alone makes this one
    // fail.
    EXPECT_FALSE(engine.enumCaptureDevices(nullptr));
}

TEST_F(NoSoundServer, LoopbackRoadFollowsTheServerUnlessForced)
{
    EXPECT_FALSE(sonvia::loopbackAvailable());
    // The last argument, 1, replaces any existing value. The answer changes within one process, so
    // it is not fixed by the first call.
    setenv("SONVIA_CAPTURE_ROAD", "loopback", 1);
    EXPECT_TRUE(sonvia::loopbackAvailable());
    setenv("SONVIA_CAPTURE_ROAD", "mixer", 1);
    EXPECT_FALSE(sonvia::loopbackAvailable());
    unsetenv("SONVIA_CAPTURE_ROAD");
}

} // namespace
