// An engine whose plug-in files are missing: it runs from a folder of its own that holds
// the engine library but no plug-in, still records the microphone, and reports each
// accompaniment source as unavailable.
#include "capture_mode_support.h"
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "platform/codepage936.h"
#include "platform/plugin_loader.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace capturemodetest;
using namespace enginetest;
namespace fs = std::filesystem;

namespace {

constexpr const char *ChildVariable = "CAPTURE_MODE_NOPLUGIN_CHILD";

void runWithoutPlugins()
{
    const std::string folder = std::getenv(ChildVariable);
    ASSERT_EQ(sonvia::pluginFolders().front(), folder + "/") << "not the engine copy";

    testsupport::TempDir logs;
    useLogFolder(logs.path());
    setenv("SONVIA_CAPTURE_ROAD", "loopback", 1);
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    AudioStreamPrivate *d = static_cast<AudioStream *>(stream)->d_func();
    EXPECT_EQ(d->looptap, nullptr);
    EXPECT_EQ(d->grablet, nullptr);

    ListeningChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    // The engine is new: on a busy machine its first connection to the server may take longer
    // than an opening waits, and the keeper opens the stream then.
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 10000));
    ASSERT_TRUE(stream->startCapture());

    struct Case {
        int source;
        const char *player;
        int mode;
        int code;
        const char *message;
    };
    const Case cases[] = {
        { 1, "", 2, -30, "没有找到系统声音采集组件，无法采集系统声音。" },
        { 2, "/bin/sh", 2, -40, "没有找到播放器声音采集组件，无法采集播放器声音。" },
        { 1, "", 3, -30, "没有找到系统声音采集组件，无法采集系统声音。" },
    };
    for (const Case &c : cases) {
        const CaptureSettings settings = captureSettings(c.source, c.player, c.mode);
        CaptureError error {};
        EXPECT_FALSE(stream->setCaptureMode(&settings, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(fromCodePage936(error.message), c.message);
    }

    // Karaoke without its accompaniment is the plain microphone.
    const ToneShares s = channel.waitFor(
        channel.packetCount(), 880, 1000, [](const ToneShares &s) { return s.first > 0.9; });
    EXPECT_GT(s.first, 0.9);

    const CaptureSettings microphone = captureSettings(1, "", 1);
    CaptureError error {};
    EXPECT_TRUE(stream->setCaptureMode(&microphone, &error));
    EXPECT_EQ(error.code, 0);
    stream->stopCapture();
    stream->closeCapture();
}

TEST(CaptureModeWithoutPlugins, MicrophoneStillRecordsAndSourcesAreUnavailable)
{
    if (std::getenv(ChildVariable)) {
        runWithoutPlugins();
        return;
    }
    // The engine looks for plug-ins beside itself and beside the program: copy both, and
    // nothing else, into a folder of their own and run the copy there.
    testsupport::TempDir dir;
    const std::string engineFolder = sonvia::pluginFolders().front();
    ASSERT_TRUE(fs::exists(engineFolder + "libgrablet.so")) << "the plug-ins are not built";
    std::string program = dir.path() + "/capture_mode_noplugin";
    fs::copy_file("/proc/self/exe", program);
    fs::permissions(program, fs::perms::owner_all);
    fs::copy_file(engineFolder + "libsonvia.so", dir.path() + "/libsonvia.so");

    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
            environment.emplace_back(*e);
    }
    environment.push_back("LD_LIBRARY_PATH=" + dir.path());
    environment.push_back(std::string(ChildVariable) + "=" + dir.path());
    std::vector<char *> envp;
    for (auto &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CaptureModeWithoutPlugins.*";
    char *argv[] = { program.data(), filter.data(), nullptr };
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the engine copy failed; see its output above";
}

} // namespace
