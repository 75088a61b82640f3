/*
 * Captures PCM from a PulseAudio-protocol server and feeds it known tones, so a test can compare
 * what it hears with what was played. Recordings use the blocking simple API; the lookup of the
 * default sink's monitor drives an asynchronous context by hand, as the simple API cannot ask
 * about sinks. The background recording reads on its own thread and appends under a mutex that the
 * reading methods share, with atomic flags for stopping and failure. Tones and pactl commands run
 * as child processes.
 */
#include "pulse_recorder.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the tone player inherits this process's variables, those that select
// the sound server among them.
extern char **environ;

namespace testsupport {

std::vector<int16_t> recordSource(const std::string &source, size_t frames)
{
    if (source.empty())
        return {};
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attr{};
    // The value -1 leaves this limit to the server. The fragment of 4096 bytes below is 1024
    // frames of 4 bytes, about 23 ms.
    attr.maxlength = uint32_t(-1);
    attr.fragsize = 4096;
    int error = 0;
    pa_simple *rec = pa_simple_new(nullptr, "vocamix-test", PA_STREAM_RECORD, source.c_str(),
                                   "test recording", &spec, nullptr, &attr, &error);
    if (!rec)
        return {};
    std::vector<int16_t> data(frames * 2);
    // Blocks until the whole vector is filled: 8192 frames are 16384 samples, or 32768 bytes.
    const bool ok = pa_simple_read(rec, data.data(), data.size() * sizeof(int16_t), &error) == 0;
    pa_simple_free(rec);
    // A failed read may leave the vector partly filled or silent, so callers get an empty one
    // instead.
    if (!ok)
        data.clear();
    return data;
}

namespace {

// Shared by defaultSinkMonitor() and its callbacks. They run inside pa_mainloop_iterate on the
// same thread, so no lock is needed.
struct MonitorQuery {
    pa_mainloop *loop = nullptr;
    std::string sink;
    std::string monitor;
    bool done = false;
};

// Runs the loop until the query is done or the connection fails; false on failure.
bool runUntilDone(MonitorQuery &q, pa_context *context)
{
    while (!q.done) {
        // Checked before each blocking iteration: once the connection is lost, no callback would
        // set `done`.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            return false;
        if (pa_mainloop_iterate(q.loop, 1, nullptr) < 0)
            return false;
    }
    return true;
}

} // namespace

std::string defaultSinkMonitor()
{
    MonitorQuery q;
    q.loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(q.loop), "vocamix-test");
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Ends on failure as well as on readiness. Requests on a failed context return null, so
        // the result then stays empty.
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context))
            && pa_context_get_state(context) != PA_CONTEXT_READY)
            pa_mainloop_iterate(q.loop, 1, nullptr);
        auto serverInfo = [](pa_context *, const pa_server_info *info, void *userdata) {
            auto *q = static_cast<MonitorQuery *>(userdata);
            if (info && info->default_sink_name)
                q->sink = info->default_sink_name;
            q->done = true;
        };
        auto sinkInfo = [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
            auto *q = static_cast<MonitorQuery *>(userdata);
            // Called for the sink found and then once more with `eol` set, which is negative on an
            // error; either way the query ends there.
            if (eol)
                q->done = true;
            else if (info && info->monitor_source_name)
                q->monitor = info->monitor_source_name;
        };
        if (pa_operation *op = pa_context_get_server_info(context, serverInfo, &q)) {
            // Drops this side's reference only; the request goes on and its callback still runs.
            pa_operation_unref(op);
            if (runUntilDone(q, context) && !q.sink.empty()) {
                // Still true from the first answer; left so, the second wait would return before
                // the sink's details came.
                q.done = false;
                if (pa_operation *op2
                    = pa_context_get_sink_info_by_name(context, q.sink.c_str(), sinkInfo, &q)) {
                    pa_operation_unref(op2);
                    runUntilDone(q, context);
                }
            }
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    // Freed last, because the context works through this loop's API until it is released.
    pa_mainloop_free(q.loop);
    return q.monitor;
}

