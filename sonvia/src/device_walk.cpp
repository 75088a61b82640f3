/*
 * Passes each device the platform walk reports to the callback object and its answer back to the
 * walk.
 */
#include "device_walk.h"

#include "platform/device_identity.h"

#include <sonvia/iaudioenumcb.h>

namespace sonvia {

bool walkDevices(IAudioEnumCB *callback, bool input)
{
    if (!callback)
        return false;
    // Without the leading :: the lookup would stop at this namespace's own walkDevices.
    return ::walkDevices(
        input, [callback](int status, int index, bool isDefault, const char *name) {
            return callback->on_device(status, index, isDefault, name);
        });
}

} // namespace sonvia
