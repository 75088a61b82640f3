// Building the engine: its process-wide pieces (clock, named mutex, plug-in loading, road
// probe), the log file and the starting state.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "platform/engine_clock.h"
#include "platform/named_mutex.h"
#include "platform/plugin_loader.h"
#include "log/logfile.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

// Checks the helpers an engine is built from by calling them directly, then builds whole
// AudioStream objects and reads their private state through d_func(). No test here reaches a sound
// server: the suite setup rules that out before the first one runs. The capture road and the log
// folder are process-wide settings, so tests that build an engine set both beforehand and unset
// the road afterwards, lest it leak into the next test.
class EngineConstruction : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useNoSoundServer(); }
};

TEST_F(EngineConstruction, NamedMutexNameSpellsThePidLowestBitFirst)
{
    // 5 is binary 101, so its three digits come first and 29 zeros fill up to 32. The length is 7
    // + 32 + 3 = 42.
    const std::string name = sonvia::namedMutexName(5);
    EXPECT_EQ(name, "Grablet101" + std::string(29, '0') + "End");
    EXPECT_EQ(name.size(), 42u);
    // With bit 31 set the pid_t is negative; its top bit must still be spelled, as the last digit.
    EXPECT_EQ(
        sonvia::namedMutexName(pid_t(0x80000001)), "Grablet1" + std::string(30, '0') + "1End");
}

TEST_F(EngineConstruction, NamedMutexLivesAsLongAsTheProcess)
{
    // The child reports through ready, then blocks on release, so it stays alive while the parent
    // looks at the name.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Called twice because a repeated call in the process that already holds the name must
        // succeed too.
        const char held = sonvia::createNamedMutex() && sonvia::createNamedMutex() ? 1 : 0;
        (void)!write(ready[1], &held, 1);
        char c;
        (void)!read(release[0], &c, 1);
        // Leaves without running the exit handlers and static destructors that the fork copied
        // from the test program.
        _exit(0);
    }
    char held = 0;
    // Blocks until the child has written, so the name is not looked up before it has been made.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 1);
    const std::string name = sonvia::namedMutexName(child);
    EXPECT_FALSE(abstractNameIsFree(name));
    (void)!write(release[1], "x", 1);
    // Returns only once the child has ended; checking the name earlier would race with its exit.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(abstractNameIsFree(name));
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        close(fd);
}

TEST_F(EngineConstruction, PluginsAreLoadedFromTheEngineFolderByAbsolutePath)
{
    const auto folders = sonvia::pluginFolders();
    ASSERT_FALSE(folders.empty());
    // File names are appended to the folder as they are, hence the leading and the trailing slash.
    EXPECT_EQ(folders.front().front(), '/');
    EXPECT_EQ(folders.front().back(), '/');
    EXPECT_EQ(access((folders.front() + "libsonvia.so").c_str(), F_OK), 0) << folders.front();

    void *module = sonvia::loadPlugin("libsonvia_testplugin.so");
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(dlsym(module, "sonviaTestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    dlclose(module);
    EXPECT_EQ(sonvia::loadPlugin("libsonvia_no_such_plugin.so"), nullptr);
    EXPECT_EQ(sonvia::loadPlugin("../bin/libsonvia_no_such_plugin.so"), nullptr);
}

TEST_F(EngineConstruction, ClockIsMonotonicMicroseconds)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t first = sonvia::engineClockMicroseconds();
    // Both sides are microseconds: 12 s and 500000000 ns make 12500000. The tolerance of 1e6 is
    // one second.
    EXPECT_NEAR(double(first), double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3, 1e6);
    int64_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        const int64_t t = sonvia::engineClockMicroseconds();
        // Equal values are allowed, as two readings can fall within the same microsecond.
        ASSERT_GE(t, previous);
        previous = t;
    }
}

TEST_F(EngineConstruction, EngineStartsInMicrophoneModeWithItsLog)
{
    testsupport::TempDir logs;
    // Two levels below a fresh folder: the log found further down proves that missing folders get
    // made.
    useLogFolder(logs.path() + "/nested/log");
    setenv("SONVIA_CAPTURE_ROAD", "mixer", 1);
    AudioStream engine;
    unsetenv("SONVIA_CAPTURE_ROAD");
    AudioStreamPrivate *d = engine.d_func();

    EXPECT_EQ(d->settings.source, 0);
    EXPECT_EQ(d->settings.player[0], '\0');
    EXPECT_EQ(d->settings.mode, 1);
    EXPECT_FALSE(d->loopbackRoad);
    EXPECT_EQ(d->looptap, nullptr); // the loopback plug-in is not even loaded on this road
    EXPECT_FALSE(d->decoderSpecificInfo.empty());
    EXPECT_EQ(d->work.capacity(), 4096);
    EXPECT_TRUE(d->players.empty());
    EXPECT_EQ(d->captureChannel, nullptr);

    const std::time_t now = std::time(nullptr);
    std::tm today {};
    localtime_r(&now, &today);
    // tm_year counts from 1900 and tm_mon from 0, and nothing is padded: tm_mon 2 and tm_mday 7
    // end the name in "-3-7.log".
    const std::string expected = logs.path() + "/nested/log/audioenc"
        + std::to_string(today.tm_year + 1900) + "-" + std::to_string(today.tm_mon + 1) + "-"
        + std::to_string(today.tm_mday) + ".log";
    EXPECT_EQ(access(expected.c_str(), F_OK), 0) << expected;
    useLogFolder(logs.path());
}

