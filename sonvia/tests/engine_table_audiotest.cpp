// The engine's decision table walked on a real server: each row brings the server and the
// microphone into a state, makes an event happen, and checks what the capture channel is told,
// what the choice gives, that the row's cell of the table says the same, and what the take
// holds. The microphone is an 880 Hz source, the system sound a 440 Hz tone and the player a
// 660 Hz one. The server is this program's own, so killing or holding it disturbs no other
// test. It runs on each device road and, in the PipeWire pass, on PipeWire.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "looptap_connect_gate.h"
#include "looptap_p.h"
#include "own_sound_server.h"
#include "platform/server_watch.h"
#include "pulse_recorder.h"
#include "stream_policy.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;
namespace policy = sonvia::policy;

namespace {

// One folder per road: both runs may go on at once.
testsupport::OwnSoundServer server(
    onServerRoad() ? "pulse-engine-table" : "pulse-engine-table-portaudio");

constexpr int Rate = 44100;
constexpr double Microphone = 880;
constexpr double SystemSound = 440;
constexpr double Player = 660;
constexpr int Lost = IAudioCaptureChannel::NotifyDeviceLost;
constexpr int Back = IAudioCaptureChannel::NotifyDeviceBack;
constexpr int Missing = IAudioCaptureChannel::NotifyDeviceMissing;
constexpr int Made = IAudioCaptureChannel::NotifyCaptureModeMade;
constexpr int ModeLost = IAudioCaptureChannel::NotifyCaptureModeLost;

std::string text(const std::vector<int> &codes)
{
    std::ostringstream out;
    for (const int code : codes)
        out << code << ' ';
    return out.str();
}

// Keeps the notices in order (running a hook of the row's inside one) and the take's mixed
// sound, frame by frame.
class TableChannel : public IAudioCaptureChannel {
public:
    explicit TableChannel(IAudioStream *stream)
        : IAudioCaptureChannel(stream)
    {
        setVolume(1.0f);
    }
    using Hook = std::function<void()>;

    int on_notify(int code, int value, int) override
    {
        Hook hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_notices.emplace_back(code, value);
            const auto it = m_hooks.find(code);
            if (it != m_hooks.end()) {
                hook = std::move(it->second);
                m_hooks.erase(it);
            }
        }
        if (hook)
            hook();
        return 0;
    }
    void on_pcm_buffer(short *samples, int count, int, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i + 1 < count; i += 2)
            m_mono.push_back(samples ? (float(samples[i]) + float(samples[i + 1])) / 65536.f : 0.f);
    }
    void on_aac_buffer(unsigned char *, int, int, double) override { }

    // Runs `hook` once, inside the next notice of `code`.
    void once(int code, Hook hook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hooks[code] = std::move(hook);
    }
    std::vector<int> codes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<int> all;
        for (const auto &notice : m_notices)
            all.push_back(notice.first);
        return all;
    }
    std::vector<int> valuesOf(int code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<int> values;
        for (const auto &notice : m_notices) {
            if (notice.first == code)
                values.push_back(notice.second);
        }
        return values;
    }
    // The stream codes told about stream `which` (0 the microphone, 1 the output).
    std::vector<int> codesOf(int which)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<int> codes;
        for (const auto &notice : m_notices) {
            const int code = notice.first;
            if (notice.second == which && (code == Lost || code == Back || code == Missing))
                codes.push_back(notice.first);
        }
        return codes;
    }
    bool heard(int code) { return !valuesOf(code).empty(); }
    size_t frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_mono.size();
    }
    std::vector<float> from(size_t first, size_t count = size_t(-1))
    {
        std::lock_guard<std::mutex> guard(m_lock);
        first = std::min(first, m_mono.size());
        const size_t end
            = count == size_t(-1) ? m_mono.size() : std::min(m_mono.size(), first + count);
        return std::vector<float>(m_mono.begin() + long(first), m_mono.begin() + long(end));
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<int, int>> m_notices;
    std::map<int, Hook> m_hooks;
    std::vector<float> m_mono;
};

