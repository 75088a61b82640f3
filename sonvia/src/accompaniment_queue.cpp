#include "accompaniment_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The latency seen at each take wobbles with the scheduling of both threads and with how the
// server's periods fall against the packets; the steering follows its average over some
// seconds.
constexpr double SmoothingSeconds = 4;
// Near the latency held, the average still sways with jitter: one side holds a packet back for
// tens of seconds and then hands it over, a server's period beats against the packet length.
// In that band the rate answers only gently, hundredths of a percent, so jitter changes
// neither the pitch nor the audio's place. The band is narrower below the latency held, where
// two late packets must still find something queued (see LatencyMargin).
constexpr double BandAbovePackets = 1;
constexpr double BandBelowPackets = 0.5;
// Rate adjustment per packet of smoothed excess latency (enough to damp the slow loop that the
// integral below makes), and per packet beyond the band, where the clocks have drifted apart
// for real or audio was lost on one side.
constexpr double GentleGain = 0.0006;
constexpr double FirmGain = 0.004;
// Per second and packet of excess: the rate learns a steady drift in two or three minutes (a
// drift of 0.05 %, more than between two sound cards, from within the band), while a packet of
// jitter held for half a minute moves it by some 0.01 %.
constexpr double IntegralGain = 4e-6;
// A schedule is learnt over blocks of this many seconds: long enough to see a call on time,
// short enough that clocks a little apart move it by little.
constexpr double ScheduleBlockSeconds = 1;
// A consumer more than LostPackets behind its schedule for this long is not catching up.
constexpr double LostAfterSeconds = 0.5;
constexpr double LostPackets = 2;
// What the producer may have in hand since its last delivery counts up to this many packets;
// a producer silent for longer has stopped, and the queue runs dry.
constexpr double MostInHand = 3;

short between(float t, short at, short next)
{
    return short(std::lrint(float(at) + t * float(next - at)));
}

} // namespace

