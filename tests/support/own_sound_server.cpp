#include "own_sound_server.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

// Whether process `pid` runs one of `programs` with `runtime` as its runtime folder (the
// script starts the folder's server and its helpers so).
bool startedFor(pid_t pid, const std::string &runtime, std::initializer_list<const char *> programs)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::ifstream comm(process + "/comm");
    std::string name;
    std::getline(comm, name);
    if (std::find(programs.begin(), programs.end(), name) == programs.end())
        return false;
    std::ifstream environment(process + "/environ");
    const std::string wanted = "XDG_RUNTIME_DIR=" + runtime;
    for (std::string entry; std::getline(environment, entry, '\0');) {
        if (entry == wanted)
            return true;
    }
    return false;
}

// The server's process, 0 when none runs. A killed server leaves its pid file behind, and on a
// long test run its process id soon belongs to another process (a test's, or another folder's
// server): only this folder's server counts.
pid_t serverPid(const std::string &runtime)
{
    std::ifstream file(runtime + "/pulse/pid");
    long pid = 0;
    if (!(file >> pid) || pid <= 0)
        return 0;
    return startedFor(pid_t(pid), runtime, { "pulseaudio", "pipewire-pulse" }) ? pid_t(pid) : 0;
}

// The PipeWire daemon that the script started in the folder, 0 on PulseAudio.
pid_t pipewirePid(const std::string &runtime)
{
    std::ifstream file(runtime + "/server.pids");
    long pid = 0;
    std::string name;
    while (file >> pid >> name) {
        if (name == "pipewire")
            return startedFor(pid_t(pid), runtime, { "pipewire" }) ? pid_t(pid) : pid_t(0);
    }
    return 0;
}

// Runs the folder's script; a failure says on the test's error stream what the script said.
bool script(const std::string &action, const std::string &runtime)
{
    std::filesystem::create_directories(runtime);
    const std::string said = runtime + "/script-" + action + ".err";
    const std::string command = std::string(TEST_PULSE_SERVER_SCRIPT) + " " + action + " '"
        + runtime + "' >/dev/null 2>'" + said + "'";
    if (std::system(command.c_str()) == 0)
        return true;
    std::ifstream file(said);
    std::cerr << "the test server's " << action << " failed:\n" << file.rdbuf() << std::flush;
    return false;
}

// Alive and not a zombie: a killed daemon may wait a while for whoever reaps orphans here.
bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z'
        && line[close + 2] != 'X';
}

} // namespace

OwnSoundServer::OwnSoundServer(const std::string &name)
    : m_runtime(std::string(TEST_RUNTIME_ROOT) + "/" + name)
{
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + m_runtime + "/pulse/native").c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (m_runtime + "/client.conf").c_str(), 1);
    start();
}

OwnSoundServer::~OwnSoundServer()
{
    script("stop", m_runtime);
}

bool OwnSoundServer::start()
{
    return script("start", m_runtime);
}

void OwnSoundServer::stop()
{
    script("stop", m_runtime);
}

void OwnSoundServer::kill()
{
    const pid_t pid = serverPid(m_runtime);
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 200 && alive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool OwnSoundServer::running() const
{
    const pid_t pid = serverPid(m_runtime);
    return pid > 0 && alive(pid);
}

bool OwnSoundServer::holdServer(bool held)
{
    const pid_t pid = serverPid(m_runtime);
    return pid > 0 && ::kill(pid, held ? SIGSTOP : SIGCONT) == 0;
}

bool OwnSoundServer::holdMicrophone(bool held)
{
    // PulseAudio keeps a suspended source silent under its streams. PipeWire resumes a
    // suspended source as soon as a stream reads it, and (0.3.65) never resumes a remapped
    // source like test_mic once suspended: there the daemon that runs the graph is held.
    if (const pid_t pipewire = pipewirePid(m_runtime))
        return ::kill(pipewire, held ? SIGSTOP : SIGCONT) == 0;
    return pactl(std::string("suspend-source test_mic ") + (held ? "1" : "0"));
}

bool OwnSoundServer::pactl(const std::string &arguments) const
{
    return std::system(("pactl " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace testsupport
