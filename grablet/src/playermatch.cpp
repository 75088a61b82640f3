#include "playermatch.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace grablet {

namespace {

// "/proc/<pid>/exe" for a stream's process id property; "" when it names no process.
std::string processExeLink(const char *pid)
{
    if (!pid || !*pid)
        return {};
    char *end = nullptr;
    const long value = std::strtol(pid, &end, 10);
    if (*end != '\0' || value <= 0 || value > INT_MAX)
        return {};
    return "/proc/" + std::to_string(value) + "/exe";
}

bool namesPlayer(const std::string &name, const PlayerProgram &player)
{
    return !name.empty() && (name == player.givenName || name == player.resolvedName);
}

} // namespace

std::string fileNameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

PlayerProgram PlayerProgram::fromPath(const std::string &path)
{
    PlayerProgram player;
    player.givenName = fileNameOf(path);
    if (char *resolved = realpath(path.c_str(), nullptr)) {
        player.resolvedPath = resolved;
        player.resolvedName = fileNameOf(player.resolvedPath);
        std::free(resolved);
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        player.device = info.st_dev;
        player.inode = info.st_ino;
        player.identified = true;
    }
    return player;
}

std::string executableOfProcess(const char *pid)
{
    const std::string link = processExeLink(pid);
    if (link.empty())
        return {};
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
    return path;
}

bool streamBelongsTo(const char *binary, const char *pid, const PlayerProgram &player)
{
    if (player.givenName.empty())
        return false;
    // The announced binary name is that of the executable, links already followed.
    if (binary && namesPlayer(binary, player))
        return true;
    const std::string link = processExeLink(pid);
    if (link.empty())
        return false;
    // The same file, whatever name it was started or found by (hard links too).
    struct stat info;
    if (player.identified && stat(link.c_str(), &info) == 0 && info.st_dev == player.device
        && info.st_ino == player.inode)
        return true;
    return namesPlayer(fileNameOf(executableOfProcess(pid)), player);
}

} // namespace grablet
