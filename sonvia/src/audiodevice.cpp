#include "audiodevice.h"
#include "audiodevice_p.h"
#include "platform/device_identity.h"
#include "platform/loopback_probe.h"
#include "platform/portaudio_setup.h"
#include "platform/portaudio_worker.h"
#include "platform/realtime_priority.h"
#include "platform/server_stream.h"
#include "platform/thread_sanitizer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

IAVDevice::~IAVDevice() = default;

IAVHandler::~IAVHandler() = default;

int IAVHandler::onDeviceData(
    IAVDevice *, void *, unsigned long, const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags)
{
    return 0;
}

int IAVHandler::onDeviceEvent(IAVDevice *, int, const char *, unsigned)
{
    return 0;
}

using Outcome = sonvia::portaudio::Outcome;
using Overrun = sonvia::portaudio::Overrun;

namespace {

// How long a brief opening waits for the server's answer. Under ThreadSanitizer the client
// library's every step costs many times more.
#ifdef SONVIA_THREAD_SANITIZER
constexpr int BriefAnswerMs = 10 * AudioDevice<IAudioCapture, IAVDevice::Capture>::BriefOpenMs;
#else
constexpr int BriefAnswerMs = AudioDevice<IAudioCapture, IAVDevice::Capture>::BriefOpenMs;
#endif

// A server that does not answer at once (held or stalled, perhaps before the watch counts it
// hung): PortAudio's calls on a stream through it would wait for it. With no server at all
// PortAudio's road is on the cards themselves.
bool serverSlowToAnswer()
{
    return sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready
        && sonvia::ServerWatch::ask(BriefAnswerMs) == sonvia::ServerWatch::Reply::None;
}

} // namespace

namespace {

// The device behind a gate, for as long as this callback runs (see emptyGate).
class GateEntry {
public:
    explicit GateEntry(void *userData)
        : gate(static_cast<PortAudioGate *>(userData))
    {
        gate->inCallback.fetch_add(1);
        device = gate->device.load();
    }
    ~GateEntry() { gate->inCallback.fetch_sub(1); }
    GateEntry(const GateEntry &) = delete;
    GateEntry &operator=(const GateEntry &) = delete;

    PortAudioGate *const gate;
    AudioDevicePrivate *device = nullptr;
};

int streamCallback(const void *input, void *output, unsigned long frames,
    const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags flags, void *userData)
{
    const GateEntry entry(userData);
    if (entry.gate->thread.load(std::memory_order_relaxed) == 0)
        entry.gate->thread.store(sonvia::currentThreadId(), std::memory_order_relaxed);
    AudioDevicePrivate *d = entry.device;
    IAVHandler *handler = d ? d->handler.load(std::memory_order_acquire) : nullptr;
    if (!handler) {
        // Nobody fills the output: play silence rather than whatever the buffer held.
        if (output)
            std::memset(output, 0, frames * entry.gate->channels * sizeof(short));
        return d ? paContinue : paAbort;
    }
    void *buffer = d->input ? const_cast<void *>(input) : output;
    return handler->onDeviceData(d->device, buffer, frames, timeInfo, flags);
}

void streamFinished(void *userData)
{
    const GateEntry entry(userData);
    entry.gate->ended.store(true);
    AudioDevicePrivate::closeLeftStream(entry.gate);
    AudioDevicePrivate *d = entry.device;
    if (d)
        d->threadEnded = true;
    // A stream that ends without being stopped has died under us.
    if (d && !d->stopping.load())
        d->reportLost("the stream ended by itself (sound server gone?)", entry.gate->opening);
}

} // namespace

namespace {

// Streams given up on for good: their gates stay reachable, as a callback may still come.
std::mutex abandonedGatesLock;
std::vector<PortAudioGate *> abandonedGates;

} // namespace

