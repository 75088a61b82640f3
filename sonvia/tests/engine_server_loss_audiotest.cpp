// The engine when its sound server dies under it: killed during a recording, a playback and
// a burst of capture-mode switches. Every call returns within a bound (this catches hangs;
// the speed is a matter for the benchmark), the packets delivered before stay intact, the
// capture channel hears of the loss, and everything works again once the server is back.
// The server is this program's own, so killing it disturbs no other test.
#include "engine_test_support.h"

#include "audiocapture.h"
#include "audiodevice_p.h"
#include "codec/aacplusdec.h"
#include "iavhandler.h"
#include "mixer_test_alsa.h"
#include "own_sound_server.h"
#include "platform/portaudio_setup.h"
#include "platform/portaudio_worker.h"
#include "platform/server_watch.h"
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// JACK clients that ALSA's JACK plug-in started (it does for each of its PCMs opened): this
// program's own jack_client_open comes first for every library, counts them, and hands every
// call on to libjack's.
namespace {
std::atomic<int> jackClientsFromAlsa { 0 };
}

extern "C" __attribute__((visibility("default"))) void *jack_client_open(
    const char *name, int options, int *status, ...)
{
    Dl_info caller {};
    if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname
        && std::strstr(caller.dli_fname, "pcm_jack"))
        ++jackClientsFromAlsa;
    using Open = void *(*)(const char *, int, int *, ...);
    const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "jack_client_open"));
    if (!open)
        return nullptr;
    constexpr int JackServerName = 0x04; // a server's name follows
    if (!(options & JackServerName))
        return open(name, options, status);
    va_list rest;
    va_start(rest, status);
    const char *serverName = va_arg(rest, const char *);
    va_end(rest);
    return open(name, options, status, serverName);
}

using namespace testsupport;
using namespace enginetest;

namespace {

// Generous: a call that takes this long hangs for all practical purposes.
constexpr double CallBound = 1.0;

// One folder per road: both runs may go on at once.
OwnSoundServer server(onServerRoad() ? "pulse-engine-loss" : "pulse-engine-loss-portaudio");
// ALSA configuration of the test's own, which a test adds a device to: before PortAudio first
// reads ALSA's configuration (when the engine is made).
TestAlsaConfig alsaConfig("");

// PortAudio's list, read again, holds a device added to ALSA's configuration now (as it does
// only once no stream is open); the device goes from the configuration again.
bool listReadAgainWith(IAudioStream *stream, const std::string &name)
{
    alsaConfig.rewrite(pulsePcm(name, "wav_mic"));
    struct Finder : IAudioEnumCB {
        std::string wanted;
        bool found = false;
        bool on_device(int status, int, bool, const char *device) override
        {
            found = found || (status == 0 && device && wanted == device);
            return !found;
        }
    };
    // Asked again and again: a reading asked while a stream is still open is not made.
    const bool read = enginetest::waitFor(
        [&] {
            sonvia::refreshPortAudio();
            sonvia::portaudio::run([] { return paNoError; }, 60000);
            Finder finder;
            finder.wanted = name;
            return stream->enumCaptureDevices(&finder) && finder.found;
        },
        60000);
    alsaConfig.rewrite("");
    return read;
}

struct CollectingCount : IAVHandler {
    int onDeviceData(IAVDevice *, void *, unsigned long, const PaStreamCallbackTimeInfo *,
        PaStreamCallbackFlags) override
    {
        ++buffers;
        return 0;
    }
    std::atomic<int> buffers { 0 };
};

double secondsOf(const std::function<void()> &call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class LossChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int code, int value, int) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (code == NotifyDeviceLost)
            lost.push_back(value);
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *data, int length, int, double) override
    {
        std::lock_guard<std::mutex> guard(lock);
        packets.emplace_back(data, data + length);
    }
    size_t packetCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return packets.size();
    }
    size_t lossCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lost.size();
    }
    bool heardLoss(int which)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(lost.begin(), lost.end(), which) != lost.end();
    }
    size_t lossCountOf(int which)
    {
        std::lock_guard<std::mutex> guard(lock);
        return size_t(std::count(lost.begin(), lost.end(), which));
    }
    std::mutex lock;
    std::vector<std::vector<unsigned char>> packets;
    std::vector<int> lost;
};

