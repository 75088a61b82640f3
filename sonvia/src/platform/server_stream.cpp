#include "platform/server_stream.h"

#include "iavdevice.h"
#include "iavhandler.h"
#include "platform/bounded_lock.h"
#include "platform/engine_clock.h"
#include "platform/realtime_priority.h"

#include <pulse/pulseaudio.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Playback keeps this many buffers queued on the server: enough to ride out a late wake-up,
// few enough that a stop loses little.
constexpr int QueuedPlaybackBuffers = 4;
// The server's latency figure goes stale as clocks drift; refresh it about once a second.
constexpr int BuffersPerTimingUpdate = 22;

double nowSeconds()
{
    return double(sonvia::engineClockMicroseconds()) / 1e6;
}

} // namespace

// Everything the event thread touches. Shared between the stream object and the thread, so
// a thread that could not be joined in time finishes on its own and frees it.
struct ServerStream::Core {
    Core(IAVDevice *device, bool input)
        : device(device)
        , input(input)
    {
    }
    ~Core()
    {
        teardown();
        if (loop)
            pa_mainloop_free(loop);
    }

    // Held by the event thread except while it sleeps in poll(); held by the application's
    // thread while it works on the stream.
    sonvia::BoundedLock lock;
    IAVDevice *const device;
    const bool input;
    std::atomic<IAVHandler *> handler { nullptr };
    unsigned opening = 0; // the device's, named in every event
    pa_mainloop *loop = nullptr;
    pa_mainloop_api *api = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_defer_event *fillEvent = nullptr;
    std::thread thread;

    std::atomic<bool> quit { false };
    std::atomic<bool> running { false };
    std::atomic<bool> lost { false };
    std::atomic<bool> priorityWanted { false };
    bool priorityAsked = false; // event thread only
    bool realtime = false; // event thread only
    int demotionsSeen = 0; // event thread only
    std::atomic<int> contextState { PA_CONTEXT_UNCONNECTED };
    std::atomic<int> streamState { PA_STREAM_UNCONNECTED };
    // The answer about the named source or sink: unknown until the server tells.
    enum class Endpoint { Unknown, Present, Absent };
    std::atomic<Endpoint> endpoint { Endpoint::Unknown };
    // What the capture stream records from: a source of its own (a microphone) or a monitor
    // of an output. Unknown until the server tells.
    enum class Source { Unknown, Real, Monitor };
    std::atomic<Source> source { Source::Unknown };
    // The capture stream began on a real source: the server moving it onto a monitor means
    // the source went (event thread, once open).
    bool watchMoves = false;
    // Moved, and not yet known where to: what comes meanwhile may be an output's sound.
    std::atomic<bool> moving { false };
    bool moveAnswered = false; // event thread: the answer being read told where it went
    // Lost with its device, while the server stays.
    std::atomic<bool> deviceGone { false };

    // Waits of the application's thread for a state change or the thread's end.
    std::mutex waitMutex;
    std::condition_variable changed;
    bool exited = false;

    // Events for the handler, handed over while the event thread holds no lock but this one,
    // which a change of handler waits for.
    std::mutex eventCallMutex;
    std::mutex eventMutex;
    std::deque<std::pair<int, std::string>> events;

    // Buffer assembly (event thread, under `lock`).
    std::vector<char> packet;
    size_t packetFill = 0;
    size_t packetBytes = 0;
    unsigned long frames = 0;
    double configuredLatency = 0;
    int buffersSinceTiming = 0;

    void notifyChange()
    {
        {
            std::lock_guard<std::mutex> guard(waitMutex);
        }
        changed.notify_all();
    }

    void queueEvent(int event, std::string text)
    {
        {
            std::lock_guard<std::mutex> guard(eventMutex);
            events.emplace_back(event, std::move(text));
        }
        if (loop)
            pa_mainloop_wakeup(loop);
    }

    void deliverEvents()
    {
        for (;;) {
            std::pair<int, std::string> event;
            {
                std::lock_guard<std::mutex> guard(eventMutex);
                if (events.empty())
                    return;
                event = std::move(events.front());
                events.pop_front();
            }
            std::lock_guard<std::mutex> calling(eventCallMutex);
            IAVHandler *h = handler.load(std::memory_order_acquire);
            if (h && !quit.load())
                h->onDeviceEvent(device, event.first, event.second.c_str(), opening);
        }
    }

