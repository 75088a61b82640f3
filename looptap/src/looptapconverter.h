#pragma once
// Turns the captured output of the sound server (its own rate, channel count and sample
// type) into chunks of the caller's format: one resampler per channel, input that the
// resamplers did not take and samples of an unfinished chunk wait for the next packet.
#include "looptap_global.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ILooptapBuffer;

class LOOPTAP_AUTOTEST_EXPORT LooptapConverter {
public:
    enum class SampleType { Int16, Float32 };

    LooptapConverter() = default;
    ~LooptapConverter();
    LooptapConverter(const LooptapConverter &) = delete;
    LooptapConverter &operator=(const LooptapConverter &) = delete;

    // Opens one resampler per source channel with the factor rate / sourceRate.
    // `bits` 16 asks for 16-bit chunks (needs Int16 input), 32 for float chunks (needs
    // Float32 input); other combinations are accepted and leave every packet unused.
    bool open(int sourceRate, int sourceChannels, SampleType sourceType, int rate, int channels,
        int frameSamples, int bits, ILooptapBuffer *sink);
    void close();
    bool isOpen() const { return !m_resamplers.empty(); }

    // The captured output now comes at another rate or channel count (the capture moved to
    // another device): new resamplers, while the unfinished chunk is kept, so the chunks go
    // on without a gap of their own. Source bytes not yet taken are of the old layout and
    // are dropped. False (and closed) when the values are unusable.
    bool changeSource(int sourceRate, int sourceChannels);

    // One captured packet of interleaved source samples. Returns false when the channels'
    // resamplers disagree, which ends the capture.
    bool convert(const void *data, size_t bytes);

    // The chunking step on its own: `frames` resampled frames of the first two source
    // channels (`right` null for a mono source) go into the chunk, and every full chunk
    // is delivered.
    void writeFrames(const float *left, const float *right, int frames);

    // Samples of the unfinished chunk, waiting for the next packet.
    int pendingSamples() const { return m_pending; }
    // Source bytes that the resamplers have not taken yet.
    size_t carriedBytes() const { return m_input.size(); }
    double factor() const { return m_factor; }

private:
    bool openResamplers(int sourceRate, int sourceChannels);
    void closeResamplers();
    template <typename Sample> bool convertPacket(const void *data, size_t bytes);
    void writeInt16(const float *left, const float *right, int frames);
    void writeFloat(const float *left, const float *right, int frames);

    std::vector<void *> m_resamplers;
    double m_factor = 1.0;
    int m_rate = 0;
    int m_sourceChannels = 0;
    SampleType m_sourceType = SampleType::Int16;
    int m_channels = 2;
    int m_frameSamples = 0;
    int m_bits = 16;
    bool m_usable = false;
    ILooptapBuffer *m_sink = nullptr;

    std::vector<uint8_t> m_input;
    std::vector<int16_t> m_chunk16;
    std::vector<float> m_chunkFloat;
    int m_pending = 0;
    std::vector<float> m_in[2];
    std::vector<float> m_out[2];
};
