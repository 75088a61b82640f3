// The name score and the process-wide sound-card inventory built from mixer destinations.
#include "platform/mixer_model.h"
#include "platform/sound_cards.h"

#include <gtest/gtest.h>

namespace {

TEST(NameSimilarity, ScoresFirstDifference)
{
    struct Case {
        const char *a;
        const char *b;
        int score;
    };
    // The first pair agrees for 17 characters; twice that out of the 45 in both names is 75.5
    // percent, and 75 is expected. A name that merely continues the other scores 0 in either
    // argument order.
    const Case cases[] = {
        { "Realtek HD Audio Input", "Realtek HD Audio output", 75 },
        { "USB Audio", "USB Audio Device", 0 }, // a proper prefix
        { "USB Audio Device", "USB Audio", 0 },
        { "Same", "Same", 100 },
        { "", "", 100 },
        { "", "X", 0 },
        { "ABC", "XBC", 0 },
        { "ABCD", "ABCE", 75 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(nameSimilarity(c.a, c.b), c.score) << c.a << " / " << c.b;
}

// One mixer destination of the model: a recording or a speaker mixer of its own, as some
// systems give each card one mixer per direction.
void addMixer(
    ModelMixerBackend &model, int id, const char *recording, const char *playback, int device)
{
    // A null name leaves the direction out, while an empty string keeps the direction with an
    // empty name.
    ModelMixerBackend::Mixer m;
    m.id = id;
    m.hasRecording = recording != nullptr;
    m.recordingName = recording ? recording : "";
    m.recordingDevice = device;
    m.hasPlayback = playback != nullptr;
    m.playbackName = playback ? playback : "";
    m.playbackDevice = device;
    model.mixers.push_back(std::move(m));
}

class SoundCardInventoryTest : public ::testing::Test {
protected:
    // The inventory outlives a test, so it is cleared both before and after each one; otherwise a
    // list built from another model would be returned here.
    void SetUp() override { resetSoundCardInventory(); }
    void TearDown() override { resetSoundCardInventory(); }
    ModelMixerBackend model;
    std::vector<SoundCardEntry> cards;
};

TEST_F(SoundCardInventoryTest, PairsTheMixersOfOneCard)
{
    addMixer(model, 0, "Realtek HD Audio Input", nullptr, 0);
    addMixer(model, 1, nullptr, "Realtek HD Audio output", 0);
    EXPECT_EQ(enumerateSoundCards(cards, model), 1);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].recordingName, "Realtek HD Audio Input");
    EXPECT_EQ(cards[0].playbackName, "Realtek HD Audio output");
    EXPECT_EQ(cards[0].recordingMixerId, 0);
}

TEST_F(SoundCardInventoryTest, UnpairedSpeakerBecomesACardOfItsOwn)
{
    // This name is a proper prefix of the first speaker's and differs from the second's at the
    // first letter, so both score 0 and neither pairs.
    addMixer(model, 0, "USB Audio", nullptr, 0);
    addMixer(model, 1, nullptr, "USB Audio Device", 1);
    addMixer(model, 2, nullptr, "Other Output", 0); // same device number as the recorder
    // Three entries but a result of 2: they carry only the device numbers 0 and 1, so the result
    // is not the list's size.
    EXPECT_EQ(enumerateSoundCards(cards, model), 2);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].playbackName, "");
    EXPECT_EQ(cards[1].recordingName, "");
    EXPECT_EQ(cards[1].playbackName, "USB Audio Device");
    EXPECT_EQ(cards[1].recordingMixerId, -1);
    EXPECT_EQ(cards[2].playbackName, "Other Output");
}

TEST_F(SoundCardInventoryTest, CardsWithBothDirectionsOnOneMixer)
{
    model.addCard(0, "HDA Intel PCH", true, true);
    model.addCard(1, "USB Audio Device", false, false);
    // Equal names score 100, yet these two must stay separate entries, each with its own mixer id.
    model.addCard(2, "USB Audio Device", false, false); // two cards of one model
    EXPECT_EQ(enumerateSoundCards(cards, model), 3);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2].recordingMixerId, 2);
}

TEST_F(SoundCardInventoryTest, SkipsMixersThatFailAndEmptyNames)
{
    model.addCard(0, "Broken", true, false).canOpen = false;
    // Two empty names also score 100, so the score alone would pair these mixers; they must remain
    // two entries.
    addMixer(model, 1, "", nullptr, 1);
    addMixer(model, 2, nullptr, "", 2);
    EXPECT_EQ(enumerateSoundCards(cards, model), 2);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].recordingMixerId, -1); // an empty name pairs with nothing
}

TEST_F(SoundCardInventoryTest, BuiltOnceAndRetriedWhileEmpty)
{
    // An empty result is not kept, so the next call reads the model again. Once a card is found,
    // the list stays as it is until resetSoundCardInventory.
    EXPECT_EQ(enumerateSoundCards(cards, model), 0);
    EXPECT_TRUE(cards.empty());
    model.addCard(0, "Card", true, false);
    EXPECT_EQ(enumerateSoundCards(cards, model), 1);
    model.addCard(1, "Late Card", true, false);
    EXPECT_EQ(enumerateSoundCards(cards, model), 1); // cards that come later are not seen
    EXPECT_EQ(cards.size(), 1u);
}

} // namespace
