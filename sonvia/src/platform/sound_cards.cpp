/*
 * Builds one list of cards in two passes over the mixer ids: recording destinations give an entry
 * each, then playback destinations either join an entry with a similar name or add their own. The
 * list and the set of device numbers sit in one process-wide object, filled when a call finds it
 * empty and copied to the caller.
 */
#include "platform/sound_cards.h"

#include "platform/mixer_backend.h"

#include <set>

namespace {

// Never freed while the process runs, shared by every engine.
struct Inventory {
    std::vector<SoundCardEntry> cards;
    std::set<int> deviceNumbers;
};

Inventory &inventory()
{
    static Inventory *instance = new Inventory;
    return *instance;
}

void buildInventory(Inventory &inv, MixerBackend &mixers)
{
    const std::vector<int> ids = mixers.mixerIds();
    for (int id : ids) {
        MixerDestination destination;
        if (!mixers.recordingDestination(id, &destination))
            continue;
        inv.cards.push_back({ destination.name, std::string(), id });
        inv.deviceNumbers.insert(destination.deviceNumber);
    }
    for (int id : ids) {
        MixerDestination destination;
        if (!mixers.playbackDestination(id, &destination))
            continue;
        bool paired = false;
        // Entries added earlier in this pass take part too. An empty name (a query that
        // failed) pairs with nothing.
        for (SoundCardEntry &entry : inv.cards) {
            // The first entry over 50 wins, not the best one. "abcd" and "abxy" first differ at 2,
            // so they score 2 * 200 / 8 = 50 and stay apart.
            if (!entry.recordingName.empty() && !destination.name.empty()
                && nameSimilarity(entry.recordingName, destination.name) > 50) {
                entry.playbackName = destination.name;
                paired = true;
                break;
            }
        }
        if (!paired) {
            inv.cards.push_back({ std::string(), destination.name, -1 });
            inv.deviceNumbers.insert(destination.deviceNumber);
        }
    }
}

} // namespace

int nameSimilarity(const std::string &a, const std::string &b)
{
    if (a == b)
        return 100;
    const size_t shorter = std::min(a.size(), b.size());
    for (size_t i = 0; i < shorter; ++i) {
        if (a[i] != b[i])
            return int(unsigned(i) * 200u / unsigned(a.size() + b.size()));
    }
    return 0;
}

int enumerateSoundCards(std::vector<SoundCardEntry> &cards, MixerBackend &mixers)
{
    Inventory &inv = inventory();
    // An empty list counts as not built, so the mixers are asked again on each call until they
    // report a card.
    if (inv.cards.empty()) {
        inv.deviceNumbers.clear();
        buildInventory(inv, mixers);
    }
    cards = inv.cards;
    // Counts distinct device numbers, so entries that share one count once.
    return int(inv.deviceNumbers.size());
}

int enumerateSoundCards(std::vector<SoundCardEntry> &cards)
{
    return enumerateSoundCards(cards, mixerBackend());
}

void resetSoundCardInventory()
{
    inventory().cards.clear();
    inventory().deviceNumbers.clear();
}