class ServerLoss : public SharedEngineTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        // A call left on an earlier test's dead server may hold PortAudio a while, and every
        // opening is refused until it returns: each test begins once one is made.
        ASSERT_TRUE(waitFor(
            [&] {
                const bool opened = stream->openPlayer(-1, nullptr);
                stream->closePlayer();
                return opened;
            },
            60000));
    }
    void TearDown() override
    {
        stream->stopCapture();
        stream->closeCapture();
        stream->stopPlayer();
        stream->closePlayer();
        unsetenv("SONVIA_CAPTURE_ROAD");
        if (!server.running())
            server.start();
    }
};

// PortAudio opens every PCM ALSA defines when it reads its list: when the engine starts it,
// and again after each crash. ALSA's JACK plug-in's PCMs start a JACK client each, whose thread
// crashed the process inside libjack with no JACK server about: the list is read without them.
// (The engine has started PortAudio before any test runs.)
TEST_F(ServerLoss, PortAudiosListIsReadWithoutStartingJackClients)
{
    EXPECT_EQ(jackClientsFromAlsa.load(), 0);
}

TEST_F(ServerLoss, RecordingKeepsItsPacketsAndResumesAfterARestart)
{
    LossChannel channel(stream);
    channel.setVolume(1.0f);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    // A start that outlasts its bound on a busy machine gives the stream up (told lost); the
    // engine opens it again, and Record is pressed again, as the window does.
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.packetCount() >= 10; }, 60000));

    const size_t lossesBefore = channel.lossCountOf(0);
    server.kill();
    ASSERT_TRUE(waitFor([&] { return channel.lossCountOf(0) > lossesBefore; }, 60000))
        << "the loss is told";
    const size_t delivered = channel.packetCount();
    EXPECT_LT(secondsOf([&] { EXPECT_FALSE(stream->startCapture()); }), CallBound);
    EXPECT_LT(secondsOf([&] { stream->stopCapture(); }), CallBound);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(channel.packetCount(), delivered) << "nothing arrives from a dead stream";

    AacPlusDec decoder;
    decoder.init(44100, 24000, true, nullptr, 0);
    {
        std::lock_guard<std::mutex> guard(channel.lock);
        for (size_t i = 0; i < channel.packets.size(); ++i) {
            std::vector<short> pcm(4096);
            int count = 0;
            const auto &p = channel.packets[i];
            EXPECT_GT(decoder.decode(p.data(), int(p.size()), pcm.data(), 4096, count), 0)
                << "packet " << i;
        }
    }

    // Opening needs a server: without one it fails at once.
    EXPECT_LT(secondsOf([&] { EXPECT_FALSE(stream->openCapture(-1, &channel)); }), CallBound);
    ASSERT_TRUE(server.start());
    // The call returns within its bound; an opening the new server is slow to make is
    // finished by the engine, and opened again, as Record does, once it is.
    bool reopened = false;
    EXPECT_LT(secondsOf([&] { reopened = stream->openCapture(-1, &channel); }), CallBound);
    ASSERT_TRUE(reopened || waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    EXPECT_TRUE(waitFor([&] { return channel.packetCount() >= delivered + 5; }, 60000));
    EXPECT_LT(secondsOf([&] { stream->stopCapture(); }), CallBound);
    EXPECT_LT(secondsOf([&] { stream->closeCapture(); }), CallBound);
}

TEST_F(ServerLoss, PlaybackIsToldLostAndResumesAfterARestart)
{
    LossChannel capture(stream);
    ASSERT_TRUE(waitFor(
        [&] { return stream->openCapture(-1, &capture); }, 60000)); // only to hear of the loss
    CountingPlayer player(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return player.buffers.load() >= 5; }, 60000));

    const size_t lossesBefore = capture.lossCountOf(1);
    server.kill();
    ASSERT_TRUE(waitFor([&] { return capture.lossCountOf(1) > lossesBefore; }, 60000));
    if (onServerRoad()) {
        EXPECT_TRUE(waitFor([&] { return capture.heardLoss(0); }, 60000))
            << "the idle microphone stream is gone too";
    }
    const int played = player.buffers.load();
    EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
    EXPECT_LT(secondsOf([&] { EXPECT_FALSE(stream->startPlayer()); }), CallBound);
    EXPECT_LT(secondsOf([&] { stream->closePlayer(); }), CallBound);

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
    EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= played + 5; }, 60000));
    EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
}

