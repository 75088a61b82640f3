#include "grablet_p.h"

#include "packetdelivery.h"
#include "playermatch.h"

#include <pulse/proplist.h>

#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

// How long freeing the object waits for a delivery still inside the receiver.
constexpr int DeliveryShutdownMs = 2000;
// Longest player path accepted; longer input is not a path.
constexpr size_t MaxPathLength = 4096;

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop *mainloop)
        : m_mainloop(mainloop)
    {
        pa_threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock &) = delete;
    MainloopLock &operator=(const MainloopLock &) = delete;

private:
    pa_threaded_mainloop *m_mainloop;
};

} // namespace

Grablet::Grablet() = default;

Grablet::~Grablet()
{
    stop();
    if (m_mainloop) {
        {
            MainloopLock lock(m_mainloop);
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
    }
    if (m_delivery)
        m_delivery->shutdown(DeliveryShutdownMs);
}

void Grablet::setFormat(
    int sampleRate, int channels, int frameSamples, int bits, IGrabletBuffer *sink)
{
    // The format is fixed once the threads run; packets are always 16-bit.
    if (m_delivery || sampleRate <= 0 || channels < 1 || channels > 2 || frameSamples <= 0
        || frameSamples % channels != 0 || bits != 16 || !sink)
        return;
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_frameSamples = frameSamples;
    m_bits = bits;
    m_sink = sink;
}

int Grablet::findPlayer(const char *playerExePath)
{
    if (!playerExePath)
        return NoPath;
    const size_t length = strnlen(playerExePath, MaxPathLength + 1);
    if (length == 0 || length > MaxPathLength)
        return NoPath;
    const std::string path(playerExePath, length);
    if (grablet::fileNameOf(path).empty())
        return NoPath;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return NoProgram;
    // The player's streams are matched when capture starts and whenever they come and go,
    // so a player that is not playing yet is found too.
    const grablet::PlayerProgram player = grablet::PlayerProgram::fromPath(path);
    for (size_t i = 0; i < m_players.size(); ++i) {
        if (m_players[i].sameAs(player)) {
            // Links may point elsewhere by now, or the file may have been replaced.
            m_players[i] = player;
            return int(i + 1);
        }
    }
    m_players.push_back(player);
    return int(m_players.size());
}

bool Grablet::ensureThreads()
{
    if (!m_delivery) {
        m_delivery = PacketDelivery::start(m_sink, m_frameSamples, m_channels);
        if (!m_delivery)
            return false;
    }
    if (!m_mainloop) {
        m_mainloop = pa_threaded_mainloop_new();
        if (!m_mainloop)
            return false;
        if (pa_threaded_mainloop_start(m_mainloop) < 0) {
            pa_threaded_mainloop_free(m_mainloop);
            m_mainloop = nullptr;
            return false;
        }
    }
    return true;
}

void Grablet::start(int player)
{
    stop();
    if (!m_sink || player <= 0 || size_t(player) > m_players.size() || !ensureThreads())
        return;
    MainloopLock lock(m_mainloop);
    m_target = m_players[size_t(player - 1)];
    m_active = true;
    m_generation = ++m_lastGeneration;
    m_delivery->setGeneration(m_generation);
    m_packet.assign(size_t(m_frameSamples) * sizeof(int16_t), 0);
    m_packetFill = 0;
    if (m_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
            scan();
        // Otherwise the context scans when it becomes ready.
        return;
    }
    connectContext();
}

void Grablet::stop()
{
    if (!m_mainloop)
        return;
    // First cut the deliveries off, without waiting for one that may be in progress: its
    // receiver may be waiting for a lock our caller holds.
    m_delivery->setGeneration(0);
    m_delivery->clear();
    MainloopLock lock(m_mainloop);
    m_active = false;
    m_generation = 0;
    detach();
}

void Grablet::release() { }

uint32_t Grablet::attachedStream()
{
    if (!m_mainloop)
        return PA_INVALID_INDEX;
    MainloopLock lock(m_mainloop);
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY ? m_attachedInput
                                                                        : PA_INVALID_INDEX;
}

void Grablet::connectContext()
{
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    // Without shared memory: a connection that ends while it switches to the shared ring
    // buffer the server offers leaves the client library looping for good on its thread, with
    // the lock every call here waits for held (libpulse 16); and PulseAudio would hand the
    // player's audio on by reference to the player's memory, which it cannot do and which may
    // end in its abort once the player's stream ends. One player's stream costs the socket
    // little.
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    m_context = pa_context_new_with_proplist(
        pa_threaded_mainloop_get_api(m_mainloop), "grablet", properties);
    pa_proplist_free(properties);
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, onContextState, this);
    pa_context_set_subscribe_callback(m_context, onSubscription, this);
    // A server that is not there fails here or in the state callback; the next start
    // tries again.
    pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void Grablet::scan()
{
    if (!m_active || m_stream || !m_context)
        return;
    if (pa_operation *op = pa_context_get_sink_input_info_list(m_context, onSinkInput, this))
        pa_operation_unref(op);
}

void Grablet::handleSinkInput(const pa_sink_input_info *info, int eol)
{
    if (!eol && info) {
        const char *binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // The newest of the player's streams is the one it plays on now.
        if (m_active && grablet::streamBelongsTo(binary, pid, m_target)
            && (m_candidateInput == PA_INVALID_INDEX || info->index > m_candidateInput)) {
            m_candidateInput = info->index;
            m_candidateSink = info->sink;
        }
        return;
    }
    const uint32_t input = m_candidateInput;
    const uint32_t sink = m_candidateSink;
    m_candidateInput = m_candidateSink = PA_INVALID_INDEX;
    if (!m_active || m_stream || m_pendingInput != PA_INVALID_INDEX || input == PA_INVALID_INDEX)
        return;
    // The monitor stream records from the monitor of the sink that plays the stream.
    m_pendingInput = input;
    pa_operation *op = pa_context_get_sink_info_by_index(m_context, sink, onSinkInfo, this);
    if (op)
        pa_operation_unref(op);
    else
        m_pendingInput = PA_INVALID_INDEX;
}

void Grablet::handleSinkInfo(const pa_sink_info *info, int eol)
{
    if (!eol && info) {
        if (m_active && !m_stream && m_pendingInput != PA_INVALID_INDEX
            && info->monitor_source_name)
            attach(m_pendingInput, info->monitor_source_name);
        return;
    }
    m_pendingInput = PA_INVALID_INDEX;
    // The stream or its sink went away meanwhile: look again.
    if (m_active && !m_stream)
        scan();
}

void Grablet::attach(uint32_t input, const char *monitorSource)
{
    const pa_sample_spec spec { PA_SAMPLE_S16NE, uint32_t(m_sampleRate), uint8_t(m_channels) };
    m_stream = pa_stream_new(m_context, "grablet", &spec, nullptr);
    if (!m_stream)
        return;
    pa_stream_set_monitor_stream(m_stream, input);
    pa_stream_set_state_callback(m_stream, onStreamState, this);
    pa_stream_set_read_callback(m_stream, onRead, this);
    pa_buffer_attr attr {};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // Fragments of one packet: a shorter request lowers the period of the whole device on
    // PipeWire (it follows the shortest latency any stream asks for), which clicks in every
    // recording of it.
    attr.fragsize = uint32_t(m_packet.size());
    m_attachedInput = input;
    if (pa_stream_connect_record(m_stream, monitorSource, &attr,
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE))
        < 0)
        detach();
}

