#pragma once
// How steady a recorded tone's pitch is: its phase in blocks of 10 ms against a reference sine
// counted from the recording's start. A rate that reads the accompaniment a little fast or slow
// turns the phase at a steady pace; a packet dropped or repeated steps it at once.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace accompanimentpitch {

struct Wobble {
    double largestStep = 0; // rad, between neighbouring 10 ms blocks, beyond the usual step
    size_t stepAt = 0; // frame where it was
    double largestSwing = 0; // cents, the pitch over 100 ms against the recording's own
    size_t swingAt = 0;
    std::vector<size_t> bad; // frames of blocks beyond either bound
};

inline double wrap(double angle)
{
    return std::remainder(angle, 2 * M_PI);
}

inline size_t blockFrames(double rate)
{
    return size_t(std::lround(rate / 100));
}

// The tone in each 10 ms block, against a reference sine counted from the recording's start.
inline std::vector<std::complex<double>> blocks(
    const std::vector<float> &mono, double rate, double frequency)
{
    const size_t block = blockFrames(rate);
    const double omega = 2 * M_PI * frequency / rate;
    std::vector<std::complex<double>> values;
    for (size_t start = 0; start + block <= mono.size(); start += block) {
        double re = 0;
        double im = 0;
        for (size_t n = start; n < start + block; ++n) {
            re += mono[n] * std::cos(omega * double(n));
            im -= mono[n] * std::sin(omega * double(n));
        }
        values.emplace_back(re, im);
    }
    return values;
}

// `frequency` best fills each block with whole cycles (1 kHz at 44.1 kHz: 10 per block), so
// the tone's own phase does not leak into the measure. Steps beyond `stepBound` rad and swings
// beyond `centsBound` land in `bad`.
inline Wobble measure(const std::vector<float> &mono, double rate, double frequency,
    double stepBound, double centsBound)
{
    Wobble w;
    const size_t block = blockFrames(rate);
    std::vector<double> phases;
    for (const auto &value : blocks(mono, rate, frequency))
        phases.push_back(std::arg(value));
    if (phases.size() < 20)
        return w;
    std::vector<double> steps(phases.size() - 1);
    for (size_t k = 1; k < phases.size(); ++k)
        steps[k - 1] = wrap(phases[k] - phases[k - 1]);
    // The recording's own pace: both ends of a server run on its one clock, but the test's
    // reference sine need not match the player's exactly.
    std::vector<double> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    constexpr size_t Window = 10; // blocks: 100 ms
    const double centsPerRad
        = 1200 / std::log(2.0) / (2 * M_PI * frequency * Window * block / rate);
    double sum = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        const double step = std::abs(steps[k] - usual);
        if (step > w.largestStep) {
            w.largestStep = step;
            w.stepAt = (k + 1) * block;
        }
        sum += steps[k] - usual;
        if (k >= Window)
            sum -= steps[k - Window] - usual;
        const double cents = k + 1 >= Window ? std::abs(sum) * centsPerRad : 0;
        if (cents > w.largestSwing) {
            w.largestSwing = cents;
            w.swingAt = (k + 1) * block;
        }
        if (step > stepBound || cents > centsBound)
            w.bad.push_back((k + 1) * block);
    }
    return w;
}

// A stretch of a recording where a steady tone's audio has a gap, in frames: [from, to).
struct Gap {
    size_t from = 0;
    size_t to = 0;
};

// Where a steady tone lost some of its audio (its phase moves against the tone's own pace, and
// stays moved) or had silence put in (it drops out). However short the gap, the phase after it
// differs unless the frames lost make whole cycles of the tone. Each side's phase is taken over
// several blocks, the block of the gap left out: a blip of one block, such as another sound's
// step leaves in this tone's measure, moves neither side by much.
inline std::vector<Gap> gaps(
    const std::vector<float> &mono, double rate, double frequency, double phaseBound)
{
    constexpr size_t Side = 5; // blocks
    const size_t block = blockFrames(rate);
    std::vector<std::complex<double>> values = blocks(mono, rate, frequency);
    std::vector<Gap> found;
    if (values.size() < 4 * Side)
        return found;
    std::vector<double> steps;
    std::vector<double> sizes;
    for (size_t k = 0; k < values.size(); ++k) {
        sizes.push_back(std::abs(values[k]));
        if (k > 0)
            steps.push_back(std::arg(values[k] * std::conj(values[k - 1])));
    }
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
    const double usual = steps[steps.size() / 2];
    std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
    const double size = sizes[sizes.size() / 2];
    // Turned back by the tone's own pace: where nothing was lost, all point the same way.
    for (size_t k = 0; k < values.size(); ++k)
        values[k] *= std::polar(1.0, -usual * double(k));
    std::vector<bool> broken(values.size(), false);
    for (size_t k = 0; k < values.size(); ++k) {
        // A block half silent: another sound's step leaves no more than a third of this
        // tone's size in its measure.
        if (std::abs(values[k]) < 0.55 * size) {
            broken[k] = true;
            continue;
        }
        if (k < Side || k + Side >= values.size())
            continue;
        std::complex<double> before;
        std::complex<double> after;
        for (size_t j = 1; j <= Side; ++j) {
            before += values[k - j];
            after += values[k + j];
        }
        broken[k] = std::abs(std::arg(after * std::conj(before))) > phaseBound;
    }
    for (size_t k = 0; k < broken.size();) {
        if (!broken[k]) {
            ++k;
            continue;
        }
        const size_t first = k;
        while (k < broken.size() && broken[k])
            ++k;
        found.push_back({ first * block, k * block });
    }
    return found;
}

} // namespace accompanimentpitch