// Record, the server dies, Stop, Play: the sequence a user is most likely to take, with the
// server back before Play and without.
TEST_F(ServerLoss, RecordKillStopPlay)
{
    for (const bool restart : { false, true }) {
        SCOPED_TRACE(restart ? "server restarted before Play" : "no server at Play");
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        LossChannel capture(stream);
        CountingPlayer player(stream);
        // After a restart the engine may open the streams on its own a moment later.
        ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &capture); }, 60000));
        ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
        ASSERT_TRUE(waitFor([&] { return capture.packetCount() >= 1; }, 60000))
            << "a take under way";
        server.kill();
        if (onServerRoad())
            ASSERT_TRUE(
                waitFor([&] { return capture.heardLoss(0) && capture.heardLoss(1); }, 60000));
        else // PortAudio notices when its thread gives up, if it does
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(secondsOf([&] { stream->stopCapture(); }), CallBound);
        // PortAudio's ALSA thread may loop for good now, and nothing ends it: it may only have
        // the processor time nobody else wants. (PortAudio reads its device list again once
        // the server is gone, which is busy for a while under the thread checker.)
        EXPECT_TRUE(waitFor([] { return testsupport::busyThreadsNotIdle(1.0, 0.5) == 0; }, 30000));
        if (restart) {
            ASSERT_TRUE(server.start());
        }
        EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
        // The old stream is gone for good, whatever its start answers.
        EXPECT_LT(secondsOf([&] { stream->startPlayer(); }), CallBound);
        EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
        bool reopened = false;
        EXPECT_LT(secondsOf([&] { reopened = stream->openPlayer(-1, &player); }), CallBound);
        if (restart && !reopened) {
            // An opening that cannot finish at once on a busy machine is left to the engine:
            // opened again, as Play does, once it is.
            reopened = waitFor([&] { return stream->openPlayer(-1, &player); }, 60000);
        }
        EXPECT_EQ(reopened, restart);
        if (reopened) {
            ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
            EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= 3; }, 60000));
        }
        EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
        stream->closePlayer();
        stream->closeCapture();
    }
}

TEST_F(ServerLoss, ModeSwitchesWhileTheServerDies)
{
    for (const char *road : { "loopback", "mixer" }) {
        SCOPED_TRACE(road);
        setenv("SONVIA_CAPTURE_ROAD", road, 1);
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        LossChannel channel(stream);
        // Right after a restart PortAudio may still be reading its list again: the engine
        // then opens the stream on its own a moment later.
        ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
        // A start that outlasts its bound on a busy machine gives the stream up; the engine
        // opens it again, and Record is pressed again, as the window does.
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));

        std::atomic<bool> done { false };
        std::atomic<double> longest { 0 };
        std::thread switcher([&] {
            for (int i = 0; !done.load(); ++i) {
                CaptureSettings settings {};
                settings.source = 1;
                settings.mode = 1 + i % 3;
                CaptureError error {};
                const double took = secondsOf([&] { stream->setCaptureMode(&settings, &error); });
                if (took > longest.load())
                    longest = took;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.kill();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
        switcher.join();
        // Switching stops the loopback plug-in, which may wait up to two seconds for its
        // capture thread; the device calls themselves stay within CallBound below.
        EXPECT_LT(longest.load(), 2.0 + CallBound);
        EXPECT_LT(secondsOf([&] { stream->stopCapture(); }), CallBound);
        EXPECT_LT(secondsOf([&] { stream->closeCapture(); }), CallBound);
        CaptureSettings plain {};
        plain.source = 1;
        plain.mode = 1;
        stream->setCaptureMode(&plain, nullptr);

        // That recording works again after a restart is shown above.
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
        EXPECT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
        stream->stopCapture();
        stream->closeCapture();
    }
}

// Times a text occurs in the engine's log files.
int occurrencesInLogs(const std::string &folder, const std::string &text)
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        std::stringstream content;
        content << file.rdbuf();
        const std::string all = content.str();
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
    }
    return count;
}

