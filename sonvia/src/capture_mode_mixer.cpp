// The road to system sound where the sound server offers no loopback: the card mixers switch
// which line is recorded, and a second capture stream on the playback card brings in what the
// computer plays when recording and playback sit on different cards.
#include "audiostream_p.h"
#include "platform/mixer_backend.h"
#include "platform/mixer_routing.h"

#include <sonvia/captureerror.h>
#include <sonvia/capturesettings.h>

#include <algorithm>
#include <cstring>

namespace {

// The engine as the routing sees it; runs under the engine lock.
class EngineRoutingHost : public MixerRoutingHost {
public:
    explicit EngineRoutingHost(AudioStreamPrivate &d)
        : d(d)
    {
    }

    int microphoneDevice() override { return d.microphone.deviceIndex(); }
    int outputDevice() override { return d.output.deviceIndex(); }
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
    bool startSecondCapture() override { return d.secondCapture.start(); }
    // The second stream delivers under the accompaniment lock only, so stopping it here does
    // not wait on a delivery that waits for the engine lock.
    void stopSecondCapture() override { d.secondCapture.stop(); }
    void stopPlayerCapture() override
    {
        if (d.grablet)
            d.grablet->stop();
    }
    void startPlayerCapture(const std::string &player) override
    {
        if (d.grablet)
            d.grablet->start(d.grablet->findPlayer(player.c_str()));
    }
    void storeSettings(int source, const std::string &player, int mode) override
    {
        d.settings.source = source;
        d.settings.mode = mode;
        std::memset(d.settings.player, 0, sizeof d.settings.player);
        std::memcpy(d.settings.player, player.data(),
            std::min(player.size(), sizeof d.settings.player - 1));
    }
    void markSecondCaptureSource() override
    {
        d.settings.source = int(unsigned(d.settings.source) | 0xFFFF0000u);
    }
    void log(const std::string &line, bool stamped) override
    {
        if (stamped)
            d.encoderLog << logStamp();
        d.encoderLog << line << std::endl;
    }

private:
    AudioStreamPrivate &d;
};

} // namespace

bool AudioStreamPrivate::setCaptureModeWithMixer(
    const CaptureSettings *requested, CaptureError *error)
{
    if (!requested)
        return false;
    std::lock_guard<std::recursive_mutex> guard(engineLock);
    // The caller's path may lack its terminator: never read past the field.
    char player[sizeof requested->player];
    std::memcpy(player, requested->player, sizeof player);
    player[sizeof player - 1] = '\0';

    // The inventory never changes once built; reading it again keeps this engine's copy
    // current should it have been empty at construction.
    soundCardCount = enumerateSoundCards(soundCards);
    EngineRoutingHost host(*this);
    MixerRouting routing(mixerBackend(), host, soundCards, soundCardCount);
    MixerRouteError routeError;
    const bool result = routing.select(requested->source, player, requested->mode, &routeError);
    if (error && routeError.code != 0) {
        error->code = routeError.code;
        copyCodePage936(routeError.message, error->message, sizeof error->message);
    }
    return result;
}
