#include "audiostream.h"

#include "audiostream_p.h"
#include "device_walk.h"
#include "platform/device_identity.h"
#include "platform/loopback_probe.h"
#include "platform/named_mutex.h"
#include "platform/plugin_loader.h"
#include "platform/portaudio_setup.h"
#include "platform/pulse_shared_memory.h"
#include "platform/realtime_priority.h"
#include "platform/server_stream.h"
#include "platform/server_watch.h"
#include "playerdecoder.h"
#include "stream_policy.h"

#include <sonvia/iaudiocapturechannel.h>
#include <sonvia/iaudioplayerchannel.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <mutex>

using EngineLock = std::lock_guard<std::recursive_mutex>;

AudioStreamPrivate::AudioStreamPrivate(AudioStream *owner)
    : AVBasePrivate(owner)
{
    settings.source = 0;
    settings.player[0] = '\0';
    settings.mode = 1;

    // Before anything here opens an ALSA device or mixer through the pulse plug-in, and on this
    // thread: it sets the environment that plug-in's connections read.
    sonvia::keepPulseClientsOffSharedMemory();
    // Never waited for: PortAudio's start can take seconds, and the caller is the window.
    sonvia::startPortAudio();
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
    keeper = std::make_unique<StreamKeeper>(*this);
}

AudioStreamPrivate::~AudioStreamPrivate()
{
    // The engine normally lives as long as the process; this order matters only to tests
    // and tools that make and drop engines: the keeper first, then whatever still reports to
    // the engine, the producers, the streams, and last what they fed.
    keeper->stop();
    if (secondCaptureClosed.valid())
        secondCaptureClosed.wait();
    microphone.cutLink();
    secondCapture.cutLink();
    output.cutLink();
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
    sonvia::endPortAudio();
}

