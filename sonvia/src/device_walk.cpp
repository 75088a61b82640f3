#include "device_walk.h"

#include <sonvia/iaudioenumcb.h>

#include <portaudio.h>

#include <cstring>

namespace sonvia {
namespace {

// Stereo-mix inputs carry what the card plays, not a microphone. Device names are in the
// locale's encoding (UTF-8).
constexpr const char *StereoMixName = "立体声混音";

bool hasChannels(const PaDeviceInfo *info, bool input)
{
    return (input ? info->maxInputChannels : info->maxOutputChannels) > 0;
}

} // namespace

bool walkDevices(IAudioEnumCB *callback, bool input)
{
    if (!callback)
        return false;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0) {
        callback->on_device(-1, 0, false, "");
        return false;
    }
    const PaHostApiIndex hostApi = Pa_GetDefaultHostApi();
    const PaDeviceIndex defaultDevice
        = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (!info || info->hostApi != hostApi || !hasChannels(info, input))
            continue;
        const char *name = info->name ? info->name : "";
        if (input && std::strstr(name, StereoMixName))
            continue;
        if (!callback->on_device(0, i, i == defaultDevice, name))
            break;
    }
    return true;
}

int deviceIndexForOrdinal(int ordinal, bool input)
{
    if (ordinal < 0)
        return -1;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    const PaHostApiIndex hostApi = Pa_GetDefaultHostApi();
    int seen = 0;
    for (PaDeviceIndex j = 0; j < count; ++j) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(j);
        if (!info || info->hostApi != hostApi || !hasChannels(info, input))
            continue;
        if (seen++ == ordinal)
            return j;
    }
    return -1;
}

} // namespace sonvia
