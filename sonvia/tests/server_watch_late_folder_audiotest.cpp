// A sound server whose socket's folder is made only when the server starts (PULSE_SERVER into
// a new folder, or a runtime folder made at login): the engine hears the server come as soon
// as its socket is there, as it does where the folder exists, not at its next retry, which
// comes only seconds later once no server has answered for a while.
#include "platform/loopback_probe.h"
#include "platform/server_watch.h"

#include "own_sound_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using sonvia::ServerWatch;

// Two folders that do not exist yet lie between the root and the socket's own folder.
testsupport::OwnSoundServer server("pulse-watch-late/made/later");

// The watch's retries without a server come at 0.1, 0.3, 0.7, 1.5, 3.1, 6.3 and 12.7 s: a
// server that comes at 6.6 s is found by a retry only 6 s later.
constexpr auto QuietBeforeTheServer = std::chrono::milliseconds(6600);
// Generous against the tenth of a second the socket's notice takes, well below a retry.
constexpr auto NoticedWithin = std::chrono::milliseconds(1500);

TEST(ServerWatchLateFolder, ServerInAFolderMadeLaterIsHeardAtOnce)
{
    server.stop(); // started by its constructor: the test makes it come later
    const std::filesystem::path top = std::filesystem::path(server.runtime()).parent_path().parent_path();
    std::filesystem::remove_all(top);
    ASSERT_FALSE(std::filesystem::exists(top));

    EXPECT_TRUE(sonvia::soundServerAbsent()) << "no server before its folder is made";
    std::this_thread::sleep_for(QuietBeforeTheServer);
    ASSERT_TRUE(sonvia::soundServerAbsent());

    auto started = std::async(std::launch::async, [] { return server.start(); });
    const std::string socket = server.runtime() + "/pulse/native";
    Clock::time_point appeared {};
    Clock::time_point heard {};
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < giveUp && heard == Clock::time_point {}) {
        if (appeared == Clock::time_point {} && std::filesystem::exists(socket))
            appeared = Clock::now();
        if (appeared != Clock::time_point {} && ServerWatch::presence() == ServerWatch::Presence::Ready)
            heard = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(started.get()) << "the server starts";
    ASSERT_NE(appeared, Clock::time_point {}) << "the socket appears";
    ASSERT_NE(heard, Clock::time_point {}) << "the server is heard at all";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(heard - appeared);
    std::cout << "the server was heard " << took.count() << " ms after its socket appeared\n";
    RecordProperty("heardAfterMs", int(took.count()));
    EXPECT_LT(took, NoticedWithin);
}

} // namespace
