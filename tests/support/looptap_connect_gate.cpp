// The system sound capture's connection to the sound server made slow, as on a busy machine
// whose server takes its time to take a new client: wraps pa_context_new_with_proplist and
// pa_context_connect, for tests only. Linked into a test program ahead of the client library,
// so that the plug-in, loaded later, finds these first. A context named "looptap" counts its
// connections and, while SONVIA_TEST_LOOPTAP_CONNECT_GATE names a file that does not exist,
// waits there before it connects; meanwhile the file named after it with ".held" added
// exists. Once it opens, SONVIA_TEST_LOOPTAP_CONNECT_TO, where set, names the server the
// connection goes to instead (a server that went meanwhile). Other clients (the server watch,
// the player capture) pass untouched.
#include "looptap_connect_gate.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// Never destroyed: the server watch's thread may still connect while the process exits.
std::mutex &contextsLock = *new std::mutex;
std::set<const pa_context *> &captureContexts = *new std::set<const pa_context *>;
std::atomic<int> connections { 0 };

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) pa_context *pa_context_new_with_proplist(
    pa_mainloop_api *api, const char *name, const pa_proplist *properties)
{
    using New = pa_context *(*)(pa_mainloop_api *, const char *, const pa_proplist *);
    static const auto real
        = reinterpret_cast<New>(dlsym(RTLD_NEXT, "pa_context_new_with_proplist"));
    pa_context *context = real ? real(api, name, properties) : nullptr;
    if (context && name && std::strcmp(name, "looptap") == 0) {
        std::lock_guard<std::mutex> guard(contextsLock);
        captureContexts.insert(context);
    }
    return context;
}

extern "C" __attribute__((visibility("default"))) int pa_context_connect(
    pa_context *context, const char *server, pa_context_flags_t flags, const pa_spawn_api *api)
{
    using Connect = int (*)(pa_context *, const char *, pa_context_flags_t, const pa_spawn_api *);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "pa_context_connect"));
    bool capture;
    {
        std::lock_guard<std::mutex> guard(contextsLock);
        // Taken out: a later context may be made at the same address.
        capture = captureContexts.erase(context) > 0;
    }
    if (capture) {
        ++connections;
        if (const char *gate = std::getenv("SONVIA_TEST_LOOPTAP_CONNECT_GATE"); gate && *gate) {
            const std::string held = std::string(gate) + ".held";
            std::ofstream(held).flush();
            while (!exists(gate))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            unlink(held.c_str());
        }
        if (const char *to = std::getenv("SONVIA_TEST_LOOPTAP_CONNECT_TO"); to && *to)
            server = to;
    }
    return real ? real(context, server, flags, api) : -1;
}

bool looptapConnectHeld(const char *gate)
{
    return exists(std::string(gate) + ".held");
}

int looptapConnections()
{
    return connections.load();
}
