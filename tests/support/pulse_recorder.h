#pragma once
// Talks to the private test sound server: records what a source carries (for example the
// default sink's monitor) and plays tones from a separate process, so tests hear the code
// under test through the real server.
#include <cstdint>
#include <string>
#include <sys/types.h>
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

// A tone played by a child process (the tone player program) until the object dies or
// stop() is called. `sink` empty means the default sink.
class TonePlayer {
public:
    TonePlayer(const std::string &programPath, double frequency, double amplitude = 0.5,
               const std::string &sink = {});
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
