// Plays a steady sine into the sound server until it is terminated; the audio tests use it
// as "another program that plays sound".
//   vocamix_tone_player <frequency> [amplitude] [sink] [buffer-ms]
// An empty sink is the default sink. A long buffer rides out a busy machine.
#include <pulse/simple.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <vector>

static volatile sig_atomic_t g_stop = 0;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const double frequency = std::atof(argv[1]);
    const double amplitude = argc > 2 ? std::atof(argv[2]) : 0.5;
    const char *sink = argc > 3 && argv[3][0] ? argv[3] : nullptr;
    const int bufferMs = argc > 4 ? std::atoi(argv[4]) : 0;
    // A player that shares its memory with the server lets PulseAudio hand its audio on by
    // reference to whatever records the sink, which it cannot do for a third client's memory
    // and which may end in its abort when the player ends. The tests' own recorders beside the
    // code under test share memory, so the player shares none unless a test wants that case.
    if (!std::getenv("VOCAMIX_TONE_PLAYER_SHARED_MEMORY"))
        setenv("PULSE_MEMPOOL_DISABLE", "1", 1);
    else // the engine in the test program points this at a configuration that turns it off
        unsetenv("PULSE_CLIENTCONFIG");
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGINT, [](int) { g_stop = 1; });

    const pa_sample_spec spec { PA_SAMPLE_S16LE, 44100, 2 };
    pa_buffer_attr attr {};
    attr.maxlength = uint32_t(-1);
    // Keep latency low by default so tones start and stop promptly.
    attr.tlength = bufferMs > 0 ? uint32_t(bufferMs) * 44100 / 1000 * 2 * 2 : 4 * 1024 * 2 * 2;
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    int error = 0;
    pa_simple *out = pa_simple_new(
        nullptr, "vocamix-tone", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr, &attr, &error);
    if (!out)
        return 1;
    std::vector<int16_t> block(1024 * 2);
    uint64_t frame = 0;
    while (!g_stop) {
        for (size_t i = 0; i < 1024; ++i, ++frame) {
            const auto s = int16_t(std::lround(
                amplitude * 32767.0 * std::sin(2 * M_PI * frequency * double(frame) / 44100.0)));
            block[2 * i] = block[2 * i + 1] = s;
        }
        if (pa_simple_write(out, block.data(), block.size() * sizeof(int16_t), &error) < 0)
            break;
    }
    pa_simple_free(out);
    return 0;
}