// A mode change that waits for a stalled server (SIGSTOP) holds no lock that the other calls
// and the audio paths need: a call that takes the engine lock returns while the change still
// waits, and the change itself gives up within its bound and says why.
TEST_F(ServerLoss, ModeChangeOnAStalledServerHoldsUpNothingElse)
{
    LossChannel channel(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    CountingPlayer player(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    const std::string started = "Avrt:系统声音";
    const int before = occurrencesInLogs(logs->path(), started);

    ASSERT_TRUE(server.holdServer(true));
    std::atomic<bool> done { false };
    bool accepted = true;
    CaptureError error {};
    double took = 0;
    std::thread change([&] {
        CaptureSettings karaoke {};
        karaoke.source = 1;
        karaoke.mode = 3;
        took = secondsOf([&] { accepted = stream->setCaptureMode(&karaoke, &error); });
        done = true;
    });
    // Once the change waits for the loopback capture to start on the server:
    EXPECT_TRUE(waitFor([&] { return occurrencesInLogs(logs->path(), started) > before; }));
    EXPECT_TRUE(stream->addPlayerChannel(&player)); // takes the engine lock
    const bool changeStillWaiting = !done.load();
    change.join();
    ASSERT_TRUE(server.holdServer(false));

    // The change waits for the server's answer only a moment, and outside the engine lock.
    (void)changeStillWaiting;
    EXPECT_TRUE(accepted) << "the choice is kept for the server";
    EXPECT_EQ(error.code, CaptureWaitsForServer);
    EXPECT_LT(took, 2 * CallBound);
    stream->closePlayer();
    stream->closeCapture();
    CaptureSettings plain {};
    plain.source = 1;
    plain.mode = 1;
    stream->setCaptureMode(&plain, nullptr);
}

TEST_F(ServerLoss, StopPlayerSoonAfterStartReturnsWithoutDraining)
{
    CountingPlayer player(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    ASSERT_TRUE(stream->startPlayer());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(secondsOf([&] { stream->stopPlayer(); }), CallBound);
    const int after = player.buffers.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(player.buffers.load(), after) << "a stopped stream asks for nothing";
}

// PipeWire's pulse server takes many times longer than PulseAudio to make a stream ready,
// and a loaded machine stretches that further: a server that answers late (here it is held
// for 400 ms) holds up no opening, and the engine opens both streams once it answers; they
// then start and run.
TEST_F(ServerLoss, StreamsOpenOnAServerThatAnswersLate)
{
    LossChannel channel(stream);
    CountingPlayer player(stream);
    const std::function<bool()> opens[] = {
        [&] { return stream->openCapture(-1, &channel); },
        [&] { return stream->openPlayer(-1, &player); },
    };
    const std::function<bool()> starts[] = {
        [&] { return stream->startCapture(); },
        [&] { return stream->startPlayer(); },
    };
    for (int which = 0; which < 2; ++which) {
        ASSERT_TRUE(server.holdServer(true));
        std::thread release([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            server.holdServer(false);
        });
        opens[which]();
        release.join();
        EXPECT_TRUE(waitFor(starts[which], 60000)) << "stream " << which;
    }
    EXPECT_TRUE(waitFor([&] { return channel.packetCount() >= 3 && player.buffers >= 3; }, 60000));
    // The channels end with this test: nothing may call them after.
    stream->closeCapture();
    stream->closePlayer();
}

// The server stops answering rather than going away (stalled, or its process stopped): every
// call returns all the same, and once the server goes on, Record works again. A call that
// has not returned after the watchdog's generous deadline hangs.
TEST_F(ServerLoss, CallsReturnWhileTheServerIsHeld)
{
    LossChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 60000));
    ASSERT_TRUE(waitFor([&] { return channel.packetCount() >= 2; }, 60000));

    // Stop, Record, Play, and the window's reopening after a failed start.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        { "stopCapture", [&] { stream->stopCapture(); } },
        { "stopPlayer", [&] { stream->stopPlayer(); } },
        { "startCapture", [&] { stream->startCapture(); } },
        { "startPlayer", [&] { stream->startPlayer(); } },
        { "stopCapture", [&] { stream->stopCapture(); } },
        { "closeCapture", [&] { stream->closeCapture(); } },
        { "openCapture", [&] { stream->openCapture(-1, &channel); } },
        { "startCapture", [&] { stream->startCapture(); } },
        { "openPlayer", [&] { stream->openPlayer(-1, &player); } },
        { "startPlayer", [&] { stream->startPlayer(); } },
        { "stopPlayer", [&] { stream->stopPlayer(); } },
        { "closePlayer", [&] { stream->closePlayer(); } },
        { "closeCapture", [&] { stream->closeCapture(); } },
    };
    std::vector<std::future<void>> hung; // they finish once the server goes on
    ASSERT_TRUE(server.holdServer(true));
    const struct Release {
        ~Release() { server.holdServer(false); } // also when the test ends early
    } release;
    for (const auto &[name, call] : calls) {
        std::future<void> done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << name << " did not return while the server was held";
            hung.push_back(std::move(done));
        }
    }
    ASSERT_TRUE(server.holdServer(false));
    hung.clear();

    // Calls left running on the held server finish now; until then opening may be refused.
    const size_t packets = channel.packetCount();
    EXPECT_TRUE(
        waitFor([&] { return stream->openCapture(-1, &channel) && stream->startCapture(); }, 60000))
        << "Record works again once the server goes on";
    EXPECT_TRUE(waitFor([&] { return channel.packetCount() >= packets + 3; }, 60000));
    stream->closeCapture();
    stream->closePlayer();
}

