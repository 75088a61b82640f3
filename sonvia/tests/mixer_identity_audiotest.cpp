// Device identity of PortAudio's devices on the private sound server: which devices sit on
// the playback card, and that a failed look-up never makes two devices one card.
#include "mixer_test_alsa.h"
#include "platform/device_identity.h"
#include "platform/portaudio_setup.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <portaudio.h>

namespace {

// Swallows the messages that ALSA would otherwise print to stderr, such as those for devices that
// fail to open on purpose here.
void quietAlsa(const char *, int, const char *, int, const char *, ...) { }

struct Report {
    int status;
    int index;
    bool isDefault;
    std::string name;
};

// Records each report before deciding whether to go on, so the report that ends the walk is kept
// too: with stopAfter 1 the callback stores one entry, finds 1 < 1 false and stops. The walk's own
// result goes out through the pointer.
std::vector<Report> walk(bool capture, bool *result, size_t stopAfter = 1000)
{
    std::vector<Report> reports;
    *result = walkDevices(capture, [&](int status, int index, bool isDefault, const char *name) {
        reports.push_back({ status, index, isDefault, name });
        return reports.size() < stopAfter;
    });
    return reports;
}

// Uses no fixture because PortAudio must still be down: DeviceIdentityTest starts it for its whole
// suite.
TEST(DeviceWalkUninitialised, ReportsOnceWithStatusMinusOne)
{
    // Starts as true so that the false checked below can only come from the walk.
    bool result = true;
    const std::vector<Report> reports = walk(true, &result);
    EXPECT_FALSE(result);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, -1);
    EXPECT_EQ(reports[0].index, 0);
    EXPECT_FALSE(reports[0].isDefault);
    EXPECT_EQ(reports[0].name, "");
    // Before PortAudio starts, index 0 cannot be resolved yet, whereas -1 passes through
    // unchanged.
    EXPECT_EQ(deviceForStream(0, true), DeviceNotKnownYet);
    EXPECT_EQ(deviceForStream(-1, true), -1);
}

// One ALSA configuration and one PortAudio start serve the whole suite. The configuration has to
// come first, because PortAudio lists its devices while initialising.
class DeviceIdentityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both ghosts name the same missing source, so a comparison that took two failures for
        // equality would show up. The last entry reaches the same monitor as the first, but under
        // a name that the capture walk leaves out.
        config = new TestAlsaConfig(pulsePcm("test_stereo_mix", "test_sink.monitor")
            + pulsePcm("test_wav_mic", "wav_mic") + pulsePcm("test_ghost_a", "no_such_source")
            + pulsePcm("test_ghost_b", "no_such_source")
            + pulsePcm("立体声混音 (Test)", "test_sink.monitor"));
        snd_lib_error_set_handler(quietAlsa);
        ASSERT_TRUE(sonvia::initialisePortAudio());
    }
    static void TearDownTestSuite()
    {
        sonvia::terminatePortAudio();
        delete config;
    }
    static int deviceNamed(const std::string &name)
    {
        for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
            if (name == Pa_GetDeviceInfo(i)->name)
                return i;
        }
        return -1;
    }
    // Uses EXPECT because ASSERT needs a void function. An unlisted name gives index -1, which
    // fails the query as well.
    static DeviceIdentity identity(const std::string &name, bool capture)
    {
        DeviceIdentity id;
        const int index = deviceNamed(name);
        EXPECT_GE(index, 0) << name << " is not listed by PortAudio";
        EXPECT_TRUE(queryDeviceIdentity(index, capture, &id)) << name;
        return id;
    }
    static TestAlsaConfig *config;
};

TestAlsaConfig *DeviceIdentityTest::config = nullptr;

TEST_F(DeviceIdentityTest, SinkMonitorSitsOnThePlaybackCard)
{
    const DeviceIdentity out = identity("default", false);
    const DeviceIdentity mic = identity("default", true);
    const DeviceIdentity mix = identity("test_stereo_mix", true);
    const DeviceIdentity wav = identity("test_wav_mic", true);
    EXPECT_FALSE(out.card.empty());
    EXPECT_FALSE(out.module.empty());
    EXPECT_TRUE(sameCard(out, mix)) << out.card << " / " << mix.card;
    EXPECT_EQ(out.description, mix.description);
    // The default input and the default output are different cards on this server, so default
    // devices alone prove nothing about sharing one.
    EXPECT_FALSE(sameCard(out, mic)) << out.card;
    EXPECT_FALSE(sameCard(mic, wav));
    EXPECT_EQ(out.mixer, -1); // the server's devices have no card mixer
    EXPECT_TRUE(sameCard(identity("pulse", false), out));
}

