// What the capture channel is told about its streams: a server that answers but cannot give a
// stream is told as missing (603) and the stream comes back when the device does, and a server
// restart is told as lost (600) then back (602), in order, once each, even when the server
// restarts twice in quick succession, with nothing about the old streams after the new ones
// are open. The server is this program's own, so killing it disturbs no other test.
#include "engine_test_support.h"
#include "mixer_test_alsa.h"
#include "notice_channel.h"

#include "own_sound_server.h"
#include "platform/portaudio_setup.h"
#include "platform/server_watch.h"
#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-notice" : "pulse-engine-notice-portaudio");
// Devices that name the server's sources "wav_mic" and "own_mic" (which only this test
// loads), before PortAudio first reads ALSA's configuration (when the engine is made). Three
// more come before "own_mic" in PortAudio's list until a test takes them out.
std::string testPcms(bool padded)
{
    std::string pcms = pulsePcm("test_wav_mic", "wav_mic");
    for (const char *name : { "test_pad_1", "test_pad_2", "test_pad_3" }) {
        if (padded)
            pcms += pulsePcm(name, "wav_mic");
    }
    return pcms + pulsePcm("test_own_mic", "own_mic");
}
TestAlsaConfig alsaConfig(testPcms(true));

bool startsWhenBack()
{
    return true;
}

constexpr int Lost = IAudioCaptureChannel::NotifyDeviceLost;
constexpr int Back = IAudioCaptureChannel::NotifyDeviceBack;
constexpr int Missing = IAudioCaptureChannel::NotifyDeviceMissing;

std::string text(const std::vector<int> &codes)
{
    std::ostringstream out;
    for (const int code : codes)
        out << code << ' ';
    return out.str();
}

// The engine's index of a capture device, once PortAudio, which starts in the background,
// lists it; -1 when it does not.
int deviceNamed(IAudioStream *stream, const std::string &name)
{
    struct Finder : IAudioEnumCB {
        std::string wanted;
        int found = -1;
        bool on_device(int status, int index, bool, const char *device) override
        {
            if (status == 0 && device && wanted == device)
                found = index;
            return found < 0;
        }
    } finder;
    finder.wanted = name;
    waitFor([&] { return stream->enumCaptureDevices(&finder) && finder.found >= 0; }, 30000);
    return finder.found;
}

class Notices : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
    }
    void TearDown() override
    {
        stream->closeCapture(); // no callback reaches the channels after these
        stream->closePlayer();
    }

    // Records the test's own source "own_mic", which a new server does not have, through
    // `channel`: its device, -1 when PortAudio does not list it or the take does not begin.
    int recordOwnMicrophone(NoticeChannel &channel)
    {
        if (!server.pactl(LoadOwnMicrophone))
            return -1;
        const int device = deviceNamed(stream, "test_own_mic");
        if (device < 0)
            return -1;
        // On a busy machine an opening or a start can outlast its bound: the keeper opens the
        // stream again and tells it lost, then back.
        stream->openCapture(device, &channel);
        if (!waitFor([&] { return stream->startCapture(); }, 60000)
            || !waitFor([&] { return channel.packets.load() >= 2; }, 60000))
            return -1;
        return device;
    }

    static constexpr const char *LoadOwnMicrophone
        = "load-module module-remap-source master=mic_feed.monitor source_name=own_mic";
};

// What stream `which` of `channel` was told after the first `from` codes.
std::vector<int> codesSince(NoticeChannel &channel, int which, size_t from)
{
    const std::vector<int> codes = channel.codesFor(which);
    return std::vector<int>(codes.begin() + long(std::min(from, codes.size())), codes.end());
}

