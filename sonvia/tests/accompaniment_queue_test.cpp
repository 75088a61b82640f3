// The accompaniment queue between a producer's clock and the microphone's: jitter and drift
// cost no packet, the audio stays continuous, start-up, running dry, a consumer that was away
// and a producer that starts again. Time is simulated: every call is given its moment.
//
// The producer delivers a triangle wave (a ramp up and down by one per frame, the channels
// apart), so a packet dropped, repeated or zeroed in what comes out shows as a step of
// thousands between neighbouring frames.
#include "accompaniment_queue.h"
#include "accompaniment_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int Packet = 2048;
constexpr int Rate = 44100;
constexpr int Channels = AccompanimentQueue::Channels;
using Clock = AccompanimentQueue::Clock;
// The latency the queue holds, in frames.
constexpr int Latency
    = int((AccompanimentQueue::LatencyPackets + AccompanimentQueue::LatencyMargin) * Packet);
// Jitter never leaves more than this queued: the latency and a burst of early packets.
constexpr int MostQueued = (AccompanimentQueue::LatencyPackets + 5) * Packet;

// The moment `packets` packet times after the start.
Clock::time_point at(double packets)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(packets * Packet / Rate)));
}

short triangle(long frame)
{
    const long m = frame % 40000;
    return short(m < 20000 ? m - 10000 : 30000 - m);
}

// Interleaved frames [first, first + frames) of the producer's signal; the right channel runs
// 7000 frames ahead of the left.
std::vector<short> signal(long first, int frames)
{
    std::vector<short> samples(size_t(frames) * Channels);
    for (int i = 0; i < frames; ++i) {
        samples[size_t(i) * 2] = triangle(first + i);
        samples[size_t(i) * 2 + 1] = triangle(first + i + 7000);
    }
    return samples;
}

void pushPackets(AccompanimentQueue &queue, long firstPacket, int packets, double when)
{
    for (int p = 0; p < packets; ++p)
        queue.push(signal((firstPacket + p) * Packet, Packet).data(), Packet * Channels, at(when));
}

std::vector<short> take(AccompanimentQueue &queue, double when, int *real = nullptr)
{
    std::vector<short> out(size_t(Packet) * Channels, short(-1));
    const int got = queue.take(out.data(), Packet, at(when));
    if (real)
        *real = got;
    return out;
}

bool silent(const short *from, const short *to)
{
    return std::all_of(from, to, [](short s) { return s == 0; });
}

bool silent(const std::vector<short> &samples)
{
    return silent(samples.data(), samples.data() + samples.size());
}

// One run of a producer against the microphone, in packet times of the microphone's clock.
struct Producer {
    const char *name;
    double rate; // the producer's packets per packet time of the microphone
    // A jitter burst every `burstEvery` packets (0: none): `late` > 0 holds that many packets
    // back and delivers them with the next one, `late` < 0 delivers that many ahead with one.
    int burstEvery;
    int late;
    int takes;
    double consumerPhase; // where in a packet's time the microphone's callbacks fall
    // Both threads are scheduled late now and then, by a few milliseconds mostly, now and
    // then by tens.
    bool busy = false;
};

struct Outcome {
    int shortTakes = 0; // takes after start-up that carried less than a whole packet
    int largestStep = 0; // between neighbouring output frames, either channel
    int leastQueued = 1 << 30; // at a take, before it
    int mostQueued = 0;
    // Over the second half, when the rate has settled.
    double meanAdjustment = 0;
    double leastAdjustment = 1;
    double mostAdjustment = -1;
    // The rate's largest distance from the producer's true rate: over the whole run where the
    // two clocks agree, over the second half otherwise.
    double largestSwing = 0;
};

// Extra delay of a thread's callback, in packet times.
double lateness(std::mt19937 &random)
{
    std::exponential_distribution<double> usual(1 / 0.05);
    std::uniform_real_distribution<double> uniform(0, 1);
    return usual(random) + (uniform(random) < 0.02 ? 0.3 + uniform(random) : 0);
}

