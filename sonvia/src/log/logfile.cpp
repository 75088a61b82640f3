#include "logfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
}

void warnLogOff(const std::string &path, const char *reason)
{
    std::fprintf(stderr, "sonvia: not logging to %s: %s\n", path.c_str(), reason);
}

// Opens `path` for appending, creating it, when it is a regular file; never blocks: a FIFO
// without a reader would hold the caller, the GUI thread, for ever. Returns the path the
// stream is to open (the descriptor `fd`), "" when the log stays off.
std::string regularFileToOpen(const std::string &path, int &fd)
{
    struct stat info;
    // Devices are not even opened: opening one may have effects of its own.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        warnLogOff(path, "not a regular file");
        return {};
    }
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
        0666);
    if (fd < 0) {
        // Anything but a regular file put there meanwhile; otherwise a plain failure, which
        // stays quiet as before.
        if (errno == ENXIO || errno == EISDIR)
            warnLogOff(path, std::strerror(errno));
        return {};
    }
    // What was opened is what counts: the path may have changed since it was looked at.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        warnLogOff(path, "not a regular file");
        return {};
    }
    // The stream opens the very file held by the descriptor.
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string LogFile::folder()
{
    std::string path = environment("SONVIA_LOG_DIR");
    if (path.empty()) {
        const std::string state = environment("XDG_STATE_HOME");
        // The XDG rules ignore a relative XDG_STATE_HOME.
        if (!state.empty() && state.front() == '/')
            path = state + "/pemlo/log";
        else
            path = environment("HOME") + "/.local/state/pemlo/log";
    }
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string LogFile::fileName(
    const std::string &folder, const std::string &prefix, const std::tm &date)
{
    std::string name = folder;
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += prefix + std::to_string(date.tm_year + 1900) + '-' + std::to_string(date.tm_mon + 1)
        + '-' + std::to_string(date.tm_mday) + ".log";
    return name;
}

bool LogFile::open(std::string folder, std::string prefix)
{
    return open(folder, prefix, localNow());
}

bool LogFile::open(const std::string &folder, const std::string &prefix, const std::tm &date)
{
    if (is_open())
        close();
    clear();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that cannot be made, or a path that is no regular file, leaves the stream
    // failed; the engine runs on.
    const std::string path = fileName(folder, prefix, date);
    int fd = -1;
    const std::string target = regularFileToOpen(path, fd);
    if (target.empty()) {
        setstate(std::ios::failbit);
    } else {
        std::ofstream::open(target, std::ios::out | std::ios::app);
        if (fail()) // without /proc: the file was found regular just now
            std::ofstream::open(path, std::ios::out | std::ios::app);
    }
    if (fd >= 0)
        ::close(fd);
    return !fail() && !bad();
}

std::string logStamp()
{
    return logStamp(localNow());
}

std::string logStamp(const std::tm &time)
{
    char text[64];
    const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S ", &time);
    return std::string(text, length);
}
