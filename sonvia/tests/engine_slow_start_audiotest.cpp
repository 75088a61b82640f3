// A machine with no sound server, on no forced road, where PortAudio's start is slow: the
// engine is made without waiting for it, and Record records once it ends. The keeper, with no
// server to wait for, opens the microphone by itself once the start ends and tells it then;
// meanwhile nothing is said of a microphone that is there (not missing, not a lost server).
//
// This machine has no sound card: ALSA's default device here records the test server's
// microphone through ALSA's PulseAudio plug-in, named in an ALSA configuration of the test's
// own, while the engine's own server address leads nowhere. To the engine there is no server,
// and ALSA has a microphone. PortAudio's start is held by a shim linked ahead of PortAudio.
#include "cards_only_run.h"
#include "engine_test_support.h"
#include "mixer_test_alsa.h"
#include "notice_channel.h"
#include "portaudio_slow_start.h"

#include "audiostream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace enginetest;

namespace {

TEST(SlowPortAudioStart, RecordsOnceTheStartEndsWithNoServer)
{
    const char *fixture = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(fixture && *fixture) << "runs on the test's sound server";
    const CardsOnlyRun run(fixture);
    const testsupport::TempDir &folder = run.folder;
    const std::string gate = folder.path() + "/gate";
    setenv("SONVIA_TEST_PA_START_GATE", gate.c_str(), 1);

    auto engine = std::make_unique<AudioStream>();
    // The gate is still shut: a constructor that waited for the start could not have
    // returned before it gave up on it.
    ASSERT_TRUE(waitFor([&] { return portAudioStartHeld(gate.c_str()); }, 30000));
    NoticeChannel channel(engine.get());
    StreamsClosedAtExit closed(engine.get());
    EXPECT_FALSE(engine->openCapture(-1, &channel)) << "PortAudio has not started";
    EXPECT_FALSE(engine->startCapture());
    ASSERT_TRUE(portAudioStartHeld(gate.c_str()));

    std::ofstream(gate).flush();
    // Record, pressed once a second.
    bool started = false;
    for (int second = 0; second < 15 && !started; ++second) {
        started = engine->startCapture();
        if (!started)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_TRUE(started) << "Record records within 15 s of the start's end";
    EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= 5; }, 10000))
        << "the microphone's packets come";
    // Only that it is open: it was never missing, and no server was lost (there is none).
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { IAudioCaptureChannel::NotifyDeviceBack }));
    engine->stopCapture();

    struct Counter : IAudioEnumCB {
        int devices = 0;
        bool on_device(int status, int, bool, const char *) override
        {
            devices += status == 0;
            return true;
        }
    } counter;
    EXPECT_TRUE(engine->enumCaptureDevices(&counter));
    EXPECT_GT(counter.devices, 0) << "the device list works once PortAudio has started";
}

} // namespace
