#pragma once
// The recording mixer of an ALSA card through the simple mixer interface. A mixer id is the
// card's index. Recordable lines are the elements with a capture volume or capture switch;
// the source selector is a capture enumeration ("Input Source", "Capture Source") or, on
// older cards, a group of mutually exclusive capture switches.
#include "platform/mixer_backend.h"

class SONVIA_AUTOTEST_EXPORT AlsaMixerBackend : public MixerBackend {
public:
    // The mixers of the cards present.
    AlsaMixerBackend() = default;
    // The mixers of the named ALSA control devices instead ("pulse", "hw:1"); mixer id k is
    // the k-th name, and each stands for a card that both records and plays.
    explicit AlsaMixerBackend(std::vector<std::string> controlNames);

    bool setLineMute(int mixer, const std::string &line, bool mute) override;
    bool setLineVolume(int mixer, const std::string &line, int percent) override;
    bool selectRecordingSource(int mixer, const std::string &line) override;
    bool hasSourceSelector(int mixer) override;
    std::vector<std::string> recordingSources(int mixer) override;
    std::vector<int> mixerIds() override;
    bool recordingDestination(int mixer, MixerDestination *destination) override;
    bool playbackDestination(int mixer, MixerDestination *destination) override;
    int firstRecordingMixer() override;

private:
    std::string controlName(int mixer) const;
    std::vector<std::string> m_controlNames;
};
