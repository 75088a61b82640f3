#include "audiodevice_p.h"

#include <cstring>

IAVDevice::~IAVDevice() = default;

IAVHandler::~IAVHandler() = default;

int IAVHandler::onDeviceData(
    IAVDevice *, void *, unsigned long, const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags)
{
    return 0;
}

namespace {

int streamCallback(const void *input, void *output, unsigned long frames,
    const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags flags, void *userData)
{
    auto *d = static_cast<AudioDevicePrivate *>(userData);
    IAVHandler *handler = d->handler.load(std::memory_order_acquire);
    if (!handler) {
        // Nobody fills the output: play silence rather than whatever the buffer held.
        if (output)
            std::memset(output, 0, frames * d->parameters.channelCount * sizeof(short));
        return paContinue;
    }
    void *buffer = d->input ? const_cast<void *>(input) : output;
    return handler->onDeviceData(d->device, buffer, frames, timeInfo, flags);
}

} // namespace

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

    PaStream *opened = nullptr;
    const PaError error
        = Pa_OpenStream(&opened, input ? &parameters : nullptr, input ? nullptr : &parameters, rate,
            samplesPerBuffer / parameters.channelCount, paClipOff, streamCallback, this);
    if (error != paNoError || !opened)
        return false;
    stream = opened;
    if (const PaStreamInfo *streamInfo = Pa_GetStreamInfo(stream)) {
        sampleRate = streamInfo->sampleRate;
        latency = input ? streamInfo->inputLatency : streamInfo->outputLatency;
    }
    return true;
}

bool AudioDevicePrivate::start()
{
    if (!stream)
        return false;
    return Pa_StartStream(stream) == paNoError;
}

void AudioDevicePrivate::stop()
{
    if (stream)
        Pa_StopStream(stream);
}

void AudioDevicePrivate::close()
{
    if (!stream)
        return;
    Pa_CloseStream(stream);
    stream = nullptr;
    sampleRate = 0;
    latency = 0;
}

bool AudioDevicePrivate::isIdle() const
{
    return stream && Pa_IsStreamActive(stream) != 1;
}
