// PortAudio's start made slow, as on a cold or busy machine: wraps Pa_Initialize, for tests
// only. Preloaded into any program (LD_PRELOAD), or linked into a test program ahead of
// PortAudio. Each start waits first:
//   SONVIA_TEST_PA_START_DELAY_MS  this many milliseconds;
//   SONVIA_TEST_PA_START_GATE      until this file exists (the test opens the gate); while a
//                                  start waits there, the file named after it with ".held"
//                                  added exists.
// Each start of a stream waits first:
//   SONVIA_TEST_PA_STREAM_START_DELAY_MS  this many milliseconds (read at each start).
// Each abort and close of a stream waits first:
//   SONVIA_TEST_PA_STREAM_STOP_DELAY_MS   this many milliseconds (read at each call).
#include "portaudio_slow_start.h"

#include <dlfcn.h>
#include <portaudio.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

void delayBy(const char *variable)
{
    if (const char *delay = std::getenv(variable))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
}

// PortAudio's own `name`, which this library stands ahead of.
template <class Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) PaError Pa_Initialize(void)
{
    static const auto realInitialize = real<PaError (*)()>("Pa_Initialize");
    delayBy("SONVIA_TEST_PA_START_DELAY_MS");
    if (const char *gate = std::getenv("SONVIA_TEST_PA_START_GATE"); gate && *gate) {
        const std::string held = std::string(gate) + ".held";
        std::ofstream(held).flush();
        while (!exists(gate))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        unlink(held.c_str());
    }
    return realInitialize ? realInitialize() : paNotInitialized;
}

extern "C" __attribute__((visibility("default"))) PaError Pa_StartStream(PaStream *stream)
{
    static const auto realStart = real<PaError (*)(PaStream *)>("Pa_StartStream");
    delayBy("SONVIA_TEST_PA_STREAM_START_DELAY_MS");
    return realStart ? realStart(stream) : paNotInitialized;
}

extern "C" __attribute__((visibility("default"))) PaError Pa_AbortStream(PaStream *stream)
{
    static const auto realAbort = real<PaError (*)(PaStream *)>("Pa_AbortStream");
    delayBy("SONVIA_TEST_PA_STREAM_STOP_DELAY_MS");
    return realAbort ? realAbort(stream) : paNotInitialized;
}

extern "C" __attribute__((visibility("default"))) PaError Pa_CloseStream(PaStream *stream)
{
    static const auto realClose = real<PaError (*)(PaStream *)>("Pa_CloseStream");
    delayBy("SONVIA_TEST_PA_STREAM_STOP_DELAY_MS");
    return realClose ? realClose(stream) : paNotInitialized;
}

bool portAudioStartHeld(const char *gate)
{
    return exists(std::string(gate) + ".held");
}
