// CPU cost per 2048-frame packet of the engine's capture path (mix + volume + encode) and
// playback path (decode + mix + master volume), as a share of the packet's real-time length
// (46.4 ms), and of libavcodec's AAC encoder and decoder called directly with the same
// settings, so the engine's overhead over the bare codec shows as a ratio.
//
//   bench_capture_playback [packets]      (default 2000)
#include "audiostream.h"
#include "audiostream_p.h"

#include <sonvia/sonvia.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Frames = 2048;
constexpr int Samples = Frames * 2;
constexpr double PacketMicroseconds = 1e6 * Frames / 44100.0;

double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Best of three runs of `packets` iterations: the least disturbed measurement.
double perPacket(int packets, const std::function<void(int)> &step)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const double start = threadCpuMicroseconds();
        for (int i = 0; i < packets; ++i)
            step(i);
        best = std::min(best, (threadCpuMicroseconds() - start) / packets);
    }
    return best;
}

std::vector<short> sine(double frequency, double amplitude, int packet)
{
    std::vector<short> s(Samples);
    for (int f = 0; f < Frames; ++f) {
        const double t = double(packet * Frames + f) / 44100.0;
        const auto v = short(amplitude * 32767 * std::sin(2 * M_PI * frequency * t));
        s[size_t(2 * f)] = v;
        s[size_t(2 * f + 1)] = v;
    }
    return s;
}

struct QuietCapture : IAudioCaptureChannel {
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *data, int length, int, double) override
    {
        if (keep)
            packets.emplace_back(data, data + length);
    }
    bool keep = false;
    std::vector<std::vector<unsigned char>> packets;
};

struct QuietPlayer : IAudioPlayerChannel {
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
};

// libavcodec's AAC encoder and decoder as the engine's codec sets them up.
struct BareCodec {
    AVCodecContext *encoder = nullptr;
    AVCodecContext *decoder = nullptr;
    AVFrame *frame = av_frame_alloc();
    AVFrame *decoded = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();

