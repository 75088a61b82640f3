#include "accompaniment_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Seconds = std::chrono::duration<double>;

// A timeline learns from blocks of this many seconds; with AccompanimentQueue::Timeline's
// blocks it spans more than half a minute, longer than a busy server takes to fall behind by
// a packet and catch up again.
constexpr double TimelineBlockSeconds = 4;
// A side later than this many packets for this long lost that audio.
constexpr double LostPackets = 1.25;
constexpr double LostAfterSeconds = 0.2;
// A side far behind is told lost or caught up within about this long; meanwhile the other's
// steps wait for it.
constexpr double JudgingSeconds = 0.5;
// A side that comes this much less late than it was since it fell behind is catching up.
constexpr double CatchingUpSeconds = 0.01;
// How late a side usually is against its line, averaged over about this long.
constexpr double UsualLateSeconds = 2;
// The error of the latency is averaged over this long for the small correction below.
constexpr double SmoothingSeconds = 2;
// Within this many packets of the latency held the rate corrects nothing: the sync needs no
// better, and a rate that chased it would be heard.
constexpr double CorrectionBandPackets = 0.1;
// Beyond the band, the rate corrects by this much per frame of error, up to MostCorrection:
// hundreds of frames are worked off over minutes, at a few thousandths of a cent.
constexpr double CorrectionGain = 1e-7;
constexpr double MostCorrection = 0.00005;
// The drift is the slope of the latency over blocks of this many seconds, learnt once
// SettleBlocks have passed since mixing started (both timelines have seen their earliest
// calls by then) and MinDriftBlocks are at hand.
constexpr double DriftBlockSeconds = 4;
constexpr int SettleBlocks = 2;
constexpr int MinDriftBlocks = 4;
// For this long after mixing starts, both lines may still move earlier.
constexpr double SettleSeconds = 4;
constexpr int MostRebasePackets = 3;
// A consumer back after longer than this many packets, or than the queue has room to wait for
// it, was away, and starts anew. (One back sooner may have been held, and then catch up with
// a burst: its line tells.)
constexpr int AwayPackets = 20;
// A wait between two calls longer than this is a hold; a server holds both sides for at most
// this long (after longer, both start anew).
constexpr double HeldSeconds = 0.1;
constexpr double HeldAtMostSeconds = 5;
// Calls closer together than this came from one wake-up; the median of this many waits between
// wake-ups at least tells a side's interval. A stream just opened may wake a packet late, with
// two at once, several times in its first half second: a median of fewer waits takes that for a
// longer quantum, and the latency held grows by a step, to shrink by another ten seconds on.
constexpr double OneWakeSeconds = 0.002;
constexpr int LeastGaps = 11;
// Both sides that fell behind within this long of each other, and were then told to have
// lost audio, were paused together by their server: it stopped both clocks alike, and neither
// lost anything against the other.
constexpr double PausedTogetherSeconds = 0.06;
// A shorter latency is taken up once it has done for this long.
constexpr double ShorterAfterSeconds = 10;
// At a loss, the latency held follows what no loss explains up to this many packets either
// way; beyond, it is made up with the loss.
constexpr double FollowPackets = 3;
// After a wait longer than HeldSeconds, a side whose calls over this long all come more than
// SmallLossPackets late lost that audio, however little: on long quanta a short stall may cost
// a single quantum, less than the lateness a busy machine brings. (Packets and quanta of
// different sizes make the lateness sweep a quantum over half a second: what this shorter look
// takes for lost beyond the truth, the watch over SweepSeconds that follows gives back.)
// Unless the side's wake-ups meanwhile come further apart than WiderWakes times as before: the
// server's quantum grew, which the latency held takes up.
constexpr double WatchSeconds = 0.3;
// Once a loss is taken up, the calls are watched over a whole sweep: the line's move is known to
// a few frames by its end.
constexpr double SweepSeconds = 0.6;
constexpr double WiderWakes = 1.5;
// A wait counts so when it is this many of the side's wake-ups (two at once is usual), and the
// calls are watched over this many wake-ups at least.
constexpr double HeldWakes = 2.2;
constexpr double WatchWakes = 7;
constexpr double SmallLossPackets = 0.4;

short between(float t, short at, short next)
{
    return short(std::lrint(float(at) + t * float(next - at)));
}

