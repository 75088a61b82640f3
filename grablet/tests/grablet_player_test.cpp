// Finding the player program from its path and telling its streams from others', without
// a sound server.
#include "grablet_p.h"
#include "playermatch.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using grablet::fileNameOf;
using grablet::streamBelongsTo;

namespace {

std::string ownExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace

TEST(GrabletPlayer, StreamsAreMatchedByBinaryOrByTheProcessExecutable)
{
    const std::string self = fileNameOf(ownExecutable());
    ASSERT_FALSE(self.empty());
    const std::string pid = std::to_string(getpid());
    struct Case {
        const char *name;
        const char *binary;
        const char *pid;
        std::string player;
        bool belongs;
    };
    const Case cases[] = {
        { "announced binary name", "kugou", nullptr, "kugou", true },
        { "binary name of another program", "pacat", nullptr, "kugou", false },
        { "executable behind the process id", "python3", pid.c_str(), self, true },
        { "process id of another program", nullptr, pid.c_str(), "kugou", false },
        { "process id that is not a number", nullptr, "12ab", self, false },
        { "process that does not exist", nullptr, "999999999", self, false },
        { "no properties at all", nullptr, nullptr, "kugou", false },
        { "no player chosen", "kugou", nullptr, "", false },
        { "names compare whole", "kugou2", nullptr, "kugou", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(streamBelongsTo(c.binary, c.pid, c.player), c.belongs) << c.name;
}

TEST(GrabletPlayer, FileNameOfAPath)
{
    EXPECT_EQ(fileNameOf("/usr/bin/player"), "player");
    EXPECT_EQ(fileNameOf("player"), "player");
    EXPECT_EQ(fileNameOf("/opt/播放器/音乐.bin"), "音乐.bin");
    EXPECT_EQ(fileNameOf("/usr/bin/"), "");
}

TEST(GrabletPlayer, FindPlayerNamesProgramFilesOnly)
{
    Grablet grablet;
    const std::string self = ownExecutable();
    const std::string tooLong(5000, 'a');
    EXPECT_EQ(grablet.findPlayer(nullptr), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer(""), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer("/usr/bin/"), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer(tooLong.c_str()), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer("/nonexistent/player"), Grablet::NoProgram);
    EXPECT_EQ(grablet.findPlayer("/tmp"), Grablet::NoProgram);

    const int id = grablet.findPlayer(self.c_str());
    EXPECT_GT(id, 0);
    EXPECT_EQ(grablet.findPlayer(self.c_str()), id) << "the same player keeps its id";
    const int other = grablet.findPlayer("/bin/sh");
    EXPECT_GT(other, 0);
    EXPECT_NE(other, id);

    // Starting without a format or with an id findPlayer never gave does nothing.
    grablet.start(id);
    grablet.start(-1);
    grablet.stop();
    EXPECT_EQ(grablet.attachedStream(), PA_INVALID_INDEX);
}
