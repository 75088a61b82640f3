/*
 * Takes one picture of a PulseAudio server's defaults, sinks, sources and cards, blocking the
 * caller until the answers are in or two seconds have passed. takePulseSnapshot turns a main loop
 * of its own, so the callbacks run inside its iterate call on the same thread and share the Query
 * on its stack without a lock. Each finished answer lowers `pending`, and the loop ends when that
 * reaches zero or `failed` is set.
 */
#include "platform/device_identity_pulse.h"
#include "platform/pulse_context.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>

namespace {

struct Query {
    PulseSnapshot snapshot;
    int pending = 0;
    bool failed = false;
};

std::string text(const char *s)
{
    return s ? std::string(s) : std::string();
}

void onServer(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *q = static_cast<Query *>(userdata);
    if (info) {
        q->snapshot.defaultSink = text(info->default_sink_name);
        q->snapshot.defaultSource = text(info->default_source_name);
    }
    --q->pending;
}

void onSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *q = static_cast<Query *>(userdata);
    // Nonzero both at the end of the list (positive) and on an error (negative); `info` must not
    // be read in either case.
    if (eol) {
        --q->pending;
        return;
    }
    q->snapshot.sinks.push_back(
        { text(info->name), text(info->description), text(info->driver), info->card, {} });
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *q = static_cast<Query *>(userdata);
    if (eol) {
        --q->pending;
        return;
    }
    q->snapshot.sources.push_back({ text(info->name), text(info->description), text(info->driver),
        info->card, text(info->monitor_of_sink_name) });
}

void onCard(pa_context *, const pa_card_info *info, int eol, void *userdata)
{
    auto *q = static_cast<Query *>(userdata);
    if (eol) {
        --q->pending;
        return;
    }
    const char *description = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_DESCRIPTION);
    // A card without this property, such as a Bluetooth one, gets -1, which no lookup by ALSA card
    // number matches.
    const char *alsaCard = pa_proplist_gets(info->proplist, "alsa.card");
    q->snapshot.cards[info->index]
        = { text(info->name), text(description ? description : info->name), text(info->driver),
              alsaCard ? std::atoi(alsaCard) : -1 };
}

void onTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    static_cast<Query *>(userdata)->failed = true;
}

void release(pa_operation *op)
{
    // Dropping the reference does not cancel the request; its callback still comes.
    if (op)
        pa_operation_unref(op);
}

} // namespace

PulseSnapshot takePulseSnapshot(const std::string &server)
{
    Query q;
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return q.snapshot;
    pa_mainloop_api *api = pa_mainloop_get_api(loop);
    pa_context *context = sonvia::newUnsharedContext(api, "sonvia device identity");
    timeval deadline;
    pa_gettimeofday(&deadline);
    // One limit for connecting and all answers together. Its event also wakes the blocking iterate
    // below.
    pa_timeval_add(&deadline, 2 * PA_USEC_PER_SEC);
    pa_time_event *timer = api->time_new(api, &deadline, onTimeout, &q);

    bool asked = false;
    if (context
        && pa_context_connect(
               context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
            >= 0) {
        while (!q.failed) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                q.failed = true;
                break;
            }
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                // Must equal the number of requests below: a larger value would wait out the
                // deadline, a smaller one could end the loop with lists missing.
                q.pending = 4;
                release(pa_context_get_server_info(context, onServer, &q));
                release(pa_context_get_sink_info_list(context, onSink, &q));
                release(pa_context_get_source_info_list(context, onSource, &q));
                release(pa_context_get_card_info_list(context, onCard, &q));
            }
            if (asked && q.pending <= 0)
                break;
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
                q.failed = true;
        }
        q.snapshot.valid = asked && !q.failed;
        pa_context_disconnect(context);
    }
    // The timer belongs to the loop, so it is freed while the loop still exists.
    api->time_free(timer);
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return q.snapshot;
}
