#pragma once
#include <sonvia/sonvia_global.h>

namespace sonvia {

// Pa_Initialize with the ALSA and JACK libraries' own diagnostics silenced first: without
// that, probing the devices prints about a hundred lines on stderr. Calls nest like
// Pa_Initialize's; each successful one needs a terminatePortAudio().
SONVIA_AUTOTEST_EXPORT bool initialisePortAudio();
SONVIA_AUTOTEST_EXPORT void terminatePortAudio();

} // namespace sonvia
