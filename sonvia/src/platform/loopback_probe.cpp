/*
 * Chooses between roads for system sound and for device streams. A recognised value in the
 * matching environment variable decides alone; otherwise the road follows whether the server watch
 * reports the sound server absent.
 */
#include "platform/loopback_probe.h"

#include "platform/server_watch.h"

#include <cstdlib>
#include <cstring>

namespace sonvia {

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
    // An unknown value, even a known one in other letter case, counts as unset.
    return -1;
}

} // namespace

bool soundServerAbsent()
{
    return ServerWatch::presence() == ServerWatch::Presence::Absent;
}

int forcedCaptureRoad()
{
    return forcedRoad("SONVIA_CAPTURE_ROAD", "loopback", "mixer");
}

int forcedDeviceRoad()
{
    return forcedRoad("SONVIA_DEVICE_ROAD", "server", "portaudio");
}

bool loopbackAvailable()
{
    const int forced = forcedCaptureRoad();
    // A forced road skips the server check altogether.
    return forced >= 0 ? forced == 1 : !soundServerAbsent();
}

bool deviceStreamsOnServer()
{
    const int forced = forcedDeviceRoad();
    return forced >= 0 ? forced == 1 : !soundServerAbsent();
}

} // namespace sonvia
