#include "accompaniment_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The latency seen at each take wobbles with the scheduling of both threads; the steering
// follows its average over some 30 takes (1.5 s at 2048 frames).
constexpr double Smoothing = 1.0 / 32;
// Rate adjustment per packet of smoothed excess latency, and per packet and take of its sum:
// a loop settling in some 250 takes (12 s), so that a producer 0.5 % off moves the latency
// by half a packet before the rate has caught up, and a drift of 0.05 %, more than between
// two sound cards, by a twentieth.
constexpr double ProportionalGain = 0.006;
constexpr double IntegralGain = 1.8e-5;
// A latency more than this many packets from its average for StepTakes takes in a row is a
// step: audio lost by one side.
constexpr double StepPackets = 1;
constexpr int StepTakes = 8;
// What the producer may have in hand since its last delivery counts up to this many packets;
// a producer silent for longer has stopped, and the queue runs dry.
constexpr double MostInHand = 3;

short cubic(double t, int before, int at, int next, int after)
{
    // Catmull-Rom: passes through the samples, so a ratio of exactly 1 copies them.
    const double value = at
        + 0.5 * t
            * (next - before
                + t
                    * (2.0 * before - 5.0 * at + 4.0 * next - after
                        + t * (3.0 * (at - next) + after - before)));
    return short(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

AccompanimentQueue::AccompanimentQueue(int packetFrames, int sampleRate)
    : m_packetFrames(std::max(packetFrames, 1))
    , m_sampleRate(std::max(sampleRate, 1))
    , m_capacity(m_packetFrames * CapacityPackets)
    , m_target(m_packetFrames * (LatencyPackets + LatencyMargin))
    , m_ring(size_t(m_capacity) * Channels)
{
}

void AccompanimentQueue::push(const short *samples, int count, Clock::time_point now)
{
    int frames = std::max(count, 0) / Channels;
    if (frames == 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (frames > m_capacity) {
        if (samples)
            samples += size_t(frames - m_capacity) * Channels;
        frames = m_capacity;
    }
    if (m_count + frames > m_capacity)
        dropOldest(m_count + frames - m_capacity);
    int write = (m_read + m_count) % m_capacity;
    for (int left = frames; left > 0;) {
        const int run = std::min(left, m_capacity - write);
        short *to = m_ring.data() + size_t(write) * Channels;
        if (samples) {
            std::memcpy(to, samples, size_t(run) * Channels * sizeof(short));
            samples += size_t(run) * Channels;
        } else {
            std::fill_n(to, size_t(run) * Channels, short(0));
        }
        left -= run;
        write = (write + run) % m_capacity;
    }
    m_count += frames;
    m_lastPush = now;
}

int AccompanimentQueue::take(short *out, int frames, Clock::time_point now)
{
    if (frames <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_mixing && m_count < StartPackets * m_packetFrames) {
        std::fill_n(out, size_t(frames) * Channels, short(0));
        return 0;
    }
    const double measured = latency(now);
    // A latency that stays a packet away from its average for several takes is no jitter:
    // audio was lost on one side (a producer or the microphone overran). Stepping back to the
    // latency held at once keeps the two in time; steering would chase the step for many
    // seconds with an audible change of pitch.
    m_stepTakes = m_mixing && std::abs(measured - m_smoothedLatency) > StepPackets * m_packetFrames
        ? m_stepTakes + 1
        : 0;
    if (!m_mixing || m_count > CeilingPackets * m_packetFrames || m_stepTakes >= StepTakes) {
        // (Re)starts at the latency to be held: silence for the part the queue lacks, or the
        // oldest audio dropped where it holds more (the consumer was away).
        m_mixing = true;
        const double excess = measured - m_target;
        if (excess > 0)
            dropOldest(int(std::lround(excess)));
        else
            m_silenceOwed = int(std::lround(-excess));
        m_smoothedLatency = m_target;
        m_stepTakes = 0;
    } else {
        steer(measured);
    }
    const int silence = std::min(m_silenceOwed, frames);
    m_silenceOwed -= silence;
    std::fill_n(out, size_t(silence) * Channels, short(0));
    return read(out + size_t(silence) * Channels, frames - silence);
}

int AccompanimentQueue::read(short *out, int frames)
{
    if (frames <= 0)
        return 0;
    const double step = 1 + m_adjustment;
    const double last = m_phase + (frames - 1) * step;
    const double end = m_phase + frames * step;
    const int lastWhole = int(last);
    const int needed = std::max(lastWhole + (last > lastWhole ? 2 : 1), int(end));
    if (m_count < needed) {
        // Ran dry: what is left goes out as it is, then silence until StartPackets are
        // queued again.
        const int copied = std::min(m_count, frames);
        for (int i = 0; i < copied; ++i)
            std::memcpy(out + size_t(i) * Channels, frameAt(i), Channels * sizeof(short));
        std::fill(out + size_t(copied) * Channels, out + size_t(frames) * Channels, short(0));
        m_phase = 0;
        dropOldest(copied);
        m_mixing = false;
        m_silenceOwed = 0;
        return copied;
    }

    if (m_adjustment == 0 && m_phase == 0) {
        for (int i = 0; i < frames; ++i)
            std::memcpy(out + size_t(i) * Channels, frameAt(i), Channels * sizeof(short));
    } else {
        for (int i = 0; i < frames; ++i) {
            const double position = m_phase + i * step;
            const int at = int(position);
            const double t = position - at;
            const short *x[4] = { frameAt(at - 1), frameAt(at), frameAt(at + 1), frameAt(at + 2) };
            for (int c = 0; c < Channels; ++c)
                out[size_t(i) * Channels + size_t(c)]
                    = cubic(t, x[0][c], x[1][c], x[2][c], x[3][c]);
        }
    }
    const int advance = std::min(int(end), m_count);
    m_phase = end - int(end);
    dropOldest(advance);
    return frames;
}

void AccompanimentQueue::restart()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_read = 0;
    m_count = 0;
    std::fill(std::begin(m_previous), std::end(m_previous), short(0));
    m_phase = 0;
    m_lastPush = {};
    m_mixing = false;
    m_stepTakes = 0;
    m_silenceOwed = 0;
    m_smoothedLatency = 0;
    m_integral = 0;
    m_adjustment = 0;
}

int AccompanimentQueue::queuedFrames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

bool AccompanimentQueue::mixing() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mixing;
}

double AccompanimentQueue::rateAdjustment() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_adjustment;
}