// Today's engine and decoder logs taken by things that are no regular files: the engine
// is made, records and plays without its logs, and no call waits for a reader.
TEST_F(EngineConstruction, EngineWorksWhenItsLogsAreNoRegularFiles)
{
    // Each case resists differently: opening a FIFO for writing blocks until a reader comes, a
    // folder cannot be opened for writing, and /dev/zero opens readily but is a device.
    struct Case {
        const char *name;
        bool (*make)(const std::string &path);
    } cases[] = {
        { "FIFO", [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; } },
        { "folder", [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; } },
        { "link to /dev/zero",
            [](const std::string &path) { return symlink("/dev/zero", path.c_str()) == 0; } },
    };
    const std::time_t now = std::time(nullptr);
    std::tm today {};
    localtime_r(&now, &today);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir logs;
        useLogFolder(logs.path());
        const std::string engineLog = LogFile::fileName(logs.path(), "audioenc", today);
        const std::string decoderLog = LogFile::fileName(logs.path(), "audiodec", today);
        ASSERT_TRUE(c.make(engineLog));
        ASSERT_TRUE(c.make(decoderLog));

        setenv("SONVIA_CAPTURE_ROAD", "loopback", 1);
        std::unique_ptr<AudioStream> engine;
        RecordingPlayerChannel *player = nullptr;
        // Runs on another thread so that a blocked open shows up as a timeout instead of hanging
        // the test.
        auto made = std::async(std::launch::async, [&] {
            engine = std::make_unique<AudioStream>();
            player = new RecordingPlayerChannel(engine.get());
            engine->addPlayerChannel(player);
        });
        // A generous bound that only an open waiting for a reader exceeds.
        const bool returned = made.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!returned) {
            // Let blocked opens through so that the test ends.
            for (const std::string &path : { engineLog, decoderLog }) {
                // Opening the read end releases a writer blocked on the FIFO; O_NONBLOCK keeps
                // this open from waiting for a writer itself.
                const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                if (reader >= 0)
                    ::close(reader);
            }
        }
        // The task fills engine and player by reference, so neither may be read before it has
        // ended, even after a timeout.
        made.wait();
        unsetenv("SONVIA_CAPTURE_ROAD");
        EXPECT_TRUE(returned) << "construction waited";
        AudioStreamPrivate *d = engine->d_func();
        EXPECT_FALSE(d->encoderLog.is_open());

        // Recording: the microphone's tone comes out as packets, and failures that are
        // logged go nowhere.
        RecordingCaptureChannel capture(engine.get());
        capture.setVolume(1.0f);
        d->captureChannel = &capture;
        d->settings.mode = 1;
        for (int i = 0; i < 4; ++i) {
            // The offset of i * 2048 frames continues the sine where the last buffer ended,
            // without a jump in phase.
            auto sine = testsupport::makeSine(880, 0.5, 2048, 2, 44100, size_t(i) * 2048);
            d->onCaptureBuffer(sine.data(), 2048);
        }
        // Four buffers go in; the bound leaves room for one that brings no packet.
        EXPECT_GE(capture.packets.size(), 3u);
        // Without an encoder, and with a null buffer, the next call has nothing to encode; the
        // test asks only that it returns.
        d->encoder.destroy();
        d->onCaptureBuffer(nullptr, 2048);
        d->captureChannel = nullptr;

        // Playing: a packet that does not decode is logged nowhere either.
        const unsigned char garbage[] = { 1, 2, 3, 4, 5, 6 };
        // True means the packet was taken, not that it could be decoded.
        EXPECT_TRUE(player->write(garbage, int(sizeof garbage), 4096, 0));
        // The order matters: the engine lets go of the player before it is deleted, and the
        // player, built on the engine, goes before the engine does.
        engine->removeChannel(player);
        delete player;
        engine.reset();
    }
}

TEST_F(EngineConstruction, MicrophoneModeIsAccepted)
{
    testsupport::TempDir logs;
    useLogFolder(logs.path());
    // Without a server the engine would take the mixer road, whose steps fail on a machine
    // without a sound card.
    setenv("SONVIA_CAPTURE_ROAD", "loopback", 1);
    AudioStream engine;
    CaptureError error {};
    // Null settings are refused. The same error object goes into the accepted call below, so its
    // code of 0 also shows that nothing of a refusal lingers.
    EXPECT_FALSE(engine.setCaptureMode(nullptr, &error));

    CaptureSettings settings {};
    settings.source = 2;
    std::memset(settings.player, 'p', sizeof settings.player); // no terminator
    settings.mode = 1;
    EXPECT_TRUE(engine.setCaptureMode(&settings, &error));
    unsetenv("SONVIA_CAPTURE_ROAD");
    EXPECT_EQ(error.code, 0);
    const CaptureSettings &stored = engine.d_func()->settings;
    EXPECT_EQ(stored.source, 2);
    EXPECT_EQ(stored.mode, 1);
    // strnlen returns the full size when it finds no terminator, so a smaller result proves that
    // the stored copy was cut and terminated, though the array passed in was filled to its last
    // byte.
    EXPECT_LT(strnlen(stored.player, sizeof stored.player), sizeof stored.player);
}

} // namespace
