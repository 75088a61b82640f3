#include "platform/server_watch.h"
#include "platform/pulse_context.h"
#include "platform/thread_sanitizer.h"

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <pulse/introspect.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sonvia {

namespace {
// How many connections have ended after the server answered on them, in this process.
std::atomic<unsigned> g_answeredEnds { 0 };
} // namespace

struct ServerWatch::Connection {
    std::atomic<bool> answered { false };
    std::atomic<bool> ended { false };
    // A stream noted under a connection still being made (or refused) reached a server the
    // watch had not reached yet: that server is gone once a connection that answered since
    // has ended.
    const unsigned answeredEndsBefore = g_answeredEnds.load();
};

namespace {

using Presence = ServerWatch::Presence;

// A server makes its socket before it listens on it: the first try after the socket appears
// may be refused, the next ones come quickly.
constexpr pa_usec_t SoonRetryUs = 100 * 1000;
// Where the socket cannot be watched (a server over TCP, or no runtime folder), or nothing
// stirs there: a connection attempt now and then costs next to nothing.
constexpr pa_usec_t LongRetryUs = 10 * 1000 * 1000;
// While a server answers, the watch asks it a question this often: one that stops answering
// (stopped, stalled) is then known not to answer before a caller asks, and the caller waits
// for nothing. Asked as it is, the question costs the server next to nothing.
constexpr pa_usec_t HeartbeatUs = 500 * 1000;
// A question unanswered for this long: the server hangs. Well beyond what a server on a busy
// machine takes to answer; under ThreadSanitizer the client library's every step costs many
// times more.
#ifdef SONVIA_THREAD_SANITIZER
constexpr int HungAfterMs = 2000;
#else
constexpr int HungAfterMs = 400;
#endif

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

// The calling thread's waits for an answer that did not come in time.
thread_local unsigned waitedInVain = 0;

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
        m_heartbeat = m_api->time_new(m_api, nullptr, onHeartbeat, this);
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
        // Once per process: a server that accepted the connection and never answers (a held
        // one) would otherwise hold up every caller until it does.
        if (!m_firstWaitDone) {
            m_answered.wait_for(guard, std::chrono::milliseconds(std::max(firstAnswerMs, 0)),
                [this] { return m_answeredOnce; });
            m_firstWaitDone = firstAnswerMs > 0;
        }
        return Presence(m_presence.load());
    }

    ServerWatch::Reply ask(int boundMs)
    {
        ensureStarted();
        if (!m_loop)
            return ServerWatch::Reply::None;
        unsigned awaited;
        std::chrono::steady_clock::time_point askedAt;
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
        if (ready && !m_askPending)
            sendQuestion();
        // A question already under way (the watch's own, or another caller's) is this one
        // too: its answer is waited for as long as the bound allows from when it was asked.
        // One asked longer ago than that is a server that does not answer, and the caller
        // waits for nothing.
        const bool asked = ready && m_askPending;
        awaited = m_asked;
        askedAt = m_askedAt;
        pa_threaded_mainloop_unlock(m_loop);
        if (!asked)
            return ServerWatch::Reply::None;
        const auto deadline = askedAt + std::chrono::milliseconds(std::max(boundMs, 0));
        const bool waits = std::chrono::steady_clock::now() < deadline;
        std::unique_lock<std::mutex> guard(m_answerLock);
        const bool answered
            = m_answered.wait_until(guard, deadline, [&] { return m_replies >= awaited; });
        if (!answered && waits)
            ++waitedInVain;
        return answered ? m_lastReply : ServerWatch::Reply::None;
    }

    int unansweredMs()
    {
        ensureStarted();
        if (!m_loop)
            return 0;
        pa_threaded_mainloop_lock(m_loop);
        const bool pending = m_askPending;
        const auto askedAt = m_askedAt;
        pa_threaded_mainloop_unlock(m_loop);
        if (!pending)
            return 0;
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - askedAt)
                       .count());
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
        m_context = newUnsharedContext(m_api, "sonvia watch");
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
        countDevices();
        sendQuestion();
        scheduleHeartbeat();
    }

    // Asks the server for its state; the answer comes to onServerInfo. One question at a
    // time: while one is unanswered, the server is not answering.
    void sendQuestion()
    {
        if (m_askPending || !m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return;
        if (pa_operation *op = pa_context_get_server_info(m_context, onServerInfo, this)) {
            pa_operation_unref(op);
            m_askPending = true;
            ++m_asked;
            m_askedAt = std::chrono::steady_clock::now();
        }
    }

    void scheduleHeartbeat()
    {
        timeval at {};
        pa_gettimeofday(&at);
        pa_timeval_add(&at, HeartbeatUs);
        m_api->time_restart(m_heartbeat, &at);
    }

    // Counts the server's sources and sinks afresh; the listeners hear of a count that
    // changed. One count at a time: a change meanwhile counts again once it is done.
    void countDevices()
    {
        if (m_listsPending > 0) {
            m_recount = true;
            return;
        }
        if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return;
        m_sourcesSeen = 0;
        m_sinksSeen = 0;
        if (pa_operation *op = pa_context_get_source_info_list(m_context, onSourceList, this)) {
            pa_operation_unref(op);
            ++m_listsPending;
        }
        if (pa_operation *op = pa_context_get_sink_info_list(m_context, onSinkList, this)) {
            pa_operation_unref(op);
            ++m_listsPending;
        }
    }

    void listDone()
    {
        if (m_listsPending == 0 || --m_listsPending > 0)
            return; // (none left: of a connection that failed since)
        if (std::exchange(m_recount, false)) {
            countDevices();
            return;
        }
        const bool sourcesChanged = m_sources.exchange(m_sourcesSeen) != m_sourcesSeen;
        const bool sinksChanged = m_sinks.exchange(m_sinksSeen) != m_sinksSeen;
        if (sourcesChanged || sinksChanged)
            tellListeners();
    }

    static void onSourceList(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        if (eol != 0)
            self->listDone();
        else if (info && info->monitor_of_sink == PA_INVALID_INDEX)
            ++self->m_sourcesSeen;
    }

    static void onSinkList(pa_context *, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        if (eol != 0)
            self->listDone();
        else if (info)
            ++self->m_sinksSeen;
    }

    // The connection failed, or ended after it answered. The context is dropped later, by
    // the retry: not from inside its own callback.
    void failed()
    {
        const bool wasReady = m_connection && m_connection->answered.load();
        if (m_connection)
            m_connection->ended = true;
        if (wasReady)
            ++g_answeredEnds;
        m_api->time_restart(m_heartbeat, nullptr);
        if (m_askPending)
            replied(ServerWatch::Reply::None); // its answer never comes
        m_listsPending = 0; // nor do those of a count
        m_recount = false;
        m_sources = -1;
        m_sinks = -1;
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
        // The socket's folder, and the folder above it for when that one is made afresh;
        // where the folder is not there yet, its nearest ancestor that is: each folder made
        // on the way down brings the watch one step closer (see socketFolderChanged).
        const std::string folder = folderOf(socket);
        std::string nearest = folder;
        struct stat info { };
        while (nearest != "/" && stat(nearest.c_str(), &info) != 0)
            nearest = folderOf(nearest);
        if (nearest == m_watchedFolder)
            return; // removing a watch is an event too: only when the folder changes
        for (const int watch : m_watches)
            inotify_rm_watch(m_inotify, watch);
        m_watches.clear();
        m_watchedFolder = nearest;
        const uint32_t events = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
        for (const std::string &path : { nearest, folderOf(nearest) }) {
            const int watch = inotify_add_watch(m_inotify, path.c_str(), events);
            if (watch >= 0)
                m_watches.push_back(watch);
        }
    }

    void stopWatchingSocket()
    {
        if (m_inotify < 0)
            return;
        m_api->io_free(m_inotifyEvent);
        m_inotifyEvent = nullptr;
        m_watches.clear();
        m_watchedFolder.clear();
        close(m_inotify);
        m_inotify = -1;
    }

    void socketFolderChanged()
    {
        alignas(inotify_event) char events[4096];
        ssize_t length;
        while ((length = read(m_inotify, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                // A watched folder went (removed, perhaps made again): watched afresh below.
                if ((event->mask & IN_IGNORED)
                    && std::find(m_watches.begin(), m_watches.end(), event->wd) != m_watches.end())
                    m_watchedFolder.clear();
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        watchSocket(); // a folder on the way to the socket may have been made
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

    void replied(ServerWatch::Reply reply)
    {
        m_askPending = false;
        // A server taken to hang answers again: what waits for it may go on now (a lost
        // connection is told by failed()).
        const bool late = reply != ServerWatch::Reply::None
            && std::chrono::steady_clock::now() - m_askedAt
                > std::chrono::milliseconds(HungAfterMs);
        {
            std::lock_guard<std::mutex> guard(m_answerLock);
            m_lastReply = reply;
            m_replies = m_asked;
        }
        m_answered.notify_all();
        if (late)
            tellListeners();
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        // PipeWire names a default output ("@DEFAULT_SINK@") when it has none: the count,
        // made before the question was answered, says whether there is one.
        const bool output = info && info->default_sink_name && *info->default_sink_name
            && self->m_sinks.load() != 0;
        self->replied(!info ? ServerWatch::Reply::None
                : output    ? ServerWatch::Reply::Ready
                            : ServerWatch::Reply::NoOutput);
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

    static void onServerEvent(
        pa_context *, pa_subscription_event_type_t event, uint32_t, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        self->tellListeners();
        const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if ((facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SINK)
            && type != PA_SUBSCRIPTION_EVENT_CHANGE)
            self->countDevices();
    }

public:
    int sources() const { return m_sources.load(); }
    int sinks() const { return m_sinks.load(); }

private:
    static void onRetry(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
    {
        static_cast<Watcher *>(userdata)->connect();
    }

    static void onHeartbeat(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        self->sendQuestion(); // none while the last one is unanswered
        self->scheduleHeartbeat();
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
    pa_time_event *m_heartbeat = nullptr;
    pa_usec_t m_retryDelay = LongRetryUs;
    int m_inotify = -1;
    std::vector<int> m_watches;
    std::string m_watchedFolder;
    pa_io_event *m_inotifyEvent = nullptr;
    bool m_askPending = false; // a question to the server awaits its answer
    unsigned m_asked = 0; // questions sent so far
    std::chrono::steady_clock::time_point m_askedAt {}; // when the last one was sent
    std::shared_ptr<ServerWatch::Connection> m_connection;
    int m_listsPending = 0; // answers of a count still to come
    bool m_recount = false; // the devices changed while they were counted
    int m_sourcesSeen = 0;
    int m_sinksSeen = 0;
    std::atomic<int> m_sources { -1 };
    std::atomic<int> m_sinks { -1 };

    std::mutex m_answerLock;
    std::condition_variable m_answered;
    bool m_answeredOnce = false;
    bool m_firstWaitDone = false; // a caller has waited for the first answer
    std::atomic<int> m_presence { int(Presence::Unknown) };
    unsigned m_replies = 0; // questions answered (or given up with their connection)
    ServerWatch::Reply m_lastReply = ServerWatch::Reply::None;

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
    if (!connection)
        return false;
    if (connection->answered.load())
        return connection->ended.load();
    return g_answeredEnds.load() > connection->answeredEndsBefore;
}

ServerWatch::Presence ServerWatch::presence(int firstAnswerMs)
{
    return watcher().presence(firstAnswerMs);
}

ServerWatch::Reply ServerWatch::ask(int boundMs)
{
    return watcher().ask(boundMs);
}

ServerWatch::Reply ServerWatch::askUntilHung()
{
    // A little past the mark, so that an answer missed here is a late one.
    return watcher().ask(HungAfterMs + 50);
}

int ServerWatch::unansweredMs()
{
    return watcher().unansweredMs();
}

bool ServerWatch::hung()
{
    return watcher().unansweredMs() > HungAfterMs;
}

unsigned ServerWatch::waitsInVain()
{
    return waitedInVain;
}

int ServerWatch::sources()
{
    return watcher().sources();
}

int ServerWatch::sinks()
{
    return watcher().sinks();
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
