// Line matching, the in-process mixer model's line operations and the GBK text form.
#include "platform/codepage936.h"
#include "platform/mixer_model.h"

#include <gtest/gtest.h>

namespace {

using Control = ModelMixerBackend::Control;

// Checks how a wanted line is matched to a card's names, how percentages become control values,
// how the in-process mixer model carries out mute, volume and source selection, and how text is
// turned into GBK. The model tests add a card, sometimes break one part of it, make the call and
// then look at the stored values, so no sound hardware is needed. Matching comes first because the
// later tests address lines by the same names, kMicrophoneLine and kStereoMixLine.
TEST(MixerLineRank, MatchesEngineNamesAndCardAliases)
{
    struct Case {
        const char *wanted;
        const char *actual;
        bool matches;
    };
    const Case cases[] = {
        { kStereoMixLine, "立体声混音", true },
        { kStereoMixLine, "立体声混音 (Realtek)", true }, // the name goes on after the pattern
        { kStereoMixLine, "Stereo Mix", true }, { kStereoMixLine, "what u hear", true },
        { kStereoMixLine, "Loopback", true }, { kStereoMixLine, "Mic", false },
        { kStereoMixLine, "Mixer Boost", false }, // aliases are whole names
        { kMicrophoneLine, "麦克风", true }, { kMicrophoneLine, "Front Mic", true },
        { kMicrophoneLine, "Capture", true }, { kMicrophoneLine, "Mic Boost", false },
        { kMicrophoneLine, "Stereo Mix", false }, { kMicrophoneLine, "", false },
        { "Line", "Line In", true }, // names outside the table match as substrings
    };
    // Only the sign counts here: a negative rank means no match. How ranks compare is left to the
    // next test.
    for (const Case &c : cases)
        EXPECT_EQ(mixerLineRank(c.wanted, c.actual) >= 0, c.matches)
            << c.wanted << " / " << c.actual;
}

// The result is an index into the list, or -1. "Mic" at 3 beats "Front Mic" at 2 and "Capture" at
// 0, so list order doesn't decide. "Capture" serves as the microphone only when nothing closer is
// there, and never as the stereo mix.
TEST(MixerLineRank, PrefersSpecificMicrophoneOverConverterCapture)
{
    EXPECT_EQ(bestMixerLine(kMicrophoneLine, { "Capture", "Line", "Front Mic", "Mic" }), 3);
    EXPECT_EQ(bestMixerLine(kMicrophoneLine, { "Capture", "Line" }), 0);
    EXPECT_EQ(bestMixerLine(kStereoMixLine, { "Capture", "Line" }), -1);
}

// The percentage is taken of the span and added to the minimum: 80% of 65535 is 52428, and 50% of
// -10 to 10 is -10 + 10 = 0. A control whose bounds are equal yields that bound.
TEST(MixerVolume, ScalesPercentOfRange)
{
    EXPECT_EQ(scaledVolume(0, 65535, 80), 52428);
    EXPECT_EQ(scaledVolume(0, 65535, 0), 0);
    EXPECT_EQ(scaledVolume(0, 31, 100), 31);
    EXPECT_EQ(scaledVolume(-10, 10, 50), 0);
    EXPECT_EQ(scaledVolume(5, 5, 80), 5);
}

class ModelMixerTest : public ::testing::Test {
protected:
    ModelMixerBackend model;
    // Follows the pointers for mixer 0 and the line unchecked, so a test must add card 0 before
    // calling it.
    ModelMixerBackend::Line &line(const char *name) { return *model.mixer(0)->line(name); }
};

TEST_F(ModelMixerTest, MuteAndVolumeWriteTheLineControls)
{
    model.addCard(0, "Card", true, false);
    EXPECT_TRUE(model.setLineMute(0, kMicrophoneLine, true));
    EXPECT_EQ(line(kMicrophoneLine).control(Control::Mute)->value, 1);
    EXPECT_TRUE(model.setLineMute(0, kMicrophoneLine, false));
    EXPECT_EQ(line(kMicrophoneLine).control(Control::Mute)->value, 0);
    EXPECT_TRUE(model.setLineVolume(0, kStereoMixLine, 80));
    EXPECT_EQ(line(kStereoMixLine).control(Control::Volume)->value, 52428);
    // The microphone's volume is still 0, so setting the stereo mix touched its own line only.
    EXPECT_EQ(line(kMicrophoneLine).control(Control::Volume)->value, 0);
}

TEST_F(ModelMixerTest, FailuresAreReported)
{
    // arrange breaks one thing in a fresh card. Mute and volume have separate results because a
    // fault in one control must not stop the other.
    struct Case {
        const char *what;
        void (*arrange)(ModelMixerBackend &);
        bool muteResult;
        bool volumeResult;
    };
    const Case cases[] = {
        { "no such mixer", [](ModelMixerBackend &m) { m.mixers.clear(); }, false, false },
        { "mixer does not open", [](ModelMixerBackend &m) { m.mixer(0)->canOpen = false; }, false,
            false },
        { "no stereo-mix line", [](ModelMixerBackend &m) { m.mixer(0)->lines.pop_back(); }, false,
            false },
        { "mute disabled alone",
            [](ModelMixerBackend &m) {
                m.mixer(0)->line(kStereoMixLine)->control(Control::Mute)->enabled = false;
            },
            false, true },
        { "mute read fails",
            [](ModelMixerBackend &m) {
                m.mixer(0)->line(kStereoMixLine)->control(Control::Mute)->failRead = true;
            },
            false, true },
        { "volume write fails",
            [](ModelMixerBackend &m) {
                m.mixer(0)->line(kStereoMixLine)->control(Control::Volume)->failWrite = true;
            },
            true, false },
        { "volume read fails",
            [](ModelMixerBackend &m) {
                m.mixer(0)->line(kStereoMixLine)->control(Control::Volume)->failRead = true;
            },
            true, false },
    };
    for (const Case &c : cases) {
        ModelMixerBackend m;
        m.addCard(0, "Card", true, false);
        c.arrange(m);
        EXPECT_EQ(m.setLineMute(0, kStereoMixLine, true), c.muteResult) << c.what;
        EXPECT_EQ(m.setLineVolume(0, kStereoMixLine, 80), c.volumeResult) << c.what;
        // Both calls are logged even when they fail, and in the order made. The first entry
        // carries the mute value 1 and the result that was returned.
        ASSERT_EQ(m.calls.size(), 2u);
        EXPECT_EQ(
            m.calls[0], (ModelMixerBackend::Call { "mute", 0, kStereoMixLine, 1, c.muteResult }));
    }
    // The fixture's own model has no cards at all, and -1 is no valid id either.
    EXPECT_FALSE(model.setLineMute(-1, kMicrophoneLine, true));
}

// A refused write must not show up in the stored value, or the model would report a mute that
// never took place.
TEST_F(ModelMixerTest, MutingAFailedLineLeavesItsValue)
{
    model.addCard(0, "Card", true, false);
    line(kMicrophoneLine).control(Control::Mute)->failWrite = true;
    EXPECT_FALSE(model.setLineMute(0, kMicrophoneLine, true));
    EXPECT_EQ(line(kMicrophoneLine).control(Control::Mute)->value, 0);
}

TEST_F(ModelMixerTest, SingleChoiceSelectorRecordsOneLine)
{
    model.addCard(0, "Card", true, true);
    // A third item makes the test stricter: with values 1, 0, 1 there is a chosen line on either
    // side of the stereo mix, and both must be cleared to reach 0, 1, 0.
    model.mixer(0)->selector->items.push_back("线路输入");
    model.mixer(0)->selector->values = { 1, 0, 1 };
    EXPECT_TRUE(model.hasSourceSelector(0));
    EXPECT_TRUE(model.selectRecordingSource(0, kStereoMixLine));
    EXPECT_EQ(model.mixer(0)->selector->values, (std::vector<int> { 0, 1, 0 }));
}

// Where several lines may record together, selecting one adds it: 1, 0 becomes 1, 1 and the
// microphone stays on.
TEST_F(ModelMixerTest, MultipleChoiceSelectorKeepsOtherLines)
{
    model.addCard(0, "Card", true, true);
    model.mixer(0)->selector->singleChoice = false;
    model.mixer(0)->selector->values = { 1, 0 };
    EXPECT_FALSE(model.hasSourceSelector(0)); // only a mux or single select counts
    EXPECT_TRUE(model.selectRecordingSource(0, kStereoMixLine));
    EXPECT_EQ(model.mixer(0)->selector->values, (std::vector<int> { 1, 1 }));
}

// Having a selector and being able to use it are separate questions. A selector that can't be read
// or written, or lacks the wanted item, is still reported as present, while selecting fails in all
// six cases.
TEST_F(ModelMixerTest, SelectorFailures)
{
    struct Case {
        const char *what;
        void (*arrange)(ModelMixerBackend::Mixer &);
        bool hasSelector;
    };
    const Case cases[] = {
        { "no selector", [](ModelMixerBackend::Mixer &m) { m.selector.reset(); }, false },
        { "selector disabled", [](ModelMixerBackend::Mixer &m) { m.selector->enabled = false; },
            false },
        { "no stereo-mix item",
            [](ModelMixerBackend::Mixer &m) {
                // Items and values run in parallel, one value per item, so both lose their last
                // entry together.
                m.selector->items.pop_back();
                m.selector->values.pop_back();
            },
            true },
        { "read fails", [](ModelMixerBackend::Mixer &m) { m.selector->failRead = true; }, true },
        { "write fails", [](ModelMixerBackend::Mixer &m) { m.selector->failWrite = true; }, true },
        { "does not open", [](ModelMixerBackend::Mixer &m) { m.canOpen = false; }, false },
    };
    for (const Case &c : cases) {
        ModelMixerBackend m;
        m.addCard(0, "Card", true, true);
        c.arrange(*m.mixer(0));
        EXPECT_EQ(m.hasSourceSelector(0), c.hasSelector) << c.what;
        EXPECT_FALSE(m.selectRecordingSource(0, kStereoMixLine)) << c.what;
        // The first case removes the selector, so there is nothing to look into then. In the
        // others the first item must still be 0 after the failed selection.
        if (m.mixer(0)->selector) {
            EXPECT_EQ(m.mixer(0)->selector->values[0], 0) << c.what;
        }
    }
}

// Each of the five Chinese characters takes two bytes in GBK, ten in all, while ASCII text passes
// through unchanged. The invalid sample is written as two adjacent literals because a hex escape
// takes in all hex digits that follow, and "b" is one.
TEST(CodePage936, ConvertsToGbkBytesAndBack)
{
    const std::string gbk = toCodePage936("立体声混音");
    EXPECT_EQ(gbk, "\xC1\xA2\xCC\xE5\xC9\xF9\xBB\xEC\xD2\xF4");
    EXPECT_EQ(fromCodePage936(gbk), "立体声混音");
    EXPECT_EQ(toCodePage936("Mic (USB)"), "Mic (USB)");
    // Invalid UTF-8 is left out rather than ending the text.
    EXPECT_EQ(toCodePage936("a\xFF"
                            "b"),
        "ab");
    EXPECT_EQ(toCodePage936(""), "");
}

} // namespace
