/*
 * Grows and fills 16-bit sample buffers and does the arithmetic that converts, scales and mixes
 * samples. In a build with SSE2, the public functions of sampleops give the bulk of the work to an
 * AVX2 or SSE2 form chosen by hasAvx2, which returns the index where it stopped; a scalar loop
 * goes on from there. A mix runs in a fixed order: widen() sets the float sum from the first
 * channel, accumulate() adds the others, and mixDown() applies the gain and returns to 16 bits.
 */
#include "samplebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Never shrinks and leaves count alone. Growing may move the storage, so pointers into it must be
// fetched again afterwards.
void SampleBuffer::reserve(int n)
{
    if (n > capacity())
        m_storage.resize(size_t(n), 0);
}

// A null source gives n samples of silence, and a negative n is taken as 0.
void SampleBuffer::assign(const short *samples, int n)
{
    n = std::max(n, 0);
    reserve(n);
    if (samples)
        std::memcpy(m_storage.data(), samples, size_t(n) * sizeof(short));
    else
        std::fill_n(m_storage.begin(), n, short(0));
    count = n;
}

namespace sampleops {

namespace {

constexpr float FullScale = 32768.0f;

// A decoder fed damaged data may hand back NaN or infinities: NaN is silence, the rest is
// limited to the 16-bit range before rounding.
short toSample(float value)
{
    float x = value * FullScale;
    if (std::isnan(x))
        x = 0;
    // 0.5 becomes 16384; 1.0 would be 32768, one more than a short holds, and is limited to 32767.
    x = std::min(std::max(x, -32768.0f), 32767.0f);
    return short(std::nearbyint(x));
}

// Unlike toSample, this cuts towards zero and limits evenly to 32767 either way. Two samples of
// 30000 and 20000 sum to 50000: a gain of 0.5 gives 25000, a gain of 1 gives 32767.
short mixedSample(float sum, float gain)
{
    return short(std::clamp(std::trunc(sum * gain), -32767.0f, 32767.0f));
}

// The vector forms below give the scalar results exactly: the same single-precision
// operations, conversions that round with the current rounding mode (to nearest, as
// std::nearbyint does) or truncate, and limits applied before converting, which is the same
// as after because the limits are whole numbers. Each returns how many items it did; the
// plain loops finish the rest. AVX2 is used when the processor has it, SSE2 otherwise.
#if defined(__SSE2__)

// Every x86-64 processor has SSE2; AVX2 is looked up once when the library loads.
bool detectAvx2()
{
    // Needed because this runs during static initialisation, possibly before the compiler's
    // runtime has filled in its processor data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Reads as false until it is initialised, so an earlier call takes the SSE2 road.
const bool hasAvx2 = detectAvx2();

inline __m128i toSamples4(const float *in)
{
    __m128 x = _mm_mul_ps(_mm_loadu_ps(in), _mm_set1_ps(FullScale));
    // The comparison is all ones for a number and zero for NaN, so the AND clears NaN lanes. It
    // must come before the limits: _mm_min_ps returns its second operand for NaN, which would make
    // it full level.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    // Limiting comes before the conversion because a float beyond the 32-bit range converts to the
    // lowest integer, turning a huge positive value into a negative peak.
    x = _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32768.0f));
    return _mm_cvtps_epi32(x);
}

inline __m128 lowToFloat(__m128i v)
{
    // Unpacking v with itself puts each sample in both halves of a 32-bit lane; the arithmetic
    // shift then keeps the upper copy with its sign, so 0xFFFE (-2) becomes 0xFFFFFFFE.
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}

inline __m128 highToFloat(__m128i v)
{
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
}

inline __m128i load8(const short *in)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
}

inline void store8(short *out, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
}

int interleaveStereoSse2(const float *left, const float *right, int frames, short *out)
{
    int f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m128i l = toSamples4(left + f);
        const __m128i r = toSamples4(right + f);
        // The unpacks give l0 r0 l1 r1 and l2 r2 l3 r3, which pack into eight shorts in order. The
        // index f counts frames, hence 2 * f in the output.
        store8(out + 2 * f, _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r)));
    }
    return f;
}