short scaled(short sample, float gain)
{
    return short(std::lrint(float(sample) * gain));
}

} // namespace

AccompanimentQueue::AccompanimentQueue(int packetFrames, int sampleRate)
    : m_packetFrames(std::max(packetFrames, 1))
    , m_sampleRate(std::max(sampleRate, 1))
    , m_capacity(m_packetFrames * CapacityPackets)
    , m_target(m_packetFrames * (LatencyPackets + LatencyMargin))
    , m_fade(std::max(1, int(std::lround(FadeSeconds * m_sampleRate))))
    , m_ring(size_t(m_capacity) * Channels)
    , m_base(m_target)
{
}

void AccompanimentQueue::push(const short *samples, int count, Clock::time_point now)
{
    int frames = std::max(count, 0) / Channels;
    if (frames == 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const double silent = Seconds(now - m_producer.last()).count();
    if (m_producer.started() && silent > StoppedSeconds
        && !m_consumer.heldDuring(m_producer.last(), now)) {
        // The producer stopped: its audio starts anew. (A server that held both sides as long
        // stopped neither: what it held comes now, and the line tells a hold from a loss.)
        m_producer.restart();
        m_started = false;
        m_mixing = false;
        m_skew = 0;
    }
    m_producer.note(frames, now, m_sampleRate,
        (LostPackets * m_packetFrames + m_base - m_target) / m_sampleRate,
        // (Small losses are told on the microphone's side only: a producer's thread may wake
        // at any pace.)
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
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
}

int AccompanimentQueue::take(short *out, int frames, Clock::time_point now, bool alone)
{
    if (frames <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Learnt at every take, mixing or not, so that it is known when a take starts.
    // A consumer away for long starts anew, unless the server held the producer as long.
    const bool serverHeld = m_producer.heldDuring(m_consumer.last(), now);
    m_consumer.note(frames, now, m_sampleRate,
        (LostPackets * m_packetFrames + m_base - m_target) / m_sampleRate,
        SmallLossPackets * m_packetFrames / m_sampleRate,
        serverHeld ? HeldAtMostSeconds
                   : std::max(double(frames + AwayPackets * m_packetFrames), m_capacity - m_held)
                / m_sampleRate);
    const Clock::time_point due = m_consumer.dueAt(m_consumer.frames(), m_sampleRate);
    const double step = 1 + m_adjustment;
    if (!m_started) {
        if (!m_producer.started() || m_count < StartPackets * m_packetFrames) {
            std::fill_n(out, size_t(frames) * Channels, short(0));
            return 0;
        }
        start(latency(due));
    } else {
        if (!alone && m_aloneExtra != 0) {
            // The microphone is heard again: back in sync with it.
            if (m_mixing)
                dropWithCrossfade(int(std::lround(m_aloneExtra)));
            else
                m_skew -= m_aloneExtra;
            m_held -= m_aloneExtra;
            m_aloneExtra = 0;
        }
        adaptLatency(now);
        pairLosses(due);
        const double error = latency(due) - m_held;
        const bool changed = m_producer.changes() + m_consumer.changes() != m_changesMadeUp;
        // A watch of the microphone's calls that ends after a step has seen a whole sweep of
        // their lateness: a change of its line since (a loss that was less than it first
        // seemed) is known to a few frames by then, and made up however small.
        const bool refining = m_consumer.watches() != m_watchesSeen
            && m_consumer.watches() == m_refineAt && changed
            && std::abs(linesMoved() - m_movedMadeUp) > CorrectionBandPackets * m_packetFrames;
        m_watchesSeen = m_consumer.watches();
        const double moved = linesMoved();
        if (m_mixing && error > 0 && m_seconds < SettleSeconds) {
            // Either side's earliest calls are still being learnt: a line that moves earlier
            // tells a latency that was longer from the start, and is kept as it is.
            m_held = std::min(m_held + error, m_base + MostRebasePackets * m_packetFrames);
            m_movedMadeUp = moved;
        } else if (m_producer.fellBehindWithin(now, JudgingSeconds)
            || m_consumer.fellBehindWithin(now, JudgingSeconds)) {
            // A side is still being judged: a server that stops serving both sides drops some
            // of each, and the two losses are made up as one step once both are told. (One that
            // stays behind, catching up slowly, holds the other's steps back no longer.)
        } else if (error > StepPackets * m_packetFrames
            || (error < -StepPackets * m_packetFrames
                && (changed || (!m_mixing && m_count > 0 && !m_producer.farBehind())))
            || refining) {
            // Audio lost on one side, or a consumer back from away: made up here and now. (Less
            // latency than held comes of a loss, or of a loss that turns out to have been a
            // hold: a consumer's calls that come earlier than ever otherwise only tell how
            // early they can be. But dry while audio still comes, with a producer on its line,
            // the reading is ahead of all the audio there is to come: the consumer read a
            // backlog, the producer lost its own, and nothing would ever be heard again.)
            m_changesMadeUp = m_producer.changes() + m_consumer.changes();
            m_refineAt = m_consumer.watching() ? m_consumer.watches() + 1 : -1;
            // What the latency did up to here says nothing of the drift any more.
            forgetSlope();
            double madeUp = error;
            if (changed || refining) {
                // A side lost audio: what it lost is what its line moved, and that alone is
                // made up. The rest of the error came of no loss (a line that crept while the
                // audio stayed in time, say, as a server's delivery does on long quanta):
                // making it up would move the sources apart, so the latency held follows it,
                // within FollowPackets of the usual one.
                const double usual = m_base + m_aloneExtra;
                const double held = std::clamp(m_held + error - (moved - m_movedMadeUp),
                    usual - FollowPackets * m_packetFrames, usual + FollowPackets * m_packetFrames);
                madeUp -= held - m_held;
                m_held = held;
            }
            m_movedMadeUp = moved;
            if (alone && m_mixing) {
                // Heard alone, the song goes on unbroken and the latency follows the step.
                const double taken = std::clamp(
                    madeUp, -m_aloneExtra, AloneExtraPackets * m_packetFrames - m_aloneExtra);
                m_aloneExtra += taken;
                m_held += taken;
                madeUp -= taken;
            }
            if (!m_mixing) {
                m_skew -= madeUp;
                (madeUp > 0 ? m_dropped : m_inserted) += std::lround(std::abs(madeUp));
            } else if (madeUp >= 0.5)
                dropWithCrossfade(int(std::lround(madeUp)));
            else if (madeUp <= -0.5)
                insertSilence(int(std::lround(-madeUp)));
        }
        if (!m_mixing) {
            // Dry: audio the producer delivered late is dropped up to where the reading is (a
            // producer far behind its line may yet turn out to have lost it instead), and the
            // audio goes on from there.
            if (m_skew < 0 && !m_producer.farBehind()) {
                const int dropped = std::min(int(std::lround(-m_skew)), m_count);
                dropOldest(dropped);
                m_skew += dropped;
                m_dropped += dropped;
            }
            if (m_skew > -0.5 && !m_producer.farBehind()
                && m_count + std::max(m_skew, 0.0) >= frames * step + 2) {
                m_skew = std::max(m_skew, 0.0);
                m_mixing = true;
                fadeIn();
            }
        }
        if (m_mixing)
            learn(latency(due) - m_held, frames / double(m_sampleRate));
    }
    m_readExtra += frames * m_adjustment;
    if (!m_mixing) {
        m_skew -= frames * step;
        std::fill_n(out, size_t(frames) * Channels, short(0));
        return 0;
    }
    const int silence = std::clamp(int(m_skew), 0, frames);
    m_skew -= silence;
    std::fill_n(out, size_t(silence) * Channels, short(0));
    return read(out + size_t(silence) * Channels, frames - silence);
}

void AccompanimentQueue::pairLosses(Clock::time_point due)
{
    const int losses = m_producer.losses() + m_consumer.losses();
    if (losses == m_lossesPaired || m_producer.losses() == 0 || m_consumer.losses() == 0)
        return;
    const double apart
        = std::abs(Seconds(m_producer.lossFellBehind() - m_consumer.lossFellBehind()).count());
    if (apart >= PausedTogetherSeconds)
        return;
    m_lossesPaired = losses;
    // Paused together, the two lost nothing: what is queued stays as it is. Each side may come
    // back later than before by its own amount (the server keeps more of one waiting): the
    // latency that follows is held.
    const double change = std::clamp(latency(due) - m_held, m_base - m_held,
        m_base + AloneExtraPackets * m_packetFrames - m_held);
    m_held += change;
    m_changesMadeUp = m_producer.changes() + m_consumer.changes();
    m_movedMadeUp = linesMoved();
    forgetSlope();
}

double AccompanimentQueue::linesMoved() const
{
    return (m_consumer.moved() - m_producer.moved()) * m_sampleRate;
}

void AccompanimentQueue::start(double latency)
{
    // The latency to be held: silence for the part the queue lacks, or the oldest audio
    // dropped where it holds more (the consumer was away).
    m_base = m_target + slack();
    m_held = m_base;
    m_aloneExtra = 0;
    m_shorterSince = {};
    const double excess = latency - m_held;
    if (excess > 0)
        dropOldest(int(std::lround(excess)));
    else
        m_skew = std::round(-excess);
    m_started = true;
    m_mixing = true;
    m_movedMadeUp = linesMoved();
    m_smoothedError = 0;
    m_readExtra = 0;
    m_seconds = 0;
    forgetSlope();
    m_settleBlocks = SettleBlocks;
}

void AccompanimentQueue::forgetSlope()
{
    m_blockSum = 0;
    m_blockSeconds = 0;
    m_blocks = 0;
    m_settleBlocks = 1;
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
        // Ran dry: what is left goes out as it is, then silence; the reading goes on meanwhile,
        // so that what comes late is dropped up to where it would be.
        const int copied = std::min(m_count, frames);
        for (int i = 0; i < copied; ++i)
            std::memcpy(out + size_t(i) * Channels, frameAt(i), Channels * sizeof(short));
        std::fill(out + size_t(copied) * Channels, out + size_t(frames) * Channels, short(0));
        m_phase = 0;
        dropOldest(copied);
        m_mixing = false;
        m_skew -= (frames - copied) * step;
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

void AccompanimentQueue::dropWithCrossfade(int frames)
{
    // Silence still owed goes first.
    const int owed = std::clamp(int(m_skew), 0, frames);
    m_skew -= owed;
    frames -= owed;
    frames = std::min(frames, m_count);
    if (frames <= 0)
        return;
    // The oldest frames fade into those `frames` later, which take their place.
    const int fade = std::min(m_fade, m_count - frames);
    for (int i = 0; i < fade; ++i) {
        const float in = (float(i) + 0.5f) / float(fade);
        const short *from = frameAt(i);
        short *to = ringAt(frames + i);
        for (int c = 0; c < Channels; ++c)
            to[c] = short(std::lrint(float(from[c]) * (1 - in) + float(to[c]) * in));
    }
    dropOldest(frames);
    m_dropped += frames;
}

void AccompanimentQueue::insertSilence(int frames)
{
    frames = std::min(frames, m_capacity - m_count);
    if (frames <= 0)
        return;
    // The oldest frames fade out and move `frames` ahead; silence follows them, then the
    // rest fades in.
    const int fade = std::min(m_fade, m_count);
    const int read = (m_read + m_capacity - frames) % m_capacity;
    for (int i = 0; i < fade; ++i) {
        const float out = 1 - (float(i) + 0.5f) / float(fade);
        const short *from = frameAt(i);
        short *to = m_ring.data() + size_t((read + i) % m_capacity) * Channels;
        for (int c = 0; c < Channels; ++c)
            to[c] = scaled(from[c], out);
    }
    for (int i = fade; i < fade + frames; ++i)
        std::fill_n(m_ring.data() + size_t((read + i) % m_capacity) * Channels, Channels, short(0));
    m_read = read;
    m_count += frames;
    for (int i = fade + frames; i < std::min(2 * fade + frames, m_count); ++i) {
        const float in = (float(i - fade - frames) + 0.5f) / float(m_fade);
        short *at = ringAt(i);
        for (int c = 0; c < Channels; ++c)
            at[c] = scaled(at[c], in);
    }
    m_inserted += frames;
}

void AccompanimentQueue::fadeIn()
{
    for (int i = 0; i < std::min(m_fade, m_count); ++i) {
        const float in = (float(i) + 0.5f) / float(m_fade);
        short *at = ringAt(i);
        for (int c = 0; c < Channels; ++c)
            at[c] = scaled(at[c], in);
    }
}

void AccompanimentQueue::restart()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_read = 0;
    m_count = 0;
    std::fill(std::begin(m_previous), std::end(m_previous), short(0));
    m_phase = 0;
    m_producer.restart();
    m_started = false;
    m_mixing = false;
    m_skew = 0;
    m_smoothedError = 0;
    m_drift = 0;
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

long AccompanimentQueue::droppedFrames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dropped;
}

long AccompanimentQueue::insertedFrames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_inserted;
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

short *AccompanimentQueue::ringAt(int index)
{
    int at = m_read + index;
    if (at >= m_capacity)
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

double AccompanimentQueue::slack() const
{
    return 2 * std::max(m_consumer.interval() * m_sampleRate - m_packetFrames, 0.0);
}

void AccompanimentQueue::adaptLatency(Clock::time_point now)
{
    const double wanted = m_target + slack();
    const double change = wanted - m_base;
    if (change > -StepPackets * m_packetFrames)
        m_shorterSince = {};
    else if (m_shorterSince == Clock::time_point {})
        m_shorterSince = now;
    // Longer at once, before the queue runs dry; shorter once it has done for a while.
    const bool longer = change > StepPackets * m_packetFrames;
    const bool shorter = m_shorterSince != Clock::time_point {}
        && Seconds(now - m_shorterSince).count() > ShorterAfterSeconds;
    if (!longer && !shorter)
        return;
    m_base = wanted;
    m_held += change;
    m_shorterSince = {};
    // A step, made up here: silence inserted or audio dropped, with a crossfade.
    const int frames = int(std::lround(std::abs(change)));
    if (!m_mixing) {
        m_skew += change;
        (change > 0 ? m_inserted : m_dropped) += frames;
    } else if (change > 0) {
        insertSilence(frames);
    } else {
        dropWithCrossfade(frames);
    }
    // What the latency did up to here says nothing of the drift any more.
    forgetSlope();
}

double AccompanimentQueue::latency(Clock::time_point due) const
{
    // What the producer had captured by the moment the consumer's buffer was due, less what
    // has been read; silence owed counts as queued.
    const double inHand = m_producer.framesBy(due, m_sampleRate) - m_producer.frames();
    return inHand + m_count - m_phase + m_skew;
}

void AccompanimentQueue::learn(double error, double seconds)
{
    m_smoothedError += (error - m_smoothedError) * std::min(seconds / SmoothingSeconds, 1.0);
    // The latency as it would have been read one frame per frame: its slope is the drift
    // alone (a step moves the latency and makes it up at once).
    const double unrated = error + m_readExtra;
    m_blockSum += unrated * seconds;
    m_blockSeconds += seconds;
    m_seconds += seconds;
    if (m_blockSeconds >= DriftBlockSeconds) {
        if (m_settleBlocks > 0) {
            --m_settleBlocks;
        } else {
            std::move(std::begin(m_blockTime) + 1, std::end(m_blockTime), std::begin(m_blockTime));
            std::move(std::begin(m_blockMean) + 1, std::end(m_blockMean), std::begin(m_blockMean));
            m_blockTime[DriftBlocks - 1] = m_seconds - m_blockSeconds / 2;
            m_blockMean[DriftBlocks - 1] = m_blockSum / m_blockSeconds;
            m_blocks = std::min(m_blocks + 1, DriftBlocks);
            if (m_blocks >= MinDriftBlocks) {
                // Least squares over the blocks at hand.
                double t = 0;
                double y = 0;
                for (int i = DriftBlocks - m_blocks; i < DriftBlocks; ++i) {
                    t += m_blockTime[i];
                    y += m_blockMean[i];
                }
                t /= m_blocks;
                y /= m_blocks;
                double ty = 0;
                double tt = 0;
                for (int i = DriftBlocks - m_blocks; i < DriftBlocks; ++i) {
                    ty += (m_blockTime[i] - t) * (m_blockMean[i] - y);
                    tt += (m_blockTime[i] - t) * (m_blockTime[i] - t);
                }
                m_drift = std::clamp(ty / tt / m_sampleRate, -MaxRateAdjustment, MaxRateAdjustment);
            }
        }
        m_blockSum = 0;
        m_blockSeconds = 0;
    }
    const double band = CorrectionBandPackets * m_packetFrames;
    const double off = m_smoothedError > band ? m_smoothedError - band
        : m_smoothedError < -band             ? m_smoothedError + band
                                              : 0;
    const double correction = std::clamp(off * CorrectionGain, -MostCorrection, MostCorrection);
    const double wanted = std::clamp(m_drift + correction, -MaxRateAdjustment, MaxRateAdjustment);
    const double most = MaxRateSlew * seconds;
    m_adjustment += std::clamp(wanted - m_adjustment, -most, most);
}

double AccompanimentQueue::Timeline::note(
    double frames, Clock::time_point now, double rate, double lost, double small, double away)
{
    const bool anew = !m_started || now < m_last || Seconds(now - m_last).count() > away;
    if (anew)
        startAt(now);
    const double gap = Seconds(now - m_last).count();
    if (!anew && gap > HeldSeconds) {
        m_heldFrom = m_last;
        m_heldTo = now;
        if (m_watchFrom == Clock::time_point {} && std::isfinite(small) && m_interval > 0
            && gap > HeldWakes * m_interval) {
            m_watchFrom = now;
            m_watchInterval = m_interval;
            m_watchUsualLate = m_usualLate;
            const double before = std::min(m_recentLate[0], m_recentLate[1]);
            m_watchLateBefore = std::isfinite(before) ? before : 0;
            restartWatch(now);
            m_watchSeconds = WatchSeconds;
        }
    }
    // (The server's quantum outlives a side that starts anew.)
    if (!anew && gap > OneWakeSeconds) {
        m_gaps[m_gap] = gap;
        m_gap = (m_gap + 1) % Gaps;
        m_gapsKnown = std::min(m_gapsKnown + 1, Gaps);
        if (m_gapsKnown >= LeastGaps) {
            double sorted[Gaps];
            std::copy_n(std::begin(m_gaps), m_gapsKnown, sorted);
            std::nth_element(sorted, sorted + m_gapsKnown / 2, sorted + m_gapsKnown);
            m_interval = sorted[m_gapsKnown / 2];
        }
    }
    m_last = now;
    m_frames += frames;
    const double behind = Seconds(now - m_epoch).count() - m_frames / rate;
    if (Seconds(now - m_blockStart).count() >= TimelineBlockSeconds) {
        m_block = (m_block + 1) % Blocks;
        m_least[m_block] = behind;
        m_blockStart = now;
    }
    const double before = least();
    m_least[m_block] = std::min(m_least[m_block], behind);
    if (behind < before && std::isfinite(before)) {
        // Earlier than ever: the calls before were later than they seemed, and a loss taken
        // up before was (in part) a hold after all.
        m_usualLate += before - behind;
        m_leastWhileBehind += before - behind;
        for (double &recent : m_recentLate)
            recent += before - behind;
        if (m_takenUp > 0) {
            const double back = std::min(m_takenUp, before - behind);
            m_takenUp -= back;
            m_moved -= back;
            ++m_changes;
        }
    }
    double late = behind - least();
    // Held up, a side catches up within moments; one that stays far behind its usual lateness
    // lost the audio of the gap (a server drops what a client does not read in time): its
    // line moves by the least it was behind meanwhile.
    if (late <= m_usualLate + lost) {
        if (m_farBehind)
            restartWatch(now);
        m_farBehind = false;
        // (At first, the mean of what was seen.)
        const double age = Seconds(now - m_epoch).count();
        m_usualLate
            += (late - m_usualLate) * std::min(gap / std::clamp(age, 0.001, UsualLateSeconds), 1.0);
    } else if (!m_farBehind) {
        m_farBehind = true;
        m_fellBehind = now;
        m_farBehindSince = now;
        m_leastWhileBehind = late;
    } else {
        // One that is catching up, however slowly, is not lost.
        if (late < m_leastWhileBehind - CatchingUpSeconds)
            m_farBehindSince = now;
        m_leastWhileBehind = std::min(m_leastWhileBehind, late);
        // (A line younger than UsualLateSeconds does not yet know what is usual.)
        if (Seconds(now - m_farBehindSince).count() > LostAfterSeconds
            && Seconds(now - m_epoch).count() > UsualLateSeconds) {
            takeLoss(m_leastWhileBehind, late, m_fellBehind, now);
            m_farBehind = false;
        }
    }
    if (m_watchFrom != Clock::time_point {} && !m_farBehind) {
        m_watchLeast = std::min(m_watchLeast, late);
        if (!anew && gap > OneWakeSeconds)
            ++m_watchWakes;
        const double watched = Seconds(now - m_watchFrom).count();
        if (watched >= std::max(m_watchSeconds, WatchWakes * m_watchInterval)) {
            // Calls that were all that late before the wait too (a stream that opened with a
            // backlog, say) lost nothing by coming as late after it. (Under `small`, what they
            // came late before is the sweep of quanta against packets: the line tells enough.)
            const double before = m_watchLateBefore > small ? m_watchLateBefore : 0;
            const double shift = m_watchLeast - before;
            const bool wider = m_watchInterval > 0 && m_watchWakes > 0
                && watched / m_watchWakes > WiderWakes * m_watchInterval;
            ++m_watches;
            if (shift > small && !wider && Seconds(now - m_epoch).count() > UsualLateSeconds) {
                m_usualLate = m_watchUsualLate;
                takeLoss(shift, late, m_watchFrom, now);
            } else {
                m_watchFrom = {};
            }
        }
    }
    if (Seconds(now - m_recentFrom).count() >= SweepSeconds) {
        m_recentLate[1] = m_recentLate[0];
        m_recentLate[0] = late;
        m_recentFrom = now;
    } else {
        m_recentLate[0] = std::min(m_recentLate[0], late);
    }
    return late;
}

void AccompanimentQueue::Timeline::takeLoss(
    double shift, double &late, Clock::time_point fellBehind, Clock::time_point now)
{
    for (double &least : m_least)
        least += shift;
    for (double &recent : m_recentLate)
        recent -= shift;
    late -= shift;
    m_takenUp += shift;
    m_moved += shift;
    ++m_changes;
    ++m_losses;
    m_lossFellBehind = fellBehind;
    // Watched on over a whole sweep after any loss: the line's move is known to a few frames
    // by its end.
    restartWatch(now);
    m_watchSeconds = SweepSeconds;
}

void AccompanimentQueue::Timeline::restartWatch(Clock::time_point now)
{
    if (m_watchFrom == Clock::time_point {})
        return;
    m_watchFrom = now;
    m_watchLeast = std::numeric_limits<double>::infinity();
    m_watchWakes = 0;
}

bool AccompanimentQueue::Timeline::heldDuring(Clock::time_point from, Clock::time_point to) const
{
    // One that covers half of [from, to], or that still goes on, held the side then.
    const double span = Seconds(to - from).count();
    if (!m_started || span > HeldAtMostSeconds)
        return false;
    if (Seconds(to - m_last).count() > span / 2)
        return true;
    const Clock::time_point start = std::max(m_heldFrom, from);
    const Clock::time_point end = std::min(m_heldTo, to);
    return end > start && Seconds(end - start).count() > span / 2;
}

bool AccompanimentQueue::Timeline::fellBehindWithin(Clock::time_point now, double seconds) const
{
    return m_farBehind && Seconds(now - m_fellBehind).count() < seconds;
}

double AccompanimentQueue::Timeline::framesBy(Clock::time_point now, double rate) const
{
    return (Seconds(now - m_epoch).count() - least()) * rate;
}

AccompanimentQueue::Clock::time_point AccompanimentQueue::Timeline::dueAt(
    double frames, double rate) const
{
    return m_epoch + std::chrono::duration_cast<Clock::duration>(Seconds(frames / rate + least()));
}

double AccompanimentQueue::Timeline::least() const
{
    return *std::min_element(std::begin(m_least), std::end(m_least));
}

void AccompanimentQueue::Timeline::startAt(Clock::time_point now)
{
    m_started = true;
    m_block = 0;
    m_epoch = now;
    m_frames = 0;
    m_blockStart = now;
    m_farBehind = false;
    m_usualLate = 0;
    m_takenUp = 0;
    m_recentFrom = now;
    std::fill(
        std::begin(m_recentLate), std::end(m_recentLate), std::numeric_limits<double>::infinity());
    m_watchFrom = {};
    std::fill(std::begin(m_least), std::end(m_least), std::numeric_limits<double>::infinity());
}