Outcome play(const Producer &run)
{
    AccompanimentQueue queue(Packet, Rate);
    const int packets = int(run.takes * run.rate) + 8;
    std::vector<double> due(static_cast<size_t>(packets));
    for (int k = 0; k < packets; ++k)
        due[size_t(k)] = k / run.rate;
    if (run.burstEvery > 0) {
        for (int k0 = run.burstEvery; k0 + 4 < packets; k0 += run.burstEvery) {
            if (run.late > 0) {
                for (int k = k0; k < k0 + run.late; ++k)
                    due[size_t(k)] = due[size_t(k0 + run.late)];
            } else {
                for (int k = k0 + 1; k <= k0 - run.late; ++k)
                    due[size_t(k)] = due[size_t(k0)];
            }
        }
    }
    std::mt19937 random(7);
    if (run.busy) {
        for (int k = 0; k < packets; ++k)
            due[size_t(k)]
                = std::max(due[size_t(k)] + lateness(random), k ? due[size_t(k - 1)] : 0);
    }
    Outcome outcome;
    int next = 0;
    bool started = false;
    short previous[Channels] = {};
    bool havePrevious = false;
    for (int n = 0; n < run.takes; ++n) {
        const double now = n + run.consumerPhase + (run.busy ? lateness(random) / 2 : 0);
        for (; next < packets && due[size_t(next)] <= now; ++next)
            pushPackets(queue, next, 1, due[size_t(next)]);
        const int queued = queue.queuedFrames();
        int real = 0;
        const std::vector<short> out = take(queue, now, &real);
        int from = 0;
        if (!started) {
            if (real == 0)
                continue;
            // Mixing starts with silence for the part of the latency not yet queued.
            started = true;
            from = Packet - real;
            EXPECT_TRUE(silent(out.data(), out.data() + from * Channels));
        } else {
            outcome.leastQueued = std::min(outcome.leastQueued, queued);
            outcome.mostQueued = std::max(outcome.mostQueued, queued);
            if (real < Packet) {
                ++outcome.shortTakes;
                havePrevious = false;
                continue;
            }
        }
        for (int i = from; i < Packet; ++i) {
            for (int c = 0; c < Channels; ++c) {
                const short s = out[size_t(i) * 2 + size_t(c)];
                if (havePrevious)
                    outcome.largestStep = std::max(outcome.largestStep, std::abs(s - previous[c]));
                previous[c] = s;
            }
            havePrevious = true;
        }
        const double adjustment = queue.rateAdjustment();
        if (run.rate == 1.0 || n >= run.takes / 2)
            outcome.largestSwing
                = std::max(outcome.largestSwing, std::abs(adjustment - (run.rate - 1)));
        if (n >= run.takes / 2) {
            outcome.meanAdjustment += adjustment / (run.takes - run.takes / 2);
            outcome.leastAdjustment = std::min(outcome.leastAdjustment, adjustment);
            outcome.mostAdjustment = std::max(outcome.mostAdjustment, adjustment);
        }
    }
    return outcome;
}

TEST(AccompanimentQueue, JitterAndDriftLoseNothingAndStayContinuous)
{
    const Producer runs[] = {
        { "steady", 1.0, 0, 0, 1000, 0.5 },
        { "one packet late now and then", 1.0, 37, 1, 1500, 0.5 },
        { "two packets late now and then", 1.0, 41, 2, 1500, 0.5 },
        { "one packet early now and then", 1.0, 37, -1, 1500, 0.5 },
        { "two packets early now and then", 1.0, 41, -2, 1500, 0.5 },
        { "late bursts with the callbacks close together", 1.0, 29, 2, 1500, 0.98 },
        { "early bursts with the callbacks close together", 1.0, 29, -2, 1500, 0.02 },
        { "producer 0.05 % fast", 1.0005, 0, 0, 5000, 0.5 },
        { "producer 0.05 % slow", 0.9995, 0, 0, 5000, 0.5 },
        { "producer 0.08 % fast, late bursts", 1.0008, 53, 1, 5000, 0.3 },
        { "producer 0.08 % slow, late bursts", 0.9992, 53, 1, 5000, 0.9 },
        { "producer 0.05 % slow, early bursts", 0.9995, 53, -2, 5000, 0.7 },
        { "producer 0.05 % slow, late bursts", 0.9995, 47, 2, 5000, 0.1 },
        { "busy machine", 1.0, 0, 0, 4000, 0.5, true },
        { "busy machine, late bursts", 1.0, 31, 1, 4000, 0.5, true },
        { "busy machine, producer 0.02 % fast, late bursts", 1.0002, 31, 1, 5000, 0.5, true },
        { "busy machine, producer 0.05 % slow", 0.9995, 0, 0, 5000, 0.5, true },
    };
    for (const Producer &run : runs) {
        SCOPED_TRACE(run.name);
        const Outcome o = play(run);
        if (std::getenv("ACCOMPANIMENT_QUEUE_VERBOSE"))
            std::printf("%-50s short %d step %d queued %d..%d adjust %.5f %.5f..%.5f swing %.5f\n",
                run.name, o.shortTakes, o.largestStep, o.leastQueued, o.mostQueued,
                o.meanAdjustment, o.leastAdjustment, o.mostAdjustment, o.largestSwing);
        EXPECT_EQ(o.shortTakes, 0) << "the accompaniment ran dry";
        // A step of the triangle is 1 (2 now and then while the rate is adjusted).
        EXPECT_LE(o.largestStep, 2);
        // Never at the ceiling, where the oldest audio would be dropped.
        EXPECT_LE(o.mostQueued, MostQueued);
        // Drift is taken up by the rate, not by a queue that keeps growing or shrinking.
        EXPECT_NEAR(o.meanAdjustment, run.rate - 1, 0.0001);
        // Jitter does not move the rate: it stays within a hundredth of a percent of the
        // clocks' ratio.
        EXPECT_LT(o.largestSwing, 0.0001) << "the rate chased jitter";
    }
}

// A take as the engine sees it, in seconds: the microphone's buffers due at a steady pace
// from well before the take (the queue is taken from in every mode), the producer starting
// at the take and delivering blocks of its own size whenever its thread wakes, several at a
// time when it wakes late.
struct Take {
    const char *name;
    double producerRate; // the producer's frames per frame of the microphone
    int block; // frames per delivery
    double leastWake, mostWake; // seconds between the producer's wake-ups
    double stallAt, stall; // seconds into the take, and how long the microphone's thread is held
    int takeFrames = Packet; // the microphone's buffer
    double seconds = 60;
};

struct Heard {
    int shortTakes = 0; // after mixing started: a take that ran dry
    int largestStep = 0; // between neighbouring output frames
    int mostQueued = 0;
    double largestOffset = 0; // the rate's distance from the producer's true rate
    double largestSwing = 0; // the rate's largest change within 100 ms
    double meanLastMinute = 0; // the rate over the last minute
};

