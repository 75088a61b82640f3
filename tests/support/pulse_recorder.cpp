#include "pulse_recorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

std::vector<int16_t> recordSource(const std::string &source, size_t frames)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = 4096;
    int error = 0;
    pa_simple *rec = pa_simple_new(nullptr, "vocamix-test", PA_STREAM_RECORD, source.c_str(),
                                   "test recording", &spec, nullptr, &attr, &error);
    if (!rec)
        return {};
    std::vector<int16_t> data(frames * 2);
    const bool ok = pa_simple_read(rec, data.data(), data.size() * sizeof(int16_t), &error) == 0;
    pa_simple_free(rec);
    if (!ok)
        data.clear();
    return data;
}

TonePlayer::TonePlayer(const std::string &programPath, double frequency, double amplitude,
                       const std::string &sink)
{
    std::vector<std::string> args{programPath, std::to_string(frequency), std::to_string(amplitude)};
    if (!sink.empty())
        args.push_back(sink);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, programPath.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
}

TonePlayer::~TonePlayer() { stop(); }

bool TonePlayer::running() const
{
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void TonePlayer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

int pactl(const std::vector<std::string> &args, std::string *output)
{
    std::string command = "pactl";
    for (const auto &a : args)
        command += " '" + a + "'";
    command += " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    std::string text;
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