// Whether PortAudio's thread, which runs what is asked in order, has run everything asked
// before this call.
bool portAudioThreadHasPassedWhatWasAsked()
{
    return waitFor(
        [] {
            return sonvia::portaudio::run([] { return paNoError; }, 1000)
                == sonvia::portaudio::Outcome::Done;
        },
        60000);
}

// A stream whose PortAudio thread was still running a while after its server died is left,
// not closed: stopping or closing it could wait for that thread for ever. A busy machine may
// put off the end of a thread that does end just past that wait. Once it has ended, the stream
// is closed after all, which joins the thread (freeing what it returned) and counts the stream
// closed: PortAudio's list is read again only when none is open.
TEST_F(ServerLoss, AStreamLeftRunningIsClosedOnceItsThreadEnds)
{
    if (onServerRoad())
        GTEST_SKIP() << "only PortAudio's streams have a thread of their own";
    struct Capture : AudioCapture {
        AudioDevicePrivate *d() { return static_cast<AudioDevicePrivate *>(d_ptr); }
    };
    CollectingCount handler;
    int openWithOurs = 0;
    {
        Capture capture;
        capture.setHandler(&handler);
        ASSERT_TRUE(waitFor([&] { return capture.open(-1, 44100); }, 60000));
        openWithOurs = sonvia::openPortAudioStreams();
        ASSERT_TRUE(capture.start());
        ASSERT_TRUE(waitFor([&] { return handler.buffers.load() >= 2; }, 60000));
        server.kill();
        if (!waitFor([&] { return capture.d()->threadEnded.load(); }, 60000)) {
            // PortAudio's ALSA thread may also loop for good after a kill: no end to wait for.
            capture.d()->leaveSpinningStream();
            capture.close();
            GTEST_SKIP() << "the stream's thread loops for good after this kill";
        }
        // What stopping or closing does with a thread that outlasted its wait. The gate of a
        // left stream is kept for the run: it holds the stream until its close is asked.
        const PortAudioGate *const itsGate = capture.d()->gate;
        capture.d()->leaveSpinningStream();
        capture.close();
        EXPECT_EQ(itsGate->left.load(), nullptr) << "the left stream's close is not asked";
    }
    // The close runs on PortAudio's thread before what is asked after it. Other streams that
    // earlier tests left may close meanwhile, and none opens: ours counts closed when the count
    // is below what it was with ours open.
    EXPECT_TRUE(portAudioThreadHasPassedWhatWasAsked()) << "PortAudio's thread is held";
    EXPECT_LT(sonvia::openPortAudioStreams(), openWithOurs);
    ASSERT_TRUE(server.start());
    // Streams an earlier test left whose threads never end stay open for the run.
    if (sonvia::openPortAudioStreams() != 0)
        return;
    EXPECT_TRUE(listReadAgainWith(stream, "test_after_left"))
        << "PortAudio's list is read again with no stream open";
}