void AudioDevicePrivate::reportLost(const char *why, unsigned itsOpening)
{
    if (itsOpening == opening.load() && lost.exchange(true))
        return;
    const std::string text = std::string(input ? "capture" : "playback") + " stream lost: " + why;
    sonvia::portaudio::tell([link = link, text, itsOpening] {
        std::lock_guard<std::mutex> guard(link->mutex);
        AudioDevicePrivate *d = link->device;
        if (IAVHandler *h = d ? d->handler.load() : nullptr)
            h->onDeviceEvent(d->device, IAVHandler::DeviceLost, text.c_str(), itsOpening);
    });
}

void AudioDevicePrivate::cutLink()
{
    handler.store(nullptr);
    if (server)
        server->setHandler(nullptr);
    std::lock_guard<std::mutex> guard(link->mutex);
    link->device = nullptr;
}

bool AudioDevicePrivate::isLost() const
{
    if (server && server->isOpen())
        return server->isLost();
    return stream
        && (lost.load() || sonvia::ServerWatch::ended(serverConnection) || serverLacksDevice());
}

bool AudioDevicePrivate::serverLacksDevice() const
{
    // The ALSA plug-in's stream says nothing when the server's devices go: the watch does.
    // Its counts are known only while a server answers, and reading them takes no lock
    // (the keeper asks with its own held).
    return throughServer
        && (input ? sonvia::ServerWatch::sources() : sonvia::ServerWatch::sinks()) == 0;
}

int AudioDevicePrivate::boundFor(int cardsBoundMs) const
{
    return throughServer ? BriefAnswerMs : cardsBoundMs;
}

Overrun AudioDevicePrivate::overrun() const
{
    return throughServer ? Overrun::GoesOn : Overrun::Wedges;
}

bool AudioDevicePrivate::portAudioCall(const std::function<PaError()> &call, int boundMs)
{
    PaError error = paNoError;
    const Outcome outcome = sonvia::portaudio::run(call, boundMs, &error);
    if (outcome == Outcome::Done)
        return error == paNoError;
    // Wedged inside PortAudio, or PortAudio still is from an earlier call: carry on without
    // this stream.
    giveUpStream();
    reportLost(outcome == Outcome::Overran ? "a PortAudio call did not return"
                                           : "PortAudio is held by a call that did not return");
    return false;
}

