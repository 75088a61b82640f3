#include "platform/realtime_priority.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace sonvia {
namespace {

// Low in the real-time range: above every normal thread, below the sound server's own.
constexpr int Priority = 5;
// RealtimeKit demands a limit on how long a real-time thread may run without sleeping; ours
// sleep between packets, so a tenth of a second is ample.
constexpr rlim_t RealtimeCpuLimitMicroseconds = 100000;
constexpr int BusTimeoutMilliseconds = 100;

// The few libdbus calls we need, looked up at run time: the engine does not link libdbus,
// and a machine without it simply has no RealtimeKit road.
struct DBusErrorStorage {
    const char *name;
    const char *message;
    unsigned int bits;
    void *padding;
    char reserve[32];
};
struct DBus {
    void *(*busGetPrivate)(int, DBusErrorStorage *) = nullptr;
    void (*connectionClose)(void *) = nullptr;
    void (*connectionUnref)(void *) = nullptr;
    void (*setExitOnDisconnect)(void *, unsigned) = nullptr;
    void *(*newMethodCall)(const char *, const char *, const char *, const char *) = nullptr;
    unsigned (*appendArgs)(void *, int, ...) = nullptr;
    void *(*sendWithReplyAndBlock)(void *, void *, int, DBusErrorStorage *) = nullptr;
    void (*messageUnref)(void *) = nullptr;
    void (*errorInit)(DBusErrorStorage *) = nullptr;
    void (*errorFree)(DBusErrorStorage *) = nullptr;
    bool loaded = false;
};

const DBus &dbus()
{
    static DBus api;
    static std::once_flag once;
    std::call_once(once, [] {
        void *lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        auto get = [lib](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        api.loaded = get(api.busGetPrivate, "dbus_bus_get_private")
            && get(api.connectionClose, "dbus_connection_close")
            && get(api.connectionUnref, "dbus_connection_unref")
            && get(api.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect")
            && get(api.newMethodCall, "dbus_message_new_method_call")
            && get(api.appendArgs, "dbus_message_append_args")
            && get(api.sendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block")
            && get(api.messageUnref, "dbus_message_unref") && get(api.errorInit, "dbus_error_init")
            && get(api.errorFree, "dbus_error_free");
    });
    return api;
}

bool askRealtimeKit(pid_t thread)
{
    const DBus &api = dbus();
    if (!api.loaded)
        return false;
    rlimit limit {};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_max > RealtimeCpuLimitMicroseconds) {
        limit.rlim_cur = limit.rlim_max = RealtimeCpuLimitMicroseconds;
        setrlimit(RLIMIT_RTTIME, &limit);
    }
    DBusErrorStorage error;
    api.errorInit(&error);
    constexpr int SystemBus = 1;
    void *bus = api.busGetPrivate(SystemBus, &error);
    api.errorFree(&error);
    if (!bus)
        return false;
    api.setExitOnDisconnect(bus, 0);
    bool granted = false;
    if (void *call
        = api.newMethodCall("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
            "org.freedesktop.RealtimeKit1", "MakeThreadRealtime")) {
        constexpr int TypeUint64 = 't';
        constexpr int TypeUint32 = 'u';
        constexpr int TypeInvalid = 0;
        uint64_t id = uint64_t(thread);
        uint32_t priority = Priority;
        if (api.appendArgs(call, TypeUint64, &id, TypeUint32, &priority, TypeInvalid)) {
            api.errorInit(&error);
            void *reply = api.sendWithReplyAndBlock(bus, call, BusTimeoutMilliseconds, &error);
            granted = reply != nullptr;
            if (reply)
                api.messageUnref(reply);
            api.errorFree(&error);
        }
        api.messageUnref(call);
    }
    api.connectionClose(bus);
    api.connectionUnref(bus);
    return granted;
}

} // namespace

std::string raiseThreadToRealtime()
{
    const pid_t thread = pid_t(syscall(SYS_gettid));
    if (askRealtimeKit(thread))
        return "audio thread: real-time priority from RealtimeKit";
    sched_param param {};
    param.sched_priority = Priority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return "audio thread: real-time priority (SCHED_FIFO)";
    return "audio thread: normal priority (neither RealtimeKit nor SCHED_FIFO granted)";
}

} // namespace sonvia
