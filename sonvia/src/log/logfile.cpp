#include "logfile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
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
    // A folder that cannot be made leaves the stream failed below; the engine runs on.
    std::ofstream::open(fileName(folder, prefix, date), std::ios::out | std::ios::app);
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