// The longest stretch, in 20 ms blocks, in which `frequency` falls below a tenth of its usual
// power, among those that begin within `startsBy` blocks: a hole in a tone that is there
// throughout. `at`: the block it begins with.
int longestHole(
    const std::vector<float> &mono, double frequency, int *at, size_t startsBy = size_t(-1))
{
    constexpr size_t Block = Rate / 50;
    std::vector<double> powers;
    for (size_t i = 0; i + Block <= mono.size(); i += Block) {
        const std::vector<float> block(mono.begin() + long(i), mono.begin() + long(i + Block));
        powers.push_back(testsupport::tonePower(block, Rate, frequency));
    }
    if (powers.empty())
        return 0;
    std::vector<double> sorted = powers;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    int longest = 0;
    int run = 0;
    for (size_t i = 0; i < powers.size(); ++i) {
        run = powers[i] < usual / 10 ? run + 1 : 0;
        const size_t begins = i + 1 - size_t(run);
        if (run > longest && begins <= startsBy) {
            longest = run;
            *at = int(begins);
        }
    }
    return longest;
}

// The state a row starts from.
enum class Given {
    ServerGone, // the microphone records; the server is killed
    ServerHung, // the microphone records; the server is held
    MicrophonesUnplugged, // the server has no microphone: only the outputs' monitors
    KaraokeOnTheSystemSound, // recording it
    AccompanimentOnTheSystemSound, // recording it
    KaraokeOnThePlayerByTheCardMixers, // recording it on the road of a run without a server
    OutputGoneWithTheServer, // the output is open as well; the server is killed
    // The microphone records; the server answers what it is asked, but a new connection to
    // it (the system sound's capture) gets no answer in time, as on a busy machine.
    NewConnectionsAnswerLate,
    // The microphone records; the server answers what it is asked, but takes the system
    // sound capture's connection only when the row lets it.
    CaptureConnectionHeld,
};
// What happens.
enum class Happens {
    ChooseKaraoke, // on the system sound
    OpenTheMicrophone, // the application opens it, as at the program's start
    ChooseAMissingPlayerThenThePreviousAgain, // as the window does after the refusal
    ChooseAMissingPlayer,
    ChooseKaraokeOnTheSameSource, // from accompaniment only
    // Karaoke on the system sound is chosen; as the server returns and the microphone is told
    // back, the server is held and a player chosen, which waits.
    ANewerChoiceWaitsWhileTheOlderIsMade,
    Record, // the microphone is started
    Play, // the output is started
    // The server comes back, and once the microphone is told back its source goes (as a
    // device may while a server that came back, or its session manager, sets it up).
    TheMicrophoneGoesAsTheServerComesBack,
    // The server comes back, and Record is pressed as soon as it answers, before the
    // microphone is open on it.
    RecordAsTheServerAnswers,
};
// What comes after.
enum class Then {
    Nothing,
    ServerReturns,
    ServerGoesOn,
    ServerGoesAndReturns, // the held server is killed, and another one starts
    MicrophonesReturn,
    NewConnectionsAnswer,
    CaptureConnectionTaken,
};

struct Take {
    double microphone; // at least this share of the take's newest half second (<0: none)
    double accompaniment; // the same of `tone` (the system sound carries the player too)
    double tone;
    bool noHole; // the accompaniment has no hole around the event
};

struct Row {
    const char *name;
    // The cell of the table the row walks.
    policy::Server server;
    policy::Device device;
    policy::Choice choice;
    policy::Event event;
    Given given;
    Happens happens;
    bool accepted; // what the call of the event returns
    int choiceCode; // the choice's CaptureError code (the last one made)
    Then then;
    std::vector<int> told; // the codes told from the state on, in order
    Take take;
    int toldOf = -1; // the stream `told` is about (0 the microphone, 1 the output), -1 any
};