// The query still succeeds for a ghost, as identity() expects; only the empty card tells that the
// look-up failed. Two empty cards are equal strings, yet must not count as one card.
TEST_F(DeviceIdentityTest, FailedLookUpsNeverMatch)
{
    const DeviceIdentity a = identity("test_ghost_a", true);
    const DeviceIdentity b = identity("test_ghost_b", true);
    EXPECT_TRUE(a.card.empty());
    EXPECT_FALSE(sameCard(a, b));
    EXPECT_FALSE(sameCard(DeviceIdentity(), DeviceIdentity()));
}

TEST_F(DeviceIdentityTest, WalksEveryDeviceOfTheDirectionButStereoMixInputs)
{
    for (bool capture : { true, false }) {
        bool result = false;
        const std::vector<Report> reports = walk(capture, &result);
        EXPECT_TRUE(result);
        std::vector<std::string> expected;
        for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            const bool stereoMix = std::string(info->name).find("立体声混音") != std::string::npos;
            // The name matters for capture only: an output with the same words in its name stays
            // in the expected list.
            if ((capture ? info->maxInputChannels : info->maxOutputChannels) > 0
                && !(capture && stereoMix))
                expected.push_back(info->name);
        }
        std::vector<std::string> names;
        int defaults = 0;
        for (const Report &r : reports) {
            names.push_back(r.name);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(Pa_GetDeviceInfo(r.index)->name, r.name);
            EXPECT_EQ(r.isDefault,
                r.index == (capture ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice()));
            // Adds 0 or 1 per report, so the total of 1 checked below means exactly one flagged
            // default.
            defaults += r.isDefault;
            // The reported index opens that same device.
            EXPECT_EQ(deviceForStream(r.index, capture), r.index);
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(defaults, 1);
        if (capture) {
            EXPECT_EQ(std::find(names.begin(), names.end(), "立体声混音 (Test)"), names.end());
        }
    }
    // Without this check the exclusion above would also pass if the test's configuration had not
    // been loaded.
    bool listed = false;
    std::string all;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
        listed |= std::string(Pa_GetDeviceInfo(i)->name) == "立体声混音 (Test)";
        all += std::string(Pa_GetDeviceInfo(i)->name) + "; ";
    }
    EXPECT_TRUE(listed) << "the test's stereo-mix input is missing from PortAudio's devices: "
                        << all;
    EXPECT_EQ(deviceForStream(-1, true), -1);
    // The device count is one past the last valid index.
    EXPECT_EQ(deviceForStream(Pa_GetDeviceCount(), false), -1);
}

// A walk ended by its callback still counts as successful.
TEST_F(DeviceIdentityTest, WalkStopsWhenTheCallbackSaysSo)
{
    bool result = false;
    EXPECT_EQ(walk(true, &result, 1).size(), 1u);
    EXPECT_TRUE(result);
    EXPECT_EQ(walk(false, &result, 2).size(), 2u);
}

TEST_F(DeviceIdentityTest, UnknownDevicesAreNotQueried)
{
    DeviceIdentity id;
    EXPECT_FALSE(queryDeviceIdentity(-1, true, &id));
    EXPECT_FALSE(queryDeviceIdentity(Pa_GetDeviceCount(), false, &id));
}

// The mixer number is read from the "hw:29" in the name even though no such card answers; the card
// stays empty, so it matches nothing. The machine must have no card 29.
TEST_F(DeviceIdentityTest, HardwareNameOfAMissingCard)
{
    const DeviceIdentity id = identityOfAlsaDevice("Gone: USB Audio (hw:29,0)", true);
    EXPECT_EQ(id.mixer, 29);
    EXPECT_TRUE(id.card.empty());
}

TEST_F(DeviceIdentityTest, ResolverStandsInForCardsThisMachineLacks)
{
    setDeviceIdentityResolver([](int index, bool, DeviceIdentity *id) {
        // Fills in the card for refused indexes too, so only the return value decides whether the
        // query succeeds.
        id->card = "model:" + std::to_string(index);
        return index == 7;
    });
    DeviceIdentity id;
    EXPECT_TRUE(queryDeviceIdentity(7, true, &id));
    EXPECT_EQ(id.card, "model:7");
    // Index 0 is a device PortAudio does list, so the false shows that a refusal by the resolver
    // is final.
    EXPECT_FALSE(queryDeviceIdentity(0, true, &id));
    // The resolver outlives the test, so it has to be removed before another one queries real
    // devices.
    setDeviceIdentityResolver(nullptr);
}

} // namespace