Heard listen(const Take &run)
{
    AccompanimentQueue queue(Packet, Rate);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::exponential_distribution<double> scheduling(1 / 0.002);
    const double lead = 3; // seconds the microphone runs before the take
    const double end = lead + run.seconds;
    const double takeSeconds = double(run.takeFrames) / Rate;
    // When each producer block is complete, and when the producer wakes next.
    long delivered = 0;
    double wake = lead + run.leastWake;
    Heard heard;
    bool started = false;
    short previous[Channels] = {};
    std::vector<std::pair<double, double>> rates; // (time, adjustment) after each take
    double previousTake = 0;
    for (long k = 0;; ++k) {
        const double due = (k + 1) * takeSeconds;
        if (due > end)
            break;
        double now = due + scheduling(random);
        const double stallFrom = lead + run.stallAt;
        if (run.stall > 0 && due >= stallFrom && due < stallFrom + run.stall)
            now = std::max(now, stallFrom + run.stall);
        now = std::max(now, previousTake + 0.0002);
        previousTake = now;
        // The producer's deliveries up to now.
        while (wake <= now) {
            const double at = wake + scheduling(random);
            for (;; ++delivered) {
                const double complete
                    = lead + double((delivered + 1) * run.block) / (Rate * run.producerRate);
                if (complete > at)
                    break;
                queue.push(signal(delivered * run.block, run.block).data(), run.block * Channels,
                    Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(at))));
            }
            wake += run.leastWake + (run.mostWake - run.leastWake) * uniform(random);
        }
        std::vector<short> out(size_t(run.takeFrames) * Channels);
        const int queued = queue.queuedFrames();
        const int real = queue.take(out.data(), run.takeFrames,
            Clock::time_point(
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(now))));
        if (!started) {
            if (real == 0)
                continue;
            started = true;
            std::copy(out.end() - Channels, out.end(), previous);
        } else {
            heard.mostQueued = std::max(heard.mostQueued, queued);
            if (real < run.takeFrames) {
                ++heard.shortTakes;
                continue;
            }
            for (int i = 0; i < run.takeFrames; ++i) {
                for (int c = 0; c < Channels; ++c) {
                    const short sample = out[size_t(i) * 2 + size_t(c)];
                    heard.largestStep = std::max(heard.largestStep, std::abs(sample - previous[c]));
                    previous[c] = sample;
                }
            }
        }
        const double adjustment = queue.rateAdjustment();
        if (std::getenv("ACCOMPANIMENT_QUEUE_TRACE") && rates.size() % 100 == 0)
            std::printf("  %7.2f s queued %6d adjust %.5f\n", now - lead, queued, adjustment);
        rates.emplace_back(now, adjustment);
        heard.largestOffset
            = std::max(heard.largestOffset, std::abs(adjustment - (run.producerRate - 1)));
    }
    // The rate within every 100 ms.
    size_t first = 0;
    for (size_t i = 0; i < rates.size(); ++i) {
        while (rates[i].first - rates[first].first > 0.1)
            ++first;
        for (size_t j = first; j < i; ++j)
            heard.largestSwing
                = std::max(heard.largestSwing, std::abs(rates[i].second - rates[j].second));
    }
    int counted = 0;
    for (const auto &[when, adjustment] : rates) {
        if (when > end - 60) {
            heard.meanLastMinute += adjustment;
            ++counted;
        }
    }
    heard.meanLastMinute /= std::max(counted, 1);
    return heard;
}

TEST(AccompanimentQueue, OnOneClockTheRateIsNeverHeardAndDriftCostsNoPacket)
{
    // On one clock the rate stays within a hundredth of a percent (a sixth of a cent); across
    // two it strays from their ratio by no more than that once the drift is learnt, and by
    // the drift itself before.
    constexpr double Unheard = 0.0001;
    const Take takes[] = {
        { "packets on time", 1.0, Packet, 0.046, 0.047, 0, 0 },
        { "10 ms blocks, a wake-up every 10 to 60 ms", 1.0, 441, 0.01, 0.06, 0, 0 },
        { "20 ms blocks, a wake-up every 20 to 100 ms", 1.0, 882, 0.02, 0.1, 0, 0 },
        { "packets, a wake-up every 10 to 150 ms", 1.0, Packet, 0.01, 0.15, 0, 0 },
        { "the microphone held 150 ms as the take starts", 1.0, 882, 0.02, 0.1, 0.05, 0.15 },
        { "the microphone held 300 ms as the take starts", 1.0, Packet, 0.01, 0.15, 0.1, 0.3 },
        { "the microphone held from before the take", 1.0, 882, 0.02, 0.1, -0.1, 0.3 },
        { "the microphone held 300 ms into the take", 1.0, 441, 0.01, 0.06, 5, 0.3 },
        { "10 ms buffers of the microphone", 1.0, 882, 0.02, 0.1, 0.05, 0.15, 441 },
        { "producer 0.05 % fast, 10 ms blocks", 1.0005, 441, 0.01, 0.06, 0.1, 0.3, Packet, 240 },
        { "producer 0.05 % slow, packets", 0.9995, Packet, 0.01, 0.1, 0.1, 0.3, Packet, 240 },
        { "producer 0.01 % slow, 20 ms blocks", 0.9999, 882, 0.02, 0.1, 0, 0, Packet, 240 },
    };
    for (const Take &run : takes) {
        SCOPED_TRACE(run.name);
        const Heard h = listen(run);
        if (std::getenv("ACCOMPANIMENT_QUEUE_VERBOSE"))
            std::printf("%-50s short %d step %d queued ..%d offset %.5f swing %.6f mean %.5f\n",
                run.name, h.shortTakes, h.largestStep, h.mostQueued, h.largestOffset,
                h.largestSwing, h.meanLastMinute);
        EXPECT_EQ(h.shortTakes, 0) << "the accompaniment ran dry";
        EXPECT_LE(h.largestStep, 2) << "a frame dropped or repeated";
        // The latency stays bounded: a microphone held up finds what came meanwhile queued too.
        EXPECT_LE(h.mostQueued, MostQueued + run.stall * Rate);
        EXPECT_LT(h.largestOffset, std::abs(run.producerRate - 1) + Unheard)
            << "the pitch was heard to move";
        EXPECT_LT(h.largestSwing, Unheard / 10);
        // Drift is taken up by the rate.
        EXPECT_NEAR(h.meanLastMinute, run.producerRate - 1, Unheard / 2);
    }
}