const Row Rows[] = {
    { "GoneServerKeepsTheChoiceAndRecordsItWhenAServerAnswers", policy::Server::Gone,
        policy::Device::There, policy::Choice::Made, policy::Event::Choose, Given::ServerGone,
        Happens::ChooseKaraoke, true, CaptureWaitsForServer, Then::ServerReturns,
        { Lost, Back, Made }, { 0.2, 0.1, SystemSound, false } },
    { "HungServerKeepsTheChoiceAndRecordsItWhenTheServerGoesOn", policy::Server::Hung,
        policy::Device::There, policy::Choice::Made, policy::Event::Choose, Given::ServerHung,
        Happens::ChooseKaraoke, true, CaptureWaitsForServer, Then::ServerGoesOn, { Made },
        { 0.2, 0.1, SystemSound, false } },
    { "MicrophoneMissingAtStartIsToldAndNothingIsRecordedInItsPlace", policy::Server::Answering,
        policy::Device::MonitorOnly, policy::Choice::Made, policy::Event::Start,
        Given::MicrophonesUnplugged, Happens::OpenTheMicrophone, false, 0, Then::MicrophonesReturn,
        { Missing, Back }, { 0.5, -1, SystemSound, false } },
    { "RefusedChoiceKeepsWhatRuns", policy::Server::Answering, policy::Device::There,
        policy::Choice::Made, policy::Event::Choose, Given::KaraokeOnTheSystemSound,
        Happens::ChooseAMissingPlayerThenThePreviousAgain, true, 0, Then::Nothing, {},
        { 0.2, 0.1, SystemSound, true } },
    { "RefusedChoiceOnTheCardMixersKeepsWhatRuns", policy::Server::NeverSeen, policy::Device::There,
        policy::Choice::Made, policy::Event::Choose, Given::KaraokeOnThePlayerByTheCardMixers,
        Happens::ChooseAMissingPlayer, false, -41, Then::Nothing, {}, { 0.2, 0.2, Player, false } },
    { "SwitchOnTheSameSourceLeavesItsCaptureRunning", policy::Server::Answering,
        policy::Device::There, policy::Choice::Made, policy::Event::Choose,
        Given::AccompanimentOnTheSystemSound, Happens::ChooseKaraokeOnTheSameSource, true, 0,
        Then::Nothing, {}, { 0.2, 0.1, SystemSound, true } },
    { "OlderChoiceMadeLateIsNotToldForANewerOneThatWaits", policy::Server::Answering,
        policy::Device::There, policy::Choice::Waiting, policy::Event::Return, Given::ServerGone,
        Happens::ANewerChoiceWaitsWhileTheOlderIsMade, true, CaptureWaitsForServer,
        Then::ServerGoesOn, { Lost, Back, Made }, { 0.2, 0.2, Player, false } },
    { "RecordWhileTheServerIsGoneIsRefusedAndRecordsOnceItReturns", policy::Server::Gone,
        policy::Device::There, policy::Choice::Made, policy::Event::Record, Given::ServerGone,
        Happens::Record, false, 0, Then::ServerReturns, { Lost, Back },
        { 0.5, -1, SystemSound, false }, 0 },
    // Taken, and recorded once the server goes on, with no press again: on PortAudio's road,
    // whose start would wait for the server, the keeper starts the microphone then.
    { "RecordWhileTheServerHangsRecordsOnceItGoesOn", policy::Server::Hung, policy::Device::There,
        policy::Choice::Made, policy::Event::Record, Given::ServerHung, Happens::Record, true, 0,
        Then::ServerGoesOn, {}, { 0.5, -1, SystemSound, false }, 0 },
    // The start waits for the server that hangs: should that server go instead, the start goes
    // with the stream, whose loss is told as any stream's is, and Record is pressed again once
    // the next server has it back.
    { "RecordWhileTheServerHangsGoesWithTheStreamShouldTheServerGo", policy::Server::Hung,
        policy::Device::There, policy::Choice::Made, policy::Event::Record, Given::ServerHung,
        Happens::Record, true, 0, Then::ServerGoesAndReturns, { Lost, Back },
        { 0.5, -1, SystemSound, false }, 0 },
    { "RecordWhileTheMicrophoneIsMissingIsRefusedAndRecordsOnceItComes", policy::Server::Answering,
        policy::Device::Missing, policy::Choice::Made, policy::Event::Record,
        Given::MicrophonesUnplugged, Happens::Record, false, 0, Then::MicrophonesReturn,
        { Missing, Back }, { 0.5, -1, SystemSound, false }, 0 },
    // The capture's start runs out of time: the server is as good as hung for it.
    { "SlowStartOfTheSystemSoundKeepsTheChoiceAndRecordsItOnceItStarts", policy::Server::Hung,
        policy::Device::There, policy::Choice::Made, policy::Event::Choose,
        Given::NewConnectionsAnswerLate, Happens::ChooseKaraoke, true, CaptureWaitsForServer,
        Then::NewConnectionsAnswer, { Made }, { 0.2, 0.1, SystemSound, false } },
    // The window does not wait for the capture's start: the choice is told as waiting, and
    // the start under way records it once the server takes its connection.
    { "ChoiceDoesNotWaitForTheSystemSoundsStartWhichRecordsItOnceItRuns", policy::Server::Hung,
        policy::Device::There, policy::Choice::Made, policy::Event::Choose,
        Given::CaptureConnectionHeld, Happens::ChooseKaraoke, true, CaptureWaitsForServer,
        Then::CaptureConnectionTaken, { Made }, { 0.2, 0.1, SystemSound, false } },
    { "PlayWhileTheServerIsGoneIsRefusedAndPlaysOnceItReturns", policy::Server::Gone,
        policy::Device::There, policy::Choice::Made, policy::Event::Play,
        Given::OutputGoneWithTheServer, Happens::Play, false, 0, Then::ServerReturns,
        { Lost, Back }, { 0.5, -1, SystemSound, false }, 1 },
    // Taken, not refused: the microphone starts once it is open again, and nothing else
    // starts it.
    { "RecordAsTheServerComesBackRecordsOnceTheMicrophoneIsOpen", policy::Server::Answering,
        policy::Device::Opening, policy::Choice::Made, policy::Event::Record, Given::ServerGone,
        Happens::RecordAsTheServerAnswers, true, 0, Then::Nothing, { Lost, Back },
        { 0.5, -1, SystemSound, false }, 0 },
    // Lost again, with the server that went: not told missing while the server may still be
    // making its devices, and opened once the device is there.
    { "DeviceThatGoesAsItsServerComesBackIsNotMissingAndOpensWhenItComes",
        policy::Server::Returning, policy::Device::Missing, policy::Choice::Made,
        policy::Event::Loss, Given::ServerGone, Happens::TheMicrophoneGoesAsTheServerComesBack,
        true, 0, Then::MicrophonesReturn, { Lost, Back }, { 0.5, -1, SystemSound, false }, 0 },
};

