// Capture routing through the card mixers, row by row: for one card or two, with or without a
// source selector, each mode and source and each failing step, the mixer writes, the recorded
// code and message, the log lines and the result.
#include "platform/codepage936.h"
#include "platform/device_identity.h"
#include "platform/mixer_model.h"
#include "platform/mixer_routing.h"

#include <gtest/gtest.h>

namespace {

using Control = ModelMixerBackend::Control;

// The two indexes differ so that the resolver can tell the devices apart; they reappear in
// brackets in kPidIn.
const int kMicDevice = 10;
const int kOutDevice = 20;

// The engine side of the routing, recorded.
class RecordingHost : public MixerRoutingHost {
public:
    int microphoneDevice() override { return kMicDevice; }
    int outputDevice() override { return kOutDevice; }
    int secondCaptureDevice() override { return -1; }
    void closeSecondCapture() override { events.push_back("close second"); }
    // Opening and starting always succeed here, so the failures in the table come from the mixer
    // model or the identity resolver alone.
    bool openSecondCapture(int device) override
    {
        events.push_back("open second " + std::to_string(device));
        return true;
    }
    bool startSecondCapture() override
    {
        events.push_back("start second");
        return true;
    }
    void stopSecondCapture() override { events.push_back("stop second"); }
    void stopPlayerCapture() override { events.push_back("stop player"); }
    void startPlayerCapture(const std::string &player) override
    {
        events.push_back("start player " + player);
    }
    // An empty player leaves two spaces in a row: source 1 in mode 3 is recorded as "store 1  3".
    // The expected string in the test is built the same way.
    void storeSettings(int source, const std::string &player, int mode) override
    {
        events.push_back(
            "store " + std::to_string(source) + " " + player + " " + std::to_string(mode));
    }
    void markSecondCaptureSource() override { events.push_back("mark second"); }
    void log(const std::string &line, bool stamped) override
    {
        lines.push_back((stamped ? "" : "~") + line);
    }
    // Events and log lines are kept apart, so the order within each list is checked but not the
    // order between them.
    std::vector<std::string> events;
    std::vector<std::string> lines;
};

// The first four failures are built into the model card by injectFailure; the last two make the
// identity resolver refuse a device.
enum Failure {
    None,
    SelectFails, // the selector's write fails
    MicVolumeFails,
    MicMuteFails,
    NoStereoMix, // the card has no stereo-mix line (nor selector item)
    NoMicInfo, // the microphone device is unknown
    NoOutInfo,
};

// One input combination with everything it must produce. Code and result are separate
// expectations: many rows record an error code and still return true, because the change of mode
// goes on after a failed step.
struct Row {
    const char *name;
    int cards; // 1, or 2: microphone on card 0, playback on card 1
    bool selector;
    // 1 is system sound, with an empty player name; 2 is a player's sound, for which the test
    // passes P.
    int source;
    // On one card with source 1, mode 1 records the microphone at 80 with the stereo mix muted,
    // mode 2 the stereo mix at 80 with the microphone at 0 and muted, and mode 3 both at 80 and
    // unmuted. On two cards the playback card's own microphone is silenced in mode 3 as well,
    // since the voice comes from card 0.
    int mode;
    Failure failure;
    // Has to name an existing card even when nothing fails, because the test looks that card up in
    // every row.
    int failingCard; // the card the failure is injected into
    std::vector<std::string> writes; // "S0 mix", "V1 mic 80", "M0 mix 1"; "!" when it failed
    std::vector<std::string> lines; // "~" marks a line without time stamp
    int code;
    bool result;
};

// Other line names pass through unchanged, so a write to an unexpected line shows its full name in
// the failure output.
std::string shortLine(const std::string &line)
{
    return line == kMicrophoneLine ? "mic" : line == kStereoMixLine ? "mix" : line;
}

// Turns a recorded call into the table's short form: the capital first letter of the operation,
// the mixer number, the line, and the value unless it is a selection. A failed volume write of 80
// to card 0's microphone becomes "V0 mic 80!".
std::string describe(const ModelMixerBackend::Call &c)
{
    std::string s = std::string(1, char(toupper(c.operation[0]))) + std::to_string(c.mixer) + " "
        + shortLine(c.line);
    if (c.operation != "select")
        s += " " + std::to_string(c.value);
    return s + (c.result ? "" : "!");
}

const std::string P = "/opt/player/bin/player";
// The prefix tells which steps ran: in the table "1 " and "110 " stand before the microphone steps
// with and without a selector, "21 " and "121 " before the system sound steps. No space separates
// the source from "player:", so mode 2 with source 1 ends in "source=1player:".
std::string begin(const char *prefix, int mode, int source, const std::string &player = {})
{
    return std::string(prefix) + "Begin 选择模式：mode=" + std::to_string(mode)
        + " source=" + std::to_string(source) + "player:" + player;
}
std::string end(const char *prefix, int mode)
{
    return std::string(prefix) + "End 选择模式" + std::to_string(mode);
}
// The log shows the code without its sign: -1100 gives "1100 Fail for:" and then the same message
// that the error carries.
std::string fail(int code)
{
    return std::to_string(-code) + " Fail for:" + MixerRouting::messageFor(code);
}
// Logged between the microphone card's steps and the playback card's steps in the two-card rows.
// Module and description come from the test's resolver.
const std::string kPidIn
    = "~pidIn[10]:module:model-name:-desc:Card 0pdiOut[20]:module:model-name:-desc:Card 1";

// Mixer writes of the fixed steps.
const std::vector<std::string> kMicWithSelector0
    = { "S0 mic", "V0 mic 80", "M0 mic 0", "M0 mix 1" };
// The order differs from the selector variant: both mute switches are written before the volumes,
// and the stereo mix is also turned down to 0.
const std::vector<std::string> kMicWithoutSelector0
    = { "M0 mic 0", "M0 mix 1", "V0 mic 80", "V0 mix 0" };

// Lets a two-card row be written as the microphone card's steps followed by the playback card's.
// The first operand is taken by value, so the shared constants stay as they are.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first failing step decides the code, and later failures of the same group add no line:
// without a stereo mix, mode 2 fails three writes on a selector card but logs only -210. Most
// groups run to their end after a failure. The microphone steps with a selector are the exception
// on one card: they stop at the failed write, leave out the End line and return false for source
// 1. For a player in mode 2 the result is true all the same, and on two cards the same steps go
// on.
const Row kRows[] = {
    // Microphone only.
    { "1 card, selector, mode 1", 1, true, 1, 1, None, 0, kMicWithSelector0,
        { begin("1 ", 1, 1), end("1 ", 1) }, 0, true },
    { "1 card, selector, mode 1, selecting fails", 1, true, 1, 1, SelectFails, 0, { "S0 mic!" },
        { begin("1 ", 1, 1), fail(-10) }, -10, false },
    { "1 card, selector, mode 1, volume fails", 1, true, 1, 1, MicVolumeFails, 0,
        { "S0 mic", "V0 mic 80!" }, { begin("1 ", 1, 1), fail(-11) }, -11, false },
    { "1 card, no selector, mode 1", 1, false, 1, 1, None, 0, kMicWithoutSelector0,
        { begin("110 ", 1, 1), end("110 ", 1) }, 0, true },
    { "1 card, no selector, mode 1, unmuting fails", 1, false, 1, 1, MicMuteFails, 0,
        { "M0 mic 0!", "M0 mix 1", "V0 mic 80", "V0 mix 0" },
        { begin("110 ", 1, 1), fail(-1100), end("110 ", 1) }, -1100, true },
    { "1 card, no selector, mode 1, no stereo mix", 1, false, 1, 1, NoStereoMix, 0,
        { "M0 mic 0", "M0 mix 1!", "V0 mic 80", "V0 mix 0!" },
        { begin("110 ", 1, 1), fail(-1101), end("110 ", 1) }, -1101, true },
    // System sound on one card.
    { "1 card, selector, mode 2", 1, true, 1, 2, None, 0,
        { "S0 mix", "V0 mic 0", "M0 mic 1", "V0 mix 80", "M0 mix 0" },
        { begin("21 ", 2, 1), end("21 ", 2) }, 0, true },
    { "1 card, selector, mode 3", 1, true, 1, 3, None, 0,
        { "S0 mix", "V0 mic 80", "M0 mic 0", "V0 mix 80", "M0 mix 0" },
        { begin("21 ", 3, 1), end("21 ", 3) }, 0, true },
    { "1 card, selector, mode 2, no stereo mix", 1, true, 1, 2, NoStereoMix, 0,
        { "S0 mix!", "V0 mic 0", "M0 mic 1", "V0 mix 80!", "M0 mix 0!" },
        { begin("21 ", 2, 1), fail(-210), end("21 ", 2) }, -210, true },
    { "1 card, selector, mode 3, volume fails", 1, true, 1, 3, MicVolumeFails, 0,
        { "S0 mix", "V0 mic 80!", "M0 mic 0", "V0 mix 80", "M0 mix 0" },
        { begin("21 ", 3, 1), fail(-211), end("21 ", 3) }, -211, true },
    { "1 card, no selector, mode 2", 1, false, 1, 2, None, 0,
        { "M0 mic 1", "M0 mix 0", "V0 mic 0", "V0 mix 80" },
        { begin("121 ", 2, 1), end("121 ", 2) }, 0, true },
    { "1 card, no selector, mode 3", 1, false, 1, 3, None, 0,
        { "M0 mic 0", "M0 mix 0", "V0 mic 80", "V0 mix 80" },
        { begin("121 ", 3, 1), end("121 ", 3) }, 0, true },
    { "1 card, no selector, mode 2, muting fails", 1, false, 1, 2, MicMuteFails, 0,
        { "M0 mic 1!", "M0 mix 0", "V0 mic 0", "V0 mix 80" },
        { begin("121 ", 2, 1), fail(-1210), end("121 ", 2) }, -1210, true },
    { "1 card, no selector, mode 3, no stereo mix", 1, false, 1, 3, NoStereoMix, 0,
        { "M0 mic 0", "M0 mix 0!", "V0 mic 80", "V0 mix 80!" },
        { begin("121 ", 3, 1), fail(-1211), end("121 ", 3) }, -1211, true },
    // A player's sound: the microphone is routed, the player capture does the rest.
    { "player, mode 1", 1, true, 2, 1, None, 0, kMicWithSelector0,
        { begin("1 ", 1, 2, P), end("1 ", 1) }, 0, true },
    { "player, mode 3", 1, true, 2, 3, None, 0, kMicWithSelector0,
        { begin("1 ", 3, 2, P), end("1 ", 3), "XP:播放器声器" + P }, 0, true },
    { "player, mode 2, selecting fails", 1, true, 2, 2, SelectFails, 0, { "S0 mic!" },
        { begin("1 ", 2, 2, P), fail(-10), "XP:播放器声器" + P }, -10, true },
    // System sound on two cards.
    { "2 cards, no microphone device", 2, true, 1, 2, NoMicInfo, 0, {},
        { "有多个声卡，但捕获设备返回为NULL，【声卡数:2】", fail(-5) }, -5, false },
    { "2 cards, no output device", 2, true, 1, 3, NoOutInfo, 0, {},
        { "有多个声卡，但扬声器返回为NULL，【声卡数:2】", fail(-6) }, -6, false },
    { "2 cards, selectors, mode 3", 2, true, 1, 3, None, 0,
        kMicWithSelector0
            + std::vector<std::string> { "S1 mix", "V1 mic 0", "M1 mic 1", "V1 mix 80",
                "M1 mix 0" },
        { begin("1 ", 3, 1), end("1 ", 3), kPidIn, begin("21 ", 3, 1), end("21 ", 3) }, 0, true },
    { "2 cards, no selectors, mode 2", 2, false, 1, 2, None, 0,
        kMicWithoutSelector0
            + std::vector<std::string> { "M1 mic 1", "M1 mix 0", "V1 mic 0", "V1 mix 80" },
        { begin("110 ", 2, 1), end("110 ", 2), kPidIn, begin("121 ", 2, 1), end("121 ", 2) }, 0,
        true },
    { "2 cards, microphone selection fails and the steps go on", 2, true, 1, 3, SelectFails, 0,
        std::vector<std::string> { "S0 mic!", "V0 mic 80", "M0 mic 0", "M0 mix 1" }
            + std::vector<std::string> { "S1 mix", "V1 mic 0", "M1 mic 1", "V1 mix 80",
                "M1 mix 0" },
        { begin("1 ", 3, 1), fail(-10), end("1 ", 3), kPidIn, begin("21 ", 3, 1), end("21 ", 3) },
        -10, true },
    { "2 cards, microphone volume fails and the steps go on", 2, true, 1, 2, MicVolumeFails, 0,
        std::vector<std::string> { "S0 mic", "V0 mic 80!", "M0 mic 0", "M0 mix 1" }
            + std::vector<std::string> { "S1 mix", "V1 mic 0", "M1 mic 1", "V1 mix 80",
                "M1 mix 0" },
        { begin("1 ", 2, 1), fail(-11), end("1 ", 2), kPidIn, begin("21 ", 2, 1), end("21 ", 2) },
        -11, true },
    { "2 cards, playback card lacks stereo mix", 2, false, 1, 3, NoStereoMix, 1,
        kMicWithoutSelector0
            + std::vector<std::string> { "M1 mic 1", "M1 mix 0!", "V1 mic 0", "V1 mix 80!" },
        { begin("110 ", 3, 1), end("110 ", 3), kPidIn, begin("121 ", 3, 1), fail(-1211),
            end("121 ", 3) },
        -1211, true },
};

class MixerRoutingTableTest : public ::testing::TestWithParam<Row> {
protected:
    // Runs even when an ASSERT leaves the test early, so no resolver leaks into the next row.
    void TearDown() override { setDeviceIdentityResolver(nullptr); }
};

// Setting failWrite keeps the control in place, so the write is still attempted and recorded, with
// a "!" in the table.
void injectFailure(ModelMixerBackend::Mixer &card, Failure failure)
{
    switch (failure) {
    case SelectFails:
        // Needs a card with a selector, so SelectFails belongs only in rows that have one.
        card.selector->failWrite = true;
        break;
    case MicVolumeFails:
        card.line(kMicrophoneLine)->control(Control::Volume)->failWrite = true;
        break;
    case MicMuteFails:
        card.line(kMicrophoneLine)->control(Control::Mute)->failWrite = true;
        break;
    case NoStereoMix:
        // Relies on the stereo mix being the last line and the last selector item of a model card.
        // Items and values are shortened together to keep their indexes in step.
        card.lines.pop_back();
        if (card.selector) {
            card.selector->items.pop_back();
            card.selector->values.pop_back();
        }
        break;
    default:
        break;
    }
}

TEST_P(MixerRoutingTableTest, Row)
{
    const Row &row = GetParam();
    ModelMixerBackend model;
    for (int card = 0; card < row.cards; ++card)
        model.addCard(card, "Card " + std::to_string(card), true, row.selector);
    // The card is altered before the enumeration, so the inventory is taken from the card as the
    // row describes it.
    injectFailure(*model.mixer(row.failingCard), row.failure);
    std::vector<SoundCardEntry> cards;
    // Each row has a model of its own, so the inventory is reset before the enumeration and again
    // after it.
    resetSoundCardInventory();
    const int count = enumerateSoundCards(cards, model);
    resetSoundCardInventory();
    ASSERT_EQ(count, row.cards);

    const Failure failure = row.failure;
    // The failure is captured by value because the resolver stays installed until TearDown, after
    // the locals of this body are gone.
    setDeviceIdentityResolver([failure](int index, bool capture, DeviceIdentity *id) {
        // The direction has to match as well: asking for device 10 as an output is refused like an
        // unknown device.
        const bool mic = index == kMicDevice && capture;
        const bool out = index == kOutDevice && !capture;
        if ((mic && failure == NoMicInfo) || (out && failure == NoOutInfo) || (!mic && !out))
            return false;
        // The output is placed on card 1 even in one-card rows, where all expected writes still go
        // to card 0.
        const int card = mic ? 0 : 1;
        *id = { "Card " + std::to_string(card), "model", "model:" + std::to_string(card), card };
        return true;
    });

    RecordingHost host;
    MixerRouting routing(model, host, cards, count);
    MixerRouteError error;
    const std::string player = row.source == 2 ? P : std::string();
    EXPECT_EQ(routing.select(row.source, player, row.mode, &error), row.result);

    std::vector<std::string> writes;
    for (const ModelMixerBackend::Call &c : model.calls)
        writes.push_back(describe(c));
    // Whole lists are compared, so an extra, missing or reordered write fails the row.
    EXPECT_EQ(writes, row.writes);
    EXPECT_EQ(host.lines, row.lines);
    EXPECT_EQ(error.code, row.code);
    EXPECT_EQ(error.message, MixerRouting::messageFor(row.code));

    // The engine stops the player capture and the second stream, then stores the settings.
    ASSERT_GE(host.events.size(), 3u);
    // These three events are expected in failing rows too: with -5 no mixer is written, yet the
    // settings are stored.
    EXPECT_EQ(host.events[0], "stop player");
    EXPECT_EQ(host.events[1], "stop second");
    EXPECT_EQ(host.events[2],
        "store " + std::to_string(row.source) + " " + player + " " + std::to_string(row.mode));
    // The result matters here, not the code: two cards with a failed microphone selection record
    // -10 but return true, so the second stream is still marked. A missing device returns false
    // and marks nothing.
    const bool secondStream = row.cards == 2 && row.source == 1 && row.mode != 1 && row.result;
    EXPECT_EQ(
        std::count(host.events.begin(), host.events.end(), "mark second"), secondStream ? 1 : 0);
    // Mode 1 needs the microphone alone, so the player capture stays off even though a player is
    // given.
    const bool playerStarted = row.source == 2 && row.mode != 1;
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "start player " + P),
        playerStarted ? 1 : 0);
}