TEST(AccompanimentQueue, AConsumerThatFallsBehindAndCatchesUpMovesNeitherRateNorAudio)
{
    // Seen with a busy sound server: the microphone's buffers come later and later for half a
    // minute, until they are a packet behind, then two come at once. Nothing is lost on
    // either side: the latency sways by a packet and back, and the rate must not chase it.
    AccompanimentQueue queue(Packet, Rate);
    constexpr int Cycle = 650; // takes, some 30 s
    constexpr int Takes = 4 * Cycle;
    int next = 0;
    int shortTakes = 0;
    int largestStep = 0;
    double largestAdjustment = 0;
    short previous = 0;
    for (int n = 0; n < Takes; ++n) {
        const double behind = double(n % Cycle) / Cycle;
        const double now = n + 0.5 + behind;
        for (; next <= int(now); ++next)
            pushPackets(queue, next, 1, next);
        int real = 0;
        const std::vector<short> out = take(queue, now, &real);
        if (n < 10)
            continue;
        if (real < Packet)
            ++shortTakes;
        for (int i = 0; i < Packet; ++i) {
            const short s = out[size_t(i) * 2];
            if (n > 10 || i > 0)
                largestStep = std::max(largestStep, std::abs(s - previous));
            previous = s;
        }
        largestAdjustment = std::max(largestAdjustment, std::abs(queue.rateAdjustment()));
    }
    EXPECT_EQ(shortTakes, 0);
    EXPECT_LE(largestStep, 2);
    EXPECT_LT(largestAdjustment, 0.0001);
}