AccompanimentQueue::AccompanimentQueue(int packetFrames, int sampleRate)
    : m_packetFrames(std::max(packetFrames, 1))
    , m_sampleRate(std::max(sampleRate, 1))
    , m_capacity(m_packetFrames * CapacityPackets)
    , m_target(m_packetFrames * (LatencyPackets + LatencyMargin))
    , m_ring(size_t(m_capacity) * Channels)
    , m_held(m_target)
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
    // Learnt at every take, mixing or not, so that it is known when a take starts.
    m_consumerLate = m_consumer.late(
        frames, now, m_sampleRate, frames + m_capacity, LostPackets * m_packetFrames);
    if (!m_mixing && m_count < StartPackets * m_packetFrames) {
        std::fill_n(out, size_t(frames) * Channels, short(0));
        return 0;
    }
    const double hand = inHand(now);
    const double measured = latency(hand);
    // What was queued when the consumer's buffer was due: a consumer held up finds more, and
    // takes it in the buffers that follow at once.
    const double due = m_count + std::min(hand, 0.0);
    if (!m_mixing || due > CeilingPackets * m_packetFrames + (m_held - m_target)) {
        // (Re)starts at the latency to be held: silence for the part the queue lacks, or the
        // oldest audio dropped where it holds more (the consumer was away).
        if (!m_mixing && m_ranDry)
            m_held = std::clamp(measured, m_held, m_target + MostRaisePackets * m_packetFrames);
        m_ranDry = false;
        m_mixing = true;
        const double excess = measured - m_held;
        if (excess > 0)
            dropOldest(int(std::lround(excess)));
        else
            m_silenceOwed = int(std::lround(-excess));
        m_smoothedLatency = m_held;
    } else {
        steer(measured, frames / double(m_sampleRate));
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
        m_ranDry = true;
        m_silenceOwed = 0;
        return copied;
    }

    if (m_adjustment == 0 && m_phase == 0) {
        for (int i = 0; i < frames; ++i)
            std::memcpy(out + size_t(i) * Channels, frameAt(i), Channels * sizeof(short));
    } else {
        // Linear interpolation: the encoder keeps only what lies below about 3.5 kHz, where
        // it loses less than 0.3 dB against a finer one, at a fraction of the cost.
        // Every frame read lies within the queue (`needed` above): only the ring's wrap is
        // minded.
        const short *ring = m_ring.data();
        const auto frame = [&](int index) {
            int at = m_read + index;
            if (at >= m_capacity)
                at -= m_capacity;
            return ring + size_t(at) * Channels;
        };
        for (int i = 0; i < frames; ++i) {
            const double position = m_phase + i * step;
            const int at = int(position);
            const float t = float(position - at);
            const short *here = frame(at);
            const short *next = frame(at + 1);
            for (int c = 0; c < Channels; ++c)
                out[size_t(i) * Channels + size_t(c)] = between(t, here[c], next[c]);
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
    m_ranDry = false;
    m_held = m_target;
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
    int at = m_read + std::min(index, m_count - 1);
    if (at >= m_capacity) // the ring wraps at most once: no division per frame
        at -= m_capacity;
    return m_ring.data() + size_t(at) * Channels;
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

double AccompanimentQueue::Schedule::late(
    int frames, Clock::time_point now, int sampleRate, double away, double lost)
{
    const double gap = std::chrono::duration<double>(now - m_last).count() * sampleRate;
    if (m_block < 0 || gap > away || gap < 0)
        startAt(now);
    m_last = now;
    m_frames += frames;
    const double behind
        = std::chrono::duration<double>(now - m_epoch).count() - m_frames / sampleRate;
    if (std::chrono::duration<double>(now - m_blockStart).count() >= ScheduleBlockSeconds) {
        m_block = (m_block + 1) % Blocks;
        m_earliest[m_block] = behind;
        m_blockStart = now;
    }
    m_earliest[m_block] = std::min(m_earliest[m_block], behind);
    const double late
        = std::max(behind - *std::min_element(std::begin(m_earliest), std::end(m_earliest)), 0.0);
    // Held up, a consumer catches up within moments; one that stays far behind lost the audio
    // of the gap (a server drops what a client does not read in time): it is on time again,
    // from here on, and the latency it gained is taken up like audio lost on its side.
    if (late * sampleRate <= lost) {
        m_farBehind = false;
    } else if (!m_farBehind) {
        m_farBehind = true;
        m_farBehindSince = now;
    } else if (std::chrono::duration<double>(now - m_farBehindSince).count() > LostAfterSeconds) {
        startAt(now);
        return 0;
    }
    return late;
}

void AccompanimentQueue::Schedule::startAt(Clock::time_point now)
{
    m_block = 0;
    m_epoch = now;
    m_frames = 0;
    m_blockStart = now;
    m_farBehind = false;
    std::fill(std::begin(m_earliest), std::end(m_earliest), std::numeric_limits<double>::infinity());
}

double AccompanimentQueue::inHand(Clock::time_point now) const
{
    // What the producer has captured since its last delivery, up to when the consumer's buffer
    // was due; less than nothing where the consumer is held up and deliveries came meanwhile
    // (at a take's start, even more than the queue holds: the consumer's buffer was due before
    // the producer started, and silence makes up the difference).
    // (A delivery comes once its audio is there, never early: its own moment is when that
    // audio was due, near enough.) Whole frames, so that a consumer in step with the producer
    // reads exactly one frame per frame.
    const double seconds
        = std::chrono::duration<double>(now - m_lastPush).count() - m_consumerLate;
    return std::clamp(
        std::round(seconds * m_sampleRate), -double(m_capacity), MostInHand * m_packetFrames);
}

double AccompanimentQueue::latency(double inHand) const
{
    return m_silenceOwed + m_count - m_phase + inHand;
}

void AccompanimentQueue::steer(double latency, double seconds)
{
    m_smoothedLatency
        += (latency - m_smoothedLatency) * std::min(seconds / SmoothingSeconds, 1.0);
    const double excess = (m_smoothedLatency - m_held) / m_packetFrames;
    const double beyond = excess > 0 ? std::max(excess - BandAbovePackets, 0.0)
                                     : std::min(excess + BandBelowPackets, 0.0);
    m_integral = std::clamp(
        m_integral + IntegralGain * excess * seconds, -MaxRateAdjustment, MaxRateAdjustment);
    const double wanted = std::clamp(GentleGain * excess + FirmGain * beyond + m_integral,
        -MaxRateAdjustment, MaxRateAdjustment);
    const double most = MaxRateSlew * seconds;
    m_adjustment += std::clamp(wanted - m_adjustment, -most, most);
}