    void markLost(const char *what, bool device = false)
    {
        // Event thread only. Which it was is known before the loss is: a reader that finds
        // the stream lost finds why.
        if (quit.load() || lost.load())
            return;
        deviceGone = device;
        lost = true;
        running = false;
        const int error = context ? pa_context_errno(context) : 0;
        std::string text = std::string(input ? "capture" : "playback") + " stream lost: " + what;
        if (error)
            text += std::string(" (") + pa_strerror(error) + ")";
        queueEvent(device ? IAVHandler::DeviceGone : IAVHandler::DeviceLost, std::move(text));
    }

    PaStreamCallbackTimeInfo timeInfo()
    {
        double latency = configuredLatency;
        pa_usec_t usec = 0;
        int negative = 0;
        if (stream && pa_stream_get_latency(stream, &usec, &negative) == 0)
            latency = negative ? -double(usec) / 1e6 : double(usec) / 1e6;
        PaStreamCallbackTimeInfo info {};
        info.currentTime = nowSeconds();
        if (input)
            info.inputBufferAdcTime = info.currentTime - latency;
        else
            info.outputBufferDacTime = info.currentTime + latency;
        return info;
    }

    void countBuffer()
    {
        if (++buffersSinceTiming < BuffersPerTimingUpdate)
            return;
        buffersSinceTiming = 0;
        if (pa_operation *op = pa_stream_update_timing_info(stream, nullptr, nullptr))
            pa_operation_unref(op);
    }

    void hand(void *buffer)
    {
        IAVHandler *h = handler.load(std::memory_order_acquire);
        if (h) {
            const PaStreamCallbackTimeInfo info = timeInfo();
            h->onDeviceData(device, buffer, frames, &info, 0);
        } else if (!input) {
            std::memset(buffer, 0, packetBytes);
        }
        countBuffer();
    }

    // Capture: gather what the server delivers into whole buffers.
    void readAvailable()
    {
        while (stream && pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            size_t used = 0;
            while (used < bytes && running.load() && !quit.load() && !moving.load()) {
                const size_t take = std::min(bytes - used, packetBytes - packetFill);
                if (data)
                    std::memcpy(
                        packet.data() + packetFill, static_cast<const char *>(data) + used, take);
                else // a hole in the record stream: silence
                    std::memset(packet.data() + packetFill, 0, take);
                packetFill += take;
                used += take;
                if (packetFill == packetBytes) {
                    packetFill = 0;
                    hand(packet.data());
                }
            }
            pa_stream_drop(stream);
        }
    }

    // Playback: one whole buffer for each buffer's room on the server.
    void fillPlayback()
    {
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        size_t writable = pa_stream_writable_size(stream);
        while (
            writable != size_t(-1) && writable >= packetBytes && running.load() && !quit.load()) {
            hand(packet.data());
            if (pa_stream_write(stream, packet.data(), packetBytes, nullptr, 0, PA_SEEK_RELATIVE)
                < 0)
                return;
            writable -= packetBytes;
        }
    }

