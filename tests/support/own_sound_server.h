#pragma once
// A private sound server that a test may kill and start again: it lives in a runtime folder
// of its own under the build tree, so it never meets the shared test server or another
// build's. Make it before anything in the process talks to a sound server: the constructor
// points the process's sound-server client at it and starts it.
#include <string>

namespace testsupport {

class OwnSoundServer {
public:
    // `name` names the runtime folder (one per test program).
    explicit OwnSoundServer(const std::string &name);
    ~OwnSoundServer();
    OwnSoundServer(const OwnSoundServer &) = delete;
    OwnSoundServer &operator=(const OwnSoundServer &) = delete;

    bool start();
    // Ends the server and what the folder's script started with it.
    void stop();
    // SIGKILL, as a crash would end it; returns once the process is gone.
    void kill();
    bool running() const;
    // Stops (true) or continues (false) the PulseAudio-protocol server process, as a server
    // too busy to answer; true when it succeeded.
    bool holdServer(bool held);
    // Stops (true) or restarts (false) the flow of the microphone "test_mic" without closing
    // the streams on it; true when it succeeded.
    bool holdMicrophone(bool held);
    // Runs `pactl` with the arguments against this server; true when it succeeded.
    bool pactl(const std::string &arguments) const;
    const std::string &runtime() const { return m_runtime; }

private:
    std::string m_runtime;
};

} // namespace testsupport