// The server comes back without the source the microphone recorded (the test's own, which a
// new server does not have): the stream is lost, cannot be opened again while the server
// answers without the source, and comes back with the source. Meanwhile PortAudio's list was
// read again without the devices before it, so that its old place is past the list's end:
// the device is found by its name, never taken for the default.
TEST_F(Notices, SourceMissingAfterARestartIsToldAndBackWhenItReturns)
{
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    const int device = recordOwnMicrophone(channel);
    ASSERT_GE(device, 0) << "the test's own source is not recorded";
    const size_t toldBefore = channel.codesFor(0).size();
    const auto toldSince = [&] { return codesSince(channel, 0, toldBefore); };
    const auto heardSince = [&](int code) {
        const std::vector<int> codes = toldSince();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // No list is read again while a PortAudio stream is open: on the server's road it is read
    // now, on PortAudio's once the lost stream is gone.
    const auto readListWithoutPadding = [&] {
        alsaConfig.rewrite(testPcms(false));
        sonvia::refreshPortAudio();
        // PortAudio reads it after the calls queued before (a close of the lost stream among
        // them on its road), which a busy machine stretches.
        return waitFor([&] { return deviceNamed(stream, "test_own_mic") == device - 3; }, 60000);
    };
    if (onServerRoad()) {
        ASSERT_TRUE(readListWithoutPadding())
            << "PortAudio's list is read again without the padding";
    }

    server.kill();
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(waitFor([&] { return heardSince(Missing); }, 60000))
        << "heard: " << text(toldSince());
    EXPECT_FALSE(stream->startCapture()) << "nothing to start while the source is missing";
    if (!onServerRoad()) {
        ASSERT_TRUE(readListWithoutPadding())
            << "PortAudio's list is read again without the padding";
    }

    ASSERT_TRUE(server.pactl(LoadOwnMicrophone));
    ASSERT_TRUE(waitFor([&] { return heardSince(Back); }, 60000)) << "heard: " << text(toldSince());
    EXPECT_EQ(toldSince(), (std::vector<int> { Lost, Missing, Back }));
    if (startsWhenBack()) {
        EXPECT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000))
            << "the stream told back starts";
    }
    stream->closeCapture();
    server.pactl("unload-module module-remap-source"); // the server's own wav_mic goes too
    ASSERT_TRUE(server.pactl(
        "load-module module-remap-source master=mic_feed.monitor source_name=wav_mic"));
}

// A server that comes back makes its devices a moment later, PipeWire's session manager on
// a busy machine some seconds later: a microphone made within that time is told back, never
// missing, so a Record that waits for it is not ended.
TEST_F(Notices, SourceMadeSecondsAfterARestartIsToldBackNotMissing)
{
    std::string info;
    testsupport::pactl({ "info" }, &info);
    if (info.find("PipeWire") != std::string::npos)
        GTEST_SKIP() << "PipeWire's own devices come at the pace of its session manager: the "
                        "delay is measured from a start that makes them at once";
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_GE(recordOwnMicrophone(channel), 0) << "the test's own source is not recorded";
    const size_t toldBefore = channel.codesFor(0).size();
    const auto toldSince = [&] { return codesSince(channel, 0, toldBefore); };

    using sonvia::ServerWatch;
    server.kill();
    ASSERT_TRUE(
        waitFor([] { return ServerWatch::presence() == ServerWatch::Presence::Absent; }, 60000))
        << "the engine hears the server go";
    // The delay counts from when the engine hears the server answer, where its wait for the
    // devices begins: the script that starts the server returns only once the microphone's
    // tone sounds, seconds later on a busy machine.
    std::atomic<bool> started { false };
    std::thread starting([&] { started = server.start(); });
    const bool answered
        = waitFor([] { return ServerWatch::presence() == ServerWatch::Presence::Ready; }, 60000);
    // The server that came back is slow to make the source: this is the event under test,
    // not a wait for one. (Later than the keeper's tries that ended the wait at 2 s.)
    if (answered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    const bool loaded = answered && server.pactl(LoadOwnMicrophone);
    starting.join();
    ASSERT_TRUE(answered) << "the engine hears the server come back";
    ASSERT_TRUE(started.load());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<int> codes = toldSince();
            return std::find(codes.begin(), codes.end(), Back) != codes.end();
        },
        60000))
        << "heard: " << text(toldSince());
    EXPECT_EQ(toldSince(), (std::vector<int> { Lost, Back }));
    stream->closeCapture();
    // The next tests find the server as it starts.
    server.kill();
    ASSERT_TRUE(server.start());
}

// Opening a device whose source the server lacks: told missing once, not lost.
TEST_F(Notices, DeviceMissingAtOpeningIsToldOnce)
{
    ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
    const int device = deviceNamed(stream, "test_wav_mic");
    ASSERT_GE(device, 0);
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    EXPECT_FALSE(stream->openCapture(device, &channel));
    EXPECT_TRUE(waitFor([&] { return channel.heard(Missing); }, 60000));
    // Other devices of the server come and go meanwhile: each wakes the keeper.
    for (int i = 0; i < 3; ++i) {
        std::string module;
        ASSERT_EQ(testsupport::pactl(
                      { "load-module", "module-null-sink", "sink_name=passing_by" }, &module),
            0)
            << module;
        const std::string index = module.substr(0, module.find('\n'));
        std::string unloaded;
        ASSERT_EQ(testsupport::pactl({ "unload-module", index }, &unloaded), 0)
            << "module " << index << ": " << unloaded;
    }
    // A server that keeps the keeper's tries waiting meanwhile (held here, as a busy machine
    // may hold it) while it still counts as answering: the device is no less missing, and
    // nothing new is told.
    ASSERT_TRUE(server.holdServer(true));
    waitFor([&] { return channel.codesFor(0).size() > 1; }, 5000);
    ASSERT_TRUE(server.holdServer(false));
    ASSERT_TRUE(server.pactl(
        "load-module module-remap-source master=mic_feed.monitor source_name=wav_mic"));
    ASSERT_TRUE(waitFor([&] { return channel.heard(Back); }, 60000));
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { Missing, Back }));
}