// A socket that takes connections into its queue and never answers them. Connections made
// with PULSE_SERVER pointing at it wait as on a server too busy to answer; those made before
// go on with the real server.
class SilentServer {
public:
    explicit SilentServer(const std::string &path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening = m_fd >= 0
            && bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && listen(m_fd, 64) == 0;
        if (listening) {
            const char *now = std::getenv("PULSE_SERVER");
            m_before = now ? now : "";
            setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
        }
    }
    ~SilentServer()
    {
        if (listening)
            setenv("PULSE_SERVER", m_before.c_str(), 1);
        if (m_fd >= 0)
            close(m_fd);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool listening = false;

private:
    int m_fd = -1;
    std::string m_before;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

class EngineTable : public SharedEngineTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        ASSERT_NE(stream, nullptr);
        d = static_cast<AudioStream *>(stream)->d_func();
        folder = std::make_unique<testsupport::TempDir>();
        playerPath = copyOfTonePlayer(folder->path(), "table_player");
        ASSERT_FALSE(playerPath.empty());
        ASSERT_NO_FATAL_FAILURE(startServerAndSounds());
        channel = std::make_unique<TableChannel>(stream);
    }
    void TearDown() override
    {
        silent.reset();
        openGate();
        server.holdServer(false);
        unsetenv("SONVIA_CAPTURE_ROAD");
        const CaptureSettings microphone = captureSettings(1, "", 1);
        stream->setCaptureMode(&microphone, nullptr);
        stream->stopCapture();
        stream->closeCapture(); // no callback reaches the channel after this
        stream->stopPlayer();
        stream->closePlayer();
        channel.reset();
        sounds.clear();
        if (!server.running())
            server.start();
        loadMicrophones();
    }

