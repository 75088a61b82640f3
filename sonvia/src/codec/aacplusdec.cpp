/*
 * Turns a packet of ADTS frames into interleaved 16-bit samples through libavcodec. init() settles
 * the stream configuration, from the caller's bytes or from a two-byte one it builds, and opens
 * the codec with it. decode() first walks all headers of the packet and notes where each payload
 * lies, then hands the payloads one at a time to decodeFrame(), which appends to the caller's
 * buffer. The codec context keeps its state from one packet to the next, so packets have to come
 * in stream order. While the context is null, decode() refuses everything.
 */
#include "aacplusdec.h"

#include <cstring>
#include <vector>

#include "adts.h"
#include "samplebuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// Bounds the span array on the stack in decode(); a packet with a 65th frame is refused.
constexpr int kMaxFramesPerPacket = 64;
// Channel configuration 7 stands for eight channels, the most a stream here can have.
constexpr int kMaxChannels = 8;

} // namespace

struct AacPlusDec::Private {
    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    adts::StreamConfig config;
    int channels = 0;
    // libavcodec may read a little past the end of a packet: each payload is copied into
    // this buffer, which keeps that much zeroed room behind the largest frame.
    std::vector<uint8_t> payload;

    ~Private() { close(); }

    // The libavcodec free functions accept null and reset the pointer, so this may run twice or
    // after an open() that stopped halfway. The context takes its extradata with it.
    void close()
    {
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
        channels = 0;
    }

    bool open(const uint8_t *specificInfo, int length);
    int decodeFrame(const uint8_t *data, int size, short *out, int room, int &written);
};

