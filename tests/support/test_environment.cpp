/*
 * Gives tests scratch folders that vanish with their object, and measures the test process through
 * /proc. Thread and descriptor counts come from listing folders there, and busy threads from two
 * snapshots of each thread's processor time taken a given interval apart. The /proc parts need
 * Linux.
 */
#include "test_environment.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    namespace fs = std::filesystem;
    const char *base = std::getenv("VOCAMIX_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    // mkdtemp writes the unique name over the six X's in place, so it gets the string's own
    // buffer.
    std::string pattern = (root / "vocamix-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + root.string());
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure there rather than throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

int entriesIn(const char *folder)
{
    int count = 0;
    if (DIR *dir = opendir(folder)) {
        // Leaves out "." and "..", which readdir lists too.
        while (dirent *entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

struct ThreadState {
    long ticks = 0; // user and system time
    int policy = 0;
};

// Every thread's processor time and scheduling, from /proc.
std::map<int, ThreadState> threadStates()
{
    std::map<int, ThreadState> states;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return states;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        std::getline(file, line);
        // The fields after the name, which may itself hold spaces: the state is field 3.
        const size_t nameEnd = line.rfind(')');
        // A thread that ended after it was listed leaves an empty line and is skipped.
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(line.substr(nameEnd + 1));
        std::string field;
        ThreadState state;
        // Fields 14 and 15 are user and system time in clock ticks, and 41 is the scheduling
        // policy.
        for (int number = 3; fields >> field; ++number) {
            if (number == 14 || number == 15)
                state.ticks += std::stol(field);
            else if (number == 41)
                state.policy = std::stoi(field);
        }
        states[std::atoi(entry->d_name)] = state;
    }
    closedir(dir);
    return states;
}

} // namespace

int busyThreadsNotIdle(double seconds, double share)
{
    const auto before = threadStates();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = threadStates();
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    int busy = 0;
    for (const auto &[thread, state] : after) {
        // A thread started during the interval has no first reading to compare with; one that
        // ended is absent from `after`. Neither is counted.
        const auto earlier = before.find(thread);
        if (earlier == before.end() || state.policy == SCHED_IDLE)
            continue;
        // At 100 ticks a second, 30 ticks over 2 s are 0.3 s, which is above a share of 0.1 (0.2
        // s) and counts.
        busy += double(state.ticks - earlier->second.ticks) / ticksPerSecond > share * seconds;
    }
    return busy;
}

int threadCount()
{
    return entriesIn("/proc/self/task");
}

int descriptorCount()
{
    // Less the one the listing itself holds open.
    return entriesIn("/proc/self/fd") - 1;
}

} // namespace testsupport
