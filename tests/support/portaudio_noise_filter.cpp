// Keeps one line of PortAudio's ALSA host out of the output of tests on PortAudio's road.
//
// When a sound server dies under a running stream that goes through ALSA's PulseAudio
// plug-in, PortAudio 19.6's stream thread can loop for good, printing the same failed
// expression each time round: millions of lines in a test that kills its server, a log of
// gigabytes. Everything else the test prints passes through unchanged; the count of lines left
// out is printed at the end.
//
// The filter is a child process forked before main, reading the test's standard error through
// a pipe: it outlives the test, so a sanitizer's report written as the test dies still gets
// through. It uses only read, write and a pause.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

constexpr char SpinningLine[] = "'self->capture.ready || self->playback.ready' failed";

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

void formatCount(unsigned long count, char *out)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + count % 10);
        count /= 10;
    } while (count > 0);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

[[noreturn]] void filter(int in, int out)
{
    static char line[8192];
    static char buffer[65536];
    size_t filled = 0;
    unsigned long dropped = 0;
    bool passed = false; // since the last read
    const auto pass = [&] {
        line[filled] = '\0';
        if (std::strstr(line, SpinningLine)) {
            ++dropped;
        } else {
            writeAll(out, line, filled);
            passed = true;
        }
        filled = 0;
    };
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0)
            break;
        passed = false;
        const unsigned long droppedBefore = dropped;
        const char *at = buffer;
        const char *const end = buffer + got;
        while (at < end) {
            const auto *newline
                = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            const size_t take
                = std::min(size_t((newline ? newline + 1 : end) - at), sizeof line - 1 - filled);
            std::memcpy(line + filled, at, take);
            filled += take;
            at += take;
            if (line[filled - 1] == '\n' || filled == sizeof line - 1)
                pass();
        }
        // A read that held only the looping thread's lines: the pipe is left full for a
        // moment, so that the thread waits in its write rather than spinning a processor (and
        // this process another to read it).
        if (!passed && dropped > droppedBefore) {
            const timespec pause { 0, 20'000'000 };
            ::nanosleep(&pause, nullptr);
        }
    }
    if (filled > 0)
        pass();
    if (dropped > 0) {
        char count[24];
        formatCount(dropped, count);
        writeAll(out, count, std::strlen(count));
        constexpr char Note[] = " lines of PortAudio's looping ALSA thread left out\n";
        writeAll(out, Note, sizeof Note - 1);
    }
    ::_exit(0);
}

struct PortAudioNoiseFilter {
    PortAudioNoiseFilter()
    {
        const char *road = std::getenv("SONVIA_DEVICE_ROAD");
        if (!road || std::strcmp(road, "portaudio") != 0)
            return;
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        if (child == 0) {
            ::close(ends[1]);
            filter(ends[0], STDERR_FILENO);
        }
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
    }
} portAudioNoiseFilter;

} // namespace
