#pragma once
// Talks to the private test sound server: records what a source carries (for example the
// default sink's monitor) and plays tones from a separate process, so tests hear the code
// under test through the real server.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// Records `frames` stereo 16-bit frames at 44100 Hz from `source`. Returns an empty vector
// when the server cannot be reached or `source` is empty.
std::vector<int16_t> recordSource(const std::string &source, size_t frames);

// The name of the default sink's monitor source, asked of the server; empty when it does not
// answer. "@DEFAULT_MONITOR@" is no substitute: PipeWire's pulse server (0.3.65) resolves it
// to the default source, the microphone.
std::string defaultSinkMonitor();

// recordSource on the default sink's monitor: what the server plays.
std::vector<int16_t> recordDefaultSinkMonitor(size_t frames);

// Records stereo 16-bit frames at 44100 Hz from `source` in the background, from
// construction until stop(), in fragments of `fragmentFrames` (the latency it asks for:
// on PipeWire a short one changes the period of every stream on the device).
class SourceRecording {
public:
    SourceRecording(const std::string &source, size_t fragmentFrames);
    ~SourceRecording();
    SourceRecording(const SourceRecording &) = delete;
    SourceRecording &operator=(const SourceRecording &) = delete;

    size_t frames();
    // Waits until `frames` frames are recorded; false when they do not come in a generous
    // time, or the recording failed.
    bool waitForFrames(size_t frames);
    // What is recorded so far; the recording goes on.
    std::vector<int16_t> recorded();
    // Ends the recording and returns what was recorded.
    std::vector<int16_t> stop();
    // Where the server held this recording's audio back: the frame recorded before each
    // wait longer than `seconds` between two fragments, with the wait's length.
    std::vector<std::pair<size_t, double>> holds(double seconds);

private:
    void run(std::string source, size_t fragmentFrames);

    std::mutex m_mutex;
    std::vector<int16_t> m_data;
    std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> m_arrivals;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_failed { false };
    std::thread m_thread;
};

// A tone played by a child process (the tone player program) until the object dies or
// stop() is called. `sink` empty means the default sink; `bufferMs` > 0 asks the server to
// keep that much queued (default: about 93 ms). The player shares no memory with the server
// unless VOCAMIX_TONE_PLAYER_SHARED_MEMORY is set, as a real player would.
class TonePlayer {
public:
    TonePlayer(const std::string &programPath, double frequency, double amplitude = 0.5,
               const std::string &sink = {}, int bufferMs = 0);
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    bool running() const;
    pid_t pid() const { return m_pid; }
    void stop();

private:
    pid_t m_pid = -1;
};

// Runs pactl with the given arguments against the current server; returns its exit code
// and fills `output` with what it printed.
int pactl(const std::vector<std::string> &args, std::string *output = nullptr);

} // namespace testsupport
