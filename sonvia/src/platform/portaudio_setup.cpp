#include "platform/portaudio_setup.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <mutex>

namespace sonvia {
namespace {

void quietAlsa(const char *, int, const char *, int, const char *, ...) { }
void quietJack(const char *) { }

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
    return Pa_Initialize() == paNoError;
}

void terminatePortAudio()
{
    Pa_Terminate();
}

} // namespace sonvia
