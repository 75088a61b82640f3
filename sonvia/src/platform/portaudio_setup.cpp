#include "platform/portaudio_setup.h"

#include "platform/portaudio_worker.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <atomic>
#include <mutex>

namespace sonvia {
namespace {

void quietAlsa(const char *, int, const char *, int, const char *, ...) { }
void quietJack(const char *) { }

#if defined(__SANITIZE_THREAD__)
#define SONVIA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SONVIA_THREAD_SANITIZER 1
#endif
#endif

// Starting and ending PortAudio is mostly ALSA reading its whole configuration, one small
// allocation after another. Under ThreadSanitizer every one goes through the sanitizer's
// allocator: starting took 4.4-6.4 s on a loaded machine (0.35-0.45 s without it), ending
// 0.35-0.4 s. Only those two wait longer there; each stream call keeps its bound.
#ifdef SONVIA_THREAD_SANITIZER
constexpr int SlowLibraryFactor = 10;
#else
constexpr int SlowLibraryFactor = 1;
#endif

// Probing the devices takes a fifth of a second here, longer on a loaded machine; through the
// ALSA plug-in it waits on a stalled sound server for as long as the server stalls.
constexpr int InitialiseBoundMs = 2000 * SlowLibraryFactor;
// Closing what is still open waits on the server too, like closing a stream.
constexpr int TerminateBoundMs = 800 * SlowLibraryFactor;

// Initialisations that succeeded and were not terminated yet.
std::atomic<int> initialised { 0 };

using JackMessageSetter = void (*)(void (*)(const char *));

// PortAudio's JACK host comes in through libjack, which PortAudio links; we do not link it
// ourselves, so its two setters are looked up in whatever the process has loaded.
void silenceJack()
{
    void *jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
    void *scope = jack ? jack : RTLD_DEFAULT;
    for (const char *name : { "jack_set_error_function", "jack_set_info_function" }) {
        if (auto setter = reinterpret_cast<JackMessageSetter>(dlsym(scope, name)))
            setter(quietJack);
    }
    if (jack)
        dlclose(jack);
}

} // namespace

bool initialisePortAudio()
{
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        snd_lib_error_set_handler(quietAlsa);
        silenceJack();
    });
    // One that overruns carries on alone; PortAudio reports no devices until it is done.
    PaError error = paNoError;
    if (portaudio::run([] { return Pa_Initialize(); }, InitialiseBoundMs, &error)
            != portaudio::Outcome::Done
        || error != paNoError)
        return false;
    ++initialised;
    return true;
}

void terminatePortAudio()
{
    int count = initialised.load();
    do {
        if (count == 0)
            return; // nothing of ours to end
    } while (!initialised.compare_exchange_weak(count, count - 1));
    portaudio::run([] { return Pa_Terminate(); }, TerminateBoundMs);
}

} // namespace sonvia
