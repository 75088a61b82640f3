#pragma once
#include <sonvia/sonvia_global.h>

#include <vector>

// A growable buffer of 16-bit samples: `count` valid samples in storage of `capacity()`.
// Storage only grows, so a buffer sized once is reused without allocating.
class SONVIA_AUTOTEST_EXPORT SampleBuffer {
public:
    SampleBuffer() = default;
    explicit SampleBuffer(int capacity) { reserve(capacity); }

    // Grows the storage to at least n samples; new storage is zero.
    void reserve(int n);
    // Copies n samples (zeros when `samples` is null) and sets the count to n.
    void assign(const short *samples, int n);

    short *data() { return m_storage.data(); }
    const short *data() const { return m_storage.data(); }
    int capacity() const { return int(m_storage.size()); }

    int count = 0;

private:
    std::vector<short> m_storage;
};

// Sample arithmetic of the playback path. These run on every output buffer, so they work on
// several samples at a time where the processor allows; the results are exactly those of the
// plain per-sample expressions given with each.
namespace sampleops {

// Planar float audio (full scale ±1) to interleaved 16-bit:
// out[f * channels + c] = round-to-nearest(planes[c][f] × 32768) limited to -32768..32767.
SONVIA_AUTOTEST_EXPORT void interleave(
    const float *const *planes, int channels, int frames, short *out);

// out[i] = short(float(in[i]) × gain), truncated toward zero; `gain` is at most 1. `in` and
// `out` may be the same buffer.
SONVIA_AUTOTEST_EXPORT void scale(const short *in, short *out, int count, float gain);

// to[i] = float(in[i]).
SONVIA_AUTOTEST_EXPORT void widen(float *to, const short *in, int count);

// sum[i] += float(in[i]).
SONVIA_AUTOTEST_EXPORT void accumulate(float *sum, const short *in, int count);

// out[i] = trunc(sum[i] × gain) limited to -32767..32767.
SONVIA_AUTOTEST_EXPORT void mixDown(const float *sum, short *out, int count, float gain);

} // namespace sampleops
