/*
 * Resamples interleaved packets to the output rate and hands the sink chunks of exactly
 * m_frameSamples samples. A packet goes from convert() through convertPacket(), which splits it
 * into one float stream per channel, to writeFrames(), which clamps, mixes or duplicates channels
 * and fills the chunk. Two remainders survive between packets: source bytes in m_input and
 * finished samples counted by m_pending. open() must succeed before convert() does anything, and a
 * non-empty m_resamplers is what counts as open.
 */
#include "looptapconverter.h"

#include "looptap/looptap.h"

#include <libresample.h>

#include <algorithm>
#include <cstring>

namespace {

// Truncated toward zero and kept within [-32767, 32767]; -32768 is never produced, so a
// later negation or mix cannot overflow.
int toInt16(float value)
{
    // NaN is the one value unequal to itself; it would pass both range checks below, and
    // converting it to int is undefined.
    if (value != value)
        return 0;
    if (value >= 32767.f)
        return 32767;
    if (value <= -32767.f)
        return -32767;
    return int(value);
}

float toUnit(float value)
{
    if (value != value)
        return 0.f;
    return std::clamp(value, -1.f, 1.f);
}

} // namespace

LooptapConverter::~LooptapConverter()
{
    close();
}

bool LooptapConverter::open(int sourceRate, int sourceChannels, SampleType sourceType, int rate,
    int channels, int frameSamples, int bits, ILooptapBuffer *sink)
{
    // Closing first means that a refused open() leaves the converter closed, not running with its
    // former settings.
    close();
    if (rate <= 0 || channels < 1 || channels > 2 || frameSamples <= 0 || !sink)
        return false;
    // Set before openResamplers(), which derives the factor from it.
    m_rate = rate;
    if (!openResamplers(sourceRate, sourceChannels))
        return false;
    m_sourceType = sourceType;
    m_channels = channels;
    m_frameSamples = frameSamples;
    m_bits = bits;
    m_sink = sink;
    m_usable = (bits == 16 && sourceType == SampleType::Int16)
        || (bits == 32 && sourceType == SampleType::Float32);
    m_input.clear();
    m_pending = 0;
    // Sized in samples, not frames: 4096 with two channels holds 2048 frames.
    if (bits == 32)
        m_chunkFloat.assign(size_t(frameSamples), 0.f);
    else
        m_chunk16.assign(size_t(frameSamples), 0);
    return true;
}

bool LooptapConverter::changeSource(int sourceRate, int sourceChannels)
{
    if (!isOpen())
        return false;
    // Not close(): that would also reset m_pending and m_usable, losing the unfinished chunk.
    closeResamplers();
    m_input.clear();
    if (openResamplers(sourceRate, sourceChannels))
        return true;
    close();
    return false;
}

bool LooptapConverter::openResamplers(int sourceRate, int sourceChannels)
{
    if (sourceRate <= 0 || sourceChannels <= 0)
        return false;
    // Output frames per source frame: 48000 Hz to 44100 Hz gives 0.91875.
    m_factor = double(m_rate) / double(sourceRate);
    for (int k = 0; k < sourceChannels; ++k) {
        void *resampler = resample_open(1, m_factor, m_factor);
        if (!resampler) {
            // A partly filled list would make isOpen() true, so the resamplers opened so far are
            // released.
            closeResamplers();
            return false;
        }
        m_resamplers.push_back(resampler);
    }
    m_sourceChannels = sourceChannels;
    return true;
}

void LooptapConverter::closeResamplers()
{
    for (void *resampler : m_resamplers)
        resample_close(resampler);
    m_resamplers.clear();
}

// Samples of an unfinished chunk are discarded, not delivered. Calling this again is harmless.
void LooptapConverter::close()
{
    closeResamplers();
    m_input.clear();
    m_pending = 0;
    m_usable = false;
}

bool LooptapConverter::convert(const void *data, size_t bytes)
{
    if (!isOpen())
        return false;
    if (!m_usable || !data || bytes == 0)
        return true;
    if (m_sourceType == SampleType::Int16)
        return convertPacket<int16_t>(data, bytes);
    return convertPacket<float>(data, bytes);
}

