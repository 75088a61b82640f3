#pragma once
#include <sonvia/sonvia_global.h>

namespace sonvia {

// Pa_Initialize with the ALSA and JACK libraries' own diagnostics silenced first: without
// that, probing the devices prints about a hundred lines on stderr. Both run on the PortAudio
// thread with a bounded wait: false when PortAudio is not initialised by then. Calls nest like
// Pa_Initialize's; a terminatePortAudio() without a successful initialisation does nothing.
SONVIA_AUTOTEST_EXPORT bool initialisePortAudio();
SONVIA_AUTOTEST_EXPORT void terminatePortAudio();

} // namespace sonvia
