// The capture thread: records the default sink's monitor at the sink's own rate and
// channel count through a main loop of its own, and converts every packet into chunks.
// When the default sink changes, the recording moves to the new sink's monitor.
#include "looptap_p.h"
#include "looptapconverter.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <string>

namespace {

// Delivers to the caller's sink only while no stop has been asked for, so a thread that
// is late to end hands out nothing after stop().
class GatedSink final : public ILooptapBuffer {
public:
    explicit GatedSink(CaptureRun &run)
        : m_run(run)
    {
    }
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override
    {
        if (!m_run.stopRequested)
            m_run.sink->on_pcm_buffer(samples, count, bits, channels);
    }
    int on_notify(int, int, int) override { return 0; }

private:
    CaptureRun &m_run;
};

// The default sink as last looked up: its monitor and the format it runs at.
struct OutputDevice {
    std::string sink;
    std::string monitor;
    pa_sample_spec spec {};
    pa_channel_map map {};
};

struct Capture {
    explicit Capture(CaptureRun &run)
        : run(run)
        , gate(run)
    {
    }

    CaptureRun &run;
    GatedSink gate;
    LooptapConverter converter;
    pa_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr; // the stream being read
    pa_sample_spec streamSpec {};
    bool failed = false;
    // The default output may have changed, or the server moved the stream elsewhere.
    bool recheck = false;
    // The stream being read has ended while the context lives on.
    bool streamLost = false;