// A notice channel that keeps the take's sound, one entry per microphone buffer.
class ListeningNoticeChannel : public NoticeChannel {
public:
    using NoticeChannel::NoticeChannel;
    void on_pcm_buffer(short *samples, int count, int, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_buffers.emplace_back(samples ? std::vector<short>(samples, samples + count)
                                       : std::vector<short>(size_t(count), 0));
    }
    size_t bufferCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers.size();
    }
    // The share of `frequency` in each buffer from `first` on.
    std::vector<double> sharesFrom(size_t first, double frequency)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<double> shares;
        for (size_t i = first; i < m_buffers.size(); ++i) {
            const std::vector<short> &buffer = m_buffers[i];
            shares.push_back(testsupport::toneShare(
                testsupport::toMono(buffer.data(), buffer.size() / 2, 2), 44100, frequency));
        }
        return shares;
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<short>> m_buffers;
};

// The server's own microphones, as it starts with them: the tests above may have left them
// out.
void loadMicrophones()
{
    for (const char *source :
        { "test_mic master=sine_feed.monitor", "wav_mic master=mic_feed.monitor" }) {
        const std::string name = std::string(source).substr(0, 7);
        std::system(("pactl list short sources | cut -f2 | grep -qx " + name
            + " || pactl load-module module-remap-source source_name=" + source
            + " >/dev/null 2>&1")
                        .c_str());
    }
    // PipeWire makes the source a moment after the module is loaded.
    waitFor([] {
        return std::system("pactl set-default-source test_mic >/dev/null 2>&1 && "
                           "[ \"$(pactl get-default-source)\" = test_mic ]")
            == 0;
    });
}

// Loads them again when the test ends, however it ends.
struct MicrophonesBackAtExit {
    ~MicrophonesBackAtExit() { loadMicrophones(); }
};

