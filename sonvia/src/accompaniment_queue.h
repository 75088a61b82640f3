#pragma once
#include <sonvia/sonvia_global.h>

#include <chrono>
#include <mutex>
#include <vector>

// The accompaniment on its way from a producer (a plug-in's thread, the second capture
// stream) to the microphone's callback, which mixes it: a FIFO of 16-bit stereo frames.
//
// Both sides run on clocks of their own and move whole packets, late or early by a packet
// or two when the machine is busy. The queue holds a steady latency that absorbs that
// jitter: what is queued plus what the producer has captured since its last delivery, up to
// the moment the consumer's buffer was due (measured with the monotonic clock, so a packet that
// comes late, a delivery that slides from just before a take to just after it, or a consumer
// that works off a backlog of buffers, does not look like a change of fill). Where the clocks
// drift apart, it reads slightly faster or slower than one frame per frame (linear
// interpolation at a ratio at most MaxRateAdjustment from 1), so drift costs a slow, inaudible
// change of pitch, not dropped or repeated packets. The rate follows the latency averaged over
// seconds and changes by at most MaxRateSlew a second: jitter only lets the latency sway within
// the margin held for it, and the pitch never moves by more than a tenth of a cent within
// 100 ms. Where both sides run on one clock the rate stays within a few hundredths of a percent
// (well below a cent).
//
// Mixing starts once StartPackets are queued and stops when the queue runs dry; a consumer
// that was away (the microphone stopped for longer than the queue holds while the producer
// went on) starts again from the newest audio. These are the only steps: audio is never dropped or silence inserted while
// both sides keep going.
//
// Every call takes the queue's own lock only, and nothing allocates after construction: both
// sides call it from real-time threads.
class SONVIA_AUTOTEST_EXPORT AccompanimentQueue {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int Channels = 2;
    // Queued when mixing starts.
    static constexpr int StartPackets = 3;
    // The latency held, in packets: at least StartPackets are queued at every take, so two
    // late packets never leave the queue dry.
    static constexpr int LatencyPackets = StartPackets + 1;
    // Beyond that, room for the steering, which lets the latency sway by half a packet below
    // the latency held before it answers firmly.
    static constexpr double LatencyMargin = 0.625;
    // More than this many queued at a take: the consumer was away. Well above what the latency
    // held, the sway above it and a burst of early packets add up to. (Above the latency held
    // while it is raised, see MostRaisePackets.)
    static constexpr int CeilingPackets = LatencyPackets + 5;
    // A producer that stalls for longer than the latency and then hands over everything at once
    // runs the queue dry; when mixing starts again, the latency held grows to what the burst
    // brought, by at most this many packets, so the next stall of the kind is absorbed. It
    // comes back down with restart().
    static constexpr int MostRaisePackets = 4;
    static constexpr int CapacityPackets = 20;
    static constexpr double MaxRateAdjustment = 0.01;
    // The most the rate changes in a second: 0.05 % (under a cent).
    static constexpr double MaxRateSlew = 0.0005;

    AccompanimentQueue(int packetFrames, int sampleRate);
    AccompanimentQueue(const AccompanimentQueue &) = delete;
    AccompanimentQueue &operator=(const AccompanimentQueue &) = delete;

    // Producer side: `count` interleaved samples (a trailing odd sample is ignored); null
    // samples are silence. When the queue is full the oldest frames give way.
    void push(const short *samples, int count) { push(samples, count, Clock::now()); }
    void push(const short *samples, int count, Clock::time_point now);
    // Consumer side: fills `frames` frames of `out` and returns how many of them carry
    // accompaniment; the others are zero.
    int take(short *out, int frames) { return take(out, frames, Clock::now()); }
    int take(short *out, int frames, Clock::time_point now);
    // A producer starts: what waits and what was learnt of its clock are forgotten.
    void restart();

    // For tests and diagnostics.
    int queuedFrames() const;
    bool mixing() const;
    // Input frames read per output frame, minus 1.
    double rateAdjustment() const;

private:
    const short *frameAt(int index) const;
    void dropOldest(int frames);
    double inHand(Clock::time_point now) const;
    double latency(double inHand) const;
    void steer(double latency, double seconds);
    int read(short *out, int frames);

    const int m_packetFrames;
    const int m_sampleRate;
    const int m_capacity;
    const double m_target; // the latency held at first

    mutable std::mutex m_lock;
    std::vector<short> m_ring; // m_capacity frames
    int m_read = 0; // ring index of the oldest queued frame
    int m_count = 0; // queued frames
    short m_previous[Channels] = {}; // the frame before m_read, for the interpolation
    double m_phase = 0; // fraction of a frame already read past m_read
    Clock::time_point m_lastPush {};
    bool m_mixing = false;
    bool m_ranDry = false;
    double m_held = 0; // the latency held now
    int m_silenceOwed = 0; // frames of silence still to go out before the queued audio
    double m_smoothedLatency = 0;
    double m_integral = 0;
    double m_adjustment = 0;
    // When the consumer's buffers were due: learnt from the earliest of its takes over the last
    // few seconds (frames taken against the monotonic clock), so that a consumer held up shows
    // as late rather than as a change of fill.
    class Schedule {
    public:
        // Notes `frames` taken at `now`; returns how many seconds late that was. A consumer
        // back after a gap longer than `away` frames stopped meanwhile: its schedule starts
        // anew.
        // One that stays more than `lost` frames late lost that audio: it is on time again.
        double late(
            int frames, Clock::time_point now, int sampleRate, double away, double lost);

    private:
        void startAt(Clock::time_point now);

        static constexpr int Blocks = 4;
        double m_frames = 0;
        Clock::time_point m_epoch {};
        Clock::time_point m_last {};
        Clock::time_point m_blockStart {};
        double m_earliest[Blocks] = {}; // seconds behind the schedule, at the earliest, per block
        int m_block = -1; // the current one; -1: nothing learnt
        bool m_farBehind = false;
        Clock::time_point m_farBehindSince {};
    };
    Schedule m_consumer;
    double m_consumerLate = 0; // seconds, at the take under way
};
