#pragma once
// The process-wide inventory of sound cards, built once from the recording and playback
// destinations of the mixers, and the name score that pairs a card's two mixers.
#include "sonvia/sonvia_global.h"

#include <string>
#include <vector>

class MixerBackend;

struct SoundCardEntry {
    std::string recordingName; // empty for a card known only by its playback mixer
    std::string playbackName; // empty while no playback mixer was paired
    int recordingMixerId = -1; // -1 for a card known only by its playback mixer
};

// 0 to 100: how far two names agree from their start. Equal names score 100; otherwise the
// first differing position i scores i * 200 / (sum of lengths); a name that is a proper
// prefix of the other scores 0.
SONVIA_AUTOTEST_EXPORT int nameSimilarity(const std::string &a, const std::string &b);

// Makes sure the process-wide inventory exists (built from `mixers` when empty), copies it into
// `cards` and returns the card count.
SONVIA_AUTOTEST_EXPORT int enumerateSoundCards(
    std::vector<SoundCardEntry> &cards, MixerBackend &mixers);
// The same over the process-wide mixer backend.
SONVIA_AUTOTEST_EXPORT int enumerateSoundCards(std::vector<SoundCardEntry> &cards);

// Forgets the process-wide inventory, so the next call builds it again (tests only).
SONVIA_AUTOTEST_EXPORT void resetSoundCardInventory();
