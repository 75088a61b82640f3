#include "playermatch.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace grablet {

std::string fileNameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string executableNameOfProcess(const char *pid)
{
    if (!pid || !*pid)
        return {};
    char *end = nullptr;
    const long value = std::strtol(pid, &end, 10);
    if (*end != '\0' || value <= 0)
        return {};
    const std::string link = "/proc/" + std::to_string(value) + "/exe";
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string path(target, size_t(length));
    // A program whose file was replaced while it runs still counts as that program.
    static const char deleted[] = " (deleted)";
    const size_t suffix = sizeof deleted - 1;
    if (path.size() > suffix && path.compare(path.size() - suffix, suffix, deleted) == 0)
        path.resize(path.size() - suffix);
    return fileNameOf(path);
}

bool streamBelongsTo(const char *binary, const char *pid, const std::string &playerFileName)
{
    if (playerFileName.empty())
        return false;
    if (binary && playerFileName == binary)
        return true;
    return executableNameOfProcess(pid) == playerFileName;
}

} // namespace grablet
