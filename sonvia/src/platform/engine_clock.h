#pragma once
#include <sonvia/sonvia_global.h>

#include <cstdint>

namespace sonvia {

// Microseconds of the monotonic clock: packet timestamps never jump with the wall clock
// and do not wrap.
SONVIA_AUTOTEST_EXPORT int64_t engineClockMicroseconds();

} // namespace sonvia
