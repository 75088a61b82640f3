#include "platform/server_watch.h"

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace sonvia {

struct ServerWatch::Connection {
    std::atomic<bool> answered { false };
    std::atomic<bool> ended { false };
};

namespace {

using Presence = ServerWatch::Presence;

// A server makes its socket before it listens on it: the first try after the socket appears
// may be refused, the next ones come quickly.
constexpr pa_usec_t SoonRetryUs = 100 * 1000;
// Where the socket cannot be watched (a server over TCP, or no runtime folder), or nothing
// stirs there: a connection attempt now and then costs next to nothing.
constexpr pa_usec_t LongRetryUs = 10 * 1000 * 1000;

// The unix socket the client library connects to, where that can be told.
std::string serverSocketPath()
{
    if (const char *server = std::getenv("PULSE_SERVER"); server && *server) {
        const std::string address = server;
        if (address.rfind("unix:", 0) == 0)
            return address.substr(5);
        return address[0] == '/' ? address : std::string();
    }
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) + "/pulse/native" : std::string();
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

class Watcher {
public:
    void ensureStarted()
    {
        std::lock_guard<std::mutex> guard(m_startLock);
        if (m_loop)
            return;
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return;
        m_api = pa_threaded_mainloop_get_api(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_retry = m_api->time_new(m_api, nullptr, onRetry, this);
        connect();
        pa_threaded_mainloop_unlock(m_loop);
        if (pa_threaded_mainloop_start(m_loop) < 0)
            answer(Presence::Absent);
    }

    std::shared_ptr<const ServerWatch::Connection> current()
    {
        ensureStarted();
        if (!m_loop)
            return nullptr;
        pa_threaded_mainloop_lock(m_loop);
        std::shared_ptr<const ServerWatch::Connection> now = m_connection;
        pa_threaded_mainloop_unlock(m_loop);
        return now;
    }

    Presence presence(int firstAnswerMs)
    {
        ensureStarted();
        std::unique_lock<std::mutex> guard(m_answerLock);
        m_answered.wait_for(guard, std::chrono::milliseconds(std::max(firstAnswerMs, 0)),
            [this] { return m_answeredOnce; });
        return Presence(m_presence.load());
    }

    int addListener(std::function<void()> listener)
    {
        std::lock_guard<std::mutex> guard(m_listenersLock);
        m_listeners.emplace(++m_lastListener, std::move(listener));
        return m_lastListener;
    }

    void removeListener(int id)
    {
        std::lock_guard<std::mutex> guard(m_listenersLock);
        m_listeners.erase(id);
    }

private:
    // Everything below runs on the watch's thread, or under its lock.

    void connect()
    {
        dropContext();
        m_connection = std::make_shared<ServerWatch::Connection>();
        m_context = pa_context_new(m_api, "sonvia watch");
        if (!m_context) {
            failed();
            return;
        }
        pa_context_set_state_callback(m_context, onState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            failed();
    }

    void dropContext()
    {
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    void ready()
    {
        m_connection->answered = true;
        m_retryDelay = SoonRetryUs;
        stopWatchingSocket();
        m_api->time_restart(m_retry, nullptr);
        pa_context_set_subscribe_callback(m_context, onServerEvent, this);
        const auto mask = pa_subscription_mask_t(
            PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation *op = pa_context_subscribe(m_context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        answer(Presence::Ready);
        tellListeners();
    }

    // The connection failed, or ended after it answered. The context is dropped later, by
    // the retry: not from inside its own callback.
    void failed()
    {
        const bool wasReady = m_connection && m_connection->answered.load();
        if (m_connection)
            m_connection->ended = true;
        answer(Presence::Absent);
        if (wasReady) {
            tellListeners();
            m_retryDelay = SoonRetryUs; // a server that restarts is back within moments
        }
        watchSocket();
        scheduleRetry(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, LongRetryUs);
    }

    void scheduleRetry(pa_usec_t delay)
    {
        timeval at {};
        pa_gettimeofday(&at);
        pa_timeval_add(&at, delay);
        m_api->time_restart(m_retry, &at);
    }

    void watchSocket()
    {
        const std::string socket = serverSocketPath();
        if (socket.empty())
            return;
        if (m_inotify < 0) {
            m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_inotify < 0)
                return;
            m_inotifyEvent
                = m_api->io_new(m_api, m_inotify, PA_IO_EVENT_INPUT, onSocketFolder, this);
        }
        // The socket's folder, and the folder above it for when that one is made afresh.
        const std::string folder = folderOf(socket);
        const uint32_t events = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
        for (const std::string &path : { folder, folderOf(folder) })
            inotify_add_watch(m_inotify, path.c_str(), events);
    }

    void stopWatchingSocket()
    {
        if (m_inotify < 0)
            return;
        m_api->io_free(m_inotifyEvent);
        m_inotifyEvent = nullptr;
        close(m_inotify);
        m_inotify = -1;
    }

    void socketFolderChanged()
    {
        char events[4096];
        while (read(m_inotify, events, sizeof events) > 0) {
        }
        // Already connecting (perhaps to a server that does not answer yet): let that run.
        if (m_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            return;
        m_retryDelay = SoonRetryUs;
        scheduleRetry(0);
    }

    void answer(Presence presence)
    {
        {
            std::lock_guard<std::mutex> guard(m_answerLock);
            m_presence = int(presence);
            m_answeredOnce = true;
        }
        m_answered.notify_all();
    }

    void tellListeners()
    {
        std::lock_guard<std::mutex> guard(m_listenersLock);
        for (auto &entry : m_listeners)
            entry.second();
    }

    static void onState(pa_context *context, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            self->ready();
        else if (!PA_CONTEXT_IS_GOOD(state))
            self->failed();
        else if (state == PA_CONTEXT_AUTHORIZING)
            self->m_presence = int(Presence::Unknown); // something listens: it may answer yet
    }

    static void onServerEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata)
    {
        static_cast<Watcher *>(userdata)->tellListeners();
    }

    static void onRetry(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
    {
        static_cast<Watcher *>(userdata)->connect();
    }

    static void onSocketFolder(
        pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *userdata)
    {
        static_cast<Watcher *>(userdata)->socketFolderChanged();
    }

    std::mutex m_startLock;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_mainloop_api *m_api = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_retry = nullptr;
    pa_usec_t m_retryDelay = LongRetryUs;
    int m_inotify = -1;
    pa_io_event *m_inotifyEvent = nullptr;
    std::shared_ptr<ServerWatch::Connection> m_connection;

    std::mutex m_answerLock;
    std::condition_variable m_answered;
    bool m_answeredOnce = false;
    std::atomic<int> m_presence { int(Presence::Unknown) };

    std::mutex m_listenersLock;
    std::map<int, std::function<void()>> m_listeners;
    int m_lastListener = 0;
};

Watcher &watcher()
{
    static Watcher *const instance = new Watcher; // its thread serves to the process's end
    return *instance;
}

} // namespace

std::shared_ptr<const ServerWatch::Connection> ServerWatch::current()
{
    return watcher().current();
}

bool ServerWatch::ended(const std::shared_ptr<const Connection> &connection)
{
    return connection && connection->answered.load() && connection->ended.load();
}

ServerWatch::Presence ServerWatch::presence(int firstAnswerMs)
{
    return watcher().presence(firstAnswerMs);
}

int ServerWatch::addListener(std::function<void()> listener)
{
    return watcher().addListener(std::move(listener));
}

void ServerWatch::removeListener(int id)
{
    watcher().removeListener(id);
}

} // namespace sonvia
