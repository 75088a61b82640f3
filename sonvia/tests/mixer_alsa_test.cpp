// The ALSA mixer backend on the cards of this machine. It only reads the cards: the user's
// recording settings stay as they are.
#include "platform/device_identity.h"
#include "platform/mixer_alsa.h"
#include "platform/sound_cards.h"

#include <gtest/gtest.h>

namespace {

// Compares what the backend says about this machine's cards with the sound card inventory and with
// the identities drawn from device names. The fixture collects the mixer ids before each test and
// skips it when there are none, so results depend on the hardware at hand. Calls that would change
// a setting are made only with ids that no card is expected to have.
class AlsaMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ids = alsa.mixerIds();
        if (ids.empty())
            GTEST_SKIP() << "this machine has no ALSA sound card (/proc/asound/cards is empty)";
    }
    AlsaMixerBackend alsa;
    std::vector<int> ids;
};

// Doesn't use the fixture, so it also runs on a machine without a sound card.
TEST(AlsaMixerNoCard, MissingMixerFailsEveryOperation)
{
    AlsaMixerBackend alsa;
    for (int id : { -1, 999 }) {
        EXPECT_FALSE(alsa.setLineMute(id, kMicrophoneLine, false));
        EXPECT_FALSE(alsa.setLineVolume(id, kMicrophoneLine, 80));
        EXPECT_FALSE(alsa.selectRecordingSource(id, kStereoMixLine));
        EXPECT_FALSE(alsa.hasSourceSelector(id));
        EXPECT_TRUE(alsa.recordingSources(id).empty());
        MixerDestination d;
        EXPECT_FALSE(alsa.recordingDestination(id, &d));
        EXPECT_FALSE(alsa.playbackDestination(id, &d));
    }
}

TEST_F(AlsaMixerTest, ListsCaptureSourcesOfRecordingCards)
{
    int recordingCards = 0;
    for (int id : ids) {
        MixerDestination d;
        // A card that only plays has no recording destination and is passed over, as it need not
        // list a capture source.
        if (!alsa.recordingDestination(id, &d))
            continue;
        ++recordingCards;
        EXPECT_FALSE(d.name.empty());
        EXPECT_EQ(d.deviceNumber, id);
        const std::vector<std::string> sources = alsa.recordingSources(id);
        EXPECT_FALSE(sources.empty())
            << "card " << id << " (" << d.name << ") lists no capture source";
        for (const std::string &s : sources)
            EXPECT_FALSE(s.empty());
        RecordProperty("card" + std::to_string(id), d.name);
    }
    if (recordingCards == 0)
        GTEST_SKIP() << "no ALSA card here records";
    EXPECT_EQ(alsa.firstRecordingMixer() >= 0, true);
}

TEST_F(AlsaMixerTest, InventoryCountsEachCardOnce)
{
    // The inventory outlives a single call, so it is cleared before counting and again at the end,
    // to leave nothing to later tests.
    resetSoundCardInventory();
    std::vector<SoundCardEntry> cards;
    int withPcm = 0;
    for (int id : ids) {
        MixerDestination d;
        // A card that both records and plays adds one, not two, which is what the inventory has to
        // match.
        if (alsa.recordingDestination(id, &d) || alsa.playbackDestination(id, &d))
            ++withPcm;
    }
    EXPECT_EQ(enumerateSoundCards(cards, alsa), withPcm);
    resetSoundCardInventory();
}

TEST_F(AlsaMixerTest, HardwareDeviceNamesGiveTheirCard)
{
    for (int id : ids) {
        // For card 2 this gives "Card: PCM (hw:2,0)"; the number after "hw:" is the one that must
        // come back as the mixer.
        const std::string name = "Card: PCM (hw:" + std::to_string(id) + ",0)";
        const DeviceIdentity identity = identityOfAlsaDevice(name, false);
        EXPECT_EQ(identity.mixer, id);
        EXPECT_FALSE(identity.card.empty());
        EXPECT_FALSE(identity.module.empty());
    }
}

} // namespace
