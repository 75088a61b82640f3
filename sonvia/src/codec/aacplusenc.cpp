/*
 * Collects interleaved 16-bit samples into codec frames of 1024 and returns the AAC that results
 * as ADTS frames. encode() fills the shared `frame`, calls sendFrame() whenever it is full, and
 * copies what sendFrame() gathered in `pending` to the caller. A partly filled frame stays for the
 * next call, so call sizes need not match the codec's frame size. init() has to succeed first, and
 * the configuration the codec reports there is the one written into each header.
 */
#include "aacplusenc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "adts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

struct AacPlusEnc::Private {
    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    adts::StreamConfig config;
    int channels = 0;
    int framesInFrame = 0; // frames gathered in `frame` so far
    // Counts samples per channel, matching the time base of 1 / sampleRate.
    int64_t nextPts = 0;
    std::vector<uint8_t> pending; // ADTS frames of the current encode() call

    ~Private() { close(); }

    void close()
    {
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
        framesInFrame = 0;
        nextPts = 0;
        channels = 0;
    }

    bool open(int sampleRate, int bitRate, bool stereo);
    bool sendFrame();
};

// On false, whatever was allocated stays in place until init() calls close().
bool AacPlusEnc::Private::open(int sampleRate, int bitRate, bool stereo)
{
    // libavcodec would print every damaged packet to stderr, from the audio thread; the
    // engine logs failures itself.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    channels = stereo ? 2 : 1;
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet)
        return false;
    context->sample_rate = sampleRate;
    context->bit_rate = bitRate;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->profile = FF_PROFILE_AAC_LOW;
    // Asks for the AudioSpecificConfig in extradata, where it is parsed below and where
    // getDecoderSpecificInfo() finds it.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context->time_base = AVRational { 1, sampleRate };
    av_channel_layout_default(&context->ch_layout, channels);
    // The fast coder keeps a tone far cleaner at low bit rates and costs a fifth of the
    // default one.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = avcodec_open2(context, codec, &options);
    // avcodec_open2 leaves unused options in the dictionary, so it is freed whether or not opening
    // succeeded.
    av_dict_free(&options);
    // The decoder and its capacity check count on 1024 samples per channel in each ADTS frame.
    if (opened < 0 || context->frame_size != adts::kSamplesPerFrame)
        return false;
    if (!adts::parseAudioSpecificConfig(context->extradata, context->extradata_size, config))
        return false;

    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = context->frame_size;
    frame->sample_rate = sampleRate;
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0)
        return false;
    // Sizes the planes from the format, sample count and layout, so those must be set before.
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    // Room for the frames of one 2048-frame call; larger calls grow it once.
    pending.reserve(4 * adts::kMaxFrameLength);
    return true;
}

// Sends the full frame and appends each packet that comes out to `pending`, behind a header. True
// does not mean that a packet was produced, as the codec may hold audio back.
bool AacPlusEnc::Private::sendFrame()
{
    frame->pts = nextPts;
    nextPts += frame->nb_samples;
    // Reset before sending, so that after a failure the next encode() starts a new frame instead
    // of writing past the end of this one.
    framesInFrame = 0;
    if (avcodec_send_frame(context, frame) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_packet(context, packet);
        if (received == AVERROR(EAGAIN))
            return true;
        if (received < 0)
            return false;
        const int frameLength = packet->size + adts::kHeaderSize;
        // A length above 8191 does not fit the 13-bit header field.
        if (packet->size <= 0 || frameLength > adts::kMaxFrameLength) {
            av_packet_unref(packet);
            return false;
        }
        const size_t at = pending.size();
        pending.resize(at + frameLength);
        adts::writeHeader(config, frameLength, pending.data() + at);
        std::memcpy(pending.data() + at + adts::kHeaderSize, packet->data, packet->size);
        av_packet_unref(packet);
    }
}

AacPlusEnc::AacPlusEnc()
    : d(new Private)
{
}

AacPlusEnc::~AacPlusEnc() = default;

bool AacPlusEnc::init(int sampleRate, int bitRate, bool stereo)
{
    // Done before the checks, so a refused init also leaves the encoder closed.
    d->close();
    if (adts::sampleRateIndex(sampleRate) < 0 || bitRate <= 0)
        return false;
    if (!d->open(sampleRate, bitRate, stereo)) {
        d->close();
        return false;
    }
    return true;
}

unsigned char *AacPlusEnc::getDecoderSpecificInfo(int *length)
{
    const bool ready = d->context && d->context->extradata;
    if (length)
        *length = ready ? d->context->extradata_size : 0;
    return ready ? d->context->extradata : nullptr;
}

int AacPlusEnc::encode(const short *samples, int count, char *out, int outCapacity, int &outLength)
{
    outLength = 0;
    // Must precede the modulo below: `channels` is 0 while the encoder is closed.
    if (!d->context)
        return NotInitialised;
    if (!samples || count <= 0 || count % d->channels != 0 || !out || outCapacity <= 0)
        return BadParameter;

    // Drops what a call that failed or lacked room left behind, so those bytes never precede new
    // frames.
    d->pending.clear();
    const int frames = count / d->channels;
    const int frameSize = d->frame->nb_samples;
    int done = 0;
    while (done < frames) {
        // The codec may still hold a reference to the frame sent last; this gives us a buffer of
        // our own before it is overwritten. Within a frame nothing is sent, so once at its start
        // is enough.
        if (d->framesInFrame == 0 && av_frame_make_writable(d->frame) < 0)
            return CodecFailure;
        // With 1000 frames per call, the first call leaves 1000 gathered; the second takes 24 to
        // complete the frame, sends it, and keeps 976.
        const int take = std::min(frames - done, frameSize - d->framesInFrame);
        for (int c = 0; c < d->channels; ++c) {
            float *plane = reinterpret_cast<float *>(d->frame->extended_data[c]) + d->framesInFrame;
            const short *in = samples + done * d->channels + c;
            // Maps -32768 to -1.0 and 16384 to 0.5; 32767 stays just below 1.0.
            for (int i = 0; i < take; ++i)
                plane[i] = in[i * d->channels] * (1.0f / 32768.0f);
        }
        d->framesInFrame += take;
        done += take;
        if (d->framesInFrame == frameSize && !d->sendFrame())
            return CodecFailure;
    }

    if (d->pending.empty())
        return NoDataYet;
    // The gathered samples are already consumed, so calling again with a larger buffer does not
    // bring these frames back.
    if (d->pending.size() > size_t(outCapacity))
        return OutputTooSmall;
    std::memcpy(out, d->pending.data(), d->pending.size());
    outLength = int(d->pending.size());
    return outLength;
}

void AacPlusEnc::destroy()
{
    // Samples waiting in a partly filled frame are discarded, not encoded.
    d->close();
}
