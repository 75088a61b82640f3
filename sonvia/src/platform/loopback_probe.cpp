#include "platform/loopback_probe.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine_clock.h"

namespace sonvia {

ServerAnswer probeSoundServer(int boundMs)
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return ServerAnswer::Refused;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "sonvia probe");
    ServerAnswer answer = ServerAnswer::Refused;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const int64_t deadline = engineClockMicroseconds() + int64_t(boundMs) * 1000;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                answer = ServerAnswer::Ready;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (engineClockMicroseconds() > deadline) {
                // A missing server refuses at once; one that keeps us waiting is there.
                answer = ServerAnswer::Silent;
                break;
            }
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
    return answer;
}

namespace {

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

int forcedCaptureRoad()
{
    return forcedRoad("SONVIA_CAPTURE_ROAD", "loopback", "mixer");
}

bool loopbackAvailable()
{
    const int forced = forcedCaptureRoad();
    return forced >= 0 ? forced == 1 : probeSoundServer() != ServerAnswer::Refused;
}

bool deviceStreamsOnServer()
{
    const int forced = forcedRoad("SONVIA_DEVICE_ROAD", "server", "portaudio");
    return forced >= 0 ? forced == 1 : probeSoundServer() != ServerAnswer::Refused;
}

} // namespace sonvia
