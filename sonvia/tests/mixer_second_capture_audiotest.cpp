// The mixer road on the private sound server: the microphone (880 Hz) and the output sit on
// different "cards", and the test's ALSA configuration names the output sink's monitor as the
// playback card's stereo-mix input. System sound (a 440 Hz player) then reaches the capture
// channel through the second capture stream.
#include "mixer_test_alsa.h"
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include "platform/portaudio_setup.h"

#include <sonvia/captureerror.h>
#include <sonvia/capturesettings.h>
#include <sonvia/iaudiocapturechannel.h>
#include <sonvia/iaudioenumcb.h>
#include <sonvia/iaudioplayerchannel.h>
#include <sonvia/iaudiostream.h>
#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr size_t kFrames = 44100;

// Keeps the last samples the engine hands over; storage is reserved up front.
class CollectingChannel : public IAudioCaptureChannel {
public:
    explicit CollectingChannel(IAudioStream *stream)
        : IAudioCaptureChannel(stream)
    {
        samples.reserve(kFrames * 2 * 2);
    }
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *data, int count, int, int) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (data && samples.size() + size_t(count) <= samples.capacity())
            samples.insert(samples.end(), data, data + count);
    }
    void on_aac_buffer(unsigned char *, int, int, double) override { }

    std::vector<int16_t> take()
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<int16_t> copy(samples.begin(), samples.end());
        samples.clear();
        return copy;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return samples.size();
    }

private:
    std::mutex mutex;
    std::vector<int16_t> samples;
};

class SilentPlayerChannel : public IAudioPlayerChannel {
public:
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
};

class MixerRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SONVIA_CAPTURE_ROAD", "mixer", 1);
        logs = new testsupport::TempDir;
        setenv("SONVIA_LOG_DIR", logs->path().c_str(), 1);
        config = new TestAlsaConfig(pulsePcm("test_stereo_mix", "test_sink.monitor"));
        // One player for every test: a null sink renders ahead, so a tone started later would
        // reach its monitor only after what was rendered before it.
        tone = new testsupport::TonePlayer(TONE_PLAYER_PATH, 440, 0.5);
        holder = new Sonvia;
        stream = holder->getAudioStream();
        // PortAudio starts in the background: the routing names the cards by its list.
        ASSERT_TRUE(sonvia::awaitPortAudioStart(std::numeric_limits<int>::max()));
        channel = new CollectingChannel(stream);
        channel->setVolume(1.0f);
        player = new SilentPlayerChannel(stream);
        ASSERT_TRUE(stream->openCapture(-1, channel));
        ASSERT_TRUE(stream->openPlayer(-1, player));
    }
    static void TearDownTestSuite()
    {
        stream->stopCapture();
        stream->closeCapture();
        stream->closePlayer();
        // The engine lives until the process ends; the player and configuration go now.
        delete tone;
        delete config;
        delete holder;
        unsetenv("SONVIA_CAPTURE_ROAD");
    }

    // Captures in mode `mode` with system sound while 440 Hz plays.
    std::vector<float> capture(int mode, CaptureError *error, bool *result)
    {
        CaptureSettings settings {};
        settings.source = 1;
        settings.mode = mode;
        *result = stream->setCaptureMode(&settings, error);
        EXPECT_TRUE(stream->startCapture());
        // Let the streams settle and the accompaniment queue fill, then keep one second. On a
        // loaded machine the second stream can take a few seconds to deliver its first
        // packets: where an accompaniment is due, settle until it is heard.
        for (int settled = 0; settled < 8; ++settled) {
            waitForSamples(kFrames);
            const std::vector<int16_t> early = channel->take();
            const auto mono = testsupport::toMono(early.data(), early.size() / 2, 2);
            if (mode == 1 || testsupport::toneShare(mono, 44100, 440) > 0.1)
                break;
        }
        waitForSamples(kFrames * 2);
        stream->stopCapture();
        std::vector<int16_t> samples = channel->take();
        return testsupport::toMono(samples.data(), samples.size() / 2, 2);
    }

    static void waitForSamples(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (channel->size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    static std::string engineLog()
    {
        std::string text;
        if (DIR *dir = opendir(logs->path().c_str())) {
            while (dirent *entry = readdir(dir)) {
                if (std::strncmp(entry->d_name, "audioenc", 8) == 0) {
                    std::ifstream in(logs->path() + "/" + entry->d_name);
                    std::stringstream s;
                    s << in.rdbuf();
                    text += s.str();
                }
            }
            closedir(dir);
        }
        return text;
    }

    static testsupport::TempDir *logs;
    static TestAlsaConfig *config;
    static testsupport::TonePlayer *tone;
    static Sonvia *holder;
    static IAudioStream *stream;
    static CollectingChannel *channel;
    static SilentPlayerChannel *player;
};

testsupport::TempDir *MixerRoadTest::logs = nullptr;
TestAlsaConfig *MixerRoadTest::config = nullptr;
testsupport::TonePlayer *MixerRoadTest::tone = nullptr;
Sonvia *MixerRoadTest::holder = nullptr;
IAudioStream *MixerRoadTest::stream = nullptr;
CollectingChannel *MixerRoadTest::channel = nullptr;
SilentPlayerChannel *MixerRoadTest::player = nullptr;

// Karaoke: the microphone's 880 Hz and the system's 440 Hz, about equally loud, both reach the
// channel, whatever mode came before in the process (the first change of the process, after
// accompaniment only, and after microphone only, which stopped the second stream). A queue
// that starves, with the accompaniment arriving in a few packets out of many, leaves the 440 Hz
// share near zero.
TEST_F(MixerRoadTest, KaraokeMixesMicrophoneAndSystemSound)
{
    struct Step {
        int mode;
        double share440;
        double share880;
    };
    // Minimum shares; -1 marks a tone that must be absent.
    const Step steps[] = { { 3, 0.25, 0.25 }, { 2, 0.8, -1 }, { 3, 0.25, 0.25 }, { 1, -1, 0.8 },
        { 3, 0.25, 0.25 } };
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step &step = steps[k];
        SCOPED_TRACE("step " + std::to_string(k) + ", mode " + std::to_string(step.mode));
        CaptureError error {};
        bool result = false;
        const std::vector<float> mono = capture(step.mode, &error, &result);
        EXPECT_TRUE(result);
        ASSERT_GT(mono.size(), 44100u / 2);
        const double share440 = testsupport::toneShare(mono, 44100, 440);
        const double share880 = testsupport::toneShare(mono, 44100, 880);
        if (step.share440 < 0)
            EXPECT_LT(share440, 0.05);
        else
            EXPECT_GT(share440, step.share440);
        if (step.share880 < 0)
            EXPECT_LT(share880, 0.05);
        else
            EXPECT_GT(share880, step.share880);
        // Nothing else: the two tones make up the signal.
        EXPECT_GT(share440 + share880, 0.9);
        // A steady signal, not packets between gaps: the 0.5 sines are at -9 dBFS each.
        EXPECT_GT(testsupport::rmsDb(mono), -12);
    }
}

TEST_F(MixerRoadTest, AccompanimentOnlyCarriesTheSystemSound)
{
    CaptureError error {};
    bool result = false;
    const std::vector<float> mono = capture(2, &error, &result);
    EXPECT_TRUE(result);
    // No card mixer here: the mixer steps fail and say so, but the change goes on.
    EXPECT_NE(error.code, -5);
    EXPECT_NE(error.code, -6);
    ASSERT_GT(mono.size(), 44100u / 2);
    const testsupport::ToneReport report = testsupport::analyse(mono, 44100);
    EXPECT_NEAR(report.frequency, 440, 10);
    // Steady, not a few packets between gaps of silence.
    EXPECT_GT(report.levelDb, -12);
    EXPECT_GT(testsupport::toneShare(mono, 44100, 440), 0.8);
    EXPECT_LT(testsupport::toneShare(mono, 44100, 880), 0.05);

    const std::string log = engineLog();
    EXPECT_NE(log.find("pidIn["), std::string::npos);
    EXPECT_NE(log.find("-name:test_stereo_mix-desc:"), std::string::npos);
    EXPECT_NE(log.find("选择模式：虽是多声卡 ，但扬声器和录音处于不同的声卡["), std::string::npos);
}