    // The server up with its microphones, the system sound and the player playing.
    void startServerAndSounds()
    {
        sounds.clear();
        if (!server.running()) {
            ASSERT_TRUE(server.start());
        }
        loadMicrophones();
        sounds.push_back(
            std::make_unique<testsupport::TonePlayer>(TONE_PLAYER_PATH, SystemSound, 0.3));
        sounds.push_back(std::make_unique<testsupport::TonePlayer>(playerPath, Player, 0.3));
    }
    // The server's microphone as it starts with it, where a row took it out.
    static void loadMicrophones()
    {
        std::system("pactl list short sources | cut -f2 | grep -qx test_mic || pactl load-module "
                    "module-remap-source master=sine_feed.monitor source_name=test_mic "
                    ">/dev/null 2>&1");
        // PipeWire makes the source a moment after the module is loaded.
        waitFor([] {
            return std::system("pactl set-default-source test_mic >/dev/null 2>&1 && "
                               "[ \"$(pactl get-default-source)\" = test_mic ]")
                == 0;
        });
    }
    // Opens and starts the microphone, waiting by the clock: the first opening on PortAudio's
    // road waits for PortAudio's start, which takes long under the thread checker.
    void openAndStart()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool open = false;
        while (!(open = stream->openCapture(-1, channel.get()))
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(open) << "the microphone opens";
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 10000));
    }
    bool choose(int source, int mode, const std::string &player, int *code)
    {
        const CaptureSettings settings = captureSettings(source, player, mode);
        CaptureError error {};
        const bool accepted = stream->setCaptureMode(&settings, &error);
        *code = error.code;
        return accepted;
    }
    // Lets the system sound capture's connection through from now on.
    void openGate()
    {
        if (gate.empty())
            return;
        std::ofstream(gate).flush();
        unsetenv("SONVIA_TEST_LOOPTAP_CONNECT_GATE");
        gate.clear();
    }
    void killServer()
    {
        server.kill();
        sounds.clear(); // their streams died with the server
        ASSERT_TRUE(waitFor([&] { return channel->heard(Lost); }, 15000)) << "the loss is told";
        ASSERT_TRUE(waitFor(
            [] { return sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Absent; },
            15000));
    }
    // Waits until the newest half second holds what `take` says; its shares.
    std::pair<double, double> waitForTake(const Take &take, size_t from)
    {
        std::pair<double, double> shares { 0, 0 };
        waitFor(
            [&] {
                const size_t now = channel->frames();
                if (now < from + Rate / 2)
                    return false;
                const std::vector<float> last = channel->from(now - Rate / 2);
                shares = { testsupport::toneShare(last, Rate, Microphone),
                    testsupport::toneShare(last, Rate, take.tone) };
                return shares.first >= take.microphone && shares.second >= take.accompaniment;
            },
            30000);
        return shares;
    }

    AudioStreamPrivate *d = nullptr;
    std::unique_ptr<testsupport::TempDir> folder;
    std::string playerPath;
    std::vector<std::unique_ptr<testsupport::TonePlayer>> sounds;
    std::unique_ptr<TableChannel> channel;
    CountingPlayer player { stream };
    std::unique_ptr<SilentServer> silent;
    std::string gate; // of the capture's connection, while it is held
};

