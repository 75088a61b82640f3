#pragma once
#include <sonvia/sonvia_global.h>

class IAudioEnumCB;

namespace sonvia {

// Reports every device of the default host API with channels of the direction, by
// PortAudio's global index, to `callback` until it returns false; the input walk leaves
// out stereo-mix inputs. Before PortAudio is initialised: one call (-1, 0, false, "") and
// false. A null callback: false.
SONVIA_AUTOTEST_EXPORT bool walkDevices(IAudioEnumCB *callback, bool input);

} // namespace sonvia
