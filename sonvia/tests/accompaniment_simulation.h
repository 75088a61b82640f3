#pragma once
// A take simulated as a sound server delivers it, for the accompaniment queue: both sides wake
// at the server's quanta (1024 frames at 48 kHz) and move 2048-frame packets at 44.1 kHz, a
// wake-up now and then comes a quantum late with two quanta at once, the producer's server may
// run on a clock a little apart, and either side may stall: held and then served all at once,
// or with its audio lost meanwhile. Time is simulated: every call is given its moment.
//
// The producer delivers a triangle wave by its song position (the channels apart), so every
// frame that comes out tells which song position it holds: the pitch is the pace at which that
// position moves, the sync how far it lies behind the microphone's own time.
#include "accompaniment_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace accompanimentsim {

constexpr int Packet = 2048;
constexpr int Rate = 44100;
constexpr int Channels = AccompanimentQueue::Channels;
using Clock = AccompanimentQueue::Clock;

inline Clock::time_point moment(double seconds)
{
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Period 40000 frames, -30000..30000, 3 a frame (a rounded sample tells the position to a
// sixth of a frame); the right channel runs 7000 frames ahead.
constexpr double Slope = 3;
inline double triangle(double frame)
{
    const double m = frame - 40000 * std::floor(frame / 40000);
    return Slope * (m < 20000 ? m - 10000 : 30000 - m);
}

// The song position a frame holds, the one nearest `expected`; NaN for a frame that holds
// none (silence, a crossfade).
inline double position(short left, short right, double expected)
{
    // Read from the channel farther from its turning points; the other tells rise from fall.
    const bool fromLeft = std::abs(left) <= std::abs(right);
    const double value = (fromLeft ? left : right) / Slope;
    const double other = fromLeft ? right : left;
    const double offset = fromLeft ? 0 : -7000;
    const double otherOffset = fromLeft ? 7000 : -7000;
    double best = NAN;
    double bestError = 4 * Slope;
    for (const double at : { value + 10000, 30000 - value }) {
        const double error = std::abs(triangle(at + otherOffset) - other);
        if (error < bestError) {
            bestError = error;
            best = at + offset;
        }
    }
    if (std::isnan(best))
        return best;
    return best + 40000 * std::round((expected - best) / 40000);
}

// Paused: the server's graph stops for the stall and goes on where it was; the side loses
// nothing, and is served as long after as it was paused.
enum class Stall { None, HeldThenBurst, Lost, Paused };

struct Scenario {
    const char *name;
    double drift = 0; // the producer's clock against the microphone's
    double twoAtOnce = 0.05; // share of wake-ups a quantum late
    Stall producerStall = Stall::None;
    Stall consumerStall = Stall::None;
    double stallAt = 20; // seconds
    double stall = 0.3;
    double seconds = 90;
    bool busy = false; // wake-ups late by milliseconds, now and then by tens
    double quantumChangeAt = 0; // seconds; 0: never
    int quantumAfter = 256; // frames at 48 kHz
    double catchUp = 0; // seconds between the takes held back, once the consumer goes on
    // Of the stall, the part a producer that loses audio loses: a server that stops serving
    // both sides drops a different amount of each.
    double producerLostShare = 1;
    // Seconds: until then the accompaniment is heard alone, then with the microphone.
    double aloneUntil = 0;
    // Seconds: a Paused or a microphone's Lost stall comes again this often (0: once).
    double stallEvery = 0;
    // Seconds a second by which the producer's deliveries come earlier while what they hold
    // keeps time: a server that delivers one stream with less and less delay, for minutes.
    double producerCreep = 0;
};

// How many stalls the scenario makes.
inline int stallCount(const Scenario &s)
{
    if (s.producerStall == Stall::None && s.consumerStall == Stall::None)
        return 0;
    return s.stallEvery > 0 ? 1 + int((s.seconds - s.stallAt) / s.stallEvery) : 1;
}

struct Measured {
    double largestCents = 0; // the pitch against the song's own, over any 100 ms
    double largestRate = 0; // the queue's rate, against the clocks' true ratio
    double largestSlew = 0; // the rate's largest change within a second
    double settledRate = 0; // the rate against the clocks' ratio, after 80 s
    double syncSpread = 0; // frames: how far the sync moved from the first frame heard on
    double unsyncedSeconds = 0; // beyond a packet out of sync
    int steps = 0; // 100 ms windows with a break in the song position
    int stepsAlone = 0; // of them, while the accompaniment was heard alone
    int dryTakes = 0; // after the start
    // While the queue takes up a change of the server's quantum (a few seconds from it): the
    // latency it holds may change once, and the sync is measured against the latency after.
    int stepsAtQuantumChange = 0;
    int dryAtQuantumChange = 0;
    double latencyMs = 0; // the first frame heard: microphone time less song time
    double lastLatencyMs = 0; // the same, for the last frame heard
    long dropped = 0;
    long inserted = 0;
};

// A side's quanta and wake-ups: the moments its callbacks run, each with the quanta it
// handles. The server's quantum may change partway (it follows the shortest latency any of
// its streams asks for).
class Waker {
public:
    Waker(const Scenario &s, double clock, double start, unsigned seed)
        : m_scenario(s)
        , m_clock(clock)
        , m_tick(start)
        , m_random(seed)
    {
    }
    // Moves on to the next quantum: its moment, the frames at 44.1 kHz captured by its end,
    // and the moment its callback runs.
    void next()
    {
        const bool changed = m_scenario.quantumChangeAt > 0 && m_tick >= m_changeAt();
        const int frames = changed ? m_scenario.quantumAfter : 1024;
        const double period = frames / 48000.0 / m_clock;
        m_tick += period;
        m_frames48 += frames;
        std::uniform_real_distribution<double> uniform(0, 1);
        std::exponential_distribution<double> late(1 / (m_scenario.busy ? 0.003 : 0.0005));
        double wake = m_tick + late(m_random);
        if (uniform(m_random) < m_scenario.twoAtOnce)
            wake += period;
        if (m_scenario.busy && uniform(m_random) < 0.01)
            wake += 0.02 + 0.03 * uniform(m_random);
        // Callbacks run in order.
        m_wake = std::max(m_wake, wake);
    }
    // The side's clock stops for `seconds`.
    void pause(double seconds)
    {
        m_pauses.emplace_back(m_tick, seconds);
        m_tick += seconds;
        m_wake += seconds;
    }
    // `at`: when what was captured by `tick` would come without the pauses. What was due
    // after a pause began comes as long after it ends.
    double afterPauses(double at, double tick) const
    {
        for (const auto &[from, seconds] : m_pauses)
            if (tick < from && at >= from)
                at += seconds;
        return at;
    }
    double tick() const { return m_tick; }
    long captured() const { return long(std::floor(double(m_frames48) * Rate / 48000.0)); }
    double wake() const { return m_wake; }

private:
    double m_changeAt() const { return 2 + m_scenario.quantumChangeAt; }
    const Scenario &m_scenario;
    double m_clock;
    double m_tick;
    long m_frames48 = 0;
    std::mt19937 m_random;
    double m_wake = 0;
    std::vector<std::pair<double, double>> m_pauses; // (from, seconds)
};

// Runs the scenario through `queue` (fresh).
inline Measured run(const Scenario &s, AccompanimentQueue &queue)
{
    Measured result;
    const double producerRate = Rate * (1 + s.drift); // song frames per microphone second
    const double lead = 2; // the microphone runs before the producer starts
    Waker producerWaker(s, 1 + s.drift, lead, 3);
    Waker consumerWaker(s, 1, 0, 5);
    const double stallFrom = lead + s.stallAt;
    const double stallTo = stallFrom + s.stall;
    // Within `after` seconds of a microphone's stall that repeats, or of the stall.
    const auto nearStall = [&](double t, double after) {
        if (t < stallFrom)
            return false;
        const double since = s.stallEvery > 0 && s.consumerStall == Stall::Lost
            ? std::fmod(t - stallFrom, s.stallEvery)
            : t - stallFrom;
        return since < s.stall + after;
    };
    constexpr double QuantumSettleSeconds = 5;
    const double quantumFrom = s.quantumChangeAt > 0 ? lead + s.quantumChangeAt : 1e9;
    const double quantumTo = quantumFrom + QuantumSettleSeconds;
    bool rebased = false;

    // The producer: song frames from the resampler, packed into packets.
    struct Delivery {
        double at;
        long first; // song position of the packet's first frame
        int frames;
        double tick; // when its last frame was captured
    };
    std::vector<Delivery> deliveries;
    {
        long song = 0; // song frames captured so far
        long packed = 0; // song frames in packets so far (lost ones skipped)
        long packetFirst = -1;
        int inPacket = 0;
        double pauseAt = stallFrom;
        for (;;) {
            if (s.producerStall == Stall::Paused && producerWaker.tick() >= pauseAt) {
                producerWaker.pause(s.stall);
                pauseAt = s.stallEvery > 0 ? pauseAt + s.stallEvery + s.stall : 1e9;
            }
            producerWaker.next();
            const double tick = producerWaker.tick();
            if (tick > lead + s.seconds)
                break;
            double wake = producerWaker.wake();
            const long total = producerWaker.captured();
            const long fresh = total - song;
            song = total;
            const bool inStall = tick >= stallFrom && tick < stallTo;
            if (s.producerStall == Stall::Lost && tick >= stallFrom
                && tick < stallFrom + s.stall * s.producerLostShare) {
                packed = song;
                continue;
            }
            if (s.producerStall == Stall::HeldThenBurst && inStall)
                wake = std::max(wake, stallTo);
            if (s.producerStall == Stall::HeldThenBurst && wake < stallTo && wake >= stallFrom)
                wake = stallTo;
            for (long f = packed; f < packed + fresh; ++f) {
                if (inPacket == 0)
                    packetFirst = f;
                if (++inPacket == Packet) {
                    deliveries.push_back({ wake, packetFirst, Packet, tick });
                    inPacket = 0;
                }
            }
            packed += fresh;
        }
        std::stable_sort(deliveries.begin(), deliveries.end(),
            [](const Delivery &a, const Delivery &b) { return a.at < b.at; });
        // Packets whose frames were lost partway carry a jump; they are built from song
        // positions, so that is what they hold.
    }

    // The consumer's takes.
    struct Take {
        double at;
        double micTime; // when its first frame was captured, on the microphone's clock
        double tick; // when its last frame was
    };
    std::vector<Take> takes;
    {
        long captured = 0;
        long taken = 0;
        double pauseAt = stallFrom;
        for (;;) {
            if (s.consumerStall == Stall::Paused && consumerWaker.tick() >= pauseAt) {
                consumerWaker.pause(s.stall);
                pauseAt = s.stallEvery > 0 ? pauseAt + s.stallEvery + s.stall : 1e9;
            }
            consumerWaker.next();
            const double tick = consumerWaker.tick();
            if (tick > lead + s.seconds - 0.5)
                break;
            double wake = consumerWaker.wake();
            captured = consumerWaker.captured();
            if (nearStall(tick, 0) && s.consumerStall == Stall::Lost) {
                taken = captured - (captured - taken) % Packet;
                continue;
            }
            if (s.consumerStall == Stall::HeldThenBurst && wake >= stallFrom && wake < stallTo)
                wake = stallTo;
            for (; taken + Packet <= captured; taken += Packet) {
                // A busy machine works off what was held a take at a time.
                if (s.consumerStall == Stall::HeldThenBurst && !takes.empty()
                    && takes.back().at >= stallTo)
                    wake = std::max(wake, takes.back().at + s.catchUp);
                takes.push_back({ wake, double(taken) / Rate, tick });
            }
        }
    }

    // Each side is served in order.
    for (size_t i = 0; i < deliveries.size(); ++i) {
        deliveries[i].at = producerWaker.afterPauses(deliveries[i].at, deliveries[i].tick);
        deliveries[i].at += s.producerCreep * (lead + s.seconds - deliveries[i].at);
        if (i > 0)
            deliveries[i].at = std::max(deliveries[i].at, deliveries[i - 1].at);
    }
    for (size_t i = 0; i < takes.size(); ++i) {
        takes[i].at = consumerWaker.afterPauses(takes[i].at, takes[i].tick);
        if (i > 0)
            takes[i].at = std::max(takes[i].at, takes[i - 1].at);
    }

    std::vector<short> out(size_t(Packet) * Channels);
    std::vector<short> samples(size_t(Packet) * Channels);
    size_t next = 0;
    bool heard = false;
    bool windowHeard = false;
    double firstLatency = 0;
    // Song positions of the frames heard, for the windows.
    std::vector<double> window;
    const int windowFrames = Rate / 10;
    std::vector<std::pair<double, double>> rates; // (moment, rate) at each take
    size_t firstRate = 0;
    for (const Take &take : takes) {
        for (; next < deliveries.size() && deliveries[next].at <= take.at; ++next) {
            const Delivery &d = deliveries[next];
            for (int i = 0; i < d.frames; ++i) {
                samples[size_t(i) * 2] = short(std::lround(triangle(double(d.first + i))));
                samples[size_t(i) * 2 + 1]
                    = short(std::lround(triangle(double(d.first + i + 7000))));
            }
            queue.push(samples.data(), d.frames * Channels, moment(d.at));
        }
        const bool alone = take.at < lead + s.aloneUntil;
        const int real = queue.take(out.data(), Packet, moment(take.at), alone);
        const bool newQuantum = take.micTime >= quantumFrom && take.micTime < quantumTo;
        if (heard && real < Packet)
            ++(newQuantum ? result.dryAtQuantumChange : result.dryTakes);
        const double adjustment = queue.rateAdjustment();
        if (take.at > lead + 1)
            result.largestRate
                = std::max(result.largestRate, std::abs((1 + adjustment) / (1 + s.drift) - 1));
        if (take.at > lead + 80)
            result.settledRate
                = std::max(result.settledRate, std::abs((1 + adjustment) / (1 + s.drift) - 1));
        rates.emplace_back(take.at, adjustment);
        while (take.at - rates[firstRate].first > 1)
            ++firstRate;
        for (size_t j = firstRate; j < rates.size(); ++j)
            result.largestSlew
                = std::max(result.largestSlew, std::abs(adjustment - rates[j].second));
        for (int i = 0; i < Packet; ++i) {
            const double micTime = take.micTime + double(i) / Rate;
            const double expected = heard ? (micTime - firstLatency) * producerRate : 0;
            double p = NAN;
            const short left = out[size_t(i) * 2];
            const short right = out[size_t(i) * 2 + 1];
            if (left != 0 || right != 0)
                p = position(left, right, expected);
            if (!std::isnan(p) && !heard) {
                // Taken as heard once a whole take carries audio.
                if (real == Packet && i == 0) {
                    heard = true;
                    firstLatency = micTime - p / producerRate;
                    result.latencyMs = (firstLatency - lead) * 1000;
                } else {
                    p = NAN;
                }
            }
            if (heard && !std::isnan(p) && !rebased && micTime >= quantumTo) {
                firstLatency = micTime - p / producerRate;
                rebased = true;
            }
            if (heard && !std::isnan(p))
                result.lastLatencyMs = (micTime - p / producerRate - lead) * 1000;
            if (heard && !std::isnan(p)) {
                const double off = (micTime - p / producerRate - firstLatency) * Rate;
                // Alone, the sync matters to nothing heard.
                const bool settling = nearStall(micTime, 0.5)
                    || (micTime >= quantumFrom && micTime < quantumTo)
                    || micTime < lead + s.aloneUntil + 0.5;
                if (!settling)
                    result.syncSpread = std::max(result.syncSpread, std::abs(off));
                if (std::abs(off) > Packet && micTime >= lead + s.aloneUntil
                    && !(micTime >= quantumFrom && micTime < quantumTo))
                    result.unsyncedSeconds += 1.0 / Rate;
            }
            if (window.empty())
                windowHeard = heard;
            window.push_back(p);
            if (int(window.size()) == windowFrames) {
                // The pace of the song position over 100 ms, by least squares; a window with
                // a frame that holds none or a jump is a step, not a pitch.
                bool whole = true;
                for (size_t j = 0; j < window.size() && whole; ++j) {
                    whole = !std::isnan(window[j])
                        && (j == 0 || std::abs(window[j] - window[j - 1] - 1) <= 1.2);
                }
                bool anything = false;
                for (double v : window)
                    anything = anything || !std::isnan(v);
                const double windowAt = take.micTime + double(i) / Rate;
                if (!whole && anything && windowHeard && windowAt >= quantumFrom
                    && windowAt < quantumTo + 0.1) {
                    ++result.stepsAtQuantumChange;
                } else if (!whole && anything && windowHeard) {
                    ++result.steps;
                    result.stepsAlone += alone;
                }
                if (whole) {
                    double t = 0, y = 0;
                    for (size_t j = 0; j < window.size(); ++j) {
                        t += double(j);
                        y += window[j];
                    }
                    t /= double(window.size());
                    y /= double(window.size());
                    double ty = 0, tt = 0;
                    for (size_t j = 0; j < window.size(); ++j) {
                        ty += (double(j) - t) * (window[j] - y);
                        tt += (double(j) - t) * (double(j) - t);
                    }
                    const double pace = ty / tt / (1 + s.drift);
                    result.largestCents
                        = std::max(result.largestCents, std::abs(1200 * std::log2(pace)));
                }
                window.clear();
            }
        }
    }
    result.dropped = queue.droppedFrames();
    result.inserted = queue.insertedFrames();
    return result;
}

} // namespace accompanimentsim
