#include "platform/realtime_priority.h"

#include "platform/thread_sanitizer.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace sonvia {
namespace {

std::atomic<int> g_demotions { 0 };

bool isRealtimePolicy(int policy)
{
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

// Under ThreadSanitizer no thread is made real-time (see raiseThreadToRealtime): what follows
// serves only that.
#ifndef SONVIA_THREAD_SANITIZER

// Low in the real-time range: above every normal thread, below the sound server's own.
constexpr int Priority = 5;
// RealtimeKit demands a hard limit on how long a real-time thread may run without sleeping
// (200 ms is its usual ceiling). Ours sleep between packets, but a busy machine can pile up
// buffers that a thread then works through in one go: at the hard limit the kernel kills the
// whole process, so the soft limit comes first and its SIGXCPU sends the thread back to normal
// scheduling instead.
constexpr rlim_t RealtimeCpuSoftLimitMicroseconds = 100000;
constexpr rlim_t RealtimeCpuHardLimitMicroseconds = 200000;
constexpr int BusTimeoutMilliseconds = 100;

std::atomic<rlim_t> g_softLimit { RealtimeCpuSoftLimitMicroseconds };
struct sigaction g_previousXcpu { };

// Called in a signal handler: a system call only.
bool processHasCpuLimit()
{
    rlimit limit {};
    return getrlimit(RLIMIT_CPU, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void onCpuLimit(int signal, siginfo_t *info, void *context)
{
    // Mostly the thread that overran takes it: it is the one running at the tick.
    if (isRealtimePolicy(sched_getscheduler(0))) {
        sched_param normal {};
        sched_setscheduler(0, SCHED_OTHER, &normal);
        g_demotions.fetch_add(1, std::memory_order_relaxed);
        // The kernel has just raised the soft limit by a second, past the hard one: another
        // real-time thread of ours would now be killed before it is warned.
        rlimit limit {};
        if (getrlimit(RLIMIT_RTTIME, &limit) == 0) {
            limit.rlim_cur = g_softLimit.load(std::memory_order_relaxed);
            setrlimit(RLIMIT_RTTIME, &limit);
        }
        return;
    }
    // The kernel sends the warning to the process, not the thread: another thread may take it,
    // or it may come once its thread is already demoted. Without an RLIMIT_CPU it can only be
    // that; with one, what was there before decides (by default, the end of the process).
    if (!processHasCpuLimit())
        return;
    if (g_previousXcpu.sa_flags & SA_SIGINFO) {
        if (g_previousXcpu.sa_sigaction)
            g_previousXcpu.sa_sigaction(signal, info, context);
    } else if (g_previousXcpu.sa_handler == SIG_DFL) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    } else if (g_previousXcpu.sa_handler != SIG_IGN) {
        g_previousXcpu.sa_handler(signal);
    }
}

// Before any thread turns real-time: SIGXCPU at the soft limit demotes it, the hard limit
// stays out of reach. Limits already lower are kept.
void limitRealtimeCpu()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action { };
        action.sa_sigaction = onCpuLimit;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, &g_previousXcpu);
    });
    sigset_t xcpu;
    sigemptyset(&xcpu);
    sigaddset(&xcpu, SIGXCPU);
    pthread_sigmask(SIG_UNBLOCK, &xcpu, nullptr);
    rlimit limit {};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return;
    limit.rlim_max = std::min(limit.rlim_max, RealtimeCpuHardLimitMicroseconds);
    limit.rlim_cur = std::min(RealtimeCpuSoftLimitMicroseconds, limit.rlim_max / 2);
    g_softLimit = limit.rlim_cur;
    setrlimit(RLIMIT_RTTIME, &limit);
}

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

#endif

} // namespace

int currentThreadId()
{
    return int(syscall(SYS_gettid));
}

bool runThreadOnlyWhenIdle(int threadId)
{
    if (threadId <= 0)
        return false;
    const sched_param lowest {};
    // Lowering a thread's own process's scheduling needs no privilege, from real-time too.
    return sched_setscheduler(pid_t(threadId), SCHED_IDLE, &lowest) == 0;
}

std::string raiseThreadToRealtime()
{
#ifdef SONVIA_THREAD_SANITIZER
    // The sanitizer holds a signal back until the thread calls into the library: the warning
    // at the soft limit comes too late to demote a thread that computes, and the kernel kills
    // the whole process at the hard limit, which a busy machine reaches.
    return "audio thread: normal priority (real-time scheduling is not asked for under "
           "ThreadSanitizer)";
#else
    const pid_t thread = pid_t(currentThreadId());
    limitRealtimeCpu();
    if (askRealtimeKit(thread))
        return "audio thread: real-time priority from RealtimeKit";
    sched_param param {};
    param.sched_priority = Priority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return "audio thread: real-time priority (SCHED_FIFO)";
    return "audio thread: normal priority (neither RealtimeKit nor SCHED_FIFO granted)";
#endif
}

int realtimeDemotions()
{
    return g_demotions.load(std::memory_order_relaxed);
}

bool threadIsRealtime()
{
    return isRealtimePolicy(sched_getscheduler(0));
}

} // namespace sonvia
