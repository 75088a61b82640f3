// Finding the player program from its path and telling its streams from others', without
// a sound server.
#include "grablet_p.h"
#include "playermatch.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using grablet::fileNameOf;
using grablet::PlayerProgram;
using grablet::streamBelongsTo;
namespace fs = std::filesystem;

namespace {

// The running test doubles as the player, since its pid and its executable are both known.
// readlink adds no terminating zero, so the string is built from the returned length; a failed
// call gives an empty string, which callers must check for.
std::string ownExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace

// Players named through symbolic links: both the player's path and the stream's side are
// compared as the executables they resolve to.
TEST(GrabletPlayer, StreamsAreMatchedByTheExecutableTheyResolveTo)
{
    const std::string self = ownExecutable();
    ASSERT_FALSE(self.empty());
    const std::string pid = std::to_string(getpid());
    testsupport::TempDir temp;
    const fs::path dir = temp.path();
    // A text file is enough, because nothing here is run: the links only need an existing target
    // to resolve to.
    std::ofstream(dir / "pacat") << "a player program";
    fs::create_symlink("pacat", dir / "paplay");
    fs::create_symlink("paplay", dir / "chain");
    fs::create_symlink(self, dir / "self-link");
    fs::create_directory(dir / "sub");
    // A relative target counts from the folder holding the link, so sub/up leads to self-link in
    // the parent folder and from there to the test's executable.
    fs::create_symlink("../self-link", dir / "sub" / "up");
    fs::create_symlink("missing", dir / "dangling");
    // Same bytes at another path: the case that uses it expects no match, so content must not
    // decide.
    fs::copy_file(self, dir / "copy-of-self");
    auto at = [&](const char *name) { return (dir / name).string(); };

    // A null binary or pid stands for a property the stream does not announce. Both point into
    // literals or the pid string above, which outlives the table, while player owns its text
    // because at() returns a temporary.
    struct Case {
        const char *name;
        const char *binary;
        const char *pid;
        std::string player;
        bool belongs;
    };
    // Either property can be enough: the python3 row has the wrong binary name but matches through
    // its pid. 12ab must not be read as 12, and 999999999 lies above the highest pid Linux hands
    // out.
    const Case cases[] = {
        { "binary of the link's target", "pacat", nullptr, at("paplay"), true },
        { "binary named like the link", "paplay", nullptr, at("paplay"), true },
        { "link to a link", "pacat", nullptr, at("chain"), true },
        { "binary of another program", "kugou", nullptr, at("paplay"), false },
        { "process behind an absolute link", nullptr, pid.c_str(), at("self-link"), true },
        { "process behind a relative link in another folder", nullptr, pid.c_str(),
            at("sub/up"), true },
        { "process behind the program's own path", "python3", pid.c_str(), self, true },
        { "process of another program", nullptr, pid.c_str(), at("paplay"), false },
        { "a copy under another name is another program", nullptr, pid.c_str(),
            at("copy-of-self"), false },
        { "link that points nowhere", nullptr, pid.c_str(), at("dangling"), false },
        { "announced binary of a path that does not exist", "kugou", nullptr,
            "/opt/kugou/kugou", true },
        { "process id that is not a number", nullptr, "12ab", self, false },
        { "process that does not exist", nullptr, "999999999", self, false },
        { "no properties at all", nullptr, nullptr, at("paplay"), false },
        { "no player chosen", "kugou", nullptr, "", false },
        { "names compare whole", "pacat2", nullptr, at("paplay"), false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(streamBelongsTo(c.binary, c.pid, PlayerProgram::fromPath(c.player)), c.belongs)
            << c.name;
    }
}

TEST(GrabletPlayer, FileNameOfAPath)
{
    EXPECT_EQ(fileNameOf("/usr/bin/player"), "player");
    EXPECT_EQ(fileNameOf("player"), "player");
    EXPECT_EQ(fileNameOf("/opt/播放器/音乐.bin"), "音乐.bin");
    // A path ending in a slash has no file name, which is why findPlayer answers NoPath for it in
    // the next test.
    EXPECT_EQ(fileNameOf("/usr/bin/"), "");
}

TEST(GrabletPlayer, FindPlayerNamesProgramFilesOnly)
{
    Grablet grablet;
    const std::string self = ownExecutable();
    // Longer than the 4096 bytes Linux allows for a path, and expected to count as no path, not as
    // a missing program.
    const std::string tooLong(5000, 'a');
    EXPECT_EQ(grablet.findPlayer(nullptr), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer(""), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer("/usr/bin/"), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer(tooLong.c_str()), Grablet::NoPath);
    EXPECT_EQ(grablet.findPlayer("/nonexistent/player"), Grablet::NoProgram);
    // It exists and has a file name, but it is a folder.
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
    // PA_INVALID_INDEX is libpulse's mark for no index, so no stream was attached.
    EXPECT_EQ(grablet.attachedStream(), PA_INVALID_INDEX);
}