TEST_P(EngineTable, Row)
{
    const Row &row = GetParam();
    const policy::Cell cell = policy::decide(row.server, row.device, row.choice, row.event);
    // The row is the cell's: what it expects is what the table says.
    if (row.event == policy::Event::Choose && row.accepted) {
        EXPECT_EQ(row.choiceCode, cell.choiceCode) << "the table's cell";
    }
    if (row.event == policy::Event::Start) {
        EXPECT_EQ(row.told.front(), cell.streamCode) << "the table's cell";
    }
    if (row.choice == policy::Choice::Waiting) {
        EXPECT_EQ(row.told.back(), cell.choiceCode) << "the table's cell";
    }
    if (row.event == policy::Event::Record || row.event == policy::Event::Play) {
        EXPECT_EQ(row.accepted, cell.action != policy::Action::Refuse) << "the table's cell";
    }
    if (row.event == policy::Event::Loss) {
        EXPECT_NE(std::find(row.told.begin(), row.told.end(), cell.streamCode), row.told.end())
            << "the table's cell";
    }

    // The state.
    size_t eventAt = 0;
    std::unique_ptr<testsupport::SourceRecording> reference;
    int code = 0;
    switch (row.given) {
    case Given::ServerGone:
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        ASSERT_NO_FATAL_FAILURE(killServer());
        EXPECT_FALSE(stream->startCapture()) << "Record while no server answers";
        break;
    case Given::ServerHung:
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        ASSERT_TRUE(server.holdServer(true));
        break;
    case Given::NewConnectionsAnswerLate:
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        silent = std::make_unique<SilentServer>(folder->path() + "/silent");
        ASSERT_TRUE(silent->listening);
        break;
    case Given::CaptureConnectionHeld:
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        gate = folder->path() + "/gate";
        setenv("SONVIA_TEST_LOOPTAP_CONNECT_GATE", gate.c_str(), 1);
        break;
    case Given::MicrophonesUnplugged:
        if (!onServerRoad())
            GTEST_SKIP() << "on PortAudio's road the server itself places the ALSA plug-in's "
                            "stream on what it has: only the server's own road can refuse it";
        ASSERT_TRUE(server.pactl("unload-module module-remap-source"));
        if (row.happens == Happens::Record) {
            stream->openCapture(-1, channel.get());
            ASSERT_TRUE(waitFor([&] { return channel->heard(Missing); }, 15000))
                << "heard: " << text(channel->codes());
        }
        break;
    case Given::OutputGoneWithTheServer:
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        stream->openPlayer(-1, &player);
        ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 30000)) << "the output runs";
        stream->stopPlayer();
        ASSERT_NO_FATAL_FAILURE(killServer());
        ASSERT_TRUE(waitFor([&] { return !channel->codesOf(1).empty(); }, 15000))
            << "the output's loss is told; heard: " << text(channel->codes());
        break;
    case Given::KaraokeOnTheSystemSound:
    case Given::AccompanimentOnTheSystemSound:
    case Given::KaraokeOnThePlayerByTheCardMixers: {
        const bool mixers = row.given == Given::KaraokeOnThePlayerByTheCardMixers;
        if (mixers)
            setenv("SONVIA_CAPTURE_ROAD", "mixer", 1);
        ASSERT_NO_FATAL_FAILURE(openAndStart());
        const int mode = row.given == Given::AccompanimentOnTheSystemSound ? 2 : 3;
        const double tone = mixers ? Player : SystemSound;
        ASSERT_TRUE(choose(mixers ? 2 : 1, mode, mixers ? playerPath : "", &code)) << code;
        // A start slower than the window's wait, or a choice that finds the keeper at work (a
        // busy machine), is made a moment later.
        ASSERT_TRUE(code == 0 || code == CaptureWaitsForServer) << code;
        // The server's own recording of what it plays, from half a second of the take or more
        // before the event (longer than the audio the take holds back) to the end: a loaded
        // machine starves the playing program or the server now and then, and such a hole is
        // in the take too, wherever the choice falls.
        if (row.take.noHole)
            reference = std::make_unique<testsupport::SourceRecording>(
                testsupport::defaultSinkMonitor(), Rate / 50);
        const std::pair<double, double> s
            = waitForTake({ mode == 3 ? 0.2 : 0, 0.1, tone, false }, channel->frames());
        ASSERT_GE(s.second, 0.1) << "the accompaniment before the event";
        // ... steadily: the half second before the event has no hole of its own.
        ASSERT_TRUE(waitFor(
            [&] {
                const size_t now = channel->frames();
                int at = 0;
                return now > size_t(Rate)
                    && longestHole(channel->from(now - Rate / 2), tone, &at) == 0;
            },
            30000));
        break;
    }
    }

    // The event.
    eventAt = channel->frames();
    // What the queue made up from here on, and held then: a hole after the event is told with
    // them (a step the queue made, or audio that came late).
    const long droppedBefore = d->accompaniment.droppedFrames();
    const long insertedBefore = d->accompaniment.insertedFrames();
    const int queuedAtEvent = d->accompaniment.queuedFrames();
    bool accepted = false;
    switch (row.happens) {
    case Happens::ChooseKaraoke:
        accepted = choose(1, 3, "", &code);
        break;
    case Happens::OpenTheMicrophone: {
        // Each try opens and closes the device: counted when the missing device is told.
        const unsigned before = d->microphone.opening();
        std::atomic<unsigned> triesWhenTold { 0 };
        channel->once(Missing, [&] { triesWhenTold = (d->microphone.opening() - before) / 2; });
        accepted = stream->openCapture(-1, channel.get());
        EXPECT_TRUE(waitFor([&] { return channel->heard(Missing); }, 15000))
            << "heard: " << text(channel->codes());
        // Told at the first try the server refuses (the application's own, or the keeper's
        // after it; a busy server's try may run out of time), not held back as for devices
        // that come back with their server.
        EXPECT_LE(triesWhenTold.load(), 3u) << "tries before the missing microphone was told";
        EXPECT_FALSE(stream->startCapture()) << "Record while the microphone is missing";
        // Were the speakers recorded in its place, they would be by now.
        waitFor([&] { return channel->frames() >= size_t(Rate); }, 2000);
        const std::vector<float> meanwhile = channel->from(0);
        EXPECT_TRUE(
            meanwhile.empty() || testsupport::toneShare(meanwhile, Rate, SystemSound) < 0.05)
            << "the speakers recorded as the microphone";
        break;
    }
    case Happens::ChooseAMissingPlayerThenThePreviousAgain: {
        const std::string gone = folder->path() + "/uninstalled_player";
        EXPECT_FALSE(choose(2, 3, gone, &code));
        EXPECT_EQ(code, -41) << "the player is not there";
        accepted = choose(1, 3, "", &code);
        break;
    }
    case Happens::ChooseAMissingPlayer:
        accepted = choose(2, 3, folder->path() + "/uninstalled_player", &code);
        break;
    case Happens::ChooseKaraokeOnTheSameSource:
        accepted = choose(1, 3, "", &code);
        break;
    case Happens::Record:
        if (row.given == Given::ServerHung) {
            // As the window's Record does, once the engine knows the server hangs.
            ASSERT_TRUE(waitFor([] { return sonvia::ServerWatch::hung(); }, 30000))
                << "the engine does not learn by itself that the server hangs";
            stream->stopCapture();
        }
        accepted = stream->startCapture();
        break;
    case Happens::RecordAsTheServerAnswers: {
        // The keeper lets a server that has just come up make its devices for a moment before
        // it opens the microphone on it: the press comes as soon as the server answers, while
        // its start (which waits for its devices) is still under way.
        std::atomic<int> started { -1 };
        std::thread starting([&] { started = server.start() ? 1 : 0; });
        const bool answered = waitFor(
            [] {
                return sonvia::ServerWatch::presence() == sonvia::ServerWatch::Presence::Ready
                    && !sonvia::ServerWatch::hung();
            },
            30000);
        accepted = answered && stream->startCapture();
        starting.join();
        ASSERT_TRUE(answered) << "the server answers";
        ASSERT_EQ(started.load(), 1) << "the server started";
        startServerAndSounds();
        break;
    }
    case Happens::Play:
        accepted = stream->startPlayer();
        break;
    case Happens::TheMicrophoneGoesAsTheServerComesBack: {
        // Shared with the hook, which may outlive a failed row.
        const auto started = std::make_shared<std::atomic<bool>>(false);
        const auto gone = std::make_shared<std::atomic<bool>>(false);
        channel->once(Back, [started, gone] {
            // Once the server's start has loaded its microphones (it would load them again).
            waitFor([&] { return started->load(); }, 30000);
            *gone = server.pactl("unload-module module-remap-source");
        });
        sounds.clear();
        ASSERT_TRUE(server.start());
        loadMicrophones();
        *started = true;
        ASSERT_TRUE(waitFor([&] { return gone->load(); }, 30000))
            << "heard: " << text(channel->codes());
        sounds.push_back(
            std::make_unique<testsupport::TonePlayer>(TONE_PLAYER_PATH, SystemSound, 0.3));
        sounds.push_back(std::make_unique<testsupport::TonePlayer>(playerPath, Player, 0.3));
        accepted = true;
        break;
    }
    case Happens::ANewerChoiceWaitsWhileTheOlderIsMade: {
        EXPECT_TRUE(choose(1, 2, "", &code));
        EXPECT_EQ(code, CaptureWaitsForServer) << "the older choice waits";
        std::atomic<bool> chosen { false };
        std::atomic<bool> started { false };
        bool newer = false;
        int newerCode = 0;
        channel->once(Back, [&] {
            // Once the server's start has done its own work with it.
            waitFor([&] { return started.load(); }, 30000);
            server.holdServer(true);
            // A question the server answered just before it stopped (a busy server answers
            // late) would tell the choice that it answers: chosen once the engine has seen
            // the hang.
            waitFor([] { return sonvia::ServerWatch::hung(); }, 30000);
            newer = choose(2, 3, playerPath, &newerCode);
            chosen = true;
        });
        startServerAndSounds();
        started = true;
        ASSERT_TRUE(waitFor([&] { return chosen.load(); }, 30000))
            << "heard: " << text(channel->codes());
        accepted = newer;
        code = newerCode;
        break;
    }
    }
    EXPECT_EQ(accepted, row.accepted);
    EXPECT_EQ(code, row.choiceCode);
    if (row.given == Given::CaptureConnectionHeld) {
        EXPECT_TRUE(waitFor([&] { return looptapConnectHeld(gate.c_str()); }, 15000))
            << "the capture's start waits for the server";
        // Not given up for the wait: that start is the one that records the choice.
        EXPECT_TRUE(static_cast<Looptap *>(d->looptap)->isRunning())
            << "the start under way was given up";
    }

    // What comes after.
    switch (row.then) {
    case Then::Nothing:
        break;
    case Then::ServerReturns:
        startServerAndSounds();
        break;
    case Then::ServerGoesOn:
        ASSERT_TRUE(server.holdServer(false));
        break;
    case Then::ServerGoesAndReturns:
        ASSERT_NO_FATAL_FAILURE(killServer());
        ASSERT_NO_FATAL_FAILURE(startServerAndSounds());
        break;
    case Then::MicrophonesReturn:
        loadMicrophones();
        break;
    case Then::NewConnectionsAnswer:
        silent.reset();
        break;
    case Then::CaptureConnectionTaken:
        openGate();
        break;
    }
    const auto toldCodes
        = [&] { return row.toldOf < 0 ? channel->codes() : channel->codesOf(row.toldOf); };
    if (!row.told.empty()) {
        // On a busy machine a stream opened again as the server comes back may be lost once
        // more: a loss and return before the last loss count once. A server that comes back
        // may answer a moment before it has made its microphone again (PipeWire makes the
        // source after the module is loaded): missing right after a loss, then back, is a
        // return.
        // An opening the keeper finished while the row made its state (the first opening
        // on a busy machine) is told back before anything happened: not the row's.
        const auto normalised = [&] {
            std::vector<int> codes = toldCodes();
            while (!codes.empty() && codes.front() == Back && row.told.front() != Back)
                codes.erase(codes.begin());
            const bool missingExpected
                = std::find(row.told.begin(), row.told.end(), Missing) != row.told.end();
            for (size_t i = 1; !missingExpected && i < codes.size();) {
                if (codes[i] == Missing && codes[i - 1] == Lost)
                    codes.erase(codes.begin() + long(i));
                else
                    ++i;
            }
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
            for (size_t i = 0; i + 2 < codes.size();) {
                if (codes[i] == Lost && codes[i + 1] == Back && codes[i + 2] == Lost)
                    codes.erase(codes.begin() + long(i), codes.begin() + long(i + 2));
                else
                    ++i;
            }
            return codes;
        };
        waitFor([&] { return normalised() == row.told; }, 30000);
        const std::vector<int> codes = normalised();
        EXPECT_EQ(codes, row.told) << "heard: " << text(channel->codes());
    }
    if (row.happens == Happens::ANewerChoiceWaitsWhileTheOlderIsMade) {
        // Told once the newer choice is made, and never for the older one.
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<int> modes = channel->valuesOf(Made);
                return std::find(modes.begin(), modes.end(), 3) != modes.end();
            },
            30000));
        EXPECT_EQ(channel->valuesOf(Made), std::vector<int> { 3 }) << "the modes told made";
    }
    EXPECT_FALSE(channel->heard(ModeLost));
    if (row.happens == Happens::Play) {
        ASSERT_TRUE(waitFor([&] { return stream->startPlayer(); }, 15000)) << "Play";
        const int before = player.buffers.load();
        EXPECT_TRUE(waitFor([&] { return player.buffers.load() >= before + 3; }, 10000))
            << "the output plays";
        stream->stopPlayer();
    }
    // A start that went with its server is pressed again.
    const bool recordTaken
        = row.happens == Happens::Record && accepted && row.then != Then::ServerGoesAndReturns;
    if ((row.then != Then::Nothing || row.given == Given::ServerHung) && !recordTaken) {
        ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 15000)) << "Record";
    }
    const std::pair<double, double> s = waitForTake(row.take, channel->frames());
    EXPECT_GE(s.first, row.take.microphone) << "the microphone";
    if (row.take.accompaniment >= 0) {
        EXPECT_GE(s.second, row.take.accompaniment) << "the accompaniment";
    }
    if (row.take.noHole) {
        // A capture made anew leaves a hole of 180 ms or more where the choice is made; the half
        // second before was steady. A busy machine's own gaps come anywhere: those the server's
        // recording holds as well (the playing program or the server starved) are not the
        // engine's.
        ASSERT_TRUE(reference);
        const std::vector<int16_t> heard = reference->stop();
        ASSERT_GE(heard.size(), size_t(Rate)) << "the server's recording: half a second at least";
        // (Its first tenth of a second may be the stream's own start.)
        const size_t started = size_t(Rate) / 10 * 2;
        int heardAt = 0;
        const int heardHole = longestHole(
            testsupport::toMono(heard.data() + started, (heard.size() - started) / 2, 2),
            row.take.tone, &heardAt);
        int at = 0;
        EXPECT_LT(
            longestHole(channel->from(eventAt), row.take.tone, &at, 5), std::max(6, heardHole + 3))
            << "20 ms blocks in a row without the accompaniment, from " << at * 20
            << " ms after the event (the server's recording: " << heardHole << "); the queue held "
            << queuedAtEvent << " frames at the event, and since dropped "
            << d->accompaniment.droppedFrames() - droppedBefore << " and inserted "
            << d->accompaniment.insertedFrames() - insertedBefore;
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, EngineTable, ::testing::ValuesIn(Rows),
    [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

} // namespace