void AudioDevicePrivate::emptyGate()
{
    if (!gate)
        return;
    gate->device.store(nullptr);
    // A callback already past the gate still holds the device: let it finish (a callback is
    // one buffer's work; the bound only guards against one stuck in a handler).
    for (int waited = 0; gate->inCallback.load() > 0 && waited < 200; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool AudioDevicePrivate::streamBeyondReach()
{
    const bool runs = started || (abortLeft && abortLeft->load());
    if (!stream || !runs || !sonvia::ServerWatch::ended(serverConnection))
        return false;
    // A thread that notices the loss ends at once; one that spins never does.
    for (int waited = 0; !threadEnded.load() && waited < 100; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !threadEnded.load();
}

void AudioDevicePrivate::leaveSpinningStream()
{
    // PortAudio's ALSA thread loops for good once its server died under it, and no call ends
    // it (aborting the stream waits on it for ever): it keeps only the processor time that
    // nothing else wants.
    if (!gate) {
        giveUpStream(false);
        return;
    }
    sonvia::runThreadOnlyWhenIdle(gate->thread.load(std::memory_order_relaxed));
    // A server that was only slow lets the thread end in the end: then the stream is closed,
    // which joins the thread (freeing what it returned) and lets PortAudio read its list again.
    // Marked once the gate is emptied and kept.
    PortAudioGate *const itsGate = gate;
    PaStream *const leftStream = stream;
    giveUpStream(false);
    itsGate->left.store(leftStream);
    closeLeftStream(itsGate);
}

void AudioDevicePrivate::closeLeftStream(PortAudioGate *itsGate)
{
    if (!itsGate->ended.load())
        return;
    PaStream *const leftStream = itsGate->left.exchange(nullptr);
    if (!leftStream)
        return; // not left, or closed already
    // Not on the stream's own thread, which is still ending: its close waits for that. The gate
    // stays kept (it is small, and such streams are few): whoever left the stream may still be
    // looking at it, as the thread can end and the close run between its two steps.
    sonvia::portaudio::post([leftStream] { sonvia::closeStream(leftStream); });
}

void AudioDevicePrivate::keepGate(PortAudioGate *abandoned)
{
    std::lock_guard<std::mutex> guard(abandonedGatesLock);
    abandonedGates.push_back(abandoned);
}

void AudioDevicePrivate::giveUpStream(bool closeLater)
{
    emptyGate();
    if (stream && closeLater) {
        // Closed in its turn, after the call that holds PortAudio: a server that was only
        // stalled lets it go in the end, and then the stream's thread and descriptors go too.
        PaStream *const abandoned = stream;
        PortAudioGate *const itsGate = gate;
        sonvia::portaudio::post([abandoned, itsGate] {
            if (sonvia::closeStream(abandoned) == paNoError)
                delete itsGate; // no callback can come any more
            else
                keepGate(itsGate);
        });
    } else if (gate) {
        keepGate(gate); // emptied, for a stream left for good
    }
    gate = nullptr;
    stream = nullptr;
    started = false;
    serverConnection.reset();
    sampleRate = 0;
    latency = 0;
}

AudioDevicePrivate::AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input)
    : AVBasePrivate(owner)
    , device(device)
    , input(input)
    , link(std::make_shared<DeviceLink>(this))
{
    parameters.device = paNoDevice;
    parameters.channelCount = 2;
    parameters.sampleFormat = paInt16;
}

AudioDevicePrivate::~AudioDevicePrivate()
{
    cutLink();
    close();
}

int AudioDevicePrivate::placeOfNamedDevice(int index)
{
    const PaDeviceInfo *info = Pa_GetDeviceInfo(index);
    const std::string name = info && info->name ? info->name : "";
    if (index != namedIndex || namedDevice.empty()) {
        namedIndex = index;
        namedDevice = name;
        return info ? index : -1;
    }
    if (name == namedDevice)
        return index;
    // The list was read again since the application named the device: find it by its name.
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo *other = Pa_GetDeviceInfo(i);
        if (other && other->name && namedDevice == other->name)
            return i;
    }
    return -1;
}

bool AudioDevicePrivate::open(
    int deviceIndex, int rate, bool stereo, int samplesPerBuffer, bool brief)
{
    close();
    ++opening;
    openRefused = false;
    openPending = false;
    throughServer = false;
    const bool serverDefault = deviceIndex < 0
        && sonvia::ServerWatch::presence(0) == sonvia::ServerWatch::Presence::Ready;
    const bool onServer = sonvia::deviceStreamsOnServer();
    // A device named by its place in PortAudio's list needs the list, on either road.
    if (!onServer || deviceIndex >= 0) {
        const int patienceMs = brief ? 0 : sonvia::portAudioStartPatienceMs();
        if (!sonvia::awaitPortAudioStart(patienceMs) && !sonvia::portAudioListReady()) {
            openPending = true; // nothing is known of any device before PortAudio has started
            return false;
        }
    }
    if (brief && (onServer || deviceIndex < 0)
        && sonvia::ServerWatch::presence() != sonvia::ServerWatch::Presence::Absent) {
        // The stream goes through a server: one that has not answered yet, or does not
        // answer now, may take any time to, and the keeper waits for it. One that answers
        // makes the stream in its time.
        if (sonvia::ServerWatch::presence() != sonvia::ServerWatch::Presence::Ready
            || sonvia::ServerWatch::ask(BriefAnswerMs) == sonvia::ServerWatch::Reply::None) {
            openPending = true;
            return false;
        }
    }
    // Read while PortAudio's list holds still; nothing is known before PortAudio has started.
    PaTime lowLatency = -1;
    // The server's name for a named device, found in the same reading of the list as its
    // place: the list may be read again (in another order) as soon as the reader goes.
    sonvia::ServerEndpointQuery endpointQuery;
    if (const sonvia::PortAudioReader reader { brief ? 0 : sonvia::PortAudioReader::PatienceMs }) {
        if (deviceIndex >= 0) {
            if (sonvia::portAudioListAwaitsServer()) {
                openPending = true; // a list without the server's devices, or a gone server's
                return false;
            }
            deviceIndex = placeOfNamedDevice(deviceIndex);
            if (deviceIndex < 0) {
                openRefused = true; // the list has no such device now
                return false;
            }
            if (onServer)
                endpointQuery = sonvia::serverEndpointQueryOf(deviceIndex, input);
        } else {
            deviceIndex = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        }
        if (const PaDeviceInfo *info = deviceIndex >= 0 ? Pa_GetDeviceInfo(deviceIndex) : nullptr)
            lowLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
    } else if (deviceIndex >= 0 || !onServer) {
        // Which device it names is not known yet: the keeper tries again.
        openPending = sonvia::portAudioListComing();
        openRefused = !openPending && !onServer;
        return false;
    }
    if (onServer) {
        // Asked of the server with no PortAudio reader held: the answer may take a while.
        std::string endpoint;
        if (!sonvia::serverEndpointFor(endpointQuery, input, brief, &endpoint)) {
            openPending = true;
            return false;
        }
        const bool opened = openOnServer(
            deviceIndex, endpoint, rate, stereo, samplesPerBuffer, ServerStream::OpenBoundMs);
        openRefused = !opened && server && server->openRefused();
        openPending = !opened && !openRefused;
        return opened;
    }
    openRefused = true; // unless PortAudio is asked and does not answer
    if (deviceIndex < 0 || lowLatency < 0)
        return false;
    throughServer = serverDefault;
    if (serverLacksDevice()) {
        throughServer = false;
        return false; // only an output's monitor, or no output, behind the default
    }

    parameters.device = deviceIndex;
    deviceForRouting = deviceIndex;
    parameters.channelCount = stereo ? 2 : 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = lowLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    openedRate = rate;
    openedFrames = (unsigned long)(samplesPerBuffer / parameters.channelCount);
    return openPortAudioStream(ServerStream::OpenBoundMs);
}

bool AudioDevicePrivate::openPortAudioStream(int boundMs)
{
    struct Opened {
        PaStream *stream = nullptr;
        double sampleRate = 0;
        double latency = 0;
    };
    auto opened = std::make_shared<Opened>();
    const PaStreamParameters chosen = parameters;
    const int rate = openedRate;
    const unsigned long frames = openedFrames;
    const bool in = input;
    auto *const through = new PortAudioGate(this, parameters.channelCount, opening.load());
    // Noted before the stream is made: a loss while it is being made counts against it.
    auto connection = sonvia::ServerWatch::current();
    PaError error = paNoError;
    const Outcome outcome = sonvia::portaudio::run(
        [=] {
            const PaError result = Pa_OpenStream(&opened->stream, in ? &chosen : nullptr,
                in ? nullptr : &chosen, rate, frames, paClipOff, streamCallback, through);
            if (result != paNoError || !opened->stream)
                return result;
            sonvia::noteStreamOpened(opened->stream);
            Pa_SetStreamFinishedCallback(opened->stream, streamFinished);
            if (const PaStreamInfo *info = Pa_GetStreamInfo(opened->stream)) {
                opened->sampleRate = info->sampleRate;
                opened->latency = in ? info->inputLatency : info->outputLatency;
            }
            return result;
        },
        boundMs, &error, overrun());
    if (outcome != Outcome::Done) {
        openRefused = false;
        openPending = true;
    }
    if (outcome == Outcome::Overran) {
        // The stream may yet come to life: close it once the open returns.
        through->device.store(nullptr);
        sonvia::portaudio::post([opened, through] {
            if (!opened->stream || sonvia::closeStream(opened->stream) == paNoError)
                delete through;
        });
        return false;
    }
    if (outcome == Outcome::Refused || error != paNoError || !opened->stream) {
        delete through;
        return false;
    }
    stream = opened->stream;
    gate = through;
    serverConnection = std::move(connection);
    lost = false;
    sampleRate = opened->sampleRate;
    latency = opened->latency;
    return true;
}

bool AudioDevicePrivate::openOnServer(int deviceIndex, const std::string &endpoint, int rate,
    bool stereo, int samplesPerBuffer, int boundMs)
{
    // The server's default when PortAudio has none to name: the server is the authority.
    parameters.device = deviceIndex;
    deviceForRouting = deviceIndex;
    parameters.channelCount = stereo ? 2 : 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = 0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    if (!server)
        server = std::make_unique<ServerStream>(device, input);
    server->setHandler(handler.load());
    if (!server->open(endpoint, rate, parameters.channelCount,
            samplesPerBuffer / parameters.channelCount, opening.load(), boundMs))
        return false;
    sampleRate = rate;
    latency = server->latency();
    return true;
}

bool AudioDevicePrivate::start()
{
    if (server && server->isOpen())
        return server->start();
    if (!stream || lost.load())
        return false;
    if (sonvia::ServerWatch::ended(serverConnection)) {
        // Its server went while it was stopped: starting it would never return.
        reportLost("the sound server connection ended");
        return false;
    }
    return startPortAudioStream();
}

bool AudioDevicePrivate::startPortAudioStream()
{
    // A stop left to PortAudio's thread has not returned yet: the end of the stream it brings
    // would be taken for the loss of the stream started now. Not started before then.
    if (stopUnderWay && stopUnderWay->load())
        return false;
    stopping = false;
    threadEnded = false;
    if (gate) { // each start makes a thread anew
        gate->thread.store(0, std::memory_order_relaxed);
        gate->ended.store(false);
    }
    PaStream *s = stream;
    // Starting makes the ALSA plug-in's stream on the server ready: as slow as opening, and on
    // a busy machine slower than the bound the caller waits. A start that runs past it goes on
    // on PortAudio's thread and counts as started: the stream's first buffer is the take's
    // beginning. Through a server the bound is brief (see boundFor): the window's Record
    // would otherwise stand still while a busy server makes the stream. With no server, a
    // Record behind a start still under way (and the stop it leaves to PortAudio's thread) is
    // refused, not held. One that fails, in time or later, is as good as lost (the ALSA
    // plug-in made it on a server that was still coming up, say): the engine makes a fresh
    // one.
    // PortAudio's ALSA host can find the stream of a server that has just come back running
    // already (its start answers that the stream is not stopped): it runs, and that will do.
    const auto underWay = std::make_shared<std::atomic<bool>>(true);
    PaError error = paNoError;
    const Outcome outcome = sonvia::portaudio::run(
        [s, underWay, link = link, itsOpening = opening.load(), connection = serverConnection] {
            // Its turn may come after its server went: such a start would never return.
            PaError result
                = sonvia::ServerWatch::ended(connection) ? paTimedOut : sonvia::startStream(s);
            if (result == paStreamIsNotStopped)
                result = paNoError;
            if (result != paNoError) {
                std::lock_guard<std::mutex> guard(link->mutex);
                if (AudioDevicePrivate *d = link->device)
                    d->reportLost("the stream did not start", itsOpening);
            }
            *underWay = false;
            return result;
        },
        boundFor(ServerStream::OpenBoundMs), &error, overrun());
    if (outcome == Outcome::Refused) {
        // PortAudio is held by an earlier call that did not return: carry on without this
        // stream.
        giveUpStream();
        reportLost("PortAudio is held by a call that did not return");
        started = false;
        return false;
    }
    startUnderWay = underWay;
    started = outcome == Outcome::Overran || error == paNoError;
    return started;
}

void AudioDevicePrivate::stop()
{
    if (server)
        server->stop();
    // Aborting drops what is queued: a stop that waited for it to play out would hold the
    // caller for as long as the buffers last.
    if (streamBeyondReach()) {
        leaveSpinningStream();
        reportLost("the sound server connection ended");
    } else if (stream) {
        stopping = true;
        PaStream *s = stream;
        // Through a server that hangs the abort waits for it: it runs on PortAudio's thread
        // once the server answers, and the stream counts as stopped from now on.
        if (sonvia::ServerWatch::hung() || (startUnderWay && startUnderWay->load())
            || serverSlowToAnswer()) {
            stopUnderWay = std::make_shared<std::atomic<bool>>(true);
            abortLeft = std::make_shared<std::atomic<bool>>(false);
            // Aborted while its server does not answer, the stream's thread may not end
            // should the server die instead: it loops for good, and the abort waits on it for
            // ever, holding PortAudio's thread with it. So the abort waits for the server to
            // answer; a stream whose server went is left to its close, which knows such a
            // stream. (The watch marks the connection ended before it stops counting the
            // server as there.)
            sonvia::portaudio::post(
                [s, done = stopUnderWay, left = abortLeft, connection = serverConnection] {
                    while (!sonvia::ServerWatch::ended(connection) && serverSlowToAnswer())
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    if (sonvia::ServerWatch::ended(connection))
                        *left = true;
                    else
                        sonvia::abortStream(s);
                    *done = false;
                });
        } else if (throughServer) {
            // The abort may go on on PortAudio's thread: a start behind it waits for its end
            // (the keeper makes it). Should its turn come after its server went, the stream is
            // left as a stop during a hang leaves it.
            const auto underWay = std::make_shared<std::atomic<bool>>(true);
            const auto left = std::make_shared<std::atomic<bool>>(false);
            const Outcome outcome = sonvia::portaudio::run(
                [s, underWay, left, connection = serverConnection] {
                    PaError result = paNoError;
                    if (sonvia::ServerWatch::ended(connection))
                        *left = true;
                    else
                        result = sonvia::abortStream(s);
                    *underWay = false;
                    return result;
                },
                boundFor(ServerStream::CallBoundMs), nullptr, overrun());
            abortLeft = left;
            if (outcome == Outcome::Overran) {
                stopUnderWay = underWay;
            } else if (outcome == Outcome::Refused) {
                giveUpStream();
                reportLost("PortAudio is held by a call that did not return");
            }
        } else {
            portAudioCall([s] { return sonvia::abortStream(s); }, ServerStream::CallBoundMs);
        }
        started = false;
    }
}

void AudioDevicePrivate::close()
{
    ++opening; // what is still on its way about the old stream is stale from now on
    if (server)
        server->close();
    if (streamBeyondReach())
        leaveSpinningStream();
    if (stream) {
        stopping = true;
        emptyGate(); // nothing of the closing stream reaches the device any more
        PaStream *s = stream;
        PortAudioGate *const itsGate = gate;
        // The close owns the gate from here: it frees it when no callback can come any
        // more, whether the close returns within its bound or long after.
        const Outcome outcome = sonvia::portaudio::run(
            [s, itsGate] {
                const PaError error = sonvia::closeStream(s);
                if (error == paNoError)
                    delete itsGate;
                else
                    keepGate(itsGate);
                return error;
            },
            boundFor(ServerStream::CallBoundMs), nullptr, overrun());
        if (outcome == Outcome::Refused) {
            giveUpStream(); // not made: closed once PortAudio is free
        } else {
            // Done, or still under way on the PortAudio thread: either way closed once.
            gate = nullptr;
            stream = nullptr;
        }
    }
    started = false;
    stopUnderWay.reset(); // what it was about is closed after it
    abortLeft.reset();
    startUnderWay.reset();
    serverConnection.reset();
    sampleRate = 0;
    latency = 0;
}

bool AudioDevicePrivate::isOpen() const
{
    return stream != nullptr || (server && server->isOpen());
}

bool AudioDevicePrivate::isIdle() const
{
    if (server && server->isOpen())
        return !server->isRunning();
    if (!stream)
        return false;
    PaStream *s = stream;
    PaError active = 0;
    // Unknown while PortAudio is held: then it is not known to be idle either.
    return sonvia::portaudio::run(
               [s] { return Pa_IsStreamActive(s); }, ServerStream::CallBoundMs, &active)
        == Outcome::Done
        && active != 1;
}

void AudioDevicePrivate::setHandler(IAVHandler *newHandler)
{
    handler.store(newHandler);
    if (server)
        server->setHandler(newHandler);
}

// --- The device objects

template <class Interface, IAVDevice::Kind DeviceKind>
AudioDevice<Interface, DeviceKind>::AudioDevice()
    : AVBase(nullptr)
{
    d_ptr = new AudioDevicePrivate(this, this, DeviceKind == IAVDevice::Capture);
}

template <class Interface, IAVDevice::Kind DeviceKind>
AudioDevice<Interface, DeviceKind>::~AudioDevice() = default;

template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::open(int device, int sampleRate)
{
    return open(device, sampleRate, true, DeviceKind == IAVDevice::Capture ? 4096 : 2048);
}

template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::open(
    int device, int sampleRate, bool stereo, int samplesPerBuffer, bool brief)
{
    return d_func()->open(device, sampleRate, stereo, samplesPerBuffer, brief);
}

template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::start()
{
    return d_func()->start();
}
template <class Interface, IAVDevice::Kind DeviceKind>
void AudioDevice<Interface, DeviceKind>::stop()
{
    d_func()->stop();
}
template <class Interface, IAVDevice::Kind DeviceKind>
void AudioDevice<Interface, DeviceKind>::close()
{
    d_func()->close();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::isOpen()
{
    return d_func()->isOpen();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::isIdle()
{
    return d_func()->isIdle();
}
template <class Interface, IAVDevice::Kind DeviceKind>
void AudioDevice<Interface, DeviceKind>::setHandler(IAVHandler *handler)
{
    d_func()->setHandler(handler);
}
template <class Interface, IAVDevice::Kind DeviceKind>
IAVHandler *AudioDevice<Interface, DeviceKind>::handler() const
{
    return d_func()->handler.load();
}
template <class Interface, IAVDevice::Kind DeviceKind>
int AudioDevice<Interface, DeviceKind>::deviceIndex() const
{
    return d_func()->deviceForRouting.load();
}
template <class Interface, IAVDevice::Kind DeviceKind>
double AudioDevice<Interface, DeviceKind>::sampleRate() const
{
    return d_func()->sampleRate;
}
template <class Interface, IAVDevice::Kind DeviceKind>
double AudioDevice<Interface, DeviceKind>::latency() const
{
    return d_func()->latency;
}

template <class Interface, IAVDevice::Kind DeviceKind>
unsigned AudioDevice<Interface, DeviceKind>::opening() const
{
    return d_func()->opening.load();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::isLost() const
{
    return d_func()->isLost();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::deviceGone() const
{
    const AudioDevicePrivate *d = d_func();
    return (d->server && d->server->deviceGone()) || (d->stream && d->serverLacksDevice());
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::onServerRoad() const
{
    const AudioDevicePrivate *d = d_func();
    return d->server && d->server->isOpen();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::stopUnderWay() const
{
    const AudioDevicePrivate *d = d_func();
    return d->stopUnderWay && d->stopUnderWay->load();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::startWaitsForServer() const
{
    return !onServerRoad() && serverSlowToAnswer();
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::openRefused() const
{
    return d_func()->openRefused;
}
template <class Interface, IAVDevice::Kind DeviceKind>
bool AudioDevice<Interface, DeviceKind>::openPending() const
{
    return d_func()->openPending;
}
template <class Interface, IAVDevice::Kind DeviceKind>
void AudioDevice<Interface, DeviceKind>::forgetNamedDevice()
{
    d_func()->namedIndex = -1;
}
template <class Interface, IAVDevice::Kind DeviceKind>
void AudioDevice<Interface, DeviceKind>::cutLink()
{
    d_func()->cutLink();
}

template class AudioDevice<IAudioCapture, IAVDevice::Capture>;
template class AudioDevice<IAudioPlayer, IAVDevice::Player>;