    BareCodec()
    {
        av_log_set_level(AV_LOG_QUIET);
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        encoder = avcodec_alloc_context3(codec);
        encoder->sample_rate = 44100;
        encoder->bit_rate = 24000;
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_channel_layout_default(&encoder->ch_layout, 2);
        AVDictionary *options = nullptr;
        av_dict_set(&options, "aac_coder", "fast", 0);
        avcodec_open2(encoder, codec, &options);
        av_dict_free(&options);
        frame->nb_samples = encoder->frame_size;
        frame->format = encoder->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        av_frame_get_buffer(frame, 0);

        const AVCodec *dec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        decoder = avcodec_alloc_context3(dec);
        decoder->extradata = static_cast<uint8_t *>(
            av_mallocz(size_t(encoder->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::copy(
            encoder->extradata, encoder->extradata + encoder->extradata_size, decoder->extradata);
        decoder->extradata_size = encoder->extradata_size;
        decoder->sample_rate = 44100;
        av_channel_layout_default(&decoder->ch_layout, 2);
        avcodec_open2(decoder, dec, nullptr);
    }
    ~BareCodec()
    {
        avcodec_free_context(&encoder);
        avcodec_free_context(&decoder);
        av_frame_free(&frame);
        av_frame_free(&decoded);
        av_packet_free(&packet);
    }

    // Encodes one interleaved 16-bit packet; returns the raw AAC frames produced.
    std::vector<std::vector<uint8_t>> encode(const short *pcm)
    {
        std::vector<std::vector<uint8_t>> out;
        for (int offset = 0; offset < Frames; offset += frame->nb_samples) {
            av_frame_make_writable(frame);
            auto *left = reinterpret_cast<float *>(frame->data[0]);
            auto *right = reinterpret_cast<float *>(frame->data[1]);
            for (int f = 0; f < frame->nb_samples; ++f) {
                left[f] = float(pcm[2 * (offset + f)]) / 32768.0f;
                right[f] = float(pcm[2 * (offset + f) + 1]) / 32768.0f;
            }
            avcodec_send_frame(encoder, frame);
            while (avcodec_receive_packet(encoder, packet) == 0) {
                out.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
        return out;
    }

    void decode(const std::vector<uint8_t> &aac, short *pcm)
    {
        packet->data = const_cast<uint8_t *>(aac.data());
        packet->size = int(aac.size());
        avcodec_send_packet(decoder, packet);
        while (avcodec_receive_frame(decoder, decoded) == 0) {
            const auto *left = reinterpret_cast<const float *>(decoded->data[0]);
            const auto *right = reinterpret_cast<const float *>(decoded->data[1]);
            for (int f = 0; f < decoded->nb_samples && f < Frames; ++f) {
                pcm[2 * f] = short(std::lrint(left[f] * 32767.0f));
                pcm[2 * f + 1] = short(std::lrint(right[f] * 32767.0f));
            }
            av_frame_unref(decoded);
        }
        packet->data = nullptr;
        packet->size = 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int packets = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    // Synthetic audio: a microphone tone and an accompaniment tone, a few packets of each
    // used round-robin so generating them costs nothing during the measurement.
    std::vector<std::vector<short>> microphone, accompaniment;
    for (int i = 0; i < 16; ++i) {
        microphone.push_back(sine(880, 0.4, i));
        accompaniment.push_back(sine(440, 0.4, i));
    }

    AudioStream engine;
    AudioStreamPrivate *d = engine.d_func();
    QuietCapture capture(&engine);
    capture.setVolume(0.8f); // scaled, so the volume step runs
    d->captureChannel = &capture;
    d->loopbackRoad = true;
    d->settings.source = 1;
    d->settings.mode = 3; // karaoke: the mixing step runs
    for (int i = 0; i < 3; ++i)
        d->pushAccompaniment(accompaniment[size_t(i)].data(), Samples);

    const double capturePath = perPacket(packets, [&](int i) {
        d->pushAccompaniment(accompaniment[size_t(i % 16)].data(), Samples);
        d->onCaptureBuffer(microphone[size_t(i % 16)].data(), Frames);
    });

    // Packets to play: the engine's own output for the microphone tone.
    capture.keep = true;
    for (int i = 0; i < 64; ++i)
        d->onCaptureBuffer(microphone[size_t(i % 16)].data(), Frames);
    d->captureChannel = nullptr;
    const std::vector<std::vector<unsigned char>> played(
        capture.packets.begin() + 2, capture.packets.end());

    QuietPlayer player(&engine);
    player.setVolume(1.0f);
    {
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->registerPlayerChannel(&player);
    }
    engine.setVolume(0.8f); // scaled, so the master volume step runs
    std::vector<short> output(Samples);
    const double playbackPath = perPacket(packets, [&](int i) {
        const auto &p = played[size_t(i) % played.size()];
        player.write(p.data(), int(p.size()), Samples, 0);
        d->onPlayBuffer(output.data(), Frames);
    });

    BareCodec bare;
    const double bareEncode
        = perPacket(packets, [&](int i) { bare.encode(microphone[size_t(i % 16)].data()); });
    // The bare decoder gets raw AAC frames, as many per packet as the engine's packets hold.
    std::vector<std::vector<uint8_t>> rawFrames;
    BareCodec source;
    for (int i = 0; i < 64; ++i)
        for (auto &f : source.encode(microphone[size_t(i % 16)].data()))
            rawFrames.push_back(std::move(f));
    const double bareDecode = perPacket(packets, [&](int i) {
        bare.decode(rawFrames[size_t(2 * i) % rawFrames.size()], output.data());
        bare.decode(rawFrames[size_t(2 * i + 1) % rawFrames.size()], output.data());
    });

    std::printf("%d packets of %d frames (%.1f ms each), CPU time per packet, best of 3 runs\n",
        packets, Frames, PacketMicroseconds / 1000);
    std::printf("%-44s %9s %10s %8s\n", "", "us", "real time", "ratio");
    std::printf("%-44s %9.1f %9.3f%% %8s\n", "capture path (mix + volume + encode)", capturePath,
        100 * capturePath / PacketMicroseconds, "");
    std::printf("%-44s %9.1f %9.3f%% %8s\n", "  libavcodec encode alone", bareEncode,
        100 * bareEncode / PacketMicroseconds, "");
    std::printf("%-44s %9s %10s %7.3fx\n", "  capture path / bare encode", "", "",
        capturePath / bareEncode);
    std::printf("%-44s %9.1f %9.3f%% %8s\n", "playback path (decode + mix + master volume)",
        playbackPath, 100 * playbackPath / PacketMicroseconds, "");
    std::printf("%-44s %9.1f %9.3f%% %8s\n", "  libavcodec decode alone", bareDecode,
        100 * bareDecode / PacketMicroseconds, "");
    std::printf("%-44s %9s %10s %7.3fx\n", "  playback path / bare decode", "", "",
        playbackPath / bareDecode);
    return 0;
}
