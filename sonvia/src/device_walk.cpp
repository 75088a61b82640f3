#include "device_walk.h"

#include "platform/device_identity.h"

#include <sonvia/iaudioenumcb.h>

#include <portaudio.h>

#include <cstring>

namespace sonvia {
namespace {

bool hasChannels(const PaDeviceInfo *info, bool input)
{
    return (input ? info->maxInputChannels : info->maxOutputChannels) > 0;
}

} // namespace

bool walkDevices(IAudioEnumCB *callback, bool input)
{
    if (!callback)
        return false;
    return ::walkDevices(
        input, [callback](int status, int index, bool isDefault, const char *name) {
            return callback->on_device(status, index, isDefault, name);
        });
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