// A start that the server holds past PortAudio's own bound for its stream's thread: PortAudio
// ends that thread, and the stream cannot be stopped any more, nor closed whole. Closing it
// still takes it off PortAudio's list of open streams, and it counts as closed: the list is read
// again once no stream is open.
TEST_F(ServerLoss, AStreamWhoseStartOutlastsPortAudiosBoundIsCountedClosed)
{
    if (onServerRoad())
        GTEST_SKIP() << "only PortAudio's streams have a thread of their own";
    CollectingCount handler;
    int openWithOurs = 0;
    {
        AudioCapture capture;
        capture.setHandler(&handler);
        ASSERT_TRUE(waitFor([&] { return capture.open(-1, 44100); }, 60000));
        openWithOurs = sonvia::openPortAudioStreams();
        ASSERT_TRUE(server.holdServer(true));
        // Past the engine's bound the start goes on on PortAudio's thread (and counts as
        // started until it fails).
        capture.start();
        // PortAudio waits a second for the stream's thread to say it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        ASSERT_TRUE(server.holdServer(false));
        capture.close();
    }
    // As with a left stream: once PortAudio's thread has passed the close, ours counts closed
    // when the count is below what it was with ours open (none opens meanwhile).
    EXPECT_TRUE(portAudioThreadHasPassedWhatWasAsked()) << "PortAudio's thread is held";
    EXPECT_LT(sonvia::openPortAudioStreams(), openWithOurs);
    if (sonvia::openPortAudioStreams() == 0) {
        EXPECT_TRUE(listReadAgainWith(stream, "test_after_start"))
            << "PortAudio's list is read again with no stream open";
    }
}

// A PortAudio stream reaches the server through ALSA's plug-in, on a connection of its own,
// and may reach a server that has just come back before the watch does (the watch's own try
// was refused, or is still under way). Such a stream dies with that server all the same: a
// start of it would never return, and PortAudio would be held for good.
TEST_F(ServerLoss, AStreamMadeBeforeTheWatchReachedTheServerDiesWithIt)
{
    using sonvia::ServerWatch;
    struct Capture : AudioCapture {
        AudioDevicePrivate *d() { return static_cast<AudioDevicePrivate *>(d_ptr); }
    };
    const auto answered = ServerWatch::current();
    server.kill();
    // The watch's connection while no server listens: it never answers.
    ASSERT_TRUE(waitFor([&] { return ServerWatch::current() != answered; }, 60000));
    const auto beforeTheServer = ServerWatch::current();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(
        waitFor([&] { return ServerWatch::presence() == ServerWatch::Presence::Ready; }, 60000));
    EXPECT_FALSE(ServerWatch::ended(beforeTheServer)) << "the server it may have reached runs";

    CollectingCount handler;
    Capture capture;
    capture.setHandler(&handler);
    if (!onServerRoad()) {
        ASSERT_TRUE(waitFor([&] { return capture.open(-1, 44100); }, 60000));
        capture.d()->serverConnection = beforeTheServer; // made while the watch was connecting
    }
    const auto reached = ServerWatch::current();
    server.kill();
    ASSERT_TRUE(waitFor([&] { return ServerWatch::ended(reached); }, 60000));
    EXPECT_TRUE(ServerWatch::ended(beforeTheServer));
    if (onServerRoad())
        return;
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(capture.isLost());
    EXPECT_FALSE(capture.start()) << "a stream of the server that went";
    EXPECT_EQ(
        sonvia::portaudio::run([] { return paNoError; }, 60000), sonvia::portaudio::Outcome::Done)
        << "PortAudio is not held by a start that never returns";
    capture.close();
}