const short *AccompanimentQueue::frameAt(int index) const
{
    // Before the queue: the frame last read. Past its end (only the interpolation's last
    // neighbour, when the queue is nearly dry): the newest frame.
    if (index < 0 || m_count == 0)
        return m_previous;
    index = std::min(index, m_count - 1);
    return m_ring.data() + size_t((m_read + index) % m_capacity) * Channels;
}

void AccompanimentQueue::dropOldest(int frames)
{
    frames = std::min(frames, m_count);
    if (frames <= 0)
        return;
    std::memcpy(m_previous, frameAt(frames - 1), sizeof m_previous);
    m_read = (m_read + frames) % m_capacity;
    m_count -= frames;
}

double AccompanimentQueue::latency(Clock::time_point now) const
{
    // Whole frames, so that a consumer in step with the producer reads exactly one frame
    // per frame.
    const double inHand
        = std::round(std::chrono::duration<double>(now - m_lastPush).count() * m_sampleRate);
    return m_silenceOwed + m_count - m_phase + std::clamp(inHand, 0.0, MostInHand * m_packetFrames);
}

void AccompanimentQueue::steer(double latency)
{
    m_smoothedLatency += (latency - m_smoothedLatency) * Smoothing;
    const double excess = (m_smoothedLatency - m_target) / m_packetFrames;
    m_integral
        = std::clamp(m_integral + IntegralGain * excess, -MaxRateAdjustment, MaxRateAdjustment);
    m_adjustment
        = std::clamp(ProportionalGain * excess + m_integral, -MaxRateAdjustment, MaxRateAdjustment);
}
