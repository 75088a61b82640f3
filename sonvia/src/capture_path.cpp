// The capture path: each microphone buffer is mixed with the accompaniment by mode, scaled
// by the capture channel's volume, shown to the channel as PCM, encoded and handed over.
#include "audiostream_p.h"
#include "samplebuffer.h"
#include "platform/engine_clock.h"

#include <sonvia/iaudiocapturechannel.h>

#include <algorithm>
#include <cstring>

namespace {

const char *encodeFailureText(int result)
{
    switch (result) {
    case -1:
        return "from out failed to init encoder. code:";
    case -2:
        return "bad parameter. code:";
    case -3:
        return "output buffer too small. code:";
    case -4:
        return "no data,but may be not failed. code:";
    default:
        return nullptr;
    }
}

short saturatedSum(short a, short b)
{
    // The bottom is -32767, not -32768, so that the range is symmetric.
    return short(std::clamp(int(a) + int(b), -32767, 32767));
}

} // namespace

void AudioStreamPrivate::pushAccompaniment(const short *samples, int count)
{
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> guard(accompanimentLock);
    SampleBuffer *buffer = nullptr;
    if (int(accompanimentQueue.size()) >= MaxAccompaniment) {
        // Full: the producer runs ahead of the microphone, drop the oldest packet. Checked
        // first: a buffer coming back from mixing may sit in the free list meanwhile.
        buffer = accompanimentQueue.front();
        accompanimentQueue.erase(accompanimentQueue.begin());
    } else if (!accompanimentFree.empty()) {
        buffer = accompanimentFree.back();
        accompanimentFree.pop_back();
    } else {
        buffer = new SampleBuffer(count);
    }
    buffer->assign(samples, count);
    accompanimentQueue.push_back(buffer);
    if (int(accompanimentQueue.size()) >= MaxAccompaniment)
        accompanimentReady = true;
}

SampleBuffer *AudioStreamPrivate::takeAccompaniment()
{
    std::lock_guard<std::mutex> guard(accompanimentLock);
    // Consumption starts once three packets wait and goes on until the queue runs dry, so
    // the queue absorbs the jitter between the producer's clock and the microphone's.
    if (!accompanimentQueue.empty() && accompanimentReady) {
        SampleBuffer *buffer = accompanimentQueue.front();
        accompanimentQueue.erase(accompanimentQueue.begin());
        return buffer;
    }
    if (accompanimentQueue.empty())
        accompanimentReady = false;
    return nullptr;
}

void AudioStreamPrivate::recycleAccompaniment(SampleBuffer *buffer)
{
    std::lock_guard<std::mutex> guard(accompanimentLock);
    accompanimentFree.push_back(buffer);
}

void AudioStreamPrivate::mixAccompaniment(short *samples, int count)
{
    std::lock_guard<std::recursive_mutex> guard(engineLock);
    SampleBuffer *accompaniment = takeAccompaniment();
    // On the mixer road with system sound from the same card, the microphone stream itself
    // already carries the stereo mix.
    const bool microphoneCarriesMix = !loopbackRoad && settings.source == 1;
    if (!microphoneCarriesMix) {
        const int available = accompaniment ? std::min(count, accompaniment->count) : 0;
        if (settings.mode == 2) {
            if (available > 0)
                std::memcpy(samples, accompaniment->data(), size_t(available) * sizeof(short));
            std::fill(samples + available, samples + count, short(0));
        } else if (settings.mode == 3) {
            const short *mix = available > 0 ? accompaniment->data() : nullptr;
            for (int i = 0; i < available; ++i)
                samples[i] = saturatedSum(samples[i], mix[i]);
        }
    }
    if (accompaniment)
        recycleAccompaniment(accompaniment);
}

void AudioStreamPrivate::onCaptureBuffer(const short *input, unsigned long frames)
{
    // The channel is called with no engine lock held; the work buffers and the encoder are
    // this thread's alone.
    std::lock_guard<std::recursive_mutex> calling(callbackLock);
    IAudioCaptureChannel *channel;
    {
        std::lock_guard<std::recursive_mutex> guard(engineLock);
        channel = captureChannel;
    }
    if (!channel)
        return;
    const int samples = int(frames) * 2;
    work.assign(input, samples); // a null input is silence
    if (int(aacOutput.size()) < samples)
        aacOutput.resize(size_t(samples));
    auto *packet = reinterpret_cast<unsigned char *>(aacOutput.data());

    mixAccompaniment(work.data(), samples);

    const float volume = channel->volume();
    if (volume < 0.1f) {
        channel->on_pcm_buffer(nullptr, 0, 16, 2);
        packet[0] = 0; // the silence packet
        channel->on_aac_buffer(packet, 1, samples, double(sonvia::engineClockMicroseconds()));
        return;
    }
    if (volume < 0.99f)
        sampleops::scale(work.data(), work.data(), samples, volume);
    channel->on_pcm_buffer(work.data(), samples, 16, 2);

    int length = 0;
    const int result
        = encoder.encode(work.data(), samples, aacOutput.data(), int(aacOutput.size()), length);
    if (result > 0 && length > 0 && length <= int(aacOutput.size())) {
        {
            std::lock_guard<std::recursive_mutex> guard(engineLock);
            encoderFailures.success(encoderLog);
        }
        channel->on_aac_buffer(packet, length, samples, double(sonvia::engineClockMicroseconds()));
    } else if (const char *text = encodeFailureText(result)) {
        std::lock_guard<std::recursive_mutex> guard(engineLock);
        encoderFailures.failure(encoderLog, text, result);
    }
}
