#include "audiostream.h"

#include "audiostream_p.h"
#include "device_walk.h"
#include "platform/device_identity.h"
#include "platform/loopback_probe.h"
#include "platform/named_mutex.h"
#include "platform/plugin_loader.h"
#include "platform/portaudio_setup.h"
#include "playerdecoder.h"

#include <sonvia/iaudiocapturechannel.h>
#include <sonvia/iaudioplayerchannel.h>

#include <dlfcn.h>

#include <cmath>

using EngineLock = std::lock_guard<std::recursive_mutex>;

AudioStreamPrivate::AudioStreamPrivate(AudioStream *owner)
    : AVBasePrivate(owner)
{
    settings.source = 0;
    settings.player[0] = '\0';
    settings.mode = 1;

    sonvia::initialisePortAudio();
    if (encoder.init(SampleRate, BitRate, true)) {
        int length = 0;
        if (const unsigned char *info = encoder.getDecoderSpecificInfo(&length); info && length > 0)
            decoderSpecificInfo.assign(reinterpret_cast<const char *>(info), size_t(length));
    }
    work.reserve(SamplesPerBuffer);
    mixBuffer.resize(SamplesPerBuffer);
    encoderLog.open(LogFile::folder(), "audioenc");
    sonvia::createNamedMutex();
    loadGrablet();
    loopbackRoad = sonvia::loopbackAvailable();
    if (loopbackRoad)
        loadLooptap();
    soundCardCount = enumerateSoundCards(soundCards);
}

AudioStreamPrivate::~AudioStreamPrivate()
{
    // The engine normally lives as long as the process; this order matters only to tests
    // and tools that make and drop engines: producers first, then the streams, then what
    // they fed.
    if (grablet) {
        grablet->stop();
        grablet->release();
        freeGrablet(grablet);
    }
    if (grabletModule)
        dlclose(grabletModule);
    if (looptap) {
        looptap->stop();
        looptap->release();
        freeLooptap(looptap);
    }
    if (looptapModule)
        dlclose(looptapModule);
    microphone.close();
    secondCapture.close();
    output.close();
    encoder.destroy();
    removeAllPlayerChannels();
    sonvia::terminatePortAudio();
}

void AudioStreamPrivate::loadGrablet()
{
    grabletModule = sonvia::loadPlugin("libgrablet.so");
    if (!grabletModule)
        return;
    createGrablet = reinterpret_cast<CreateGrabletFn>(dlsym(grabletModule, "createGrablet"));
    freeGrablet = reinterpret_cast<FreeGrabletFn>(dlsym(grabletModule, "freeGrablet"));
    if (createGrablet && freeGrablet)
        grablet = createGrablet();
    if (grablet)
        grablet->setFormat(SampleRate, 2, SamplesPerBuffer, 16, this);
}

void AudioStreamPrivate::loadLooptap()
{
    if (looptapModule)
        return;
    looptapModule = sonvia::loadPlugin("liblooptap.so");
    if (!looptapModule)
        return;
    createLooptap = reinterpret_cast<CreateLooptapFn>(dlsym(looptapModule, "createLooptap"));
    freeLooptap = reinterpret_cast<FreeLooptapFn>(dlsym(looptapModule, "freeLooptap"));
    if (createLooptap && freeLooptap)
        looptap = createLooptap();
    if (looptap)
        looptap->setFormat(SampleRate, 2, SamplesPerBuffer, 16, this);
}

void AudioStreamPrivate::on_pcm_buffer(short *samples, int count, int, int)
{
    pushAccompaniment(samples, count);
}

int AudioStreamPrivate::on_notify(int code, int, int)
{
    // A plug-in's capture ended with its server: captured again at the next opening or start.
    // (Both plug-ins use the same code.)
    static_assert(LooptapCaptureEnded == GrabletServerLost, "one code for both plug-ins");
    if (code == LooptapCaptureEnded) {
        accompanimentLost = true;
        roadInDoubt = true;
    }
    return 0;
}

void AudioStreamPrivate::registerPlayerChannel(IAudioPlayerChannel *channel)
{
    if (players.count(channel))
        return;
    players.emplace(channel,
        new PlayerDecoder(
            channel, SampleRate, BitRate, true, SamplesPerBuffer, decoderSpecificInfo));
}

void AudioStreamPrivate::removePlayerChannel(IAudioChannel *channel)
{
    // Compare as IAudioChannel: the pointer may be of any channel, or a stale one.
    for (auto it = players.begin(); it != players.end(); ++it) {
        if (static_cast<IAudioChannel *>(it->first) == channel) {
            delete it->second;
            players.erase(it);
            return;
        }
    }
}

void AudioStreamPrivate::removeAllPlayerChannels()
{
    for (auto &entry : players)
        delete entry.second;
    players.clear();
}

float AudioStreamPrivate::masterGain() const
{
    if (masterMute.load())
        return 0;
    const float volume = masterVolume.load();
    if (volume <= 0.1f)
        return 0;
    return volume > 0.9f ? 1.0f : volume;
}

AudioStream::AudioStream()
    : AVBase(nullptr)
{
    d_ptr = new AudioStreamPrivate(this);
    d_func()->secondCapture.setHandler(this);
}

AudioStream::~AudioStream() = default;

