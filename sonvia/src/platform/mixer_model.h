#pragma once
// An in-process mixer of cards, lines and controls that tests set up, with controls that can
// be disabled or made to fail, and a journal of every line operation the engine asked for.
#include "platform/mixer_backend.h"

#include <memory>

class SONVIA_AUTOTEST_EXPORT ModelMixerBackend : public MixerBackend {
public:
    struct Control {
        enum Kind { Mute, Volume };
        Kind kind = Mute;
        long value = 0;
        long maximum = 65535; // volume controls; the minimum is 0
        bool enabled = true;
        bool failRead = false;
        bool failWrite = false;
    };
    struct Line {
        std::string name;
        std::vector<Control> controls;
        Control *control(Control::Kind kind); // first of that kind, enabled or not
    };
    // A recording-source selector: one choice (mux) or several at once.
    struct Selector {
        std::vector<std::string> items;
        std::vector<int> values; // one per item
        bool singleChoice = true;
        bool enabled = true;
        bool failRead = false;
        bool failWrite = false;
    };
    struct Mixer {
        int id = 0;
        bool canOpen = true;
        bool hasRecording = true;
        std::string recordingName;
        int recordingDevice = -1;
        bool hasPlayback = false;
        std::string playbackName;
        int playbackDevice = -1;
        std::vector<Line> lines;
        std::unique_ptr<Selector> selector;
        Line *line(const std::string &name);
    };
    // One line operation as the engine called it.
    struct Call {
        std::string operation; // "mute", "volume", "select"
        int mixer;
        std::string line;
        int value; // mute flag, percent; 0 for select
        bool result;
        bool operator==(const Call &o) const
        {
            return operation == o.operation && mixer == o.mixer && line == o.line
                && value == o.value && result == o.result;
        }
    };

    // A card with the usual lines: a microphone and, when asked, a stereo mix, each with a mute
    // and a volume control, and optionally a single-choice selector over those lines.
    Mixer &addCard(int id, const std::string &name, bool withStereoMix, bool withSelector);
    Mixer *mixer(int id);

    bool setLineMute(int mixer, const std::string &line, bool mute) override;
    bool setLineVolume(int mixer, const std::string &line, int percent) override;
    bool selectRecordingSource(int mixer, const std::string &line) override;
    bool hasSourceSelector(int mixer) override;
    std::vector<std::string> recordingSources(int mixer) override;
    std::vector<int> mixerIds() override;
    bool recordingDestination(int mixer, MixerDestination *destination) override;
    bool playbackDestination(int mixer, MixerDestination *destination) override;
    int firstRecordingMixer() override;

    std::vector<Mixer> mixers;
    std::vector<Call> calls;

private:
    Mixer *openMixer(int id);
    Control *findControl(int mixer, const std::string &line, Control::Kind kind);
};
