// The capture thread: records the default sink's monitor at the sink's own rate and
// channel count through a main loop of its own, and converts every packet into chunks.
#include "looptap_p.h"
#include "looptapconverter.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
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
    pa_stream *stream = nullptr;
    bool failed = false;

    std::string defaultSink;
    bool sinkFound = false;
    pa_sample_spec sinkSpec {};
    pa_channel_map sinkMap {};
    std::string monitorSource;
};

// Runs the loop until `done` holds; false when a stop was asked for or something failed.
template <typename Done> bool iterateUntil(Capture &c, Done done)
{
    while (!done()) {
        if (c.run.stopRequested || c.failed)
            return false;
        if (pa_mainloop_iterate(c.mainloop, 1, nullptr) < 0)
            return false;
    }
    return !c.run.stopRequested && !c.failed;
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
        c->defaultSink = info->default_sink_name;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *c = static_cast<Capture *>(userdata);
    if (eol || !info || c->sinkFound)
        return;
    c->sinkFound = true;
    c->sinkSpec = info->sample_spec;
    c->sinkMap = info->channel_map;
    if (info->monitor_source_name)
        c->monitorSource = info->monitor_source_name;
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
        static_cast<Capture *>(userdata)->failed = true;
}

void onContextState(pa_context *context, void *userdata)
{
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        static_cast<Capture *>(userdata)->failed = true;
}

bool setUp(Capture &c)
{
    pa_mainloop_api *api = pa_mainloop_get_api(c.mainloop);
    c.context = pa_context_new(api, "looptap");
    if (!c.context)
        return false;
    pa_context_set_state_callback(c.context, onContextState, &c);
    if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (!iterateUntil(c, [&] { return pa_context_get_state(c.context) == PA_CONTEXT_READY; }))
        return false;

    // The default output is looked up at every start.
    if (!waitForOperation(c, pa_context_get_server_info(c.context, onServerInfo, &c))
        || c.defaultSink.empty())
        return false;
    if (!waitForOperation(
            c, pa_context_get_sink_info_by_name(c.context, c.defaultSink.c_str(), onSinkInfo, &c))
        || !c.sinkFound || c.monitorSource.empty())
        return false;

    // 16-bit requests record integers, everything else the server's float mix: the
    // converter then takes the float path or leaves the packets unused.
    const bool int16 = c.run.bits == 16;
    pa_sample_spec spec { int16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE, c.sinkSpec.rate,
        c.sinkSpec.channels };
    if (!pa_sample_spec_valid(&spec))
        return false;
    const pa_channel_map *map = pa_channel_map_compatible(&c.sinkMap, &spec) ? &c.sinkMap : nullptr;
    if (!c.converter.open(int(spec.rate), int(spec.channels),
            int16 ? LooptapConverter::SampleType::Int16 : LooptapConverter::SampleType::Float32,
            c.run.sampleRate, c.run.channels, c.run.frameSamples, c.run.bits, &c.gate))
        return false;

    c.stream = pa_stream_new(c.context, "looptap", &spec, map);
    if (!c.stream)
        return false;
    pa_stream_set_state_callback(c.stream, onStreamState, &c);
    pa_stream_set_read_callback(c.stream, onRead, &c);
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
    if (pa_stream_connect_record(c.stream, c.monitorSource.c_str(), &attr, PA_STREAM_ADJUST_LATENCY)
        < 0)
        return false;
    return iterateUntil(c, [&] { return pa_stream_get_state(c.stream) == PA_STREAM_READY; });
}

void tearDown(Capture &c)
{
    if (c.stream) {
        pa_stream_set_read_callback(c.stream, nullptr, nullptr);
        pa_stream_set_state_callback(c.stream, nullptr, nullptr);
        pa_stream_disconnect(c.stream);
        pa_stream_unref(c.stream);
        c.stream = nullptr;
    }
    if (c.context) {
        pa_context_set_state_callback(c.context, nullptr, nullptr);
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
    {
        Capture c(*run);
        c.mainloop = pa_mainloop_new();
        if (c.mainloop) {
            {
                std::lock_guard<std::mutex> lock(run->mutex);
                run->mainloop = c.mainloop;
            }
            if (setUp(c)) {
                setPhase(*run, CaptureRun::Phase::Running);
                // One packet at a time until stop; a failure ends the capture silently.
                while (!run->stopRequested && !c.failed) {
                    if (pa_mainloop_iterate(c.mainloop, 1, nullptr) < 0)
                        break;
                }
                endedByItself = !run->stopRequested;
            }
            tearDown(c);
        }
    }
    // The caller hears of it, so it can start the capture again once there is a server.
    if (endedByItself && !run->stopRequested)
        run->sink->on_notify(LooptapCaptureEnded, 0, 0);
    setPhase(*run, CaptureRun::Phase::Ended);
}