// GoogleTest wants unique names without spaces or punctuation, so "1 card, selector, mode 1"
// becomes "1_card__selector__mode_1". Two rows that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Rows, MixerRoutingTableTest, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<Row> &info) {
        std::string name;
        // The cast keeps isalnum defined for bytes that are negative as plain char.
        for (const char *c = info.param.name; *c; ++c)
            name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(MixerRouting, SameCardByIdentityNotByDescription)
{
    ModelMixerBackend model;
    model.addCard(0, "USB Audio Device", true, true);
    model.addCard(1, "USB Audio Device", true, true);
    std::vector<SoundCardEntry> cards;
    resetSoundCardInventory();
    const int count = enumerateSoundCards(cards, model);
    resetSoundCardInventory();
    struct Case {
        const char *micCard;
        const char *outCard;
        bool secondStream;
    };
    // Two cards of one model share description and driver; only their identity tells them
    // apart. Unknown identities (failed queries) never make one card.
    for (const Case &c : { Case { "usb:A", "usb:B", true }, Case { "usb:A", "usb:A", false },
             Case { "", "", true } }) {
        // The case is captured by value because the resolver remains installed after its loop
        // pass, until the next one replaces it.
        setDeviceIdentityResolver([c](int index, bool, DeviceIdentity *id) {
            const bool mic = index == kMicDevice;
            *id = { "USB Audio Device", "snd-usb-audio", mic ? c.micCard : c.outCard, mic ? 0 : 1 };
            return true;
        });
        RecordingHost host;
        // The model is shared by the three cases, so its calls are cleared to let the last one
        // belong to this case.
        model.calls.clear();
        MixerRouting routing(model, host, cards, count);
        MixerRouteError error;
        EXPECT_TRUE(routing.select(1, "", 3, &error));
        // With "usb:A" and "usb:B", or with two empty identities, the second stream is marked and
        // the last write goes to mixer 1. With "usb:A" twice there is no second stream and the
        // last write goes to mixer 0, although the resolver still gives 1 as the output's mixer.
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "mark second"),
            c.secondStream ? 1 : 0)
            << c.micCard << "/" << c.outCard;
        // The playback card's mixer is its own, not the first card of the same name.
        EXPECT_EQ(model.calls.back().mixer, c.secondStream ? 1 : 0);
    }
    // There is no fixture here to remove the resolver, so the test does it itself.
    setDeviceIdentityResolver(nullptr);
}

TEST(MixerRouting, MessagesAsCodePage936)
{
    char message[516];
    copyCodePage936(MixerRouting::messageFor(-1211), message, sizeof(message));
    EXPECT_EQ(
        fromCodePage936(message), "设置立体声混音操作失败，请检查相关声卡是否有立体声混音功能。");
    // The byte count proves the conversion: the same 30 characters would take 90 bytes in UTF-8.
    EXPECT_EQ(std::string(message).size(), 2u * 30); // 30 characters of two bytes each
    // A buffer too short keeps whole characters and its terminating NUL.
    char small[6];
    // Six bytes leave five for text. Two characters fill four of them, and the fifth stays unused
    // because half a character would be unreadable.
    copyCodePage936("立体声混音", small, sizeof(small));
    EXPECT_EQ(fromCodePage936(small), "立体");
    // A size of 1 has room for the terminating NUL alone, so the text is dropped entirely.
    copyCodePage936("ab", small, 1);
    EXPECT_EQ(small[0], 0);
}

} // namespace
