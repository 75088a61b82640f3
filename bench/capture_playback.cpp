// CPU cost per 2048-frame packet of the engine's capture path (mix + volume + encode) and
// playback path (decode + mix + master volume), as a share of the packet's real-time length
// (46.4 ms), and of libavcodec's AAC encoder and decoder called directly with the same
// settings, so the engine's overhead over the bare codec shows as a ratio. The bare decoder
// gets the same frames and produces the same interleaved 16-bit output; the playback path is
// measured with one channel and with two (mixed in float).
//
//   bench_capture_playback [packets]      (default 2000)
#include "audiostream.h"
#include "audiostream_p.h"
#include "samplebuffer.h"

#include <sonvia/sonvia.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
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

constexpr int Runs = 5;

struct Costs {
    double ours = 1e300;
    double bare = 1e300;
};

// Microseconds per packet of our path and of the bare codec, each the best of `Runs` runs of
// `packets` iterations. The runs of the two alternate, so a busy machine slows both alike.
Costs perPacket(
    int packets, const std::function<void(int)> &ours, const std::function<void(int)> &bare)
{
    Costs best;
    auto run = [packets](const std::function<void(int)> &step) {
        const double start = threadCpuMicroseconds();
        for (int i = 0; i < packets; ++i)
            step(i);
        return (threadCpuMicroseconds() - start) / packets;
    };
    for (int r = 0; r < Runs; ++r) {
        best.ours = std::min(best.ours, run(ours));
        best.bare = std::min(best.bare, run(bare));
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

// libavcodec's AAC encoder as the engine's codec sets it up.
struct BareEncoder {
    AVCodecContext *encoder = nullptr;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();

    BareEncoder()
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
    }
    ~BareEncoder()
    {
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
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
};

// One raw AAC frame (the payload of an ADTS frame) with the zeroed room behind it that
// libavcodec may read into.
struct RawFrame {
    std::vector<uint8_t> bytes;
    int size = 0;
};

// Splits the engine's packets into their raw AAC frames, so both decoders get the same stream.
// The engine writes 7-byte ADTS headers without CRC.
std::vector<RawFrame> rawFrames(const std::vector<std::vector<unsigned char>> &packets)
{
    constexpr int HeaderSize = 7;
    std::vector<RawFrame> frames;
    for (const auto &p : packets) {
        for (size_t at = 0; at + HeaderSize <= p.size();) {
            const unsigned char *h = p.data() + at;
            const int length = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
            if (length <= HeaderSize || at + size_t(length) > p.size())
                break;
            RawFrame f;
            f.size = length - HeaderSize;
            f.bytes.assign(size_t(f.size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            std::copy_n(h + HeaderSize, f.size, f.bytes.begin());
            frames.push_back(std::move(f));
            at += size_t(length);
        }
    }
    return frames;
}

// libavcodec's AAC decoder called directly, with the same AudioSpecificConfig and the same
// output as the engine's decoder: interleaved 16-bit samples, made by the same conversion,
// so the ratio counts only what the engine's path adds around the codec.
struct BareDecoder {
    AVCodecContext *context = nullptr;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();

    explicit BareDecoder(const std::string &specificInfo)
    {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        context = avcodec_alloc_context3(codec);
        context->extradata = static_cast<uint8_t *>(
            av_mallocz(specificInfo.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::copy(specificInfo.begin(), specificInfo.end(), context->extradata);
        context->extradata_size = int(specificInfo.size());
        avcodec_open2(context, codec, nullptr);
    }
    ~BareDecoder()
    {
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Decodes one frame into pcm; returns the number of samples written.
    int decode(const RawFrame &aac, short *pcm)
    {
        packet->data = const_cast<uint8_t *>(aac.bytes.data());
        packet->size = aac.size;
        avcodec_send_packet(context, packet);
        int written = 0;
        while (avcodec_receive_frame(context, frame) == 0) {
            const float *planes[2] = { reinterpret_cast<const float *>(frame->data[0]),
                reinterpret_cast<const float *>(frame->data[1]) };
            sampleops::interleave(planes, 2, frame->nb_samples, pcm + written);
            written += 2 * frame->nb_samples;
            av_frame_unref(frame);
        }
        packet->data = nullptr;
        packet->size = 0;
        return written;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int packets = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    // ALSA's JACK plug-in, opened while PortAudio lists devices, names its client after the
    // program and warns on stderr, out of reach of the ALSA error handler the engine
    // silences, when the name is longer than JACK allows: go by a short name, as vocamix does.
    program_invocation_short_name = const_cast<char *>("bench");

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

    BareEncoder bareEncoder;
    const Costs captureCosts = perPacket(
        packets,
        [&](int i) {
            d->pushAccompaniment(accompaniment[size_t(i % 16)].data(), Samples);
            d->onCaptureBuffer(microphone[size_t(i % 16)].data(), Frames);
        },
        [&](int i) { bareEncoder.encode(microphone[size_t(i % 16)].data()); });

    // Packets to play: the engine's own output for the microphone tone, past the priming.
    capture.keep = true;
    for (int i = 0; i < 64; ++i)
        d->onCaptureBuffer(microphone[size_t(i % 16)].data(), Frames);
    d->captureChannel = nullptr;
    const std::vector<std::vector<unsigned char>> played(
        capture.packets.begin() + 2, capture.packets.end());
    // The bare decoders get the raw AAC frames of the same packets, two per packet.
    const std::vector<RawFrame> frames = rawFrames(played);
    std::vector<short> output(Samples);
    auto bareDecode = [&](BareDecoder &decoder, int packet) {
        const size_t first = size_t(2 * packet) % frames.size();
        const int written = decoder.decode(frames[first], output.data());
        decoder.decode(frames[(first + 1) % frames.size()], output.data() + written);
    };
    auto write = [&](QuietPlayer &player, int packet) {
        const auto &p = played[size_t(packet) % played.size()];
        player.write(p.data(), int(p.size()), Samples, 0);
    };

    QuietPlayer player(&engine);
    player.setVolume(1.0f);
    {
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->registerPlayerChannel(&player);
    }
    engine.setVolume(0.8f); // scaled, so the master volume step runs
    BareDecoder bare(d->decoderSpecificInfo);
    const Costs playback = perPacket(
        packets,
        [&](int i) {
            write(player, i);
            d->onPlayBuffer(output.data(), Frames);
        },
        [&](int i) { bareDecode(bare, i); });

    // Two channels: the float mix and its scaling to 16 bits run instead of a copy.
    QuietPlayer second(&engine);
    second.setVolume(0.5f); // scaled by the channel volume too
    {
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->registerPlayerChannel(&second);
    }
    BareDecoder bareSecond(d->decoderSpecificInfo);
    const Costs twoChannels = perPacket(
        packets,
        [&](int i) {
            write(player, i);
            write(second, i + 7);
            d->onPlayBuffer(output.data(), Frames);
        },
        [&](int i) {
            bareDecode(bare, i);
            bareDecode(bareSecond, i + 7);
        });

    std::printf("%d packets of %d frames (%.1f ms each), CPU time per packet, best of %d runs\n",
        packets, Frames, PacketMicroseconds / 1000, Runs);
    std::printf("%-46s %9s %10s %8s\n", "", "us", "real time", "ratio");
    auto report = [](const char *ours, const char *bare, const char *ratio, const Costs &c) {
        std::printf(
            "%-46s %9.1f %9.3f%% %8s\n", ours, c.ours, 100 * c.ours / PacketMicroseconds, "");
        std::printf(
            "%-46s %9.1f %9.3f%% %8s\n", bare, c.bare, 100 * c.bare / PacketMicroseconds, "");
        std::printf("%-46s %9s %10s %7.3fx\n", ratio, "", "", c.ours / c.bare);
    };
    report("capture path (mix + volume + encode)", "  libavcodec encode alone",
        "  capture path / bare encode", captureCosts);
    report("playback path (decode + mix + master volume)", "  libavcodec decode alone",
        "  playback path / bare decode", playback);
    report("playback path, two channels", "  libavcodec decode alone, two streams",
        "  two channels / bare decode", twoChannels);
    return 0;
}
