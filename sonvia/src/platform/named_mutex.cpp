#include "platform/named_mutex.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sonvia {

std::string namedMutexName(pid_t pid)
{
    std::string name = "Grablet";
    const auto bits = uint32_t(pid);
    for (int bit = 0; bit < 32; ++bit)
        name += (bits >> bit) & 1u ? '1' : '0';
    name += "End";
    return name;
}

bool createNamedMutex()
{
    static std::once_flag once;
    static bool held = false;
    std::call_once(once, [] {
        const std::string name = namedMutexName(getpid());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Abstract namespace: a leading NUL, then the name without a terminator.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0)
            held = true; // the descriptor stays open for the life of the process
        else
            close(fd);
    });
    return held;
}

} // namespace sonvia