TEST(AccompanimentQueue, ServerDeliveryDriftStallsAndBurstsKeepPitchAndSync)
{
    using accompanimentsim::Measured;
    using accompanimentsim::Scenario;
    using S = accompanimentsim::Stall;
    const Scenario rows[] = {
        { "one clock, quanta, now and then two at once" },
        { "one clock, quanta, busy machine, a third two at once", 0, 0.3, S::None, S::None, 20, 0,
            90, true },
        { "one clock, busy machine, the quantum goes from 1024 to 2048", 0, 0.1, S::None, S::None,
            20, 0, 90, true, 30, 2048 },
        // A server told to run on long quanta hands each side several packets at once, a
        // tenth to a fifth of a second apart: the latency held must cover that.
        { "one clock, the quantum goes from 1024 to 4096", 0, 0.05, S::None, S::None, 20, 0, 90,
            false, 30, 4096 },
        { "one clock, quanta of 8192 from the start, busy machine", 0, 0.05, S::None, S::None, 20,
            0, 90, true, 0.001, 8192 },
        { "producer 0.05 % slow, the quantum goes from 1024 to 8192", -0.0005, 0.05, S::None,
            S::None, 20, 0, 150, false, 20, 8192 },
        { "quanta of 4096, the microphone stalls 300 ms and loses it", 0, 0.05, S::None, S::Lost,
            40, 0.3, 90, false, 0.001, 4096 },
        // On long quanta, a short stall costs the microphone a single quantum: less than the
        // lateness a busy machine brings, but it stays.
        { "quanta of 2048, the microphone stalls 100 ms and loses it", 0, 0.05, S::None, S::Lost,
            20, 0.1, 90, false, 0.001, 2048 },
        { "quanta of 2048, busy machine, the microphone stalls 100 ms and loses it", 0, 0.05,
            S::None, S::Lost, 20, 0.1, 90, true, 0.001, 2048 },
        // Each loss is made up as what the microphone lost, not as what the latency shows
        // then: the system sound's deliveries that come a little earlier each second, while
        // the song keeps time, must not move the song against the microphone stall by stall.
        { "quanta of 2048, the microphone stalls 100 ms every 10 s and loses it, the system "
          "sound's deliveries creep earlier",
            0, 0.05, S::None, S::Lost, 10, 0.1, 90, false, 0.001, 2048, 0, 1, 0, 10, 0.0005 },
        { "producer 0.05 % fast", 0.0005, 0.05, S::None, S::None, 20, 0, 150 },
        { "producer 0.05 % slow", -0.0005, 0.05, S::None, S::None, 20, 0, 150 },
        { "producer stalls 300 ms, its audio lost", 0, 0.05, S::Lost, S::None },
        { "microphone stalls 300 ms, its audio lost", 0, 0.05, S::None, S::Lost },
        { "producer held 300 ms, then a burst", 0, 0.05, S::HeldThenBurst, S::None },
        { "microphone held 300 ms, then a burst", 0, 0.05, S::None, S::HeldThenBurst },
        // A busy machine can hold the microphone's callbacks well beyond the latency; what
        // was held comes in a burst, and nothing was lost.
        { "microphone held 1.4 s, then a burst, busy machine", 0, 0.05, S::None, S::HeldThenBurst,
            20, 1.4, 90, true },
        { "microphone held 300 ms, catching up slowly", 0, 0.05, S::None, S::HeldThenBurst, 20, 0.3,
            90, false, 0, 256, 0.03 },
        { "producer 0.05 % slow, held 300 ms, then a burst", -0.0005, 0.05, S::HeldThenBurst,
            S::None, 60, 0.3, 150 },
        { "one clock, the quantum goes from 1024 to 256", 0, 0.05, S::None, S::None, 20, 0, 90,
            false, 30, 256 },
        { "producer 0.05 % fast, the quantum goes from 1024 to 2048", 0.0005, 0.05, S::None,
            S::None, 20, 0, 150, false, 40, 2048 },
        { "both sides stall 300 ms, the producer loses a third of it", 0, 0.05, S::Lost, S::Lost,
            20, 0.3, 90, false, 0, 256, 0, 0.33 },
        { "both sides stall 300 ms, the producer loses half as much again", 0, 0.05, S::Lost,
            S::Lost, 20, 0.3, 90, false, 0, 256, 0, 1.5 },
        { "both sides stall 300 ms and lose all of it", 0, 0.05, S::Lost, S::Lost, 20, 0.3, 90,
            false, 0, 256, 0, 1 },
        // A server held for longer than a producer that stops is silent: both sides come back
        // with what was held, and nothing was lost.
        { "the server holds both sides 800 ms, then a burst", 0, 0.05, S::HeldThenBurst,
            S::HeldThenBurst, 20, 0.8 },
        { "the server holds both sides 1.5 s, then a burst, busy machine", 0, 0.05,
            S::HeldThenBurst, S::HeldThenBurst, 20, 1.5, 90, true },
        // A server whose graph is held (by a busy machine, say) stops both sides' clocks
        // alike: nothing is lost, both are served as much later, each on its own quanta.
        { "the server pauses both sides 300 ms every 10 s, quanta of 2048, busy machine", 0, 0.05,
            S::Paused, S::Paused, 5, 0.3, 90, true, 0.001, 2048, 0, 1, 0, 10 },
        { "the server pauses both sides 200 ms every 7 s, busy machine", 0, 0.3, S::Paused,
            S::Paused, 5, 0.2, 90, true, 0, 256, 0, 1, 0, 7 },
        { "both sides stall 300 ms, busy machine", 0, 0.3, S::Lost, S::Lost, 20, 0.3, 90, true, 0,
            256, 0, 0.5 },
        { "accompaniment alone, the microphone stalls 300 ms and loses it, then karaoke", 0, 0.05,
            S::None, S::Lost, 20, 0.3, 90, false, 0, 256, 0, 1, 40 },
        { "accompaniment alone, the microphone held 300 ms, then karaoke", 0, 0.05, S::None,
            S::HeldThenBurst, 20, 0.3, 90, false, 0, 256, 0, 1, 40 },
    };
    for (const Scenario &row : rows) {
        SCOPED_TRACE(row.name);
        AccompanimentQueue queue(Packet, Rate);
        const Measured m = accompanimentsim::run(row, queue);
        if (std::getenv("ACCOMPANIMENT_QUEUE_VERBOSE"))
            std::printf(
                "%-50s cents %.3f rate %.6f settled %.6f slew %.6f sync %.0f (unsynced "
                "%.3f s) steps %d "
                "(alone %d) dry %d latency %.1f ms dropped %ld inserted %ld; at the quantum's "
                "change: steps %d dry %d\n",
                row.name, m.largestCents, m.largestRate, m.settledRate, m.largestSlew, m.syncSpread,
                m.unsyncedSeconds, m.steps, m.stepsAlone, m.dryTakes, m.latencyMs, m.dropped,
                m.inserted, m.stepsAtQuantumChange, m.dryAtQuantumChange);
        // Under two cents in every 100 ms, whatever happens.
        EXPECT_LT(m.largestCents, 2) << "the pitch was heard to move";
        // On one clock the rate stays within a hundredth of a percent throughout; across
        // clocks it strays from their ratio by no more than the drift itself while learning.
        EXPECT_LT(m.largestRate, std::abs(row.drift) + 0.0001);
        // It moves slowly: a hundredth of a percent (a sixth of a cent) a second at most.
        EXPECT_LE(m.largestSlew, 0.0001);
        // Once learnt (a side slower than the monotonic clock shows only once its earliest
        // calls have aged out of its line), the drift is taken up to within a hundredth of a
        // percent.
        EXPECT_LT(m.settledRate, 0.0001);
        // The song stays in sync with the microphone within a packet, but for the moment a
        // stall takes to be told from a hold.
        EXPECT_LT(m.syncSpread, Packet) << "the sources drifted apart";
        EXPECT_LT(m.unsyncedSeconds, 0.5 * std::max(1, accompanimentsim::stallCount(row)));
        const bool stalled = row.producerStall != S::None || row.consumerStall != S::None;
        if (!stalled) {
            EXPECT_EQ(m.steps, 0) << "a frame dropped or repeated";
            EXPECT_EQ(m.dryTakes, 0);
        } else {
            // One place where audio is missing or skipped, and the steps that make it up, at
            // each stall.
            EXPECT_LE(m.steps, 3 * accompanimentsim::stallCount(row));
        }
        // A longer quantum costs a step where the latency held grows to cover it, and what ran
        // dry in the second or two its wake-ups take to be learnt; then the audio goes on whole.
        EXPECT_LE(m.stepsAtQuantumChange, 12);
        EXPECT_LE(m.dryAtQuantumChange, 12);
        // Heard alone, the song goes on whatever the microphone does.
        if (row.producerStall == S::None) {
            EXPECT_EQ(m.stepsAlone, 0) << "the song skipped while heard alone";
        }
        if (row.producerStall == S::HeldThenBurst && row.consumerStall == S::HeldThenBurst) {
            // Held alike, the two lost nothing and stay as they were: neither starts anew.
            EXPECT_EQ(m.steps, 0) << "a hold of the server's taken for a stop or a loss";
            EXPECT_EQ(m.dryTakes, 0);
        }
        if (row.producerStall == S::Paused && row.consumerStall == S::Paused) {
            // Paused alike, the two lost nothing: nothing is dropped or inserted.
            EXPECT_EQ(m.steps, 0) << "a pause of the server's taken for a loss";
            EXPECT_LT(m.dropped + m.inserted, Packet / 2) << "a pause made up as a loss";
        }
        if (row.producerStall == S::Lost && row.consumerStall == S::Lost) {
            // Both sides' losses in one stall are made up as one step: what the one lost
            // beyond the other, dropped or inserted, never the one and then the other.
            EXPECT_LT(std::min(m.dropped, m.inserted), Packet / 2) << "one stall made up twice";
        }
    }
}

