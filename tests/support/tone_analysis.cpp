/*
 * Measures tones in recorded PCM and makes test sines. Samples first become mono floats scaled to
 * ±1, which the measurements take. Frequency and the share of energy near a tone come from one
 * windowed power spectrum, the power at a single frequency from a recurrence without a transform,
 * and breaks in a steady tone from its phase and level in short overlapping windows. Signals too
 * short to measure give empty or zero results rather than errors.
 */
#include "tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace testsupport {

namespace {
constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 transform without scaling; the size must be a power of two. Elements are first
// put in bit-reversed order, then combined in blocks of 2, 4, 8 and so on up to the full length.
void fft(std::vector<std::complex<double>> &a)
{
    const size_t n = a.size();
    // `j` counts with its bits reversed: for n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only
    // when i < j moves each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * kPi / double(len);
        const std::complex<double> wlen(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j];
                const auto v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
}

// Hann-windowed power spectrum of the first power-of-two block of the signal.
std::vector<double> powerSpectrum(const std::vector<float> &mono)
{
    // The largest power of two that fits, at most 262144: 10000 samples use the first 8192. Under
    // 64 the empty result tells callers there is no spectrum.
    size_t n = 1;
    while (n * 2 <= mono.size() && n < (1u << 18))
        n *= 2;
    if (n < 64)
        return {};
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
        a[i] = mono[i] * w;
    }
    fft(a);
    // The input is real, so the upper half would only mirror these bins.
    std::vector<double> power(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        power[i] = std::norm(a[i]);
    return power;
}
} // namespace

std::vector<float> toMono(const int16_t *samples, size_t frames, int channels, int channel)
{
    std::vector<float> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        // A negative `channel` averages all channels instead of picking one.
        if (channel >= 0) {
            mono[f] = samples[f * channels + channel] / 32768.0f;
        } else {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += samples[f * channels + c];
            mono[f] = sum / (32768.0f * channels);
        }
    }
    return mono;
}

