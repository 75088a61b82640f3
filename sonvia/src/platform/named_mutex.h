#pragma once
#include <sonvia/sonvia_global.h>

#include <string>
#include <sys/types.h>

namespace sonvia {

// "Grablet", one '0' or '1' per bit of the process id from the lowest bit up (32 of them),
// then "End": the name under which the engine announces its process to the player-capture
// plug-in.
SONVIA_AUTOTEST_EXPORT std::string namedMutexName(pid_t pid);

// Holds the process's name (an abstract-namespace Unix socket bound to it, which the
// kernel removes with the process). Made once per process; true when the name is held.
SONVIA_AUTOTEST_EXPORT bool createNamedMutex();

} // namespace sonvia