// The microphone's source goes while an output remains: the server moves our stream onto the
// output's monitor. That is told as missing, and nothing the speakers play (a tone of its own)
// is recorded from then on; the microphone is told back, and recorded, once its source is
// there again.
TEST_F(Notices, MicrophoneThatGoesIsToldMissingAndTheSpeakersAreNotRecorded)
{
    if (!onServerRoad())
        GTEST_SKIP() << "on PortAudio's road the server moves the ALSA plug-in's stream without "
                        "a word to the engine: only the server's own road can tell";
    loadMicrophones();
    const MicrophonesBackAtExit microphonesBack;
    testsupport::TonePlayer speakers(TONE_PLAYER_PATH, 1000, 0.3); // the default output
    ListeningNoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
    ASSERT_TRUE(channel.started([&] { return stream->startCapture(); }, 0));
    const auto microphoneHeard = [&](size_t from) {
        const std::vector<double> shares = channel.sharesFrom(from, 880);
        return !shares.empty() && shares.back() > 0.5;
    };
    ASSERT_TRUE(waitFor([&] { return microphoneHeard(0); }, 60000)) << "the microphone";

    // Both of the server's microphones: only the outputs' monitors are left.
    const size_t beforeUnplug = channel.bufferCount();
    ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
    EXPECT_TRUE(waitFor([&] { return channel.heard(Missing); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    // A while longer: the speakers' tone, were it recorded, would be by now.
    const size_t told = channel.bufferCount();
    waitFor([&] { return channel.bufferCount() >= told + 10; }, 1000);
    const std::vector<double> afterUnplug = channel.sharesFrom(beforeUnplug, 1000);
    const auto withSpeakers = std::count_if(
        afterUnplug.begin(), afterUnplug.end(), [](double share) { return share >= 0.2; });
    EXPECT_EQ(withSpeakers, 0) << "buffers with the speakers' tone, of " << afterUnplug.size()
                               << " after the microphone went";
    EXPECT_FALSE(stream->startCapture()) << "nothing to record while no microphone is there";

    ASSERT_TRUE(server.pactl(
        "load-module module-remap-source master=sine_feed.monitor source_name=test_mic"));
    ASSERT_TRUE(waitFor([&] { return channel.heard(Back); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { Missing, Back }));
    const size_t back = channel.bufferCount();
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    EXPECT_TRUE(waitFor([&] { return microphoneHeard(back); }, 60000))
        << "recording resumes with the microphone";
    const std::vector<double> speakersNow = channel.sharesFrom(back, 1000);
    ASSERT_FALSE(speakersNow.empty());
    EXPECT_LT(speakersNow.back(), 0.1) << "not the speakers";
}

// No microphone at all when the stream is opened (as on a machine whose server starts, or
// starts again, without one): the server's default source is then an output's monitor, and
// that is never recorded as the microphone. It is told missing, and back once a source of its
// own is there.
TEST_F(Notices, NoMicrophoneAtOpeningIsToldMissingAndNoMonitorIsRecorded)
{
    if (!onServerRoad())
        GTEST_SKIP() << "on PortAudio's road the ALSA plug-in records whatever source the "
                        "server gives it, without a word of which: only the server's road can "
                        "tell";
    loadMicrophones();
    const MicrophonesBackAtExit microphonesBack;
    ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
    testsupport::TonePlayer speakers(TONE_PLAYER_PATH, 1000, 0.3); // the default output
    ListeningNoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    EXPECT_FALSE(stream->openCapture(-1, &channel)) << "only a monitor to open";
    EXPECT_TRUE(waitFor([&] { return channel.heard(Missing); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    EXPECT_FALSE(stream->startCapture()) << "nothing to record while no microphone is there";

    ASSERT_TRUE(server.pactl(
        "load-module module-remap-source master=sine_feed.monitor source_name=test_mic"));
    ASSERT_TRUE(waitFor([&] { return channel.heard(Back); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { Missing, Back }));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.bufferCount() >= 4; }, 60000));
    const std::vector<double> microphone = channel.sharesFrom(0, 880);
    EXPECT_GT(microphone.back(), 0.5) << "the microphone is recorded";
    const std::vector<double> played = channel.sharesFrom(0, 1000);
    EXPECT_EQ(
        std::count_if(played.begin(), played.end(), [](double share) { return share >= 0.2; }), 0)
        << "buffers with the speakers' tone, of " << played.size();
}

// A server that answers with no output at all has nothing to record the system sound from:
// karaoke chosen then waits for an output, as a choice waits for a server that does not answer,
// and is made once an output comes. PipeWire names a default output even when it has none.
TEST_F(Notices, SystemSoundChosenWithNoOutputWaitsForOne)
{
    // The next tests find the server as it starts, however this one ends.
    struct ServerAfresh {
        ~ServerAfresh()
        {
            server.kill();
            server.start();
        }
    } const afresh;
    NoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    stream->openCapture(-1, &channel); // the channel hears of the choice
    // PipeWire's stand-in output, made whenever there is none, goes first.
    server.pactl("unload-module module-always-sink");
    ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
    ASSERT_TRUE(server.pactl("unload-module module-null-sink"));
    ASSERT_TRUE(waitFor([] { return sonvia::ServerWatch::sinks() == 0; }, 60000));

    const CaptureSettings karaoke = captureSettings(1, "", 3);
    CaptureError error {};
    EXPECT_TRUE(stream->setCaptureMode(&karaoke, &error)) << error.code;
    EXPECT_EQ(error.code, CaptureWaitsForServer);

    // The outputs come back, and with them the microphones on their monitors, which a choice
    // that waits waits for too.
    for (const char *sink : { "test_sink", "sine_feed", "mic_feed" }) {
        ASSERT_TRUE(server.pactl(
            std::string("load-module module-null-sink rate=44100 channels=2 sink_name=") + sink));
    }
    server.pactl("set-default-sink test_sink");
    loadMicrophones();
    int mode = 0;
    EXPECT_TRUE(waitFor(
        [&] { return channel.heard(IAudioCaptureChannel::NotifyCaptureModeMade, &mode); }, 60000))
        << "the choice is made once an output is there";
    EXPECT_EQ(mode, 3);

    const CaptureSettings microphone = captureSettings(1, "", 1);
    stream->setCaptureMode(&microphone, nullptr);
}

// Every source of the server's own goes, and comes back: told as on the server's road on
// either road, though on PortAudio's the ALSA plug-in's stream says nothing of it (the
// server moves it onto an output's monitor): missing, then back, and the microphone is
// recorded again.
TEST_F(Notices, SourcesUnloadedAndLoadedAgainAreToldOnEitherRoad)
{
    loadMicrophones();
    const MicrophonesBackAtExit microphonesBack;
    ListeningNoticeChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
    ASSERT_TRUE(channel.started([&] { return stream->startCapture(); }, 0));
    ASSERT_TRUE(waitFor([&] { return channel.bufferCount() >= 2; }, 60000));

    ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
    EXPECT_TRUE(waitFor([&] { return channel.heard(Missing); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    EXPECT_FALSE(stream->startCapture()) << "nothing to record while no microphone is there";

    ASSERT_TRUE(server.pactl(
        "load-module module-remap-source master=sine_feed.monitor source_name=test_mic"));
    ASSERT_TRUE(waitFor([&] { return channel.heard(Back); }, 60000))
        << "heard: " << text(channel.codesFor(0));
    EXPECT_EQ(channel.codesFor(0), (std::vector<int> { Missing, Back }));
    const size_t back = channel.bufferCount();
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    EXPECT_TRUE(waitFor(
        [&] {
            const std::vector<double> shares = channel.sharesFrom(back, 880);
            return !shares.empty() && shares.back() > 0.5;
        },
        60000))
        << "recording resumes with the microphone";
}

// Codes for one stream over restarts: lost and back in turn, beginning with a loss and
// ending with the stream back.
void expectLostThenBack(const std::vector<int> &codes, const char *stream)
{
    SCOPED_TRACE(stream);
    ASSERT_FALSE(codes.empty());
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], i % 2 ? Back : Lost) << "at " << i << " of " << text(codes);
    EXPECT_EQ(codes.back(), Back) << text(codes);
}

TEST_F(Notices, RestartsAreToldLostThenBackOnceEach)
{
    NoticeChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(channel.opened([&] { return stream->openCapture(-1, &channel); }, 0));
    ASSERT_TRUE(channel.opened([&] { return stream->openPlayer(-1, &player); }, 1));
    ASSERT_TRUE(channel.started([&] { return stream->startCapture(); }, 0));
    ASSERT_TRUE(channel.started([&] { return stream->startPlayer(); }, 1));
    ASSERT_TRUE(
        waitFor([&] { return channel.packets.load() >= 2 && player.buffers.load() >= 2; }, 60000));

    // Twice in quick succession: the second kill may find the streams open again or not yet.
    for (int i = 0; i < 2; ++i) {
        server.kill();
        ASSERT_TRUE(server.start());
    }
    const auto bothBack = [&] {
        const std::vector<int> mic = channel.codesFor(0);
        const std::vector<int> out = channel.codesFor(1);
        return !mic.empty() && mic.back() == Back && !out.empty() && out.back() == Back;
    };
    ASSERT_TRUE(waitFor(bothBack, 60000))
        << "microphone: " << text(channel.codesFor(0)) << "output: " << text(channel.codesFor(1));
    // Recording on the new stream: a late word about an old one would come meanwhile.
    int packets = channel.packets.load();
    if (startsWhenBack()) {
        ASSERT_TRUE(
            waitFor([&] { return stream->startCapture() && stream->startPlayer(); }, 60000));
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= packets + 4; }, 60000));
    } else {
        stream->startCapture();
        stream->startPlayer();
        waitFor([&] { return channel.packets.load() >= packets + 4; });
    }
    expectLostThenBack(channel.codesFor(0), "microphone after two quick restarts");
    expectLostThenBack(channel.codesFor(1), "output after two quick restarts");
    EXPECT_FALSE(channel.heard(Missing));

    // One more, each step awaited: exactly one loss and one return per stream. On PortAudio's
    // road the streams told back above did not start, and the loss of such a stream goes
    // untold (see startsWhenBack).
    if (!startsWhenBack())
        return;
    const size_t micBefore = channel.codesFor(0).size();
    const size_t outBefore = channel.codesFor(1).size();
    server.kill();
    EXPECT_TRUE(waitFor(
        [&] {
            return channel.codesFor(0).size() > micBefore && channel.codesFor(1).size() > outBefore;
        },
        60000));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor(bothBack, 60000));
    packets = channel.packets.load();
    if (startsWhenBack()) {
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
        EXPECT_TRUE(waitFor([&] { return channel.packets.load() >= packets + 4; }, 60000));
    } else {
        stream->startCapture();
        waitFor([&] { return channel.packets.load() >= packets + 4; });
    }
    EXPECT_EQ(channel.codesFor(0).size(), micBefore + 2) << text(channel.codesFor(0));
    EXPECT_EQ(channel.codesFor(1).size(), outBefore + 2) << text(channel.codesFor(1));
    expectLostThenBack(channel.codesFor(0), "microphone");
    expectLostThenBack(channel.codesFor(1), "output");
}

} // namespace