int interleaveMonoSse2(const float *in, int frames, short *out)
{
    int f = 0;
    for (; f + 8 <= frames; f += 8)
        store8(out + f, _mm_packs_epi32(toSamples4(in + f), toSamples4(in + f + 4)));
    return f;
}

int scaleSse2(const short *in, short *out, int count, float gain)
{
    const __m128 g = _mm_set1_ps(gain);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // The whole block is loaded before it is stored at the same offset, so in and out may be
        // the same buffer, as PlayerDecoder::decode() passes them.
        const __m128i v = load8(in + i);
        const __m128i low = _mm_cvttps_epi32(_mm_mul_ps(lowToFloat(v), g));
        const __m128i high = _mm_cvttps_epi32(_mm_mul_ps(highToFloat(v), g));
        store8(out + i, _mm_packs_epi32(low, high));
    }
    return i;
}

int widenSse2(float *to, const short *in, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = load8(in + i);
        _mm_storeu_ps(to + i, lowToFloat(v));
        _mm_storeu_ps(to + i + 4, highToFloat(v));
    }
    return i;
}

int accumulateSse2(float *sum, const short *in, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = load8(in + i);
        _mm_storeu_ps(sum + i, _mm_add_ps(_mm_loadu_ps(sum + i), lowToFloat(v)));
        _mm_storeu_ps(sum + i + 4, _mm_add_ps(_mm_loadu_ps(sum + i + 4), highToFloat(v)));
    }
    return i;
}

int mixDownSse2(const float *sum, short *out, int count, float gain)
{
    const __m128 g = _mm_set1_ps(gain);
    auto toSamples = [g](const float *from) {
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(from), g);
        // The limits match mixedSample, so a sample comes out the same whether the vector form or
        // the scalar loop handles it.
        return _mm_cvttps_epi32(
            _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32767.0f)));
    };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        store8(out + i, _mm_packs_epi32(toSamples(sum + i), toSamples(sum + i + 4)));
    return i;
}

// Lets a single function use AVX2 while the rest of the file is built for the ordinary target.
// Such functions may only be called when hasAvx2 is true; another processor would stop on an
// illegal instruction.
#define SAMPLEOPS_AVX2 __attribute__((target("avx2")))

// 256-bit packs work within each 128-bit half; this puts the four 64-bit quarters back in
// order after packing two vectors of eight.
SAMPLEOPS_AVX2 inline __m256i inOrder(__m256i packed)
{
    // 0xD8 picks quarters 0, 2, 1, 3. Packing a and b leaves a0-3 b0-3 a4-7 b4-7, and swapping the
    // middle two gives a0-7 b0-7.
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

SAMPLEOPS_AVX2 inline __m256i toSamples8(const float *in)
{
    __m256 x = _mm256_mul_ps(_mm256_loadu_ps(in), _mm256_set1_ps(FullScale));
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_max_ps(_mm256_min_ps(x, _mm256_set1_ps(32767.0f)), _mm256_set1_ps(-32768.0f));
    return _mm256_cvtps_epi32(x);
}

SAMPLEOPS_AVX2 inline __m256 toFloat8(const short *in)
{
    // Reads eight shorts, half a 256-bit register, since each one widens to a 32-bit float.
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(load8(in)));
}

SAMPLEOPS_AVX2 inline void store16(short *out, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
}

SAMPLEOPS_AVX2 int interleaveStereoAvx2(
    const float *left, const float *right, int frames, short *out)
{
    int f = 0;
    for (; f + 8 <= frames; f += 8) {
        const __m256i l = toSamples8(left + f);
        const __m256i r = toSamples8(right + f);
        // Within each half: l0 r0 l1 r1 | l2 r2 l3 r3, already in order after packing.
        store16(out + 2 * f,
            _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r)));
    }
    return f;
}

SAMPLEOPS_AVX2 int interleaveMonoAvx2(const float *in, int frames, short *out)
{
    int f = 0;
    for (; f + 16 <= frames; f += 16)
        store16(out + f, inOrder(_mm256_packs_epi32(toSamples8(in + f), toSamples8(in + f + 8))));
    return f;
}

