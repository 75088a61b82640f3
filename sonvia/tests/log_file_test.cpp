// Engine log files: folder, dated names, line stamps, appending from several streams, and
// the damping of failures that repeat with every packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "log/logfile.h"
#include "log/repeatedfailurelog.h"
#include "test_environment.h"

namespace {

// Tests how log file names, stamps and folders are worked out, how log files are opened and
// shared, and how repeated failures are thinned out. The naming tests compare strings; the file
// tests write through LogFile into a temporary folder and read the result back with readLines.
// Fixed days come from date, so expected names don't depend on when the tests run. Tests that
// change environment variables do it through ScopedEnvironment, which puts them back at the end of
// its scope. The failure tests write to a string stream and need no file.
std::tm date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm t {};
    // std::tm counts years from 1900 and months from 0, so date(2011, 12, 9) stores 111, 11 and 9.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::vector<std::string> readLines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True when the line starts with a stamp shaped like "2012-01-02 08:05:03 ".
bool isStamped(const std::string &line)
{
    // A 'd' stands for one digit; every other character must match exactly. The shape is 20
    // characters long with its final space, which is the length the repeated-failure test cuts off
    // to get at the text.
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    // Keeps the loop below from indexing past the end of a short line. A longer line is fine,
    // since only its start is compared.
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // isdigit is undefined for negative values other than EOF, and a byte above 0x7F is
        // negative where char is signed, hence the cast.
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i]));
        if (shape[i] == 'd' ? !digit : line[i] != shape[i])
            return false;
    }
    return true;
}

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    // Saves the present value before changing it, so a name may be set more than once in one
    // scope. A value of nullopt clears the variable, which is not the same as setting it to an
    // empty string.
    void set(const char *name, std::optional<std::string> value)
    {
        const char *old = std::getenv(name);
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // after the setenv or unsetenv below.
        m_saved.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Undone newest first. If a variable was "a" and was set to "b" and then "c", the saved
        // values are "a" and "b"; going backwards restores "b" and then "a", while going forwards
        // would leave "b".
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The fifth of March gives 2011-3-5, not 2011-03-05, and a folder that already ends in a slash
// gets no second one.
TEST(LogFileTest, NamesCarryPrefixAndDateWithoutLeadingZeros)
{
    struct Case {
        std::string folder;
        std::string prefix;
        std::tm day;
        std::string expected;
    } cases[] = {
        { "/logs", "audiodec", date(2011, 12, 9), "/logs/audiodec2011-12-9.log" },
        { "/logs/", "audioenc", date(2011, 3, 5), "/logs/audioenc2011-3-5.log" },
        { "/logs", "audioenc", date(2012, 1, 2), "/logs/audioenc2012-1-2.log" },
        { "/logs", "audiodec", date(1999, 10, 31), "/logs/audiodec1999-10-31.log" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogFile::fileName(c.folder, c.prefix, c.day), c.expected);
}

// Unlike the file name, the stamp pads its fields, so it has a fixed width and the text of a line
// begins at a known column.
TEST(LogFileTest, StampKeepsLeadingZerosAndEndsWithASpace)
{
    EXPECT_EQ(logStamp(date(2012, 1, 2, 8, 5, 3)), "2012-01-02 08:05:03 ");
    EXPECT_EQ(logStamp(date(2011, 12, 31, 23, 59, 59)), "2011-12-31 23:59:59 ");
    // Without an argument the time isn't known to the test, so only the shape is checked.
    EXPECT_TRUE(isStamped(logStamp())) << logStamp();
}

// SONVIA_LOG_DIR wins and is used as it is, with a slash added if it has none. Next comes
// XDG_STATE_HOME, then .local/state under HOME, both with pemlo/log/ appended. An empty variable
// counts as unset, and a relative XDG_STATE_HOME is passed over.
TEST(LogFileTest, FolderFollowsTheEnvironment)
{
    struct Case {
        std::optional<std::string> logDir, stateHome, home;
        std::string expected;
    } cases[] = {
        { "/tmp/own", "/state", "/home/u", "/tmp/own/" },
        { "/tmp/own/", std::nullopt, "/home/u", "/tmp/own/" },
        { std::nullopt, "/state", "/home/u", "/state/pemlo/log/" },
        { std::nullopt, std::nullopt, "/home/u", "/home/u/.local/state/pemlo/log/" },
        { std::nullopt, "", "/home/u", "/home/u/.local/state/pemlo/log/" },
        { std::nullopt, "relative", "/home/u", "/home/u/.local/state/pemlo/log/" },
        { "", "/state", "/home/u", "/state/pemlo/log/" },
    };
    for (const Case &c : cases) {
        // Made anew for each case, and all three variables are set or cleared, so neither the
        // machine's own settings nor the previous case can decide the result.
        ScopedEnvironment env;
        env.set("SONVIA_LOG_DIR", c.logDir);
        env.set("XDG_STATE_HOME", c.stateHome);
        env.set("HOME", c.home);
        EXPECT_EQ(LogFile::folder(), c.expected);
    }
}

TEST(LogFileTest, DecodersOfOneDayAppendToOneFile)
{
    testsupport::TempDir temp;
    const std::string folder = temp.path() + "/state/pemlo/log"; // made on open
    const std::tm day = date(2011, 12, 9);
    {
        // Both objects hold the same file open at once, as two decoders in one process would.
        // Neither may truncate it or write over the other's lines.
        LogFile first;
        LogFile second;
        ASSERT_TRUE(first.open(folder, "audiodec", day));
        ASSERT_TRUE(second.open(folder, "audiodec", day));
        first << logStamp(date(2011, 12, 9, 8, 5, 3)) << "from out failed. code:" << -2
              << std::endl;
        // std::endl flushes each line as it is written, so the file's order is the order of these
        // calls and not that of the buffers being emptied.
        second << "second decoder " << -5 << std::endl;
        first << "first again" << std::endl;
    }
    {
        // A later engine on the same day appends instead of starting over.
        LogFile reopened;
        ASSERT_TRUE(reopened.open(folder, "audiodec", day));
        reopened << "next run" << std::endl;
    }
    const std::string path = folder + "/audiodec2011-12-9.log";
    // The four lines come from three LogFile objects; the last one shows that reopening kept the
    // earlier three.
    EXPECT_EQ(readLines(path),
        (std::vector<std::string> { "2011-12-09 08:05:03 from out failed. code:-2",
            "second decoder -5", "first again", "next run" }));
}

TEST(LogFileTest, TodaysFileInTheEnvironmentsFolder)
{
    testsupport::TempDir temp;
    ScopedEnvironment env;
    env.set("SONVIA_LOG_DIR", temp.path() + "/logs");
    LogFile log;
    // Opened without a day, so the log picks today's file by itself. The folder doesn't exist yet
    // and is made here.
    ASSERT_TRUE(log.open(LogFile::folder(), "audioenc"));
    log << logStamp() << "line" << std::endl;
    log.close();

    const std::time_t now = std::time(nullptr);
    std::tm today {};
    // The expected name uses the local date, not UTC; near midnight the two can differ by a day.
    localtime_r(&now, &today);
    const auto lines = readLines(LogFile::fileName(LogFile::folder(), "audioenc", today));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(isStamped(lines[0])) << lines[0];
}

TEST(LogFileTest, UnusableFolderDropsLinesQuietly)
{
    testsupport::TempDir temp;
    // A plain file stands where a parent folder is needed, so the folder can't be made even when
    // the tests run as root, whom permission bits would not stop.
    const std::string file = temp.path() + "/plain-file";
    std::ofstream(file) << "not a folder";
    LogFile log;
    EXPECT_FALSE(log.open(file + "/log", "audioenc"));
    log << logStamp() << "lost " << 1 << std::endl;
    EXPECT_FALSE(std::filesystem::exists(file + "/log"));

    // Writing without any call to open must be as harmless as writing after a failed one.
    LogFile neverOpened;
    neverOpened << "also lost" << std::endl;
}

// Today's log path taken by something that is no regular file: opening returns at once
// with the log off and a warning, and lines written to it go nowhere.
TEST(LogFileTest, OnlyARegularFileIsOpened)
{
    // make puts the obstacle at the given path and returns whether that worked, so a failed setup
    // isn't taken for a result of open.
    struct Case {
        const char *name;
        std::function<bool(const std::string &)> make;
    } cases[] = {
        { "FIFO", [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; } },
        { "folder", [](const std::string &path) { return std::filesystem::create_directory(path); } },
        { "link to /dev/null",
            [](const std::string &path) { return symlink("/dev/null", path.c_str()) == 0; } },
        { "link to /dev/zero",
            [](const std::string &path) { return symlink("/dev/zero", path.c_str()) == 0; } },
        { "link to a FIFO",
            [](const std::string &path) {
                // The FIFO lies beside the log path and only the link has the log's name, so
                // looking at the link itself would not reveal what is behind it.
                return mkfifo((path + ".fifo").c_str(), 0600) == 0
                    && symlink((path + ".fifo").c_str(), path.c_str()) == 0;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir temp;
        const std::tm day = date(2011, 12, 9);
        const std::string path = LogFile::fileName(temp.path(), "audiodec", day);
        ASSERT_TRUE(c.make(path));
        LogFile log;
        // Capturing starts before the other thread does, so that the warning from open can't slip
        // past.
        testing::internal::CaptureStderr();
        // Opening a FIFO for writing normally blocks until someone reads it. On a thread of its
        // own, such a wait becomes a failed expectation instead of a hung test.
        auto opened = std::async(std::launch::async, [&] { return log.open(temp.path(), "audiodec", day); });
        // A generous bound that only an open waiting for a reader exceeds.
        const bool returned = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!returned) {
            // Let the blocked open through so that the test ends.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            // The reader stays open until the blocked open has returned. O_NONBLOCK lets the
            // reader's own open return even with no writer there.
            opened.wait();
            if (reader >= 0)
                ::close(reader);
        }
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(returned) << "open waited";
        EXPECT_FALSE(opened.get());
        // The warning has to name the path, so that a user can find what is in the way.
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
        log << logStamp() << "lost " << 1 << std::endl;
    }

    // A link to a regular file elsewhere is followed.
    testsupport::TempDir temp;
    // Nothing exists at this path when the link is made, so open has to create the file through
    // the link.
    const std::string elsewhere = temp.path() + "/kept.log";
    ASSERT_EQ(symlink(elsewhere.c_str(), LogFile::fileName(temp.path(), "audiodec", date(2011, 12, 9)).c_str()), 0);
    {
        LogFile log;
        ASSERT_TRUE(log.open(temp.path(), "audiodec", date(2011, 12, 9)));
        log << "through the link" << std::endl;
    }
    EXPECT_EQ(readLines(elsewhere), std::vector<std::string> { "through the link" });
}

// The first failure of a run is written and the rest are only counted. The count is written when
// the run ends, either by a different failure or by a success.
TEST(RepeatedFailureLogTest, RepeatsAreCountedNotWritten)
{
    std::ostringstream out;
    RepeatedFailureLog failures;
    for (int i = 0; i < 200; ++i)
        failures.failure(out, "from out failed to encode. code:", -3);
    // Of 200 equal failures one was written, which leaves 199 still to report.
    EXPECT_EQ(failures.unreportedRepeats(), 199);
    failures.failure(out, "from out failed to encode. code:", -2); // another code: new run
    failures.failure(out, "from out failed to encode. code:", -2);
    // Ends the run of two with code -2 and writes its one repeat. The next success has no count
    // left and must write nothing.
    failures.success(out);
    failures.success(out); // nothing left to report
    failures.failure(out, "from out failed to encode. code:", -2); // a new run after success

    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(isStamped(line)) << line;
        // Drops the 20-character stamp, whose time differs from run to run.
        lines.push_back(line.substr(20));
    }
    EXPECT_EQ(lines,
        (std::vector<std::string> { "from out failed to encode. code:-3",
            "repeated 199 times: from out failed to encode. code:-3",
            "from out failed to encode. code:-2",
            "repeated 1 times: from out failed to encode. code:-2",
            "from out failed to encode. code:-2" }));
}

// With an interval of 10, 26 equal failures make one full line, a count after the 10th repeat and
// another after the 20th. That accounts for 21, and the last 5 stay pending.
TEST(RepeatedFailureLogTest, ALongRunIsCountedAtIntervals)
{
    std::ostringstream out;
    RepeatedFailureLog failures(10);
    for (int i = 0; i < 26; ++i)
        failures.failure(out, "from out failed to decode. code:", -2);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3); // first, +10, +10
    EXPECT_EQ(failures.unreportedRepeats(), 5);
    // Different text with the same code is a different failure.
    failures.failure(out, "other:", -2);
    // The change of text ended the old run, which wrote its 5 pending repeats and set the count
    // back to 0.
    EXPECT_NE(out.str().find("repeated 5 times"), std::string::npos);
    EXPECT_EQ(failures.unreportedRepeats(), 0);
}

} // namespace
