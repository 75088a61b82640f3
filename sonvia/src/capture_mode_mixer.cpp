// The road to system sound where the sound server offers no loopback: the card mixers switch
// which line is recorded, and a second capture stream on the playback card brings in what the
// computer plays when recording and playback sit on different cards.
#include "audiostream_p.h"
#include "capture_failure.h"
#include "platform/loopback_probe.h"
#include "platform/mixer_backend.h"
#include "platform/mixer_routing.h"
#include "platform/portaudio_setup.h"

#include <sonvia/captureerror.h>
#include <sonvia/capturesettings.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace capturefailure;

// The engine as the routing sees it. The routing runs under the mode lock; what the capture
// path reads (the settings, the log) is changed under the engine lock, one step at a time.
class EngineRoutingHost : public MixerRoutingHost {
public:
    explicit EngineRoutingHost(AudioStreamPrivate &d)
        : d(d)
    {
    }

    int microphoneDevice() override { return known(d.microphone.deviceIndex(), true); }
    int outputDevice() override { return known(d.output.deviceIndex(), false); }
    int secondCaptureDevice() override
    {
        return d.secondCapture.isOpen() ? d.secondCapture.deviceIndex() : -1;
    }
    void closeSecondCapture() override { d.secondCapture.close(); }
    bool openSecondCapture(int device) override
    {
        return d.secondCapture.open(
            device, AudioStreamPrivate::SampleRate, true, AudioStreamPrivate::SamplesPerBuffer);
    }
    bool startSecondCapture() override
    {
        secondCaptureWanted = true;
        secondCaptureStarted = d.secondCapture.start();
        return secondCaptureStarted;
    }
    // The second stream delivers under the accompaniment lock only.
    void stopSecondCapture() override { d.secondCapture.stop(); }
    void stopPlayerCapture() override
    {
        if (d.grablet)
            d.grablet->stop();
    }
    void startPlayerCapture(const std::string &player) override
    {
        if (!d.grablet) {
            playerFailure = &NoPlayerPlugin;
            return;
        }
        const int found = d.grablet->findPlayer(player.c_str());
        if (found <= 0)
            playerFailure = &PlayerNotFound;
        else if (sonvia::soundServerAbsent())
            playerFailure = &NoServerForPlayer;
        else
            d.grablet->start(found);
    }
    void storeSettings(int source, const std::string &player, int mode) override
    {
        std::lock_guard<std::recursive_mutex> guard(d.engineLock);
        d.settings.source = source;
        d.settings.mode = mode;
        d.accompaniment.restart();
        std::memset(d.settings.player, 0, sizeof d.settings.player);
        std::memcpy(d.settings.player, player.data(),
            std::min(player.size(), sizeof d.settings.player - 1));
    }
    void markSecondCaptureSource() override
    {
        std::lock_guard<std::recursive_mutex> guard(d.engineLock);
        d.settings.source = int(unsigned(d.settings.source) | 0xFFFF0000u);
    }
    void log(const std::string &line, bool stamped) override
    {
        std::lock_guard<std::recursive_mutex> guard(d.engineLock);
        if (stamped)
            d.encoderLog << logStamp();
        d.encoderLog << line << std::endl;
    }

    bool secondCaptureWanted = false;
    bool secondCaptureStarted = false;
    const CaptureFailure *playerFailure = nullptr;

private:
    // A stream opened on the server before PortAudio had listed its devices is on the
    // default device: the routing names it by its place in that list.
    static int known(int index, bool input)
    {
        if (index >= 0)
            return index;
        sonvia::awaitPortAudioStart(sonvia::portAudioStartPatienceMs());
        if (const sonvia::PortAudioReader reader {})
            return input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        return index;
    }

    AudioStreamPrivate &d;
};

// The code of the failure that leaves the chosen system sound unrecorded, 0 when it is
// recorded. Recording and playback on different cards: the second capture stream brings it,
// or nothing does. On one card: its stereo mix must be selected or unmuted, and for
// accompaniment alone the microphone silenced.
int systemSoundFailure(const MixerRouteError &error, const EngineRoutingHost &host, int mode)
{
    if (host.secondCaptureWanted)
        return host.secondCaptureStarted ? 0 : -1211;
    // The stereo mix first: it is what the user chose and asks them to check the card.
    for (const int code : error.codes) {
        if (code == -210 || code == -1211)
            return code;
    }
    for (const int code : error.codes) {
        if (mode == 2 && (code == -211 || code == -1210))
            return code;
    }
    return 0;
}

} // namespace

bool AudioStreamPrivate::setCaptureModeWithMixer(
    const CaptureSettings *requested, CaptureError *error)
{
    if (!requested)
        return false;
    // The caller's path may lack its terminator: never read past the field.
    char player[sizeof requested->player];
    std::memcpy(player, requested->player, sizeof player);
    player[sizeof player - 1] = '\0';
    const int source = requested->source;
    const int mode = requested->mode;

    // A player that cannot be captured is refused before the mixers are touched: a refused
    // choice changes nothing that runs.
    if ((mode == 2 || mode == 3) && source == 2) {
        const CaptureFailure *failure = !grablet ? &NoPlayerPlugin
            : grablet->findPlayer(player) <= 0   ? &PlayerNotFound
            : sonvia::soundServerAbsent()        ? &NoServerForPlayer
                                                 : nullptr;
        if (failure) {
            setCaptureError(error, *failure);
            return false;
        }
    }

    // The inventory never changes once built; reading it again keeps this engine's copy
    // current should it have been empty at construction.
    soundCardCount = enumerateSoundCards(soundCards);
    EngineRoutingHost host(*this);
    MixerRouting routing(mixerBackend(), host, soundCards, soundCardCount);
    MixerRouteError routeError;
    bool result = routing.select(source, player, mode, &routeError);
    int code = routeError.code;
    std::string message = routeError.message;
    if (result && (mode == 2 || mode == 3)) {
        // Nothing is accepted that would record something else than was chosen.
        if (source == 1) {
            if (const int failed = systemSoundFailure(routeError, host, mode)) {
                code = failed;
                message = MixerRouting::messageFor(failed);
                result = false;
            }
        } else if (host.playerFailure) {
            code = host.playerFailure->code;
            message = host.playerFailure->message;
            result = false;
        }
    }
    if (!result && (mode == 2 || mode == 3)) {
        // Refused: the microphone alone is recorded, as on the loopback road.
        MixerRouteError ignored;
        routing.select(source, player, 1, &ignored);
        host.stopSecondCapture();
    }
    if (error && code != 0) {
        error->code = code;
        copyCodePage936(message, error->message, sizeof error->message);
    }
    return result;
}
