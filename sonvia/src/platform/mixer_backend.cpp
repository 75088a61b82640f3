/*
 * Matches the engine's line names to the names sound cards use, scales percentages to raw control
 * ranges, and holds the process's current mixer backend. Backends gather candidate names and let
 * the ranking choose among them, so a change to the alias order changes which control is driven on
 * real cards and in the test model alike.
 */
#include "platform/mixer_backend.h"

#include "platform/mixer_alsa.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

const char *const kMicrophoneLine = "麦克风";
const char *const kStereoMixLine = "立体声混音";

MixerBackend::~MixerBackend() = default;

namespace {

struct LineAliases {
    const char *line;
    std::vector<const char *> aliases; // best first
};

// What sound cards call the two lines. "Capture" comes last for the microphone: on cards
// whose microphone has no capture control of its own, the converter's capture control is the
// only one that sets how loud the microphone is recorded.
const LineAliases kAliases[] = {
    { kMicrophoneLine,
        { "Mic", "Microphone", "Front Mic", "Rear Mic", "Internal Mic", "Int Mic", "Headset Mic",
            "Headphone Mic", "Dock Mic", "Digital Mic", "Mic1", "Mic2", "Capture" } },
    { kStereoMixLine,
        { "Stereo Mix", "Stereo Mixer", "What U Hear", "What You Hear", "Wave Out Mix", "Mix",
            "Loopback" } },
};

} // namespace

int mixerLineRank(const std::string &wanted, const std::string &actual)
{
    if (wanted.empty() || actual.empty())
        return -1;
    // This substring test is case-sensitive and comes before the aliases.
    if (actual.find(wanted) != std::string::npos)
        return 0;
    for (const LineAliases &entry : kAliases) {
        if (wanted != entry.line)
            continue;
        for (size_t k = 0; k < entry.aliases.size(); ++k) {
            // Aliases must match the whole name, ignoring ASCII case: "mic" ranks 1 for the
            // microphone and "Capture" 13, while "Mic Boost" does not match.
            if (strcasecmp(actual.c_str(), entry.aliases[k]) == 0)
                return int(k) + 1;
        }
    }
    return -1;
}

int bestMixerLine(const std::string &wanted, const std::vector<std::string> &names)
{
    int best = -1;
    int bestRank = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        const int rank = mixerLineRank(wanted, names[i]);
        // The strict comparison keeps the earlier name on a tie.
        if (rank >= 0 && (best < 0 || rank < bestRank)) {
            best = int(i);
            bestRank = rank;
        }
    }
    return best;
}

long scaledVolume(long minimum, long maximum, int percent)
{
    if (maximum <= minimum)
        return minimum;
    const uint32_t span = uint32_t(maximum - minimum);
    // The product is formed in 64 bits so a wide span cannot overflow it, and the division rounds
    // down: 80 percent of 0 to 31 is 2480 / 100, giving 24.
    return minimum + long(uint32_t(uint64_t(span) * uint32_t(percent) / 100u));
}

namespace {
MixerBackend *g_installedBackend = nullptr;
}

MixerBackend &mixerBackend()
{
    if (g_installedBackend)
        return *g_installedBackend;
    static AlsaMixerBackend alsa;
    return alsa;
}

void setMixerBackend(MixerBackend *backend)
{
    // Only the pointer is kept, so the backend must outlive its installation.
    g_installedBackend = backend;
}
