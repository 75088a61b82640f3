#pragma once
// The recording mixer of a sound card: which line the card records, and the volume and mute
// of its recordable lines. Line names are the engine's own ("麦克风", "立体声混音", UTF-8);
// each backend matches them against its own line names through mixerLineRank().
#include "sonvia/sonvia_global.h"

#include <string>
#include <vector>

// The engine's names for the two lines it switches between.
extern SONVIA_AUTOTEST_EXPORT const char *const kMicrophoneLine; // "麦克风"
extern SONVIA_AUTOTEST_EXPORT const char *const kStereoMixLine; // "立体声混音"

// A destination of a mixer that the sound-card inventory looks at: the recording (wave-in)
// destination or the playback (speaker) destination. `deviceNumber` identifies the device
// behind it; two destinations of one card may share it.
struct MixerDestination {
    std::string name;
    int deviceNumber = -1;
};

class SONVIA_AUTOTEST_EXPORT MixerBackend {
public:
    virtual ~MixerBackend();

    // Line operations on mixer `mixer` (-1: none, always fails). Each returns false when the
    // line or its control is missing, or when reading or writing the control fails.
    virtual bool setLineMute(int mixer, const std::string &line, bool mute) = 0;
    virtual bool setLineVolume(int mixer, const std::string &line, int percent) = 0;
    // Makes `line` the recorded source on the mixer's selector; false without a selector or
    // when no item of the selector is that line.
    virtual bool selectRecordingSource(int mixer, const std::string &line) = 0;
    virtual bool hasSourceSelector(int mixer) = 0;

    // The names of the recordable lines of a mixer, selector items included; empty when the
    // mixer cannot be opened.
    virtual std::vector<std::string> recordingSources(int mixer) = 0;

    // Mixer ids in ascending order, and their destinations for the inventory.
    virtual std::vector<int> mixerIds() = 0;
    virtual bool recordingDestination(int mixer, MixerDestination *destination) = 0;
    virtual bool playbackDestination(int mixer, MixerDestination *destination) = 0;
    // The mixer of the first recording device, -1 when there is none.
    virtual int firstRecordingMixer() = 0;
};

// How well a mixer line called `actual` stands for the engine's line `wanted`: -1 when it
// does not, otherwise a rank where 0 is best. A name holding `wanted` itself ranks 0; the
// alias table maps the engine's names to the names sound cards give those lines.
SONVIA_AUTOTEST_EXPORT int mixerLineRank(const std::string &wanted, const std::string &actual);

// The index in `names` of the best match for `wanted` (first on equal rank), -1 when none.
SONVIA_AUTOTEST_EXPORT int bestMixerLine(
    const std::string &wanted, const std::vector<std::string> &names);

// percent of the control's range, in unsigned 32-bit arithmetic over the span above minimum.
SONVIA_AUTOTEST_EXPORT long scaledVolume(long minimum, long maximum, int percent);

// The process-wide backend that the engine drives: the ALSA mixer unless a test installed
// another with setMixerBackend() (nullptr restores the ALSA mixer). Not owned.
SONVIA_AUTOTEST_EXPORT MixerBackend &mixerBackend();
SONVIA_AUTOTEST_EXPORT void setMixerBackend(MixerBackend *backend);