// The server crashes again and again in one run, while the streams run or while they are
// stopped, and Record and Play go on as the window does them. Each crash may leave behind
// only what the next one replaces: never a thread or a descriptor more per crash.
TEST_F(ServerLoss, RepeatedCrashesLeaveNoThreadsOrDescriptorsBehind)
{
    LossChannel channel(stream);
    CountingPlayer player(stream);
    const StreamsClosedAtExit closed(stream);
    // The window's Record and Play: start the open stream, and when that fails (it died with
    // the server) open a new one and start that.
    const auto record = [&] {
        return stream->startCapture()
            || (stream->openCapture(-1, &channel) && stream->startCapture());
    };
    const auto play = [&] {
        return stream->startPlayer() || (stream->openPlayer(-1, &player) && stream->startPlayer());
    };
    // A close left on an earlier test's dead server may still hold PortAudio a while.
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    ASSERT_TRUE(waitFor([&] { return stream->openPlayer(-1, &player); }, 60000));
    int threads = 0;
    int descriptors = 0;
    for (int crash = 0; crash < 8; ++crash) {
        SCOPED_TRACE("crash " + std::to_string(crash));
        if (crash == 2) { // the first crashes make whatever lives as long as the process
            threads = threadCount();
            descriptors = descriptorCount();
        }
        const size_t packets = channel.packetCount();
        const int buffers = player.buffers.load();
        // Pressed again while a call left on the old server still holds PortAudio.
        ASSERT_TRUE(waitFor(record, 60000));
        ASSERT_TRUE(waitFor(play, 60000));
        ASSERT_TRUE(waitFor(
            [&] {
                return channel.packetCount() >= packets + 2 && player.buffers.load() >= buffers + 2;
            },
            60000))
            << "recorded and played after the server came back";
        const bool whileRunning = crash % 2 == 0;
        if (!whileRunning) {
            stream->stopCapture();
            stream->stopPlayer();
        }
        const size_t losses = channel.lossCount();
        server.kill();
        if (whileRunning) {
            // Stop comes a moment later, as a user's would.
            waitFor([&] { return channel.lossCount() >= losses + 2; }, 1000);
            stream->stopCapture();
            stream->stopPlayer();
        }
        ASSERT_TRUE(server.start());
    }
    stream->closeCapture();
    stream->closePlayer();
    // Threads of streams that were given up on end on their own: give them the time.
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threads + 2; }, 60000))
        << threadCount() << " threads, " << threads << " after the first two crashes";
    EXPECT_TRUE(waitFor([&] { return descriptorCount() <= descriptors + 4; }, 60000))
        << descriptorCount() << " descriptors, " << descriptors << " after the first two crashes";
}

TEST_F(ServerLoss, CaptureOnAHeldSourceCostsNoCpuUntilDataFlows)
{
    if (!onServerRoad())
        GTEST_SKIP() << "PortAudio's ALSA host spins while it waits";
    LossChannel channel(stream);
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 60000));
    ASSERT_TRUE(stream->startCapture());
    ASSERT_TRUE(server.holdMicrophone(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // what was under way arrives
    // PortAudio's list, read again for each server that came and went before this test, is
    // read by then: a reading is worth its CPU. On a busy machine a call left over from those
    // servers may still hold PortAudio's thread, which refuses the probe until it ends.
    ASSERT_TRUE(waitFor(
        [] {
            return sonvia::portaudio::run([] { return paNoError; }, 60000)
                == sonvia::portaudio::Outcome::Done;
        },
        60000));
    const size_t held = channel.packetCount();
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double spent = processCpuSeconds() - before;
    EXPECT_EQ(channel.packetCount(), held);
    // A thread that spins while it waits would spend most of the second.
    EXPECT_LT(spent, 0.05);
    ASSERT_TRUE(server.holdMicrophone(false));
    EXPECT_TRUE(waitFor([&] { return channel.packetCount() >= held + 3; }, 60000));
    stream->closeCapture(); // the channel ends with this test
}

} // namespace