    OutputDevice lookup; // filled by the info callbacks
    bool sinkFound = false;
    // The start's bound: the server has not answered the set-up within it.
    pa_time_event *startDeadline = nullptr;
    bool startTimedOut = false;
};

// Runs the loop until `done` holds; false when a stop was asked for or something failed.
template <typename Done> bool iterateUntil(Capture &c, Done done)
{
    while (!done()) {
        if (c.run.stopRequested || c.failed || c.startTimedOut)
            return false;
        if (pa_mainloop_iterate(c.mainloop, 1, nullptr) < 0)
            return false;
    }
    return !c.run.stopRequested && !c.failed && !c.startTimedOut;
}

bool waitForOperation(Capture &c, pa_operation *operation)
{
    if (!operation)
        return false;
    const bool ok = iterateUntil(
        c, [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    pa_operation_unref(operation);
    return ok;
}

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *c = static_cast<Capture *>(userdata);
    if (info && info->default_sink_name)
        c->lookup.sink = info->default_sink_name;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *c = static_cast<Capture *>(userdata);
    if (eol || !info || c->sinkFound)
        return;
    c->sinkFound = true;
    c->lookup.spec = info->sample_spec;
    c->lookup.map = info->channel_map;
    if (info->monitor_source_name)
        c->lookup.monitor = info->monitor_source_name;
}

// Asks the server for its default sink and that sink's monitor and format.
bool findDefaultOutput(Capture &c, OutputDevice &device)
{
    c.lookup = OutputDevice {};
    c.sinkFound = false;
    if (!waitForOperation(c, pa_context_get_server_info(c.context, onServerInfo, &c))
        || c.lookup.sink.empty())
        return false;
    if (!waitForOperation(
            c, pa_context_get_sink_info_by_name(c.context, c.lookup.sink.c_str(), onSinkInfo, &c))
        || !c.sinkFound || c.lookup.monitor.empty())
        return false;
    device = c.lookup;
    return true;
}

// What the capture records from `device`: 16-bit requests record integers, everything else
// the server's float mix (the converter then takes the float path or leaves the packets
// unused); always at the device's own rate and channel count.
pa_sample_spec recordSpec(const Capture &c, const OutputDevice &device)
{
    return { c.run.bits == 16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE, device.spec.rate,
        device.spec.channels };
}

void closeStream(pa_stream *&stream)
{
    if (!stream)
        return;
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

// Ready, or refused by the server.
bool hasSettled(pa_stream *stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

// A record stream on `device`'s monitor, connected and ready but not yet read from; null
// when the server refuses it or a stop comes first.
pa_stream *openStream(Capture &c, const OutputDevice &device)
{
    const pa_sample_spec spec = recordSpec(c, device);
    if (!pa_sample_spec_valid(&spec))
        return nullptr;
    const pa_channel_map *map
        = pa_channel_map_compatible(&device.map, &spec) ? &device.map : nullptr;
    pa_stream *stream = pa_stream_new(c.context, "looptap", &spec, map);
    if (!stream)
        return nullptr;
    pa_buffer_attr attr {};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // Fragments as long as one delivered chunk. A shorter request lowers the period of the
    // whole device on PipeWire, which follows the shortest latency any stream asks for: each
    // change of period clicks in every recording of the device, and a short period skips
    // under load.
    const pa_usec_t chunk = pa_usec_t(c.run.frameSamples) / pa_usec_t(c.run.channels)
        * PA_USEC_PER_SEC / pa_usec_t(c.run.sampleRate);
    attr.fragsize = uint32_t(pa_usec_to_bytes(chunk, &spec));
    const bool connected
        = pa_stream_connect_record(stream, device.monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY)
        >= 0;
    if (!connected || !iterateUntil(c, [&] { return hasSettled(stream); })
        || pa_stream_get_state(stream) != PA_STREAM_READY) {
        closeStream(stream);
        return nullptr;
    }
    return stream;
}

void onRead(pa_stream *stream, size_t, void *userdata)
{
    auto *c = static_cast<Capture *>(userdata);
    while (!c->failed && !c->run.stopRequested && pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            c->failed = true;
            return;
        }
        if (bytes == 0)
            return;
        // A hole in the stream (data null) carries nothing to convert.
        if (data && !c->converter.convert(data, bytes))
            c->failed = true;
        pa_stream_drop(stream);
    }
}

void onStreamState(pa_stream *stream, void *userdata)
{
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<Capture *>(userdata)->streamLost = true;
}

// The server moved the stream (PulseAudio does when its source goes away, PipeWire when
// the default output changes): it may no longer record the default output, or not at the
// format the converter expects.
void onStreamMoved(pa_stream *, void *userdata)
{
    static_cast<Capture *>(userdata)->recheck = true;
}

void onContextState(pa_context *context, void *userdata)
{
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        static_cast<Capture *>(userdata)->failed = true;
}

// A change of the default output is a change of the server's state.
void onServerEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *userdata)
{
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<Capture *>(userdata)->recheck = true;
}

// Makes `stream` the one that is read, in place of the one before it.
void installStream(Capture &c, pa_stream *stream)
{
    closeStream(c.stream);
    c.stream = stream;
    c.streamSpec = *pa_stream_get_sample_spec(stream);
    c.streamLost = false;
    pa_stream_set_state_callback(stream, onStreamState, &c);
    pa_stream_set_moved_callback(stream, onStreamMoved, &c);
    pa_stream_set_read_callback(stream, onRead, &c);
    // What arrived while it was waiting to take over.
    onRead(stream, 0, &c);
}

void onStartDeadline(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
{
    static_cast<Capture *>(userdata)->startTimedOut = true;
}

// The set-up gives up once the start's bound has passed, counted from the thread's start.
void armStartDeadline(Capture &c)
{
    pa_mainloop_api *api = pa_mainloop_get_api(c.mainloop);
    timeval at {};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, pa_usec_t(Looptap::StartTimeoutMs) * PA_USEC_PER_MSEC);
    c.startDeadline = api->time_new(api, &at, onStartDeadline, &c);
}

void disarmStartDeadline(Capture &c)
{
    if (!c.startDeadline)
        return;
    pa_mainloop_api *api = pa_mainloop_get_api(c.mainloop);
    api->time_free(c.startDeadline);
    c.startDeadline = nullptr;
}

bool setUp(Capture &c)
{
    // Without shared memory: a connection that ends while it switches to the shared ring
    // buffer the server offers leaves the client library looping for good on this thread
    // (libpulse 16), which a stop then has to leave behind spinning; and PulseAudio hands a
    // lone player's audio on to the monitor's recorder by reference to the player's memory,
    // which it cannot do and which may end in its abort once the player's stream ends. The
    // system sound at the output's rate costs the socket little.
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    c.context
        = pa_context_new_with_proplist(pa_mainloop_get_api(c.mainloop), "looptap", properties);
    pa_proplist_free(properties);
    if (!c.context)
        return false;
    pa_context_set_state_callback(c.context, onContextState, &c);
    if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (!iterateUntil(c, [&] { return pa_context_get_state(c.context) == PA_CONTEXT_READY; }))
        return false;

    // Subscribed before the default output is looked up, so no change slips in between;
    // the answer is not waited for (the server handles requests in order).
    pa_context_set_subscribe_callback(c.context, onServerEvent, &c);
    pa_operation *subscribe
        = pa_context_subscribe(c.context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
    if (!subscribe)
        return false;
    pa_operation_unref(subscribe);

    OutputDevice device;
    if (!findDefaultOutput(c, device))
        return false;
    const pa_sample_spec spec = recordSpec(c, device);
    if (!pa_sample_spec_valid(&spec)
        || !c.converter.open(int(spec.rate), int(spec.channels),
            c.run.bits == 16 ? LooptapConverter::SampleType::Int16
                             : LooptapConverter::SampleType::Float32,
            c.run.sampleRate, c.run.channels, c.run.frameSamples, c.run.bits, &c.gate))
        return false;
    pa_stream *stream = openStream(c, device);
    if (!stream)
        return false;
    installStream(c, stream);
    return true;
}

// Moves the capture to the monitor of the current default output when it records anything
// else, or at another format. The old stream is read until the new one is ready, so the
// switch costs at most the fragment the old stream had not handed out yet. False when the
// capture could not be moved; it then goes on with the stream it has, if that still runs.
bool followDefaultOutput(Capture &c)
{
    OutputDevice device;
    if (!findDefaultOutput(c, device))
        return false;
    const pa_sample_spec spec = recordSpec(c, device);
    const char *recorded = c.stream ? pa_stream_get_device_name(c.stream) : nullptr;
    if (!c.streamLost && recorded && device.monitor == recorded
        && pa_sample_spec_equal(&spec, &c.streamSpec))
        return true;

    pa_stream *stream = openStream(c, device);
    if (!stream)
        return false;
    if ((spec.rate != c.streamSpec.rate || spec.channels != c.streamSpec.channels)
        && !c.converter.changeSource(int(spec.rate), int(spec.channels))) {
        closeStream(stream);
        c.failed = true;
        return false;
    }
    installStream(c, stream);
    return true;
}

void tearDown(Capture &c)
{
    closeStream(c.stream);
    if (c.context) {
        pa_context_set_state_callback(c.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(c.context, nullptr, nullptr);
        pa_context_disconnect(c.context);
        pa_context_unref(c.context);
        c.context = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(c.run.mutex);
        c.run.mainloop = nullptr;
    }
    pa_mainloop_free(c.mainloop);
    c.mainloop = nullptr;
    c.converter.close();
}

void setPhase(CaptureRun &run, CaptureRun::Phase phase)
{
    std::lock_guard<std::mutex> lock(run.mutex);
    run.phase = phase;
    run.changed.notify_all();
}

} // namespace

void runCapture(std::shared_ptr<CaptureRun> run)
{
    bool endedByItself = false;
    bool ready = false;
    {
        Capture c(*run);
        c.mainloop = pa_mainloop_new();
        if (c.mainloop) {
            {
                std::lock_guard<std::mutex> lock(run->mutex);
                run->mainloop = c.mainloop;
            }
            armStartDeadline(c);
            ready = setUp(c);
            disarmStartDeadline(c);
        }
        // Whether start() left before the set-up ended is read where the end is told, so
        // that either start() hears of it or this thread tells it.
        bool goesOn;
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            goesOn = run->goesOn;
            run->timedOut = !ready && c.startTimedOut;
            run->ran = ready;
            run->phase = ready ? CaptureRun::Phase::Running : CaptureRun::Phase::Ended;
            run->changed.notify_all();
        }
        if (ready) {
            if (goesOn && !run->stopRequested)
                run->sink->on_notify(LooptapStarted, run->number, 0);
            // One packet at a time until stop. The capture follows the default output; a
            // lost server, or a lost stream that cannot be replaced, ends it.
            while (!run->stopRequested && !c.failed) {
                if (pa_mainloop_iterate(c.mainloop, 1, nullptr) < 0)
                    break;
                if (c.recheck || c.streamLost) {
                    c.recheck = false;
                    if (!followDefaultOutput(c) && c.streamLost)
                        break;
                }
            }
            endedByItself = !run->stopRequested;
        }
        if (c.mainloop)
            tearDown(c);
        if (!ready && goesOn && !run->stopRequested)
            run->sink->on_notify(
                c.startTimedOut ? LooptapStartTimedOut : LooptapCaptureEnded, run->number, 0);
    }
    if (!ready)
        return; // told Ended before
    // The caller hears of it, so it can start the capture again once there is a server.
    if (endedByItself && !run->stopRequested)
        run->sink->on_notify(LooptapCaptureEnded, run->number, 0);
    setPhase(*run, CaptureRun::Phase::Ended);
}
