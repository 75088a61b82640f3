#include "audiodevice.h"
#include "audiodevice_p.h"
#include "platform/device_identity.h"
#include "platform/loopback_probe.h"
#include "platform/server_stream.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

IAVDevice::~IAVDevice() = default;

IAVHandler::~IAVHandler() = default;

int IAVHandler::onDeviceData(
    IAVDevice *, void *, unsigned long, const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags)
{
    return 0;
}

int IAVHandler::onDeviceEvent(IAVDevice *, int, const char *)
{
    return 0;
}

namespace {

// The device behind a gate, for as long as this callback runs (see abandonGate).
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

// Runs a PortAudio call that may never return (the ALSA pulse plug-in can wait forever for a
// sound server that died) on a thread of its own and gives up after `boundMs`. False when it
// did not return in time: the stream it works on must then never be touched again.
bool boundedCall(const std::function<PaError()> &call, int boundMs, PaError *result)
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        PaError error = paNoError;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, call] {
        const PaError error = call();
        {
            std::lock_guard<std::mutex> guard(outcome->mutex);
            outcome->error = error;
            outcome->done = true;
        }
        outcome->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(outcome->mutex);
    if (!outcome->finished.wait_for(
            guard, std::chrono::milliseconds(boundMs), [&] { return outcome->done; }))
        return false;
    *result = outcome->error;
    return true;
}

// Tells the handler from a thread of its own: the thread that noticed may be one that the
// handler's caller is waiting for.
void reportAsync(IAVHandler *handler, IAVDevice *device, int event, std::string text)
{
    if (!handler)
        return;
    std::thread([handler, device, event, text] {
        handler->onDeviceEvent(device, event, text.c_str());
    }).detach();
}

void streamFinished(void *userData)
{
    const GateEntry entry(userData);
    AudioDevicePrivate *d = entry.device;
    // A stream that ends without being stopped has died under us.
    if (d && !d->stopping.load())
        d->reportLost("the stream ended by itself (sound server gone?)");
}

} // namespace

void AudioDevicePrivate::reportLost(const char *why)
{
    if (lost.exchange(true))
        return;
    reportAsync(handler.load(), device, IAVHandler::DeviceLost,
        std::string(input ? "capture" : "playback") + " stream lost: " + why);
}

bool AudioDevicePrivate::portAudioCall(const std::function<PaError()> &call, int boundMs)
{
    PaError error = paNoError;
    if (boundedCall(call, boundMs, &error))
        return error == paNoError;
    // Wedged inside PortAudio: leave that stream to its fate and carry on without it.
    abandonGate();
    stream = nullptr;
    sampleRate = 0;
    latency = 0;
    reportLost("a PortAudio call did not return");
    return false;
}

void AudioDevicePrivate::abandonGate()
{
    if (!gate)
        return;
    gate->device.store(nullptr);
    // A callback already past the gate still holds the device: let it finish (a callback is
    // one buffer's work; the bound only guards against one stuck in a handler).
    for (int waited = 0; gate->inCallback.load() > 0 && waited < 200; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate = nullptr; // kept for the abandoned stream, which may still call back
}

AudioDevicePrivate::AudioDevicePrivate(AVBase *owner, IAVDevice *device, bool input)
    : AVBasePrivate(owner)
    , device(device)
    , input(input)
{
    parameters.device = paNoDevice;
    parameters.channelCount = 2;
    parameters.sampleFormat = paInt16;
}

AudioDevicePrivate::~AudioDevicePrivate()
{
    close();
}

bool AudioDevicePrivate::open(int deviceIndex, int rate, bool stereo, int samplesPerBuffer)
{
    close();
    if (deviceIndex < 0)
        deviceIndex = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (sonvia::deviceStreamsOnServer())
        return openOnServer(deviceIndex, rate, stereo, samplesPerBuffer);
    if (deviceIndex < 0)
        return false;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(deviceIndex);
    if (!info)
        return false;

    parameters.device = deviceIndex;
    parameters.channelCount = stereo ? 2 : 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency
        = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    openedRate = rate;
    openedFrames = (unsigned long)(samplesPerBuffer / parameters.channelCount);
    return openPortAudioStream();
}

bool AudioDevicePrivate::openPortAudioStream()
{
    auto opened = std::make_shared<PaStream *>(nullptr);
    const PaStreamParameters chosen = parameters;
    const int rate = openedRate;
    const unsigned long frames = openedFrames;
    const bool in = input;
    gate = new PortAudioGate(this, parameters.channelCount);
    PortAudioGate *const through = gate;
    if (!portAudioCall(
            [=] {
                return Pa_OpenStream(opened.get(), in ? &chosen : nullptr, in ? nullptr : &chosen,
                    rate, frames, paClipOff, streamCallback, through);
            },
            ServerStream::OpenBoundMs)
        || !*opened) {
        delete gate; // null when the open was abandoned: its stream may still come to life
        gate = nullptr;
        return false;
    }
    stream = *opened;
    lost = false;
    Pa_SetStreamFinishedCallback(stream, streamFinished);
    if (const PaStreamInfo *streamInfo = Pa_GetStreamInfo(stream)) {
        sampleRate = streamInfo->sampleRate;
        latency = input ? streamInfo->inputLatency : streamInfo->outputLatency;
    }
    return true;
}

bool AudioDevicePrivate::openOnServer(int deviceIndex, int rate, bool stereo, int samplesPerBuffer)
{
    // The server's default when PortAudio has none to name: the server is the authority.
    parameters.device = deviceIndex;
    parameters.channelCount = stereo ? 2 : 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = 0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    if (!server)
        server = std::make_unique<ServerStream>(device, input);
    server->setHandler(handler.load());
    if (!server->open(serverEndpointOf(deviceIndex, input), rate, parameters.channelCount,
            samplesPerBuffer / parameters.channelCount))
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
    if (startPortAudioStream())
        return true;
    // A sound server that has just come back can refuse to start the first stream the ALSA
    // plug-in made on it, while a stream made afresh starts: try that once.
    if (!stream)
        return false;
    close();
    return openPortAudioStream() && startPortAudioStream();
}

bool AudioDevicePrivate::startPortAudioStream()
{
    stopping = false;
    PaStream *s = stream;
    // Starting makes the ALSA plug-in's stream on the server ready: as slow as opening.
    return portAudioCall([s] { return Pa_StartStream(s); }, ServerStream::OpenBoundMs);
}

void AudioDevicePrivate::stop()
{
    if (server)
        server->stop();
    // Aborting drops what is queued: a stop that waited for it to play out would hold the
    // caller for as long as the buffers last.
    if (stream) {
        stopping = true;
        PaStream *s = stream;
        portAudioCall([s] { return Pa_AbortStream(s); }, ServerStream::CallBoundMs);
    }
}

void AudioDevicePrivate::close()
{
    if (server)
        server->close();
    if (stream) {
        stopping = true;
        PaStream *s = stream;
        if (portAudioCall([s] { return Pa_CloseStream(s); }, ServerStream::CallBoundMs))
            delete gate; // closed: no callback can come any more
        else
            abandonGate(); // failed or given up: the stream may still call back
    }
    gate = nullptr;
    stream = nullptr;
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
    return stream && Pa_IsStreamActive(stream) != 1;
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
    int device, int sampleRate, bool stereo, int samplesPerBuffer)
{
    return d_func()->open(device, sampleRate, stereo, samplesPerBuffer);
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
    return d_func()->parameters.device;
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

template class AudioDevice<IAudioCapture, IAVDevice::Capture>;
template class AudioDevice<IAudioPlayer, IAVDevice::Player>;
