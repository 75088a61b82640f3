#include "platform/loopback_probe.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/engine_clock.h"

namespace sonvia {
namespace {

// A server that neither answers nor refuses must not hold up engine construction.
constexpr int64_t ProbeTimeoutMicroseconds = 2000000;

bool serverAnswers()
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "sonvia probe");
    bool ready = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const int64_t deadline = engineClockMicroseconds() + ProbeTimeoutMicroseconds;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || engineClockMicroseconds() > deadline)
                break;
            // Wake at least every 50 ms to look at the deadline.
            if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

bool serverAnswersOnce()
{
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] { available = serverAnswers(); });
    return available;
}

// 1 or 0 when `variable` holds `yes` or `no`, else -1.
int forcedRoad(const char *variable, const char *yes, const char *no)
{
    const char *road = std::getenv(variable);
    if (!road)
        return -1;
    if (std::strcmp(road, yes) == 0)
        return 1;
    if (std::strcmp(road, no) == 0)
        return 0;
    return -1;
}

} // namespace

bool loopbackAvailable()
{
    const int forced = forcedRoad("SONVIA_CAPTURE_ROAD", "loopback", "mixer");
    return forced >= 0 ? forced == 1 : serverAnswersOnce();
}

bool deviceStreamsOnServer()
{
    const int forced = forcedRoad("SONVIA_DEVICE_ROAD", "server", "portaudio");
    return forced >= 0 ? forced == 1 : serverAnswersOnce();
}

} // namespace sonvia