TEST(AccompanimentQueue, AMicrophoneThatStartsUnevenlyCostsTheSongNothing)
{
    // A microphone stream just opened on a server just started, as recorded (moments in packet
    // times, the producer steady on the same clock from `producerFrom`): its first wake-ups
    // bring two packets at once, or come a packet late; then one packet a packet time. That
    // tells neither a longer quantum nor a lateness the microphone does not always have: nothing
    // is inserted or dropped, at the start or seconds later.
    struct Start {
        const char *name;
        std::vector<double> takes; // then one a packet time, up to 400
        double producerFrom;
        bool withMicrophone; // the microphone's timeline also matters to what is heard
    };
    // Held 200 ms as the accompaniment comes, then all at once; 13 s on, a packet comes early.
    std::vector<double> held = { 0, 0 };
    for (int n = 2; n <= 61; ++n)
        held.push_back(n);
    held.insert(held.end(), { 65.33, 65.33, 65.34, 65.34 });
    for (int n = 66; n <= 294; ++n)
        held.push_back(n);
    held.push_back(294.02);
    const std::vector<double> uneven = { 0, 0, 1, 3, 4, 4.02, 5, 7, 7.01, 9 };
    const Start rows[] = {
        { "three late wake-ups in the first half second, alone", uneven, 0, false },
        { "three late wake-ups in the first half second, with the microphone", uneven, 0, true },
        { "two packets at the first wake-up, then held as the accompaniment comes, alone", held,
            61.3, false },
        { "two packets at the first wake-up, then held as the accompaniment comes, with the "
          "microphone",
            held, 61.3, true },
    };
    for (const Start &row : rows) {
        SCOPED_TRACE(row.name);
        AccompanimentQueue queue(Packet, Rate);
        std::vector<double> takes = row.takes;
        while (takes.back() < 400)
            takes.push_back(std::floor(takes.back()) + 1);
        long next = 0;
        bool heard = false;
        short last = 0;
        int largestStep = 0;
        for (const double when : takes) {
            for (; row.producerFrom + double(next) <= when; ++next)
                pushPackets(queue, next, 1, row.producerFrom + double(next));
            std::vector<short> out(size_t(Packet) * Channels);
            const int real = queue.take(out.data(), Packet, at(when), !row.withMicrophone);
            for (int i = Packet - real; i < Packet; ++i) {
                const short left = out[size_t(i) * Channels];
                if (heard)
                    largestStep = std::max(largestStep, std::abs(left - last));
                last = left;
                heard = heard || (real == Packet && i == Packet - 1);
            }
            if (heard) {
                ASSERT_EQ(real, Packet) << "dry at " << when;
            }
        }
        EXPECT_EQ(queue.insertedFrames(), 0);
        EXPECT_EQ(queue.droppedFrames(), 0);
        EXPECT_LE(largestStep, 2) << "the song skipped";
    }
}