void Grablet::detach()
{
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_attachedInput = PA_INVALID_INDEX;
    m_packetFill = 0;
}

void Grablet::handleEvent(pa_subscription_event_type_t type, uint32_t index)
{
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
        || !m_active)
        return;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        if (index == m_attachedInput) {
            detach();
            scan();
        }
        return;
    }
    // A new stream, or one whose properties changed, may be the player's.
    if (!m_stream && m_pendingInput == PA_INVALID_INDEX) {
        if (pa_operation *op = pa_context_get_sink_input_info(m_context, index, onSinkInput, this))
            pa_operation_unref(op);
    }
}

void Grablet::handleData()
{
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (data null) carries nothing.
        const auto *from = static_cast<const uint8_t *>(data);
        while (from && bytes > 0) {
            const size_t take = std::min(bytes, m_packet.size() - m_packetFill);
            std::memcpy(m_packet.data() + m_packetFill, from, take);
            m_packetFill += take;
            from += take;
            bytes -= take;
            if (m_packetFill == m_packet.size()) {
                m_delivery->push(reinterpret_cast<const int16_t *>(m_packet.data()), m_generation);
                m_packetFill = 0;
            }
        }
        pa_stream_drop(m_stream);
    }
}

void Grablet::onContextState(pa_context *context, void *self)
{
    auto *grablet = static_cast<Grablet *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (pa_operation *op
            = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
            pa_operation_unref(op);
        grablet->scan();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The server went away: nothing more comes; the next start connects again.
        grablet->detach();
        grablet->m_pendingInput = PA_INVALID_INDEX;
        if (grablet->m_active)
            grablet->m_sink->on_notify(GrabletServerLost, 0, 0);
        break;
    default:
        break;
    }
}

void Grablet::onSubscription(
    pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self)
{
    static_cast<Grablet *>(self)->handleEvent(type, index);
}

void Grablet::onSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *self)
{
    static_cast<Grablet *>(self)->handleSinkInput(info, eol);
}

void Grablet::onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    static_cast<Grablet *>(self)->handleSinkInfo(info, eol);
}

void Grablet::onStreamState(pa_stream *stream, void *self)
{
    auto *grablet = static_cast<Grablet *>(self);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        return;
    // The player's stream ended ("entity killed") or could not be followed: wait for its
    // next one.
    grablet->detach();
    grablet->scan();
}

void Grablet::onRead(pa_stream *, size_t, void *self)
{
    static_cast<Grablet *>(self)->handleData();
}

extern "C" {

IGrablet *createGrablet()
{
    return new (std::nothrow) Grablet;
}

void freeGrablet(IGrablet *grablet)
{
    delete static_cast<Grablet *>(grablet);
}
}
