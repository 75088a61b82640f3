#include "platform/portaudio_setup.h"

#include "platform/portaudio_worker.h"
#include "platform/pulse_shared_memory.h"
#include "platform/server_watch.h"
#include "platform/thread_sanitizer.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sonvia {
namespace {

void quietAlsa(const char *, int, const char *, int, const char *, ...) { }
void quietJack(const char *) { }

// Starting PortAudio is mostly ALSA reading its whole configuration, one small allocation
// after another. Under ThreadSanitizer every one goes through the sanitizer's allocator:
// starting took 4.4-6.4 s on a loaded machine (0.35-0.45 s without it).
#ifdef SONVIA_THREAD_SANITIZER
constexpr int SlowLibraryFactor = 10;
#else
constexpr int SlowLibraryFactor = 1;
#endif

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

// Worker-only state: touched by jobs on the PortAudio thread alone.
int g_wanted = 0; // starts not ended
bool g_running = false; // PortAudio is initialised (once, however many starts)
bool g_listening = false;
std::pair<long long, long long> g_cards { -1, -1 }; // /dev/snd as it was when the list was read

// Read from any thread. `ready`: the list may be read; `rereading`: it is read again, and
// will be ready in a moment.
std::atomic<bool> g_ready { false };
std::atomic<bool> g_rereading { false };
std::atomic<bool> g_serverUp { false }; // a server answered when the list was read
std::atomic<int> g_readers { 0 };
std::atomic<int> g_openStreams { 0 };
std::atomic<int> g_startsPending { 0 };
std::atomic<int> g_rereadsUnderway { 0 };
std::atomic<bool> g_exiting { false }; // the process ends: PortAudio is not started any more
// Streams PortAudio let go of without freeing them (their close failed); PortAudio thread.
std::vector<PaStream *> g_unclosableStreams;
// Streams whose start PortAudio gave up on; PortAudio thread.
std::vector<PaStream *> g_forsakenStreams;

bool forsaken(PaStream *stream)
{
    return std::find(g_forsakenStreams.begin(), g_forsakenStreams.end(), stream)
        != g_forsakenStreams.end();
}

// What /dev/snd looks like: a card that comes or goes adds or removes its nodes there.
std::pair<long long, long long> cardsStamp()
{
    struct stat info { };
    if (stat("/dev/snd", &info) != 0)
        return { 0, 0 };
    return { (long long)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec,
        (long long)info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec };
}

// PortAudio thread: no reader looks at the list from here until it is ready again.
void shutReaders()
{
    g_ready = false;
    while (g_readers.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void silence()
{
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        snd_lib_error_set_handler(quietAlsa);
        silenceJack();
    });
}

// ALSA's JACK plug-in starts a JACK client whenever one of its PCMs is opened, and PortAudio
// opens every PCM ALSA defines to list it: with no JACK server about, such a client's thread
// has crashed the process inside libjack. JACK's own ports come through PortAudio's JACK host,
// so the plug-in's PCMs leave the process's copy of ALSA's configuration, which PortAudio reads
// at each start. (ALSA reads its files again only when they change; each start removes them
// anew.) PortAudio thread, with no reader of the list.
void hideJackPcms()
{
    if (snd_config_update() < 0 || !snd_config)
        return;
    snd_config_t *pcms = nullptr;
    if (snd_config_search(snd_config, "pcm", &pcms) < 0)
        return;
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, pcms)
    {
        snd_config_t *pcm = snd_config_iterator_entry(i);
        snd_config_t *type = nullptr;
        const char *name = nullptr;
        if (snd_config_search(pcm, "type", &type) >= 0 && snd_config_get_string(type, &name) >= 0
            && name && std::strcmp(name, "jack") == 0)
            snd_config_delete(pcm);
    }
}

void refreshIfServerChanged();

// PortAudio thread: PortAudio runs, if it can.
void run()
{
    if (g_running || g_exiting.load())
        return;
    hideJackPcms();
    keepPulseClientsOffSharedMemory();
    g_cards = cardsStamp();
    g_serverUp = ServerWatch::presence() != ServerWatch::Presence::Absent;
    g_running = Pa_Initialize() == paNoError;
    g_ready = g_running;
    if (!g_listening) {
        // A server that comes or goes brings its devices (ALSA's default goes through it).
        g_listening = true;
        ServerWatch::addListener([] { portaudio::post(refreshIfServerChanged); });
    }
}

void reread()
{
    if (g_wanted == 0 || g_openStreams.load() != 0 || g_exiting.load())
        return;
    ++g_rereadsUnderway;
    g_rereading = true;
    shutReaders();
    if (g_running)
        Pa_Terminate();
    g_running = false;
    run();
    g_rereading = false;
    --g_rereadsUnderway;
}

bool serverUpNow()
{
    return ServerWatch::presence(0) != ServerWatch::Presence::Absent;
}

void refreshIfServerChanged()
{
    if (g_wanted == 0)
        return;
    if (serverUpNow() != g_serverUp.load())
        reread();
}

PaError startJob()
{
    silence();
    ++g_wanted;
    run();
    return g_running ? paNoError : paNotInitialized;
}