template <typename Sample> bool LooptapConverter::convertPacket(const void *data, size_t bytes)
{
    const size_t frameBytes = size_t(m_sourceChannels) * sizeof(Sample);
    const auto *begin = static_cast<const uint8_t *>(data);
    // Appending to the carried bytes lets a frame split between packets be completed. With 16-bit
    // stereo, 10 bytes make two frames and leave 2 bytes waiting.
    m_input.insert(m_input.end(), begin, begin + bytes);
    const size_t frames = m_input.size() / frameBytes;
    if (frames == 0)
        return true;

    // Only the first two channels (front left and right) are resampled; the others are
    // dropped.
    const int channels = std::min(m_sourceChannels, 2);
    const int inCount = int(frames);
    const int outCapacity = inCount + 1024;
    int produced[2] = { 0, 0 };
    int used[2] = { 0, 0 };
    for (int k = 0; k < channels; ++k) {
        if (m_in[k].size() < frames)
            m_in[k].resize(frames);
        if (m_out[k].size() < size_t(outCapacity))
            m_out[k].resize(size_t(outCapacity));
        const uint8_t *source = m_input.data() + size_t(k) * sizeof(Sample);
        float *in = m_in[k].data();
        for (size_t i = 0; i < frames; ++i, source += frameBytes) {
            Sample sample;
            // Copied bytewise because the byte buffer is not an array of Sample. The value keeps
            // its scale, so 16-bit input stays within ±32768, as toInt16() expects.
            std::memcpy(&sample, source, sizeof sample);
            in[i] = float(sample);
        }
        // The 0 says that more input follows, so the resampler keeps its state for the next
        // packet.
        produced[k] = resample_process(m_resamplers[size_t(k)], m_factor, in, inCount, 0, &used[k],
            m_out[k].data(), outCapacity);
        if (produced[k] < 0 || used[k] < 0 || used[k] > inCount)
            return false;
    }
    // Both channels share one m_input and are paired by index, so they must advance in step.
    if (channels == 2 && (produced[0] != produced[1] || used[0] != used[1]))
        return false;

    m_input.erase(m_input.begin(), m_input.begin() + ptrdiff_t(size_t(used[0]) * frameBytes));
    writeFrames(m_out[0].data(), channels == 2 ? m_out[1].data() : nullptr, produced[0]);
    return true;
}

void LooptapConverter::writeFrames(const float *left, const float *right, int frames)
{
    if (frames <= 0 || m_frameSamples <= 0 || !m_sink)
        return;
    if (m_bits == 32)
        writeFloat(left, right, frames);
    else
        writeInt16(left, right, frames);
}

void LooptapConverter::writeInt16(const float *left, const float *right, int frames)
{
    int16_t *chunk = m_chunk16.data();
    int position = m_pending;
    auto put = [&](int value) {
        chunk[position++] = int16_t(value);
        // The same buffer is refilled from the start after delivery, so its contents hold only
        // until the next samples are written.
        if (position == m_frameSamples) {
            m_sink->on_pcm_buffer(chunk, m_frameSamples, 16, m_channels);
            position = 0;
        }
    };
    for (int j = 0; j < frames; ++j) {
        const int l = toInt16(left[j]);
        const int r = right ? toInt16(right[j]) : l;
        // A mono source is duplicated for stereo output; a stereo source is averaged for mono, so
        // 1000 and -500 give 250.
        if (m_channels == 1) {
            put(right ? (l + r) / 2 : l);
        } else {
            put(l);
            put(r);
        }
    }
    m_pending = position;
}

void LooptapConverter::writeFloat(const float *left, const float *right, int frames)
{
    float *chunk = m_chunkFloat.data();
    int position = m_pending;
    auto put = [&](float value) {
        chunk[position++] = value;
        if (position == m_frameSamples) {
            // The float chunk travels behind the 16-bit pointer of the interface.
            m_sink->on_pcm_buffer(reinterpret_cast<short *>(chunk), m_frameSamples, 32, m_channels);
            position = 0;
        }
    };
    for (int j = 0; j < frames; ++j) {
        const float l = toUnit(left[j]);
        const float r = right ? toUnit(right[j]) : l;
        if (m_channels == 1) {
            put(right ? (l + r) * 0.5f : l);
        } else {
            put(l);
            put(r);
        }
    }
    // Kept for the next call, which continues the chunk at this position.
    m_pending = position;
}