void AudioStreamPrivate::closeSecondCaptureLater()
{
    if (secondCaptureClosed.valid()
        && secondCaptureClosed.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return; // one already waits for the lock, and closes it then
    const unsigned choice = modeChoicesAsked.load();
    std::promise<void> closed;
    secondCaptureClosed = closed.get_future();
    std::thread([this, choice, closed = std::move(closed)]() mutable {
        {
            std::lock_guard<sonvia::BoundedLock> change(modeLock);
            if (modeChoicesAsked.load() == choice)
                secondCapture.close();
        }
        closed.set_value(); // the engine may go from here on
    }).detach();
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
    // The plug-ins' threads feed the queue that the microphone's real-time thread reads: at
    // normal priority a busy machine holds them back until the queue runs dry. Each asks for
    // real-time scheduling once, with its first buffer, as the engine's own stream threads do.
    thread_local bool priorityAsked = false;
    if (!priorityAsked) {
        priorityAsked = true;
        sonvia::raiseThreadToRealtime();
    }
    pushAccompaniment(samples, count);
}

int AudioStreamPrivate::on_notify(int code, int value, int)
{
    // A plug-in's capture ended with its server: captured again at the next opening or start.
    // (Both plug-ins use the same code.)
    static_assert(LooptapCaptureEnded == GrabletServerLost, "one code for both plug-ins");
    if (noteLooptapStart(code, value))
        return 0;
    if (code == LooptapCaptureEnded && keeper)
        keeper->accompanimentLost();
    return 0;
}

void AudioStreamPrivate::registerPlayerChannel(IAudioPlayerChannel *channel)
{
    std::lock_guard<std::recursive_mutex> calling(callbackLock);
    if (players.count(channel))
        return;
    players.emplace(channel,
        new PlayerDecoder(
            channel, SampleRate, BitRate, true, SamplesPerBuffer, decoderSpecificInfo));
}

void AudioStreamPrivate::removePlayerChannel(IAudioChannel *channel)
{
    std::lock_guard<std::recursive_mutex> calling(callbackLock);
    // Compare as IAudioChannel: the pointer may be of any channel, or a stale one.
    for (auto it = players.begin(); it != players.end(); ++it) {
        if (static_cast<IAudioChannel *>(it->first) == channel) {
            retireDecoder(it->second);
            players.erase(it);
            return;
        }
    }
}

void AudioStreamPrivate::removeAllPlayerChannels()
{
    std::lock_guard<std::recursive_mutex> calling(callbackLock);
    for (auto &entry : players)
        retireDecoder(entry.second);
    players.clear();
}

void AudioStreamPrivate::retireDecoder(PlayerDecoder *decoder)
{
    // The playback path may be calling the channel this very moment, on this thread.
    if (filling)
        retiredDecoders.push_back(decoder);
    else
        delete decoder;
}

bool AudioStreamPrivate::stillPlayed(
    IAudioPlayerChannel *channel, const PlayerDecoder *decoder) const
{
    const auto it = players.find(channel);
    return it != players.end() && it->second == decoder;
}

int AudioStreamPrivate::deviceNamedBy(StreamKeeper::Which stream, int device)
{
    const int chosen = deviceForStream(device, stream == StreamKeeper::Microphone);
    // The opening itself waits for the list and finds the named device in it.
    return chosen == DeviceNotKnownYet ? device : chosen;
}

bool AudioStreamPrivate::openStream(StreamKeeper::Which stream, int device, bool brief)
{
    return stream == StreamKeeper::Microphone
        ? microphone.open(device, SampleRate, true, SamplesPerBuffer, brief)
        : output.open(device, SampleRate, true, SamplesPerBuffer, brief);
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

namespace {

using Which = StreamKeeper::Which;
constexpr std::chrono::milliseconds CallBound { ServerStream::CallBoundMs };

enum class Start {
    Now,
    // While the server hangs: done by the server once it answers (see startNowOrOnceAnswered).
    OnceAnswered,
    WhenOpen,
    Refused,
};

// Record (the microphone's start) or Play (the output's) as the table says for the server and
// the device now, without waiting for the stream: refused at once; for a stream the keeper is
// opening on a server that answers, left to the keeper to start once it is open; or, while the
// server hangs, done once it answers.
Start startDecision(StreamKeeper &keeper, Which stream)
{
    using namespace sonvia::policy;
    const Event event = stream == Which::Microphone ? Event::Record : Event::Play;
    const Action action
        = decide(keeper.serverState(), keeper.deviceState(stream), Choice::Made, event).action;
    if (action == Action::WhenOpen && keeper.startWhenOpen(stream))
        return Start::WhenOpen;
    // Still being opened: the keeper tells the channel once it is open.
    if (keeper.reconnecting(stream) || action == Action::Refuse)
        return Start::Refused;
    return action == Action::ToServer ? Start::OnceAnswered : Start::Now;
}

// Under the stream's lock. While the server hangs, a stream that speaks to it itself sends it
// the start, which waits in its queue; PortAudio's start would wait for the server (through
// the ALSA plug-in) on the caller's thread, so the keeper starts that stream once the server
// answers. So too where the server is held and not yet known to hang, and behind a stop left
// to PortAudio's thread, which the start would have to wait for. With no server at all (the
// cards themselves) there is nothing to wait for: such a start is refused until that stop
// has returned.
template <class Device>
bool startNowOrOnceAnswered(StreamKeeper &keeper, Device &device, Which which, Start decision)
{
    const bool behindStop = device.stopUnderWay()
        && sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready;
    if (device.onServerRoad()
        || (decision == Start::Now && !behindStop && !device.startWaitsForServer()))
        return device.start();
    return keeper.startOnceAnswered(which);
}

} // namespace

bool AudioStream::openCapture(int device, IAudioCaptureChannel *channel)
{
    SONVIA_D(AudioStream);
    {
        std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
        EngineLock guard(d->engineLock);
        d->captureChannel = channel;
        // Sized here so the capture callback does not allocate for the first packet.
        if (d->aacOutput.size() < size_t(AudioStreamPrivate::SamplesPerBuffer))
            d->aacOutput.resize(size_t(AudioStreamPrivate::SamplesPerBuffer));
    }
    const auto held = d->keeper->tryLock(Which::Microphone, CallBound);
    if (!held)
        return false; // the keeper is opening it this very moment
    d->microphone.setHandler(this);
    const int named = d->deviceNamedBy(Which::Microphone, device);
    d->microphone.forgetNamedDevice();
    const bool opened = d->openStream(Which::Microphone, named, true);
    d->keeper->applicationOpened(Which::Microphone, named, opened);
    return opened;
}

bool AudioStream::setCaptureMode(const CaptureSettings *settings, CaptureError *error)
{
    return d_func()->setCaptureMode(settings, error);
}

bool AudioStream::startCapture()
{
    SONVIA_D(AudioStream);
    const Start decision = startDecision(*d->keeper, Which::Microphone);
    switch (decision) {
    case Start::Refused:
        return false;
    case Start::WhenOpen:
        return true; // the take begins once the microphone runs, or the channel hears why not
    case Start::Now:
    case Start::OnceAnswered:
        break;
    }
    const auto held = d->keeper->tryLock(Which::Microphone, CallBound);
    return held && startNowOrOnceAnswered(*d->keeper, d->microphone, Which::Microphone, decision);
}

void AudioStream::stopCapture()
{
    SONVIA_D(AudioStream);
    // A stream being reconnected is not running (the keeper starts one only for a Record
    // pressed meanwhile, dropped here): nothing to stop, and its lock may be the keeper's for
    // as long as the opening takes.
    d->keeper->dropStart(Which::Microphone);
    if (d->keeper->reconnecting(Which::Microphone))
        return;
    if (const auto held = d->keeper->tryLock(Which::Microphone, CallBound))
        d->microphone.stop();
}

void AudioStream::closeCapture()
{
    SONVIA_D(AudioStream);
    {
        std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
        EngineLock guard(d->engineLock);
        d->captureChannel = nullptr;
    }
    // Closing waits for the stream's callback, which may be waiting for the channel call
    // lock: never close while holding it. Without the stream's lock in time, the keeper
    // closes the stream once it has the lock.
    const auto held = d->keeper->tryLock(Which::Microphone, CallBound);
    d->keeper->applicationClosed(Which::Microphone, bool(held));
    if (held)
        d->microphone.close();
}

bool AudioStream::openPlayer(int device, IAudioPlayerChannel *channel)
{
    SONVIA_D(AudioStream);
    {
        std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
        EngineLock guard(d->engineLock);
        d->removeAllPlayerChannels();
        if (channel)
            d->registerPlayerChannel(channel);
    }
    const auto held = d->keeper->tryLock(Which::Output, CallBound);
    if (!held)
        return false; // the keeper is opening it this very moment
    d->output.setHandler(this);
    const int named = d->deviceNamedBy(Which::Output, device);
    d->output.forgetNamedDevice();
    const bool opened = d->openStream(Which::Output, named, true);
    d->keeper->applicationOpened(Which::Output, named, opened);
    return opened;
}

bool AudioStream::startPlayer()
{
    SONVIA_D(AudioStream);
    // The table leaves no output's start to the keeper: a player channel is registered only
    // with an open output.
    const Start decision = startDecision(*d->keeper, Which::Output);
    if (decision != Start::Now && decision != Start::OnceAnswered)
        return false;
    const auto held = d->keeper->tryLock(Which::Output, CallBound);
    return held && startNowOrOnceAnswered(*d->keeper, d->output, Which::Output, decision);
}

void AudioStream::stopPlayer()
{
    SONVIA_D(AudioStream);
    if (d->keeper->reconnecting(Which::Output))
        return;
    if (const auto held = d->keeper->tryLock(Which::Output, CallBound))
        d->output.stop();
}

bool AudioStream::addPlayerChannel(IAudioPlayerChannel *channel)
{
    SONVIA_D(AudioStream);
    if (!channel)
        return false;
    {
        // The keeper opens the output under this lock, on its own thread.
        const auto held = d->keeper->tryLock(Which::Output, CallBound);
        if (!held || !d->output.isOpen())
            return false;
    }
    std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
    EngineLock guard(d->engineLock);
    d->registerPlayerChannel(channel);
    return true;
}

void AudioStream::closePlayer()
{
    SONVIA_D(AudioStream);
    {
        const auto held = d->keeper->tryLock(Which::Output, CallBound);
        d->keeper->applicationClosed(Which::Output, bool(held));
        if (held)
            d->output.close();
    }
    {
        std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
        EngineLock guard(d->engineLock);
        d->removeAllPlayerChannels();
    }
    // The second capture stream belongs to the mode changes, whose lock the keeper may hold
    // for long (it waits for a server there): past the bound it is closed once the lock is
    // free, unless a mode was chosen by then.
    std::unique_lock<sonvia::BoundedLock> change(d->modeLock, std::defer_lock);
    if (change.try_lock_for(CallBound))
        d->secondCapture.close();
    else
        d->closeSecondCaptureLater();
}

void AudioStream::removeChannel(IAudioChannel *channel)
{
    SONVIA_D(AudioStream);
    std::lock_guard<std::recursive_mutex> calling(d->callbackLock);
    EngineLock guard(d->engineLock);
    if (channel && static_cast<IAudioChannel *>(d->captureChannel) == channel)
        d->captureChannel = nullptr;
    else
        d->removePlayerChannel(channel);
}

bool AudioStream::enumPlayerDevices(IAudioEnumCB *callback)
{
    const bool walked = sonvia::walkDevices(callback, false);
    sonvia::refreshPortAudioIfCardsChanged(); // for the next walk
    return walked;
}

bool AudioStream::enumCaptureDevices(IAudioEnumCB *callback)
{
    const bool walked = sonvia::walkDevices(callback, true);
    sonvia::refreshPortAudioIfCardsChanged();
    return walked;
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

int AudioStream::onDeviceEvent(IAVDevice *device, int event, const char *text, unsigned opening)
{
    SONVIA_D(AudioStream);
    const char *name = "microphone";
    if (device == &d->output)
        name = "output";
    else if (device == &d->secondCapture)
        name = "second capture";
    d->logLine(std::string(name) + ": " + (text ? text : ""));
    // The keeper decides whether it is about the stream open now, and tells the channel.
    if (event == DeviceLost || event == DeviceGone)
        d->keeper->deviceLost(device, opening, event == DeviceGone);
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