TEST(AccompanimentQueue, AProducerThatStallsLongerThanTheLatencyLosesOnlyWhatCameTooLate)
{
    // Seen with a starved sound server: the plug-in's thread gets nothing for a quarter to half
    // a second, then everything at once, again and again. Each stall runs the queue dry; what
    // comes too late for its place is dropped and the audio goes on in sync, without a change
    // of rate and without the latency growing.
    AccompanimentQueue queue(Packet, Rate);
    constexpr int Stall = 7; // packets, longer than the latency held
    int next = 0;
    int dryRuns = 0;
    bool wasMixing = false;
    int mostQueued = 0;
    double largestAdjustment = 0;
    long shortFrames = 0;
    for (int n = 0; n < 1000; ++n) {
        // Packet k is captured at time k; in every 50 packets the last Stall come late, all
        // at once.
        const int stalled = n % 50 >= 50 - Stall ? n - n % 50 + 50 - Stall : n + 1;
        for (; next < stalled; ++next)
            pushPackets(queue, next, 1, n);
        mostQueued = std::max(mostQueued, queue.queuedFrames());
        int real = 0;
        const std::vector<short> out = take(queue, n + 0.5, &real);
        if (wasMixing && !queue.mixing())
            ++dryRuns;
        wasMixing = queue.mixing();
        if (n < 10)
            continue;
        shortFrames += Packet - real;
        largestAdjustment = std::max(largestAdjustment, std::abs(queue.rateAdjustment()));
        // Whatever is heard is where it belongs: the packet captured Latency frames before.
        if (real == Packet && n % 50 > 2 && n % 50 < 50 - Stall) {
            EXPECT_EQ(out, signal(long(n + 1) * Packet + Packet / 2 - Latency, Packet)) << n;
        }
    }
    EXPECT_EQ(dryRuns, 20);
    EXPECT_LE(mostQueued, Latency + Stall * Packet);
    EXPECT_LT(largestAdjustment, 1e-6);
    // What is missing: what each stall held back beyond the latency (the producer is silent
    // for Stall + 1 packets), and a packet for where the takes fall.
    EXPECT_LE(shortFrames, 20L * ((Stall + 1) * Packet - Latency + Packet));
}

TEST(AccompanimentQueue, AfterAServerHangBothBacklogsGiveWayToTheAudioInSync)
{
    // A sound server held for seconds keeps both streams waiting; once it goes on, each hands
    // out what it kept at once: the microphone more of it than the producer, which lost the
    // rest. Then both go on at their pace. What the microphone read beyond the producer's
    // audio never comes: the accompaniment goes on with what comes now, at one latency within
    // a packet of the one held, instead of waiting for ever to drop what will not come.
    AccompanimentQueue queue(Packet, Rate);
    pushPackets(queue, 0, 3, 0);
    constexpr double Back = 220; // the end of the hang, in packet times
    constexpr int ProducerKept = 25;
    constexpr int MicrophoneKept = 70;
    long next = 3;
    pushPackets(queue, next, ProducerKept, Back);
    next += ProducerKept;
    for (int n = 0; n < MicrophoneKept; ++n)
        take(queue, Back);
    int silentTakes = 0;
    long offset = 0; // of what is heard, against the producer's audio a latency before
    bool offsetKnown = false;
    int largestMove = 0; // of the latency since the first whole take, in frames
    for (int n = 1; n <= 100; ++n) {
        SCOPED_TRACE(n);
        pushPackets(queue, next++, 1, Back + n);
        int real = 0;
        const std::vector<short> out = take(queue, Back + n + 0.5, &real);
        if (!offsetKnown && real < Packet) {
            ++silentTakes; // up to the start, with its silence and fade
            continue;
        }
        ASSERT_EQ(real, Packet);
        const long due = next * Packet + Packet / 2 - Latency;
        for (long d = -Packet; d <= Packet && !offsetKnown; ++d) {
            offsetKnown = out == signal(due + d, Packet);
            offset = d;
        }
        ASSERT_TRUE(offsetKnown) << "more than a packet away from the latency held";
        // The left channel moves by one a frame: a sample's distance from the one expected is
        // at least the frames the reading moved (the rate may take up a little of the offset).
        const std::vector<short> expected = signal(due + offset, Packet);
        for (size_t i = 0; i < expected.size(); i += Channels)
            largestMove = std::max(largestMove, std::abs(out[i] - expected[i]));
    }
    EXPECT_LE(silentTakes, 5) << "the accompaniment is back within a few packets";
    EXPECT_LE(largestMove, 16);
}

TEST(AccompanimentQueue, WithoutJitterOrDriftTheAudioPassesUnchanged)
{
    AccompanimentQueue queue(Packet, Rate);
    // Deliveries just before each take: the latency is what is queued.
    pushPackets(queue, 0, AccompanimentQueue::LatencyPackets, 0);
    const int silence = Latency - AccompanimentQueue::LatencyPackets * Packet;
    for (long n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        int real = 0;
        const std::vector<short> out = take(queue, double(n), &real);
        if (n == 0) {
            ASSERT_EQ(real, Packet - silence);
            EXPECT_TRUE(silent(out.data(), out.data() + silence * Channels));
            const std::vector<short> first = signal(0, Packet - silence);
            EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin() + silence * Channels));
        } else {
            ASSERT_EQ(real, Packet);
            ASSERT_EQ(out, signal(n * Packet - silence, Packet));
        }
        pushPackets(queue, n + AccompanimentQueue::LatencyPackets, 1, double(n + 1));
    }
    EXPECT_EQ(queue.rateAdjustment(), 0);
}