std::vector<int16_t> recordDefaultSinkMonitor(size_t frames)
{
    return recordSource(defaultSinkMonitor(), frames);
}

// The thread starts here. m_thread is declared last in the class, so the mutex, buffers and flags
// it uses already exist. std::thread keeps its own copy of `source`, so the caller's string may go
// away.
SourceRecording::SourceRecording(const std::string &source, size_t fragmentFrames)
    : m_thread(&SourceRecording::run, this, source, fragmentFrames)
{
}

SourceRecording::~SourceRecording() { stop(); }

void SourceRecording::run(std::string source, size_t fragmentFrames)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // Four bytes a frame, two channels of 16 bits: 441 frames ask for 1764 bytes, or 10 ms.
    attr.fragsize = uint32_t(fragmentFrames * 4);
    int error = 0;
    pa_simple *rec = source.empty() ? nullptr
        : pa_simple_new(nullptr, "vocamix-test", PA_STREAM_RECORD, source.c_str(),
                        "test recording", &spec, nullptr, &attr, &error);
    if (!rec) {
        m_failed = true;
        return;
    }
    std::vector<int16_t> block(fragmentFrames * 2);
    // Looked at between reads, so stop() takes effect once the read in progress returns.
    while (!m_stop) {
        if (pa_simple_read(rec, block.data(), block.size() * sizeof(int16_t), &error) < 0) {
            m_failed = true;
            break;
        }
        // Locked after the read, so callers of the other methods don't wait on the server.
        std::lock_guard<std::mutex> guard(m_mutex);
        // Noted before the insert, so it is the index of the fragment's first frame: 0, 441, 882
        // for fragments of 441.
        m_arrivals.emplace_back(m_data.size() / 2, std::chrono::steady_clock::now());
        m_data.insert(m_data.end(), block.begin(), block.end());
    }
    pa_simple_free(rec);
}

size_t SourceRecording::frames()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_data.size() / 2;
}

bool SourceRecording::waitForFrames(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The count is tested first, so enough frames give true even if the recording has failed
    // since.
    while (frames() < count) {
        if (m_failed || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::pair<size_t, double>> SourceRecording::holds(double seconds)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::pair<size_t, double>> found;
    // Starts at the second fragment, so the time to the first one is not a hold. With fragments of
    // 441 frames arriving at 0.00, 0.01 and 0.25 s and a limit of 0.1, the result is one pair:
    // frame 882, 0.24 s.
    for (size_t i = 1; i < m_arrivals.size(); ++i) {
        const double wait
            = std::chrono::duration<double>(m_arrivals[i].second - m_arrivals[i - 1].second)
                  .count();
        if (wait > seconds)
            found.emplace_back(m_arrivals[i].first, wait);
    }
    return found;
}

std::vector<int16_t> SourceRecording::recorded()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_data;
}

std::vector<int16_t> SourceRecording::stop()
{
    m_stop = true;
    // False after an earlier stop(), so the destructor may call it again.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_data;
}

TonePlayer::TonePlayer(const std::string &programPath, double frequency, double amplitude,
                       const std::string &sink, int bufferMs)
{
    std::vector<std::string> args{programPath, std::to_string(frequency), std::to_string(amplitude)};
    // Arguments go by position: an empty sink is still passed when a buffer length follows it.
    if (!sink.empty() || bufferMs > 0)
        args.push_back(sink);
    if (bufferMs > 0)
        args.push_back(std::to_string(bufferMs));
    // Points into the strings of `args`, so it is built only after the last push_back there, which
    // could move them.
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
    // Covers a failed spawn and a repeated stop(); kill() with -1 would signal every process it is
    // allowed to.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Collects the ended child so that it does not stay a zombie.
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
    // A command ended by a signal gives -1, as does a failed popen; the shell answers 127 when it
    // finds no pactl.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
