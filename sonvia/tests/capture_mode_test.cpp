// Capture mode selection on the loopback road without a sound server: which settings are
// taken, and the code and GBK message of each accompaniment that cannot start.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "platform/codepage936.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace enginetest;

namespace {

std::string ownExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

class CaptureModeWithoutServer : public OfflineEngineTest {
protected:
    static void SetUpTestSuite()
    {
        // The road is decided at construction and at every change; without a server it would
        // be the mixer road.
        setenv("SONVIA_CAPTURE_ROAD", "loopback", 1);
        OfflineEngineTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        OfflineEngineTest::TearDownTestSuite();
        unsetenv("SONVIA_CAPTURE_ROAD");
    }

    static std::string log()
    {
        std::string text;
        for (const auto &entry : std::filesystem::directory_iterator(logs->path())) {
            std::ifstream file(entry.path());
            std::stringstream content;
            content << file.rdbuf();
            text += content.str();
        }
        return text;
    }
};

TEST_F(CaptureModeWithoutServer, PluginsAreLoadedOnTheLoopbackRoad)
{
    AudioStreamPrivate *d = engine->d_func();
    EXPECT_TRUE(d->loopbackRoad);
    EXPECT_NE(d->looptap, nullptr);
    EXPECT_NE(d->grablet, nullptr);
}

TEST_F(CaptureModeWithoutServer, SettingsAndTheReasonsTheyFail)
{
    const std::string self = ownExecutable();
    struct Case {
        const char *name;
        int source;
        std::string player;
        int mode;
        bool accepted;
        bool stored;
        int code;
        const char *message;
    };
    const char *invalid = "采集设置无效。";
    const char *playerNotFound = "没有找到播放器程序，请重新选择播放器。";
    const char *waits = "声音服务没有响应，伴奏将在声音服务恢复后开始采集。";
    const Case cases[] = {
        { "microphone only", 1, "", 1, true, true, 0, "" },
        { "microphone only ignores the source", 0, "", 1, true, true, 0, "" },
        { "microphone only with a player chosen", 2, "/nonexistent/player", 1, true, true, 0, "" },
        // Kept for the server, which the engine waits for: what is recorded stays as it was.
        { "system sound without a server to record", 1, "", 2, true, false, 1, waits },
        { "karaoke over system sound without a server", 1, "", 3, true, false, 1, waits },
        // A refused source leaves what was recorded before as it was.
        { "a player that does not exist", 2, "/nonexistent/player", 2, false, false, -41,
            playerNotFound },
        { "no player path at all", 2, "", 3, false, false, -41, playerNotFound },
        // The player's streams are followed once a server answers.
        { "a player program that exists, without a server", 2, self, 3, true, false, 1, waits },
        { "unknown source", 3, "", 2, false, false, -21, invalid },
        { "mode 0", 1, "", 0, false, false, -21, invalid },
        { "mode 4", 1, "", 4, false, false, -21, invalid },
    };
    AudioStreamPrivate *d = engine->d_func();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureSettings before = d->settings;
        CaptureSettings settings {};
        settings.source = c.source;
        std::strncpy(settings.player, c.player.c_str(), sizeof settings.player - 1);
        settings.mode = c.mode;
        CaptureError error {};
        EXPECT_EQ(engine->setCaptureMode(&settings, &error), c.accepted);
        EXPECT_EQ(error.code, c.code);
        // The message is code page 936, as the application shows it.
        EXPECT_EQ(std::string(error.message), toCodePage936(c.message));
        EXPECT_EQ(fromCodePage936(error.message), c.message);
        // A choice met while the keeper tries the kept one is made a moment later.
        const CaptureSettings &expected = c.stored ? settings : before;
        const int expectedMode = c.stored && !c.accepted ? 1 : expected.mode;
        waitFor([&] {
            std::lock_guard<std::recursive_mutex> guard(d->engineLock);
            return d->settings.source == expected.source && d->settings.mode == expectedMode
                && std::strcmp(d->settings.player, expected.player) == 0;
        });
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        EXPECT_EQ(d->settings.source, expected.source);
        EXPECT_EQ(d->settings.mode, expectedMode);
        EXPECT_STREQ(d->settings.player, expected.player);
    }
    const std::string text = log();
    EXPECT_NE(text.find("Avrt:系统声音"), std::string::npos);
    EXPECT_NE(text.find("Avrt:播放器声器/nonexistent/player"), std::string::npos);
    EXPECT_NE(text.find("the choice waits for it"), std::string::npos);
}

TEST_F(CaptureModeWithoutServer, PlayerPathIsReadWithinItsField)
{
    // 260 bytes without a terminator, directly followed by the mode: the path is taken as
    // its first 259 bytes.
    CaptureSettings settings {};
    settings.source = 2;
    std::memset(settings.player, 'p', sizeof settings.player);
    settings.mode = 2;
    CaptureError error {};
    EXPECT_FALSE(engine->setCaptureMode(&settings, &error));
    EXPECT_EQ(error.code, -41);
    // A refused path is not stored: the log shows what was read.
    EXPECT_NE(log().find("Avrt:播放器声器" + std::string(259, 'p') + "\n"), std::string::npos);

    EXPECT_FALSE(engine->setCaptureMode(nullptr, &error));
    EXPECT_FALSE(engine->setCaptureMode(nullptr, nullptr));
    // Without an error record the failure is still reported by the result.
    settings.mode = 4;
    EXPECT_FALSE(engine->setCaptureMode(&settings, nullptr));
}

TEST_F(CaptureModeWithoutServer, AMissingPlayerIsRefusedWhileAnotherChangeIsUnderWay)
{
    // The keeper's try of a kept choice holds the change lock; on a busy machine it can hold
    // it past the window's bound.
    AudioStreamPrivate *d = engine->d_func();
    std::lock_guard<sonvia::BoundedLock> anotherChange(d->modeLock);
    for (const char *player : { "/nonexistent/player", "", "/tmp" }) {
        SCOPED_TRACE(player);
        CaptureSettings settings {};
        settings.source = 2;
        std::strncpy(settings.player, player, sizeof settings.player - 1);
        settings.mode = 3;
        CaptureError error {};
        EXPECT_FALSE(engine->setCaptureMode(&settings, &error));
        EXPECT_EQ(error.code, -41);
        EXPECT_EQ(fromCodePage936(error.message), "没有找到播放器程序，请重新选择播放器。");
    }
}

} // namespace