// Needs `config` filled in already, as the channel count comes from it. On false it leaves what it
// allocated for init() to release through close(). The log level it sets holds for the whole
// process.
bool AacPlusDec::Private::open(const uint8_t *specificInfo, int length)
{
    // libavcodec would print every damaged packet to stderr, from the audio thread; the
    // engine logs failures itself.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet)
        return false;
    // libavcodec frees this block itself, so it must come from its own allocator, with zeroed
    // padding behind the configuration.
    context->extradata = static_cast<uint8_t *>(av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata)
        return false;
    std::memcpy(context->extradata, specificInfo, length);
    context->extradata_size = length;
    if (avcodec_open2(context, codec, nullptr) < 0)
        return false;
    // Configurations 1 to 6 equal their channel count; 7 means 7.1, which is 8 channels.
    channels = config.channelConfig == 7 ? 8 : config.channelConfig;
    payload.assign(adts::kMaxFrameLength + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return true;
}

// Decodes one raw payload, without its ADTS header, and drains all audio the codec has ready.
// Returns 0 on success even if `written` stays 0, or a negative Result. `size` must not exceed
// adts::kMaxFrameLength, which the 13-bit length field ensures for spans from decode().
int AacPlusDec::Private::decodeFrame(
    const uint8_t *data, int size, short *out, int room, int &written)
{
    written = 0;
    std::memcpy(payload.data(), data, size);
    // A shorter payload leaves bytes of an earlier, longer one behind it, so the padding is
    // cleared anew for each frame.
    std::memset(payload.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = payload.data();
    packet->size = size;
    const int sent = avcodec_send_packet(context, packet);
    // The packet only borrows `payload` and owns no reference to it, so the pointer is dropped
    // right after sending.
    packet->data = nullptr;
    packet->size = 0;
    if (sent < 0)
        return BadParameter;
    for (;;) {
        const int received = avcodec_receive_frame(context, frame);
        // The codec wants more input: the normal way out of the loop.
        if (received == AVERROR(EAGAIN))
            return 0;
        if (received < 0)
            return BadParameter;
        const int frameChannels = frame->ch_layout.nb_channels;
        const int samples = frame->nb_samples * frameChannels;
        int result = 0;
        // The channel check comes first because it also keeps the index into `planes` below
        // kMaxChannels. The room is checked against the real sample count, since decode() reckons
        // with a fixed 1024 per frame.
        if (frameChannels != channels)
            result = BadChannelCount;
        else if (samples > room - written)
            result = BadSampleCount;
        else if (frame->format != AV_SAMPLE_FMT_FLTP)
            result = BadParameter;
        if (result != 0) {
            av_frame_unref(frame);
            return result;
        }
        const float *planes[kMaxChannels];
        for (int c = 0; c < frameChannels; ++c)
            planes[c] = reinterpret_cast<const float *>(frame->extended_data[c]);
        sampleops::interleave(planes, frameChannels, frame->nb_samples, out + written);
        written += samples;
        av_frame_unref(frame);
    }
}

AacPlusDec::AacPlusDec()
    : d(new Private)
{
}

AacPlusDec::~AacPlusDec() = default;

bool AacPlusDec::init(
    int sampleRate, int /*bitRate*/, bool stereo, const char *decoderSpecificInfo, int length)
{
    d->close();
    // May live on the stack, since open() copies the bytes into the context.
    uint8_t built[2];
    const uint8_t *info = reinterpret_cast<const uint8_t *>(decoderSpecificInfo);
    if (!info || length <= 0) {
        adts::StreamConfig config;
        config.objectType = 2;
        config.sampleRateIndex = adts::sampleRateIndex(sampleRate);
        config.channelConfig = stereo ? 2 : 1;
        if (config.sampleRateIndex < 0)
            return false;
        adts::writeAudioSpecificConfig(config, built);
        info = built;
        length = sizeof(built);
    }
    // Parsing has to precede open(), which reads d->config for the channel count.
    if (!adts::parseAudioSpecificConfig(info, length, d->config) || !d->open(info, length)) {
        d->close();
        return false;
    }
    return true;
}

int AacPlusDec::decode(
    const unsigned char *data, int length, short *out, int outCapacity, int &outCount)
{
    outCount = 0;
    if (!d->context)
        return NotInitialised;
    if (!out)
        return NoOutputBuffer;
    if (!data || length <= 0 || outCapacity <= 0)
        return BadParameter;

    // The whole packet must be frames of our stream that cover it exactly; nothing is
    // decoded from a packet that fails this, so a bad packet leaves the decoder untouched.
    struct Span {
        int offset;
        int size;
    };
    Span frames[kMaxFramesPerPacket];
    int frameCount = 0;
    // parseHeader() accepts only frames longer than their header and no longer than the bytes
    // left, so `at` moves forward each time and ends exactly at `length`.
    for (int at = 0; at < length;) {
        adts::FrameInfo info;
        if (frameCount == kMaxFramesPerPacket || !adts::parseHeader(data + at, length - at, info))
            return BadParameter;
        // More than one raw block would break the count of 1024 samples per channel and frame used
        // below.
        if (info.config.objectType != d->config.objectType
            || info.config.sampleRateIndex != d->config.sampleRateIndex
            || info.config.channelConfig != d->config.channelConfig || info.rawBlocks != 1)
            return BadParameter;
        frames[frameCount++] = { at + info.headerSize, info.frameLength - info.headerSize };
        at += info.frameLength;
    }
    // Two stereo frames need 2 * 1024 * 2 = 4096 samples. Checked before decoding, so the codec
    // state does not advance for a packet refused here.
    if (frameCount * adts::kSamplesPerFrame * d->channels > outCapacity)
        return BadSampleCount;

    int total = 0;
    for (int i = 0; i < frameCount; ++i) {
        int written = 0;
        const int result = d->decodeFrame(
            data + frames[i].offset, frames[i].size, out + total, outCapacity - total, written);
        // `outCount` is still 0 here, though `out` may already hold samples of earlier frames;
        // callers must go by the result.
        if (result < 0)
            return result;
        total += written;
    }
    if (total == 0)
        return NoSamplesYet;
    outCount = total;
    return total;
}
