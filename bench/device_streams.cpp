// Records with the engine for a while, the way the program does, so a script can measure the
// whole process's CPU against other recorders on the same server.
//
//   bench_device_streams record <seconds>    the microphone alone
//   bench_device_streams karaoke <seconds>   the microphone mixed with the system sound
//
// Prints the packet count on the standard output.
#include <sonvia/sonvia.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class CountingChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *, int length, int, double) override
    {
        ++packets;
        bytes += length;
    }
    std::atomic<int> packets { 0 };
    std::atomic<long> bytes { 0 };
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "record") != 0 && std::strcmp(argv[1], "karaoke") != 0)) {
        std::fprintf(stderr, "usage: %s record|karaoke <seconds>\n", argv[0]);
        return 2;
    }
    const bool karaoke = std::strcmp(argv[1], "karaoke") == 0;
    const double seconds = std::atof(argv[2]);
    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    CountingChannel channel(stream);
    channel.setVolume(1.0f);
    if (!stream->openCapture(-1, &channel)) {
        std::fprintf(stderr, "cannot open the microphone\n");
        return 1;
    }
    CaptureSettings settings {};
    settings.source = 1;
    settings.mode = karaoke ? 3 : 1;
    CaptureError error {};
    if (!stream->setCaptureMode(&settings, &error))
        std::fprintf(stderr, "capture mode %d failed: %d\n", settings.mode, error.code);
    if (!stream->startCapture()) {
        std::fprintf(stderr, "cannot start the microphone\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stream->stopCapture();
    settings.mode = 1;
    stream->setCaptureMode(&settings, &error);
    stream->closeCapture();
    std::printf("%d packets, %ld bytes\n", channel.packets.load(), channel.bytes.load());
    return 0;
}
