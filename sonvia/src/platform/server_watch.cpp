#include "platform/server_watch.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <mutex>

namespace sonvia {

struct ServerWatch::Connection {
    std::atomic<bool> answered { false };
    std::atomic<bool> ended { false };
};

namespace {

// One connection at a time on an event thread of its own, kept for the process. It only
// listens: the server sends nothing on it unless it goes away.
class Watcher {
public:
    std::shared_ptr<const ServerWatch::Connection> current()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_loop) {
            m_loop = pa_threaded_mainloop_new();
            if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
                return nullptr;
        }
        pa_threaded_mainloop_lock(m_loop);
        if (!m_connection || m_connection->ended.load())
            connect();
        std::shared_ptr<const ServerWatch::Connection> now = m_connection;
        pa_threaded_mainloop_unlock(m_loop);
        return now;
    }

private:
    // Under the event thread's lock.
    void connect()
    {
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_connection = std::make_shared<ServerWatch::Connection>();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "sonvia watch");
        if (!m_context) {
            m_connection->ended = true;
            return;
        }
        pa_context_set_state_callback(m_context, onState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            m_connection->ended = true;
    }

    static void onState(pa_context *context, void *userdata)
    {
        auto *self = static_cast<Watcher *>(userdata);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            self->m_connection->answered = true;
        else if (!PA_CONTEXT_IS_GOOD(state))
            self->m_connection->ended = true;
    }

    std::mutex m_mutex;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    std::shared_ptr<ServerWatch::Connection> m_connection;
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

} // namespace sonvia