PaError endJob()
{
    if (g_wanted == 0)
        return paNoError;
    if (--g_wanted == 0 && g_running) {
        shutReaders();
        g_running = false;
        return Pa_Terminate();
    }
    return paNoError;
}

// Polls `done` for at most `boundMs`; its last answer. For waits on the PortAudio thread's
// work from other threads, which it does not signal.
template <class Done> bool waitWithin(int boundMs, Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Long enough for any start that ends; the waiting caller is a tool or a test.
constexpr int UnboundedMs = 24 * 3600 * 1000;

} // namespace

void startPortAudio()
{
    // A process that ends while PortAudio starts (or reads its list again) would unload the
    // libraries the start is loading (ALSA's plug-ins and what they bring): the end waits for
    // it, for as long as an opening would, and starts nothing more. Registered after the
    // loader's own handler, so it runs first.
    static std::once_flag waitAtExit;
    std::call_once(waitAtExit, [] {
        std::atexit([] {
            g_exiting = true;
            waitWithin(portAudioStartPatienceMs(),
                [] { return g_startsPending.load() == 0 && g_rereadsUnderway.load() == 0; });
        });
    });
    ++g_startsPending;
    portaudio::post([] {
        startJob();
        --g_startsPending;
    });
}

bool awaitPortAudioStart(int boundMs)
{
    return waitWithin(boundMs, [] { return g_startsPending.load() == 0; });
}

bool portAudioListReady()
{
    return g_ready.load();
}

bool portAudioListComing()
{
    return !g_ready.load() && (g_startsPending.load() > 0 || g_rereading.load());
}

int portAudioStartPatienceMs()
{
    return 2000 * SlowLibraryFactor;
}

void endPortAudio()
{
    portaudio::post([] { endJob(); });
}

bool initialisePortAudio()
{
    PaError error = paNoError;
    return portaudio::run(startJob, UnboundedMs, &error) == portaudio::Outcome::Done
        && error == paNoError;
}

void terminatePortAudio()
{
    endPortAudio();
}

void refreshPortAudio()
{
    portaudio::post(reread);
}

bool portAudioListAwaitsServer()
{
    // No reading comes while a PortAudio stream is open, or once the process ends.
    if (!g_ready.load() || g_openStreams.load() != 0 || g_exiting.load())
        return false;
    return serverUpNow() != g_serverUp.load();
}

void refreshPortAudioIfCardsChanged()
{
    portaudio::post([] {
        if (g_wanted > 0 && (!g_running || cardsStamp() != g_cards))
            reread();
    });
}

PortAudioReader::PortAudioReader(int patienceMs)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        ++g_readers;
        if (g_ready.load()) {
            m_held = true;
            return;
        }
        --g_readers;
        if (!g_rereading.load() || std::chrono::steady_clock::now() >= giveUp)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

PortAudioReader::~PortAudioReader()
{
    if (m_held)
        --g_readers;
}

void noteStreamOpened(PaStream *stream)
{
    // A forsaken stream whose close freed it: its address is another stream's now.
    g_forsakenStreams.erase(
        std::remove(g_forsakenStreams.begin(), g_forsakenStreams.end(), stream),
        g_forsakenStreams.end());
    ++g_openStreams;
}

int openPortAudioStreams()
{
    return g_openStreams.load();
}

PaError startStream(PaStream *stream)
{
    if (forsaken(stream))
        return paTimedOut; // it would answer that it runs
    PaError error = Pa_StartStream(stream);
    // Given up on, PortAudio's thread of the stream is gone: the start failed, or it
    // succeeded all the same (seen once the server answered again) with the stream neither
    // running nor stopped.
    const bool threadLost = error == paTimedOut
        || (error == paNoError && Pa_IsStreamActive(stream) == 0
            && Pa_IsStreamStopped(stream) == 0);
    if (threadLost) {
        // Closed at once, on this thread, before the engine makes a thread that may take the
        // handle (the one made to tell of this very failure did): later, the abort inside the
        // close would find whichever thread has taken it, and ending PortAudio closes what it
        // still lists. The close fails (no thread to join) and PortAudio lets the stream go.
        closeStream(stream);
        g_forsakenStreams.push_back(stream);
        error = paTimedOut;
    }
    return error;
}

PaError abortStream(PaStream *stream)
{
    return forsaken(stream) ? paTimedOut : Pa_AbortStream(stream);
}

PaError closeStream(PaStream *stream)
{
    if (forsaken(stream))
        return paTimedOut; // closed already
    const PaError error = Pa_CloseStream(stream);
    // PortAudio takes the stream off its list of open ones whatever comes of the close: one
    // that cannot be stopped any more fails its close, but no reading of the list touches it.
    if (error != paBadStreamPtr)
        --g_openStreams;
    // Such a stream's memory is PortAudio's and can never be freed: kept where it can be
    // found, as a stream PortAudio still lists would be.
    if (error != paNoError && error != paBadStreamPtr)
        g_unclosableStreams.push_back(stream);
    return error;
}

} // namespace sonvia