SAMPLEOPS_AVX2 int scaleAvx2(const short *in, short *out, int count, float gain)
{
    const __m256 g = _mm256_set1_ps(gain);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i low = _mm256_cvttps_epi32(_mm256_mul_ps(toFloat8(in + i), g));
        const __m256i high = _mm256_cvttps_epi32(_mm256_mul_ps(toFloat8(in + i + 8), g));
        store16(out + i, inOrder(_mm256_packs_epi32(low, high)));
    }
    return i;
}

SAMPLEOPS_AVX2 int widenAvx2(float *to, const short *in, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(to + i, toFloat8(in + i));
    return i;
}

SAMPLEOPS_AVX2 int accumulateAvx2(float *sum, const short *in, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(sum + i, _mm256_add_ps(_mm256_loadu_ps(sum + i), toFloat8(in + i)));
    return i;
}

SAMPLEOPS_AVX2 int mixDownAvx2(const float *sum, short *out, int count, float gain)
{
    const __m256 g = _mm256_set1_ps(gain);
    // A lambda's body is a function of its own, so it needs the attribute too before it can use
    // AVX2 intrinsics.
    auto toSamples = [g](const float *from) SAMPLEOPS_AVX2 {
        const __m256 x = _mm256_mul_ps(_mm256_loadu_ps(from), g);
        return _mm256_cvttps_epi32(
            _mm256_max_ps(_mm256_min_ps(x, _mm256_set1_ps(32767.0f)), _mm256_set1_ps(-32767.0f)));
    };
    int i = 0;
    for (; i + 16 <= count; i += 16)
        store16(out + i, inOrder(_mm256_packs_epi32(toSamples(sum + i), toSamples(sum + i + 8))));
    return i;
}

#undef SAMPLEOPS_AVX2

#endif

} // namespace

// Writes frames * channels samples, one frame after another. Three or more channels have no vector
// form, so f stays 0 and the loop does it all; with 10 stereo frames, either vector form does 8
// and the loop does frames 8 and 9.
void interleave(const float *const *planes, int channels, int frames, short *out)
{
    int f = 0;
#if defined(__SSE2__)
    if (channels == 2) {
        f = hasAvx2 ? interleaveStereoAvx2(planes[0], planes[1], frames, out)
                    : interleaveStereoSse2(planes[0], planes[1], frames, out);
    } else if (channels == 1) {
        f = hasAvx2 ? interleaveMonoAvx2(planes[0], frames, out)
                    : interleaveMonoSse2(planes[0], frames, out);
    }
#endif
    for (int c = 0; c < channels; ++c) {
        for (int i = f; i < frames; ++i)
            out[i * channels + c] = toSample(planes[c][i]);
    }
}

// Cuts towards zero without limiting first, so the gain must keep each product within 16 bits; a
// gain from 0 to 1 does.
void scale(const short *in, short *out, int count, float gain)
{
    int i = 0;
#if defined(__SSE2__)
    i = hasAvx2 ? scaleAvx2(in, out, count, gain) : scaleSse2(in, out, count, gain);
#endif
    for (; i < count; ++i)
        out[i] = short(float(in[i]) * gain);
}

void widen(float *to, const short *in, int count)
{
    int i = 0;
#if defined(__SSE2__)
    i = hasAvx2 ? widenAvx2(to, in, count) : widenSse2(to, in, count);
#endif
    for (; i < count; ++i)
        to[i] = float(in[i]);
}

// The sum must already hold values for count items, as widen() leaves it. Floats hold whole
// numbers exactly up to 2^24, so adding up to 512 full-scale channels loses nothing, and their
// order does not matter.
void accumulate(float *sum, const short *in, int count)
{
    int i = 0;
#if defined(__SSE2__)
    i = hasAvx2 ? accumulateAvx2(sum, in, count) : accumulateSse2(sum, in, count);
#endif
    for (; i < count; ++i)
        sum[i] += float(in[i]);
}

// Limiting happens here, after the gain, so channels whose sum passes the 16-bit range are not
// clipped if the gain brings it back.
void mixDown(const float *sum, short *out, int count, float gain)
{
    int i = 0;
#if defined(__SSE2__)
    i = hasAvx2 ? mixDownAvx2(sum, out, count, gain) : mixDownSse2(sum, out, count, gain);
#endif
    for (; i < count; ++i)
        out[i] = mixedSample(sum[i], gain);
}

} // namespace sampleops