bool AudioStream::openCapture(int device, IAudioCaptureChannel *channel)
{
    SONVIA_D(AudioStream);
    {
        EngineLock guard(d->engineLock);
        d->captureChannel = channel;
        // Sized here so the capture callback does not allocate for the first packet.
        if (d->aacOutput.size() < size_t(AudioStreamPrivate::SamplesPerBuffer))
            d->aacOutput.resize(size_t(AudioStreamPrivate::SamplesPerBuffer));
    }
    d->microphone.setHandler(this);
    if (!d->microphone.open(deviceForStream(device, true), AudioStreamPrivate::SampleRate, true,
            AudioStreamPrivate::SamplesPerBuffer))
        return false;
    // A stream opened again after a loss: the accompaniment comes back with it.
    d->followStreams();
    return true;
}

bool AudioStream::setCaptureMode(const CaptureSettings *settings, CaptureError *error)
{
    return d_func()->setCaptureMode(settings, error);
}

bool AudioStream::startCapture()
{
    SONVIA_D(AudioStream);
    // The accompaniment's producer may have ended with a server while the microphone's
    // stream did not notice (an idle stream): capture it again before the take begins.
    if (d->accompanimentLost.load())
        d->followStreams();
    return d->microphone.start();
}

void AudioStream::stopCapture()
{
    d_func()->microphone.stop();
}

void AudioStream::closeCapture()
{
    SONVIA_D(AudioStream);
    {
        EngineLock guard(d->engineLock);
        d->captureChannel = nullptr;
    }
    // Closing waits for the stream's callback, which may be waiting for the engine lock:
    // never close while holding it.
    d->microphone.close();
}

bool AudioStream::openPlayer(int device, IAudioPlayerChannel *channel)
{
    SONVIA_D(AudioStream);
    {
        EngineLock guard(d->engineLock);
        d->removeAllPlayerChannels();
        if (channel)
            d->registerPlayerChannel(channel);
    }
    d->output.setHandler(this);
    return d->output.open(deviceForStream(device, false), AudioStreamPrivate::SampleRate, true,
        AudioStreamPrivate::SamplesPerBuffer);
}

bool AudioStream::startPlayer()
{
    return d_func()->output.start();
}

void AudioStream::stopPlayer()
{
    d_func()->output.stop();
}

bool AudioStream::addPlayerChannel(IAudioPlayerChannel *channel)
{
    SONVIA_D(AudioStream);
    if (!channel || !d->output.isOpen())
        return false;
    EngineLock guard(d->engineLock);
    d->registerPlayerChannel(channel);
    return true;
}

void AudioStream::closePlayer()
{
    SONVIA_D(AudioStream);
    d->output.close();
    {
        EngineLock guard(d->engineLock);
        d->removeAllPlayerChannels();
    }
    // The second capture stream belongs to the mode changes.
    std::lock_guard<std::mutex> change(d->modeLock);
    d->secondCapture.close();
}

void AudioStream::removeChannel(IAudioChannel *channel)
{
    SONVIA_D(AudioStream);
    EngineLock guard(d->engineLock);
    if (channel && static_cast<IAudioChannel *>(d->captureChannel) == channel)
        d->captureChannel = nullptr;
    else
        d->removePlayerChannel(channel);
}

bool AudioStream::enumPlayerDevices(IAudioEnumCB *callback)
{
    return sonvia::walkDevices(callback, false);
}

bool AudioStream::enumCaptureDevices(IAudioEnumCB *callback)
{
    return sonvia::walkDevices(callback, true);
}

float AudioStream::volume()
{
    SONVIA_D(AudioStream);
    return d->masterMute.load() ? 0.0f : d->masterVolume.load();
}

void AudioStream::setVolume(float volume)
{
    // NaN would turn every sample into undefined arithmetic: take it as silence.
    if (std::isnan(volume) || volume < 0)
        volume = 0;
    else if (volume > 1)
        volume = 1;
    d_func()->masterVolume.store(volume);
}

bool AudioStream::mute()
{
    return d_func()->masterMute.load();
}

void AudioStream::setMute(bool mute)
{
    d_func()->masterMute.store(mute);
}

int AudioStream::onDeviceData(IAVDevice *device, void *buffer, unsigned long frames,
    const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags)
{
    SONVIA_D(AudioStream);
    if (device == &d->microphone)
        d->onCaptureBuffer(static_cast<const short *>(buffer), frames);
    else if (device == &d->secondCapture)
        d->pushAccompaniment(static_cast<const short *>(buffer), int(frames * 2));
    else if (device && device->kind() == IAVDevice::Player)
        d->onPlayBuffer(static_cast<short *>(buffer), frames);
    return 0;
}

int AudioStream::onDeviceEvent(IAVDevice *device, int event, const char *text)
{
    SONVIA_D(AudioStream);
    int which = 0;
    const char *name = "microphone";
    if (device == &d->output) {
        which = 1;
        name = "output";
    } else if (device == &d->secondCapture) {
        which = 2;
        name = "second capture";
    }
    // Whatever took the device stream took the plug-ins' streams on that server too.
    if (event == DeviceLost) {
        d->accompanimentLost = true;
        d->roadInDoubt = true;
    }
    EngineLock guard(d->engineLock);
    d->encoderLog << logStamp() << name << ": " << (text ? text : "") << std::endl;
    if (event == DeviceLost && d->captureChannel)
        d->captureChannel->on_notify(IAudioCaptureChannel::NotifyDeviceLost, which, 0);
    return 0;
}

void AudioStream::writePacket(
    IAudioPlayerChannel *channel, const unsigned char *data, int length, double timeStamp)
{
    SONVIA_D(AudioStream);
    EngineLock guard(d->engineLock);
    const auto it = d->players.find(channel);
    if (it != d->players.end())
        it->second->enqueue(data, length, timeStamp);
}