    void teardown()
    {
        if (fillEvent) {
            api->defer_free(fillEvent);
            fillEvent = nullptr;
        }
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_set_moved_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    // Waits until `done` holds or the bound passes; false on timeout.
    template <class Done> bool waitUntil(Clock::time_point deadline, Done done)
    {
        std::unique_lock<std::mutex> guard(waitMutex);
        return changed.wait_until(guard, deadline, done);
    }
};

namespace {

using Core = ServerStream::Core;

int pollUnlocked(pollfd *fds, unsigned long count, int timeout, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    c->lock.unlock();
    c->deliverEvents();
    if (c->priorityWanted.load() && !c->priorityAsked) {
        c->priorityAsked = true;
        c->demotionsSeen = sonvia::realtimeDemotions();
        c->queueEvent(IAVHandler::DeviceNote, sonvia::raiseThreadToRealtime());
        c->realtime = sonvia::threadIsRealtime();
        c->deliverEvents();
    } else if (c->realtime && c->demotionsSeen != sonvia::realtimeDemotions()) {
        c->demotionsSeen = sonvia::realtimeDemotions();
        if (!sonvia::threadIsRealtime()) {
            c->realtime = false;
            c->queueEvent(IAVHandler::DeviceNote,
                "audio thread: ran 100 ms without a pause; back to normal priority");
            c->deliverEvents();
        }
    }
    const int result = c->quit.load() ? 0 : poll(fds, nfds_t(count), timeout);
    c->lock.lock();
    return result;
}

void onContextState(pa_context *context, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    const int before = c->contextState.exchange(state);
    if (!PA_CONTEXT_IS_GOOD(state) && before == PA_CONTEXT_READY)
        c->markLost("the sound server connection ended");
    c->notifyChange();
}

void onStreamState(pa_stream *stream, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    const int before = c->streamState.exchange(state);
    if (!PA_STREAM_IS_GOOD(state) && before == PA_STREAM_READY) {
        // With the connection still there, it is the device that went, not the server.
        const bool connected
            = pa_context_get_state(pa_stream_get_context(stream)) == PA_CONTEXT_READY;
        c->markLost(connected ? "the server ended the stream (its device went)"
                              : "the server ended the stream",
            connected);
    }
    c->notifyChange();
}

void onSourceInfo(pa_context *, const pa_source_info *info, int, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    if (!info)
        return;
    c->source
        = info->monitor_of_sink != PA_INVALID_INDEX ? Core::Source::Monitor : Core::Source::Real;
    c->notifyChange();
}

// Where a moved capture stream went, once the server tells. The answers come in the order
// asked, each ending with a call without information.
void onMovedTo(pa_context *, const pa_source_info *info, int, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    if (info) {
        c->moveAnswered = true;
        if (info->monitor_of_sink != PA_INVALID_INDEX)
            c->markLost(
                "its source went (the server moved it onto the monitor of an output)", true);
        else
            c->moving = false; // another source of its own: recorded as the one before
        return;
    }
    // No word of the source it went to: that one went too, before the server could tell.
    if (!std::exchange(c->moveAnswered, false))
        c->markLost("its source went (the server moved it onto one that went at once)", true);
}

void onMoved(pa_stream *stream, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    if (!c->watchMoves || c->lost.load())
        return;
    c->moving = true;
    if (pa_operation *op = pa_context_get_source_info_by_index(
            c->context, pa_stream_get_device_index(stream), onMovedTo, c))
        pa_operation_unref(op);
}

template <class Info> void onEndpointInfo(pa_context *, const Info *info, int eol, void *userdata)
{
    auto *c = static_cast<Core *>(userdata);
    if (info)
        c->endpoint = Core::Endpoint::Present;
    else if (eol != 0 && c->endpoint.load() == Core::Endpoint::Unknown)
        c->endpoint = Core::Endpoint::Absent;
    c->notifyChange();
}

void onRead(pa_stream *, size_t, void *userdata)
{
    static_cast<Core *>(userdata)->readAvailable();
}

void onWrite(pa_stream *, size_t, void *userdata)
{
    static_cast<Core *>(userdata)->fillPlayback();
}

void onFill(pa_mainloop_api *api, pa_defer_event *event, void *userdata)
{
    api->defer_enable(event, 0);
    static_cast<Core *>(userdata)->fillPlayback();
}

void runEvents(std::shared_ptr<Core> c)
{
    c->lock.lock();
    while (!c->quit.load()) {
        if (pa_mainloop_iterate(c->loop, 1, nullptr) < 0)
            break;
    }
    // Leave the server at once rather than when the last owner lets go.
    c->teardown();
    c->lock.unlock();
    {
        std::lock_guard<std::mutex> guard(c->waitMutex);
        c->exited = true;
    }
    c->changed.notify_all();
}

// Holds the event thread's lock for a call of the application's thread, giving up after the
// call bound rather than waiting on a handler that is stuck.
class CallLock {
public:
    explicit CallLock(Core &c)
        : m_core(c)
        , m_locked(c.lock.try_lock_for(std::chrono::milliseconds(ServerStream::CallBoundMs)))
    {
    }
    ~CallLock()
    {
        if (m_locked) {
            m_core.lock.unlock();
            pa_mainloop_wakeup(m_core.loop);
        }
    }
    explicit operator bool() const { return m_locked; }

private:
    Core &m_core;
    bool m_locked;
};

} // namespace

ServerStream::ServerStream(IAVDevice *device, bool input)
    : m_device(device)
    , m_input(input)
{
}

ServerStream::~ServerStream()
{
    close();
}

void ServerStream::setHandler(IAVHandler *handler)
{
    m_handler = handler;
    if (!m_core)
        return;
    m_core->handler.store(handler, std::memory_order_release);
    // An event being told to the old handler ends first.
    std::lock_guard<std::mutex> calling(m_core->eventCallMutex);
}

bool ServerStream::open(const std::string &endpoint, int sampleRate, int channels,
    int framesPerBuffer, unsigned opening, int boundMs)
{
    close();
    m_refused = false;
    if (sampleRate <= 0 || channels < 1 || channels > 2 || framesPerBuffer <= 0)
        return false;
    auto c = std::make_shared<Core>(m_device, m_input);
    c->handler.store(m_handler);
    c->opening = opening;
    c->frames = (unsigned long)framesPerBuffer;
    c->packetBytes = size_t(framesPerBuffer) * size_t(channels) * sizeof(int16_t);
    c->packet.assign(c->packetBytes, 0);
    c->loop = pa_mainloop_new();
    if (!c->loop)
        return false;
    c->api = pa_mainloop_get_api(c->loop);
    pa_mainloop_set_poll_func(c->loop, pollUnlocked, c.get());
    // Without shared memory: a connection that ends while it switches to the shared ring
    // buffer the server offers leaves the client library looping for good on the event thread
    // (libpulse 16), which close() then has to leave behind spinning. One 44.1 kHz stream costs
    // the socket nothing worth measuring.
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    c->context = pa_context_new_with_proplist(
        c->api, m_input ? "sonvia capture" : "sonvia playback", properties);
    pa_proplist_free(properties);
    if (!c->context)
        return false;
    pa_context_set_state_callback(c->context, onContextState, c.get());
    if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    m_core = c;
    c->thread = std::thread(runEvents, c);

    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    const bool connected = c->waitUntil(deadline, [&] {
        return c->contextState.load() == PA_CONTEXT_READY
            || !PA_CONTEXT_IS_GOOD(pa_context_state_t(c->contextState.load()));
    });
    if (!connected || c->contextState.load() != PA_CONTEXT_READY) {
        close();
        return false;
    }

    // A named device is looked up first: PulseAudio refuses a stream on a device it lacks,
    // but PipeWire makes it on the default one, and the engine must hear "no such device"
    // from both.
    if (!endpoint.empty()) {
        {
            CallLock locked(*c);
            if (!locked) {
                close();
                return false;
            }
            pa_operation *op = m_input ? pa_context_get_source_info_by_name(c->context,
                                   endpoint.c_str(), onEndpointInfo<pa_source_info>, c.get())
                                       : pa_context_get_sink_info_by_name(c->context,
                                           endpoint.c_str(), onEndpointInfo<pa_sink_info>, c.get());
            if (!op) {
                close();
                return false;
            }
            pa_operation_unref(op);
        }
        const bool answered
            = c->waitUntil(deadline, [&] { return c->endpoint.load() != Core::Endpoint::Unknown; });
        if (!answered || c->endpoint.load() != Core::Endpoint::Present) {
            m_refused = answered;
            close();
            return false;
        }
    }

    {
        CallLock locked(*c);
        if (!locked) {
            close();
            return false;
        }
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_S16NE;
        spec.rate = uint32_t(sampleRate);
        spec.channels = uint8_t(channels);
        c->stream = pa_stream_new(c->context, m_input ? "capture" : "playback", &spec, nullptr);
        if (!c->stream) {
            c.reset();
        } else {
            // One buffer per wake-up: the engine works in whole buffers, so the server's
            // low-latency default of a few milliseconds would only wake us for nothing.
            pa_buffer_attr attr;
            attr.maxlength = uint32_t(-1);
            attr.fragsize = uint32_t(c->packetBytes);
            attr.tlength = uint32_t(c->packetBytes * QueuedPlaybackBuffers);
            attr.minreq = uint32_t(c->packetBytes);
            attr.prebuf = uint32_t(-1);
            const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
            const char *device = endpoint.empty() ? nullptr : endpoint.c_str();
            pa_stream_set_state_callback(c->stream, onStreamState, c.get());
            int result;
            if (m_input) {
                pa_stream_set_read_callback(c->stream, onRead, c.get());
                pa_stream_set_moved_callback(c->stream, onMoved, c.get());
                result = pa_stream_connect_record(c->stream, device, &attr, flags);
            } else {
                pa_stream_set_write_callback(c->stream, onWrite, c.get());
                c->fillEvent = c->api->defer_new(c->api, onFill, c.get());
                c->api->defer_enable(c->fillEvent, 0);
                result
                    = pa_stream_connect_playback(c->stream, device, &attr, flags, nullptr, nullptr);
            }
            if (result < 0)
                c.reset();
        }
    }
    if (!c) {
        close();
        return false;
    }

    const bool ready = c->waitUntil(deadline, [&] {
        return c->streamState.load() == PA_STREAM_READY
            || !PA_STREAM_IS_GOOD(pa_stream_state_t(c->streamState.load()));
    });
    if (!ready || c->streamState.load() != PA_STREAM_READY) {
        // An answer, and a no: the server has no such device (or keeps it from us).
        m_refused = ready;
        close();
        return false;
    }
    if (m_input) {
        // What it records from: a stream that began on a source of its own is watched for a
        // move onto an output's monitor, which is what the server does when the source goes.
        {
            CallLock locked(*c);
            pa_operation *op = locked ? pa_context_get_source_info_by_index(c->context,
                                   pa_stream_get_device_index(c->stream), onSourceInfo, c.get())
                                      : nullptr;
            if (!op) {
                close();
                return false;
            }
            pa_operation_unref(op);
        }
        const bool answered
            = c->waitUntil(deadline, [&] { return c->source.load() != Core::Source::Unknown; });
        const bool monitor = c->source.load() == Core::Source::Monitor;
        // The server's default source is an output's monitor only when it has no source of
        // its own: that is no microphone, and the device is missing.
        if (!answered || (monitor && endpoint.empty())) {
            m_refused = answered;
            close();
            return false;
        }
    }
    {
        CallLock locked(*c);
        if (!locked) {
            close();
            return false;
        }
        c->watchMoves = m_input && c->source.load() == Core::Source::Real;
        const pa_buffer_attr *agreed = pa_stream_get_buffer_attr(c->stream);
        const size_t bytes = agreed ? (m_input ? agreed->fragsize : agreed->tlength) : 0;
        c->configuredLatency = double(bytes) / double(channels * sizeof(int16_t)) / sampleRate;
    }
    m_latency = c->configuredLatency;
    m_open = true;
    return true;
}

bool ServerStream::start()
{
    if (!m_core || !m_open || m_core->lost.load())
        return false;
    Core &c = *m_core;
    CallLock locked(c);
    if (!locked || c.lost.load() || !c.stream || pa_stream_get_state(c.stream) != PA_STREAM_READY)
        return false;
    c.packetFill = 0;
    c.buffersSinceTiming = 0;
    c.priorityWanted = true;
    c.running = true;
    if (pa_operation *op = pa_stream_cork(c.stream, 0, nullptr, nullptr))
        pa_operation_unref(op);
    if (pa_operation *op = pa_stream_update_timing_info(c.stream, nullptr, nullptr))
        pa_operation_unref(op);
    // The first buffers are written from the event thread, like every later one.
    if (c.fillEvent)
        c.api->defer_enable(c.fillEvent, 1);
    return true;
}

void ServerStream::stop()
{
    if (!m_core)
        return;
    Core &c = *m_core;
    // Even when the event thread cannot be had in time, no buffer is handed over any more.
    c.running = false;
    CallLock locked(c);
    if (!locked || !c.stream || pa_stream_get_state(c.stream) != PA_STREAM_READY)
        return;
    // Cork and drop what is queued, rather than waiting for it to play out.
    if (pa_operation *op = pa_stream_cork(c.stream, 1, nullptr, nullptr))
        pa_operation_unref(op);
    if (pa_operation *op = pa_stream_flush(c.stream, nullptr, nullptr))
        pa_operation_unref(op);
    if (c.fillEvent)
        c.api->defer_enable(c.fillEvent, 0);
}

void ServerStream::close()
{
    m_open = false;
    m_latency = 0;
    if (!m_core)
        return;
    std::shared_ptr<Core> c = std::move(m_core);
    c->running = false;
    c->quit = true;
    if (c->thread.joinable()) {
        pa_mainloop_wakeup(c->loop);
        const bool exited = c->waitUntil(
            Clock::now() + std::chrono::milliseconds(CallBoundMs), [&] { return c->exited; });
        // A thread stuck in a handler finishes on its own; it holds the core until then.
        if (exited)
            c->thread.join();
        else
            c->thread.detach();
    }
}

bool ServerStream::isOpen() const
{
    return m_open;
}

bool ServerStream::isRunning() const
{
    return m_core && m_core->running.load() && !m_core->lost.load();
}

bool ServerStream::openRefused() const
{
    return m_refused;
}

bool ServerStream::isLost() const
{
    return m_open && m_core && m_core->lost.load();
}

bool ServerStream::deviceGone() const
{
    return isLost() && m_core->deviceGone.load();
}

double ServerStream::latency() const
{
    return m_latency;
}
