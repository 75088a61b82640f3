/*
 * Gives the engine's tests their surroundings and their witnesses. The environment is written
 * first and the engine made after it, and both suite set-ups keep that order. One suite owns and
 * deletes its engine, the other reaches one through a holder and must not delete it. The recording
 * channels copy what they are handed, so a test can compare it after the callback has returned.
 * They take no lock, so a test reads them when no callback is running.
 */
#include "engine_test_support.h"

#include "audiostream.h"
#include "platform/portaudio_setup.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace enginetest {

// Shared by all instances and not emptied by any of them, so entries from an earlier test stay
// until a test clears it. The pointers do not keep their channels alive: compare them, don't
// follow them.
std::vector<const RecordingPlayerChannel *> RecordingPlayerChannel::notifiedOrder;

void useNoSoundServer()
{
    setenv("PULSE_SERVER", "unix:/nonexistent/sonvia-test/native", 1);
    setenv("PULSE_CLIENTCONFIG", "/nonexistent/sonvia-test/client.conf", 1);
    setenv("PULSE_RUNTIME_PATH", "/nonexistent/sonvia-test", 1);
}

void useLogFolder(const std::string &logFolder)
{
    setenv("SONVIA_LOG_DIR", logFolder.c_str(), 1);
}

const std::string &programLogFolder()
{
    // Made on the first call and deliberately not deleted: no destructor runs at exit, when
    // threads left behind may still be logging. Later calls return the same path and leave the
    // environment alone.
    static const testsupport::TempDir *const folder = [] {
        const testsupport::TempDir *made = new testsupport::TempDir;
        useLogFolder(made->path());
        return made;
    }();
    return folder->path();
}

bool abstractNameIsFree(const std::string &name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copied from the second byte on: the zero left in the first is what puts the name in the
    // abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length ends with the name, since in this namespace trailing zeros would count as part of
    // it: "abc" gives the offset of the path plus 4.
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address),
                           socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()))
        == 0;
    // Closing releases the name again, so the probe itself does not keep it taken.
    close(fd);
    return bound;
}

bool onServerRoad()
{
    // Only the exact value "portaudio" turns this false; unset, empty or anything else gives true.
    const char *road = std::getenv("SONVIA_DEVICE_ROAD");
    return !road || std::string(road) != "portaudio";
}

bool waitFor(const std::function<bool()> &done, int milliseconds)
{
    // Asked once after the deadline too, and never again once it held: a condition that
    // opens or starts a stream would do it a second time.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The bound limits when the condition is asked again, not how long one call takes. With 25 ms
    // and a quick condition it is asked at about 0, 10, 20 and 30 ms, then given up.
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string copyOfTonePlayer(const std::string &folder, const std::string &name)
{
    const std::string path = folder + "/" + name;
    std::error_code error;
    // Without an overwrite option an existing file of that name is an error, so a second copy to
    // the same name returns an empty string.
    std::filesystem::copy_file(TONE_PLAYER_PATH, path, error);
    return error ? std::string() : path;
}

int logLinesWith(const std::string &folder, const std::string &text)
{
    int lines = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream log(entry.path());
        // A line counts once however often it holds the text. Folders inside this one are not
        // searched.
        for (std::string line; std::getline(log, line);)
            lines += line.find(text) != std::string::npos;
    }
    return lines;
}

CaptureSettings captureSettings(int source, const std::string &player, int mode)
{
    CaptureSettings settings {};
    settings.source = source;
    // One byte less than the array holds, so the zero from the initialiser stays as terminator
    // even when the path is cut.
    std::strncpy(settings.player, player.c_str(), sizeof settings.player - 1);
    settings.mode = mode;
    return settings;
}

testsupport::TempDir *OfflineEngineTest::logs = nullptr;
AudioStream *OfflineEngineTest::engine = nullptr;

void OfflineEngineTest::SetUpTestSuite()
{
    useNoSoundServer();
    logs = new testsupport::TempDir;
    useLogFolder(logs->path());
    engine = new AudioStream;
}

void OfflineEngineTest::TearDownTestSuite()
{
    // The engine goes before its log folder, as its destructor may still write there.
    delete engine;
    engine = nullptr;
    delete logs;
    logs = nullptr;
}

testsupport::TempDir *SharedEngineTest::logs = nullptr;
Sonvia *SharedEngineTest::holder = nullptr;
IAudioStream *SharedEngineTest::stream = nullptr;

void SharedEngineTest::SetUpTestSuite()
{
    logs = new testsupport::TempDir;
    useLogFolder(logs->path());
    holder = new Sonvia;
    stream = holder->getAudioStream();
    // PortAudio starts in the background, seconds on a busy machine: the streams' tests wait
    // for it as for any device, not for a bound.
    ASSERT_TRUE(sonvia::awaitPortAudioStart(std::numeric_limits<int>::max()));
}

void SharedEngineTest::TearDownTestSuite()
{
    delete holder; // the engine stays
    holder = nullptr;
    delete logs;
    logs = nullptr;
}

static PcmCall pcmCall(short *samples, int count, int bits, int channels)
{
    // A null buffer keeps its reported count but no samples: null with 480 records 480 and an
    // empty vector. The count is taken as the number of shorts, not multiplied by channels.
    PcmCall call { samples == nullptr, count, bits, channels, {} };
    if (samples && count > 0)
        call.samples.assign(samples, samples + count);
    return call;
}

int RecordingCaptureChannel::on_notify(int, int, int)
{
    return 0;
}

void RecordingCaptureChannel::on_pcm_buffer(short *samples, int count, int bits, int channels)
{
    pcm.push_back(pcmCall(samples, count, bits, channels));
}

void RecordingCaptureChannel::on_aac_buffer(
    unsigned char *data, int length, int sampleCount, double timeStamp)
{
    packets.push_back({ std::vector<unsigned char>(data, data + length), sampleCount, timeStamp });
}

int RecordingPlayerChannel::on_notify(int code, int value, int reserved)
{
    notifications.push_back({ code, value, reserved });
    notifiedOrder.push_back(this);
    return 0;
}

void RecordingPlayerChannel::on_pcm_buffer(short *samples, int count, int bits, int channels)
{
    pcm.push_back(pcmCall(samples, count, bits, channels));
}

} // namespace enginetest