TEST_F(MixerRoadTest, MicrophoneOnlyStopsTheSecondStream)
{
    CaptureError error {};
    bool result = false;
    const std::vector<float> mono = capture(1, &error, &result);
    EXPECT_TRUE(result);
    ASSERT_GT(mono.size(), 44100u / 2);
    EXPECT_GT(testsupport::toneShare(mono, 44100, 880), 0.8);
    EXPECT_LT(testsupport::toneShare(mono, 44100, 440), 0.05);
}

// Collects what an enumeration reports, and stops after `limit` devices.
class Collector : public IAudioEnumCB {
public:
    explicit Collector(size_t limit = 1000)
        : limit(limit)
    {
    }
    bool on_device(int status, int index, bool isDefault, const char *name) override
    {
        reports.push_back({ status, index, isDefault, name });
        return reports.size() < limit;
    }
    struct Report {
        int status;
        int index;
        bool isDefault;
        std::string name;
    };
    size_t limit;
    std::vector<Report> reports;
};

TEST_F(MixerRoadTest, EnumerationReportsDevicesThatOpen)
{
    for (bool capture : { true, false }) {
        Collector all;
        EXPECT_TRUE(capture ? stream->enumCaptureDevices(&all) : stream->enumPlayerDevices(&all));
        std::vector<std::string> names;
        int defaults = 0;
        for (const Collector::Report &r : all.reports) {
            EXPECT_EQ(r.status, 0);
            names.push_back(r.name);
            defaults += r.isDefault;
        }
        // The server's devices and the configured monitor; "default" is flagged.
        EXPECT_NE(std::find(names.begin(), names.end(), "default"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "pulse"), names.end());
        EXPECT_EQ(defaults, 1);
        for (const Collector::Report &r : all.reports) {
            if (r.isDefault) {
                EXPECT_EQ(r.name, "default");
            }
        }
        Collector first(1);
        EXPECT_TRUE(
            capture ? stream->enumCaptureDevices(&first) : stream->enumPlayerDevices(&first));
        EXPECT_EQ(first.reports.size(), 1u);
    }
    EXPECT_FALSE(stream->enumCaptureDevices(nullptr));

    // An index the enumeration reports opens that device: the monitor records the sink.
    Collector inputs;
    stream->enumCaptureDevices(&inputs);
    int monitor = -1;
    for (const Collector::Report &r : inputs.reports) {
        if (r.name == "test_stereo_mix")
            monitor = r.index;
    }
    ASSERT_GE(monitor, 0);
    ASSERT_TRUE(stream->openCapture(monitor, channel));
    CaptureSettings settings {};
    settings.source = 1;
    settings.mode = 1;
    CaptureError error {};
    EXPECT_TRUE(stream->setCaptureMode(&settings, &error));
    EXPECT_TRUE(stream->startCapture());
    waitForSamples(kFrames);
    channel->take();
    waitForSamples(kFrames);
    stream->stopCapture();
    std::vector<int16_t> samples = channel->take();
    const std::vector<float> mono = testsupport::toMono(samples.data(), samples.size() / 2, 2);
    EXPECT_GT(testsupport::toneShare(mono, 44100, 440), 0.8);
    ASSERT_TRUE(stream->openCapture(-1, channel));
}

} // namespace
