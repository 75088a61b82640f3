/*
 * Reads the monotonic clock and folds seconds and nanoseconds into one count, rounded down.
 */
#include "platform/engine_clock.h"

#include <ctime>

namespace sonvia {

int64_t engineClockMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace sonvia
