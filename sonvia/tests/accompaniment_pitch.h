#pragma once
// How steady a recorded tone's pitch is: its phase in blocks of 10 ms against a reference sine
// counted from the recording's start. A rate that reads the accompaniment a little fast or slow
// turns the phase at a steady pace; a packet dropped or repeated steps it at once.
#include <algorithm>
#include <cmath>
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

// `frequency` best fills each block with whole cycles (1 kHz at 44.1 kHz: 10 per block), so
// the tone's own phase does not leak into the measure. Steps beyond `stepBound` rad and swings
// beyond `centsBound` land in `bad`.
inline Wobble measure(const std::vector<float> &mono, double rate, double frequency,
    double stepBound, double centsBound)
{
    Wobble w;
    const size_t block = size_t(std::lround(rate / 100));
    const double omega = 2 * M_PI * frequency / rate;
    std::vector<double> phases;
    for (size_t start = 0; start + block <= mono.size(); start += block) {
        double re = 0;
        double im = 0;
        for (size_t n = start; n < start + block; ++n) {
            re += mono[n] * std::cos(omega * double(n));
            im -= mono[n] * std::sin(omega * double(n));
        }
        phases.push_back(std::atan2(im, re));
    }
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

} // namespace accompanimentpitch