double rmsDb(const std::vector<float> &mono)
{
    if (mono.empty())
        return -200;
    double sum = 0;
    for (float s : mono)
        sum += double(s) * s;
    const double rms = std::sqrt(sum / double(mono.size()));
    // Silence has no logarithm, so -200 stands for it, as for an empty signal. A full-scale sine
    // gives about -3 dB.
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

double tonePower(const std::vector<float> &mono, double sampleRate, double frequency)
{
    if (mono.empty())
        return 0;
    // Goertzel's recurrence: one frequency's power from two running values, and the frequency need
    // not fall on a transform bin.
    const double coeff = 2 * std::cos(2 * kPi * frequency / sampleRate);
    double s1 = 0, s2 = 0;
    for (float x : mono) {
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    const double n = double(mono.size());
    // Scaled to the sine's mean power, amplitude squared over two: about 0.125 for amplitude 0.5,
    // whatever the length.
    return 2 * power / (n * n);
}

double toneShare(const std::vector<float> &mono, double sampleRate, double frequency, double bandHz)
{
    const auto power = powerSpectrum(mono);
    if (power.empty())
        return 0;
    // The spectrum holds half the block, hence the doubling: 4096 bins at 44100 Hz are about 5.4
    // Hz apart.
    const double binHz = sampleRate / double(power.size() * 2);
    double total = 0, band = 0;
    // Bin 0, the constant offset, is left out of both sums.
    for (size_t i = 1; i < power.size(); ++i) {
        total += power[i];
        if (std::abs(double(i) * binHz - frequency) <= bandHz)
            band += power[i];
    }
    return total > 0 ? band / total : 0;
}

ToneReport analyse(const std::vector<float> &mono, double sampleRate)
{
    ToneReport report;
    report.levelDb = rmsDb(mono);
    const auto power = powerSpectrum(mono);
    // Too short or too quiet to name a tone: the level is still reported and the frequency keeps
    // its default.
    if (power.size() < 4 || report.levelDb < -90)
        return report;
    // Starting at bin 1 skips the constant offset and also keeps `peak - 1` below in range.
    size_t peak = 1;
    for (size_t i = 2; i < power.size(); ++i)
        if (power[i] > power[peak])
            peak = i;
    double offset = 0;
    if (peak + 1 < power.size()) {
        // Parabolic interpolation on log power for a sub-bin estimate.
        const double a = std::log(power[peak - 1] + 1e-30), b = std::log(power[peak] + 1e-30),
                     c = std::log(power[peak + 1] + 1e-30);
        const double denom = a - 2 * b + c;
        // Equal neighbours give no offset; otherwise it leans to the stronger one. Logs 1, 3, 2
        // give a denominator of -3 and an offset of about +0.17 bins.
        if (denom != 0)
            offset = 0.5 * (a - c) / denom;
    }
    report.frequency = (double(peak) + offset) * sampleRate / double(power.size() * 2);
    return report;
}

std::vector<size_t> phaseJumps(const std::vector<float> &mono, double sampleRate,
                               double frequency, double phaseTolerance)
{
    // The tone's phase and level in overlapping Hann windows, against a reference sine
    // counted from the signal's start: a steady tone keeps its phase from window to window.
    constexpr size_t Window = 512;
    constexpr size_t Hop = 128;
    // At least 2048 samples, which give 13 windows, so the medians below have values to work on.
    if (mono.size() < Window * 4 || frequency <= 0)
        return {};
    std::vector<double> weights(Window);
    double weightSum = 0;
    for (size_t n = 0; n < Window; ++n) {
        weights[n] = 0.5 - 0.5 * std::cos(2 * kPi * double(n) / double(Window - 1));
        weightSum += weights[n];
    }
    const double omega = 2 * kPi * frequency / sampleRate;
    std::vector<double> phases;
    std::vector<double> levels;
    for (size_t start = 0; start + Window <= mono.size(); start += Hop) {
        std::complex<double> sum;
        for (size_t n = 0; n < Window; ++n) {
            const double angle = omega * double(start + n);
            sum += weights[n] * double(mono[start + n])
                * std::complex<double>(std::cos(angle), -std::sin(angle));
        }
        phases.push_back(std::arg(sum));
        // Dividing by the sum of the weights undoes the window's taper, leaving roughly the tone's
        // amplitude.
        levels.push_back(2 * std::abs(sum) / weightSum);
    }
    // Phase moves compared between windows that do not overlap, so a break shows whole.
    constexpr size_t Lag = Window / Hop;
    // Brings an angle into ±π, so that a move from 3.1 to -3.1 counts as about 0.08 and not -6.2.
    auto wrap = [](double angle) { return std::remainder(angle, 2 * kPi); };
    std::vector<double> steps(phases.size() - Lag);
    for (size_t k = Lag; k < phases.size(); ++k)
        steps[k - Lag] = wrap(phases[k] - phases[k - Lag]);
    // Takes a copy because nth_element reorders it. A median is not pulled away by the few windows
    // that hold a break.
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    // A tone slightly off `frequency` moves its phase equally at each step: 1 Hz off at 44100 Hz
    // is about 0.07 radians per 512 samples. Subtracting this keeps it from passing for a break.
    const double drift = median(steps);
    const double level = median(levels);
    // A break moves the phase by more than noise ever does, or takes a good part of the
    // level away in the windows that hold it.
    constexpr double LevelTolerance = 0.8;
    std::vector<size_t> jumps;
    size_t lastFlagged = 0;
    bool flaggedBefore = false;
    for (size_t k = 0; k < levels.size(); ++k) {
        // The first four windows have no earlier one to compare with, so only their level can flag
        // them.
        const bool phaseBreak
            = k >= Lag && std::abs(wrap(steps[k - Lag] - drift)) > phaseTolerance;
        const bool levelBreak = levels[k] < LevelTolerance * level;
        if (!phaseBreak && !levelBreak)
            continue;
        // The windows that overlap one break count once.
        if (!flaggedBefore || k - lastFlagged > 2 * Lag)
            jumps.push_back(k * Hop);
        // Moved on for uncounted windows too, so a run of flagged windows stays one break until
        // more than eight window steps (1024 samples) separate two of them. The position returned
        // is the start of the run's first window.
        lastFlagged = k;
        flaggedBefore = true;
    }
    return jumps;
}

// `startFrame` carries the phase over: a second block that starts at the first one's length
// continues the same sine without a step.
std::vector<int16_t> makeSine(double frequency, double amplitude, size_t frames, int channels,
                              double sampleRate, size_t startFrame)
{
    std::vector<int16_t> out(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        const double v = amplitude * 32767.0 *
                         std::sin(2 * kPi * frequency * double(f + startFrame) / sampleRate);
        // Clamped before the cast, since an amplitude above 1 would leave the 16-bit range.
        const auto s = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
        for (int c = 0; c < channels; ++c)
            out[f * channels + c] = s;
    }
    return out;
}

} // namespace testsupport
