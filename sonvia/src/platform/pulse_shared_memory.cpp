#include "platform/pulse_shared_memory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace sonvia {
namespace {

bool readable(const std::string &path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The file libpulse would read: the one PULSE_CLIENTCONFIG names, else the user's, else the
// system's. Empty where it would read none.
std::string usersClientConfig()
{
    if (std::getenv("PULSE_CLIENTCONFIG"))
        return readable(env("PULSE_CLIENTCONFIG")) ? env("PULSE_CLIENTCONFIG") : "";
    std::vector<std::string> candidates;
    if (std::getenv("PULSE_CONFIG_PATH")) {
        candidates.push_back(env("PULSE_CONFIG_PATH") + "/client.conf");
    } else {
        const std::string home = env("HOME");
        if (!home.empty())
            candidates.push_back(home + "/.pulse/client.conf");
        const std::string configHome = env("XDG_CONFIG_HOME");
        candidates.push_back(
            (configHome.empty() ? home + "/.config" : configHome) + "/pulse/client.conf");
    }
    candidates.push_back("/etc/pulse/client.conf");
    for (const std::string &candidate : candidates) {
        if (readable(candidate))
            return candidate;
    }
    return "";
}

// The "<file>.d/*.conf" libpulse reads after the file, in its order; it would look for them
// beside our file instead.
std::vector<std::string> dropIns(const std::string &file)
{
    std::vector<std::string> found;
    const std::string folder = file + ".d";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0
            && readable(folder + "/" + name))
            found.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string g_ownFile;

} // namespace

void keepPulseClientsOffSharedMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // First as well as last: libpulse stops reading at a line it cannot take, here and in
        // any file taken in.
        std::string text = "enable-shm = no\n";
        std::string users = usersClientConfig();
        if (!users.empty() && users[0] != '/') {
            // Taken in from our folder, a relative name would be read from there.
            char cwd[4096];
            if (!getcwd(cwd, sizeof cwd))
                return;
            users = std::string(cwd) + "/" + users;
        }
        if (!users.empty()) {
            std::vector<std::string> files = dropIns(users);
            files.insert(files.begin(), users);
            for (const std::string &file : files) {
                // A line ends a path: such a name cannot be taken in, and is left out.
                if (file.find('\n') == std::string::npos)
                    text += ".include " + file + "\n";
            }
        }
        // Last, so that no file taken in turns it on again.
        text += "enable-shm = no\n";

        // The user's own runtime folder, else a temporary one: a name nobody can guess, made by
        // us alone and readable by us alone.
        for (const std::string &folder :
            { env("XDG_RUNTIME_DIR"), env("TMPDIR"), std::string("/tmp") }) {
            if (folder.empty())
                continue;
            std::string path = folder + "/sonvia-pulse-client-XXXXXX";
            const int fd = mkstemp(path.data());
            if (fd < 0)
                continue;
            const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
            close(fd);
            if (!written) {
                unlink(path.c_str());
                continue;
            }
            g_ownFile = path;
            setenv("PULSE_CLIENTCONFIG", g_ownFile.c_str(), 1);
            std::atexit([] { unlink(g_ownFile.c_str()); });
            return;
        }
    });
}

} // namespace sonvia