TEST(AccompanimentQueue, MixingStartsWhenThreePacketsWaitAndStopsWhenDry)
{
    AccompanimentQueue queue(Packet, Rate);
    // Packet k comes at time k, the microphone takes at k + 0.5; the producer stops after
    // packet 9. At the take of time 2.5 three packets wait and half a packet is in the
    // producer's hands: silence brings the latency to what the queue holds, and the audio
    // starts that far into the takes.
    const int silence = Latency - Packet * 7 / 2;
    const int firstHeard = 2 + silence / Packet; // the take that the audio starts in
    const int silenceThere = silence % Packet;
    long accompaniment = 0;
    std::vector<short> heard;
    for (int n = 0; n < 22; ++n) {
        SCOPED_TRACE(n);
        if (n < 10)
            pushPackets(queue, n, 1, n);
        int real = 0;
        const std::vector<short> out = take(queue, n + 0.5, &real);
        if (n < firstHeard || n >= 18) {
            // Before the start and once dry: silence, not stale audio.
            EXPECT_EQ(real, 0);
            EXPECT_TRUE(silent(out));
        } else if (n == firstHeard) {
            EXPECT_EQ(real, Packet - silenceThere);
            EXPECT_TRUE(silent(out.data(), out.data() + silenceThere * Channels));
        } else if (n < 10) {
            EXPECT_EQ(out, signal((n - 2) * Packet - silence, Packet));
        }
        accompaniment += real;
        // Audio follows the silence at the start, and precedes it where the queue runs dry.
        if (n == firstHeard)
            heard.insert(heard.end(), out.end() - real * Channels, out.end());
        else
            heard.insert(heard.end(), out.begin(), out.begin() + real * Channels);
    }
    // All ten packets were heard, in order, whatever the rate did as the queue ran dry.
    EXPECT_NEAR(double(accompaniment), 10.0 * Packet, 16);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), signal(0, 1).front());
    int largestStep = 0;
    for (size_t i = 2; i < heard.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(heard[i] - heard[i - 2]));
    }
    EXPECT_LE(largestStep, 2);
    EXPECT_FALSE(queue.mixing());
    // It starts again once three packets wait.
    pushPackets(queue, 50, 2, 22);
    int real = -1;
    EXPECT_TRUE(silent(take(queue, 22.5, &real)));
    pushPackets(queue, 52, 1, 23);
    take(queue, 23.5, &real);
    EXPECT_TRUE(queue.mixing());
    // After the silence that brings it to the latency held.
    pushPackets(queue, 53, 1, 24);
    take(queue, 24.5, &real);
    EXPECT_GT(real, 0);
}

TEST(AccompanimentQueue, RestartForgetsWhatWaits)
{
    AccompanimentQueue queue(Packet, Rate);
    pushPackets(queue, 0, 5, 0);
    take(queue, 0);
    queue.restart();
    EXPECT_EQ(queue.queuedFrames(), 0);
    EXPECT_FALSE(queue.mixing());
    EXPECT_EQ(queue.rateAdjustment(), 0);
    int real = -1;
    EXPECT_TRUE(silent(take(queue, 1, &real)));
    EXPECT_EQ(real, 0);
    // The new producer's audio starts at its own first frame, once three packets wait.
    pushPackets(queue, 100, 2, 2);
    EXPECT_TRUE(silent(take(queue, 2, &real)));
    pushPackets(queue, 102, 2, 3);
    const std::vector<short> out = take(queue, 3, &real);
    ASSERT_GT(real, 0);
    const std::vector<short> fresh = signal(100 * Packet, real);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), out.end() - real * Channels));
}

TEST(AccompanimentQueue, AConsumerBackFromAwayGetsTheNewestAudio)
{
    // The microphone stopped while the producer went on, beyond the queue's capacity.
    AccompanimentQueue queue(Packet, Rate);
    const int pushed = AccompanimentQueue::CapacityPackets + 4;
    for (int k = 0; k < pushed; ++k)
        pushPackets(queue, k, 1, k);
    EXPECT_EQ(queue.queuedFrames(), AccompanimentQueue::CapacityPackets * Packet);
    int real = 0;
    const std::vector<short> out = take(queue, pushed - 1, &real);
    EXPECT_EQ(real, Packet);
    EXPECT_EQ(out, signal(long(pushed) * Packet - Latency, Packet));
    EXPECT_EQ(queue.queuedFrames(), Latency - Packet);
}

TEST(AccompanimentQueue, OddDeliveries)
{
    AccompanimentQueue queue(Packet, Rate);
    // Silence counts as audio queued; a trailing half frame is left out; nothing is a no-op.
    queue.push(nullptr, Packet * Channels, at(0));
    queue.push(signal(0, 10).data(), 10 * Channels + 1, at(0));
    queue.push(signal(0, 10).data(), 0, at(0));
    queue.push(signal(0, 10).data(), -4, at(0));
    EXPECT_EQ(queue.queuedFrames(), Packet + 10);
    // A delivery larger than the whole queue keeps its newest frames.
    const int huge = (AccompanimentQueue::CapacityPackets + 1) * Packet;
    queue.push(signal(0, huge).data(), huge * Channels, at(0));
    EXPECT_EQ(queue.queuedFrames(), AccompanimentQueue::CapacityPackets * Packet);
    int real = 0;
    const std::vector<short> out = take(queue, 0, &real);
    EXPECT_EQ(out, signal(huge - Latency, Packet));
    // A take of nothing changes nothing.
    EXPECT_EQ(queue.take(nullptr, 0), 0);
}

} // namespace
