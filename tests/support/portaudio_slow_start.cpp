// PortAudio's start made slow, as on a cold or busy machine: wraps Pa_Initialize, for tests
// only. Preloaded into any program (LD_PRELOAD), or linked into a test program ahead of
// PortAudio. Each start waits first:
//   SONVIA_TEST_PA_START_DELAY_MS  this many milliseconds;
//   SONVIA_TEST_PA_START_GATE      until this file exists (the test opens the gate); while a
//                                  start waits there, the file named after it with ".held"
//                                  added exists.
// Each start of a stream waits first:
//   SONVIA_TEST_PA_STREAM_START_DELAY_MS  this many milliseconds (read at each start).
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

} // namespace

extern "C" __attribute__((visibility("default"))) PaError Pa_Initialize(void)
{
    using Initialize = PaError (*)();
    static const auto real = reinterpret_cast<Initialize>(dlsym(RTLD_NEXT, "Pa_Initialize"));
    if (const char *delay = std::getenv("SONVIA_TEST_PA_START_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
    if (const char *gate = std::getenv("SONVIA_TEST_PA_START_GATE"); gate && *gate) {
        const std::string held = std::string(gate) + ".held";
        std::ofstream(held).flush();
        while (!exists(gate))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        unlink(held.c_str());
    }
    return real ? real() : paNotInitialized;
}

extern "C" __attribute__((visibility("default"))) PaError Pa_StartStream(PaStream *stream)
{
    using Start = PaError (*)(PaStream *);
    static const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "Pa_StartStream"));
    if (const char *delay = std::getenv("SONVIA_TEST_PA_STREAM_START_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
    return real ? real(stream) : paNotInitialized;
}

bool portAudioStartHeld(const char *gate)
{
    return exists(std::string(gate) + ".held");
}
