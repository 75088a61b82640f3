#pragma once
#include <sonvia/sonvia_global.h>

#include <chrono>
#include <mutex>
#include <vector>

// The accompaniment on its way from a producer (a plug-in's thread, the second capture
// stream) to the microphone's callback, which mixes it: a FIFO of 16-bit stereo frames.
//
// Both sides run on clocks of their own and move whole packets, late or early by a packet or
// two when the machine is busy. Each side's timeline is learnt from the earliest of its calls
// over half a minute (frames handed over against the monotonic clock): a call that comes late
// is late against that line, and moves nothing. The latency is the producer's line at the
// moment the consumer's buffer was due, less what has been read.
//
// Two things move that latency, and each is answered in its own way:
// - Drift: two clocks differ by some hundredths of a percent. It is learnt from the slope of
//   the latency over tens of seconds, and taken up by reading slightly faster or slower than
//   one frame per frame (linear interpolation), at most MaxRateAdjustment from 1 (under two
//   cents) and changing by at most MaxRateSlew a second. On one clock the rate stays within
//   a hundredth of a percent.
// - A step: audio lost on either side (the server drops what a client does not read in
//   time), a side that was away, a burst after a hold longer than the latency. A side whose
//   calls stay far behind its line for a while lost that audio: its line moves by as much, and
//   the latency changes at once by a step that is made up at once: frames dropped or silence
//   inserted, with a crossfade of a few milliseconds, so the sources stay in sync and the pitch
//   does not bend. What is made up is what the lost side's line moved, no more: the rest of
//   the latency's error came of no loss (a server may deliver a stream a little earlier each
//   second for minutes while its audio keeps time), and the latency held follows it, within a
//   few packets. The line's move is first known to within a sweep of the calls' lateness; the
//   calls are watched for one whole sweep after, and what the line moved meanwhile is made up
//   too. A loss smaller than the lateness a busy machine brings (on long quanta a
//   short stall may cost the microphone a single quantum) shows only as calls that all stay late
//   after the wait, for some tenths of a second: the microphone's line moves then, unless
//   its wake-ups came further apart meanwhile (the server's quantum grew, which the latency
//   held takes up). While either side is still being judged no step is made: a server that
//   stops serving both sides drops some of each, and one step makes up the difference. But
//   two sides that fell behind at the same moment, and stay behind, were paused together (a
//   server whose graph is held stops both clocks): neither lost anything against the other,
//   what is queued stays as it is, and the latency that follows is held, not made up. A
//   consumer back after a wait the queue has room for may have been held: its line tells,
//   as the burst that follows catches up with it.
//   A producer that holds back longer than the latency runs the queue dry: what it delivers
//   late is dropped up to where the reading would be, then the audio goes on in sync. Audio
//   that is not late but will never come (after a server's hang the consumer reads a backlog
//   longer than the one the producer kept) is not waited for: dry while audio still comes,
//   with the producer on its line, the latency is made up at once.
//
// A server that runs on long quanta (a tenth of a second or more) wakes both sides that far
// apart, several packets at once, and either side may be served first. The microphone's calls
// tell the quantum: the median wait between its wake-ups (calls close together are one), which
// a hold or a burst does not move. Beyond a packet, twice that (the quantum itself, and a
// wake-up a quantum late) is held beyond the usual latency, and counts as usual lateness before
// a side is taken to have lost audio. A change of the latency held is a step like any other;
// a shorter one is taken up only once it has done for a while.
//
// Mixing starts once StartPackets are queued; a producer silent for longer than StoppedSeconds
// has stopped, and its next audio starts anew.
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
    // Beyond that, room for a packet that comes half a packet late.
    static constexpr double LatencyMargin = 0.625;
    // Room for the latency held on the longest quanta (8192 frames at 48 kHz: 10 packets),
    // a burst of as much again, and AloneExtraPackets.
    static constexpr int CapacityPackets = 40;
    // Input frames read per output frame differ from 1 by at most this (1.7 cents)...
    static constexpr double MaxRateAdjustment = 0.001;
    // ...and change by at most this much a second (under a tenth of a cent).
    static constexpr double MaxRateSlew = 0.00005;
    // A latency this far off the one held, in packets, is made up at once.
    static constexpr double StepPackets = 0.5;
    // Crossfade of a step, in seconds.
    static constexpr double FadeSeconds = 0.004;
    // A producer silent this long has stopped.
    static constexpr double StoppedSeconds = 0.6;
    // While the accompaniment is heard alone, a step (the microphone lost audio, say) is taken
    // on as latency, up to this many packets beyond the latency held, rather than heard as a
    // skip or a gap in the song; it is made up at once when the microphone is heard again.
    static constexpr int AloneExtraPackets = 10;

    AccompanimentQueue(int packetFrames, int sampleRate);
    AccompanimentQueue(const AccompanimentQueue &) = delete;
    AccompanimentQueue &operator=(const AccompanimentQueue &) = delete;

    // Producer side: `count` interleaved samples (a trailing odd sample is ignored); null
    // samples are silence. When the queue is full the oldest frames give way.
    void push(const short *samples, int count) { push(samples, count, Clock::now()); }
    void push(const short *samples, int count, Clock::time_point now);
    // Consumer side: fills `frames` frames of `out` and returns how many of them carry
    // accompaniment; the others are zero. `alone`: the accompaniment is all that is heard, so
    // the microphone's timeline matters to nothing heard (see AloneExtraPackets).
    int take(short *out, int frames, bool alone = false)
    {
        return take(out, frames, Clock::now(), alone);
    }
    int take(short *out, int frames, Clock::time_point now, bool alone = false);
    // A producer starts: what waits and what was learnt of its clock are forgotten.
    void restart();

    // For tests and diagnostics.
    int queuedFrames() const;
    bool mixing() const;
    // Input frames read per output frame, minus 1.
    double rateAdjustment() const;
    // Made up since construction: frames dropped (a step, audio that came too late) and
    // silence inserted (a step).
    long droppedFrames() const;
    long insertedFrames() const;

private:
    // When a side's frames are due: a line through the earliest of its calls (seconds behind
    // the first call, less frames over the nominal rate), over blocks of some seconds.
    class Timeline {
    public:
        // Notes `frames` more at `now`. Returns how late they came against the line, in
        // seconds. A side that stays more than `lost` seconds late for a while lost that
        // audio: the line moves by as much. So does one whose calls, after a wait of several
        // wake-ups, all stay more than `small` seconds later than they came before it
        // (infinite: never). One back after more than `away` seconds starts anew.
        double note(double frames, Clock::time_point now, double rate, double lost, double small,
            double away);
        void restart() { m_started = false; }
        bool started() const { return m_started; }
        // When frame `frames` (counted from the first call) was due...
        Clock::time_point dueAt(double frames, double rate) const;
        // ...and the frames that were due by `now`.
        double framesBy(Clock::time_point now, double rate) const;
        bool farBehind() const { return m_farBehind; }
        // Far behind since less than `seconds` before `now`: still being judged.
        bool fellBehindWithin(Clock::time_point now, double seconds) const;
        // Counts the losses taken up, and those found to have been holds.
        int changes() const { return m_changes; }
        // Seconds the line moved for losses, less what turned out to have been holds, since
        // construction.
        double moved() const { return m_moved; }
        // Counts the watches after a wait that have ended.
        int watches() const { return m_watches; }
        bool watching() const { return m_watchFrom != Clock::time_point {}; }
        // The losses taken up, and when the side fell behind before the latest.
        int losses() const { return m_losses; }
        Clock::time_point lossFellBehind() const { return m_lossFellBehind; }
        double frames() const { return m_frames; }
        Clock::time_point last() const { return m_last; }
        // Whether the side was held (it made no call) for most of [from, to]: the server held
        // it too.
        bool heldDuring(Clock::time_point from, Clock::time_point to) const;
        // The median wait between the side's recent wake-ups, in seconds; 0 until some are
        // known.
        double interval() const { return m_interval; }

    private:
        double least() const;
        void startAt(Clock::time_point now);
        // The side lost `shift` seconds of audio, found behind since `fellBehind`: its line
        // moves by as much, and `late` with it.
        void takeLoss(
            double shift, double &late, Clock::time_point fellBehind, Clock::time_point now);
        // A watch that runs starts again from `now`.
        void restartWatch(Clock::time_point now);

        static constexpr int Blocks = 9;
        bool m_started = false;
        double m_frames = 0;
        Clock::time_point m_epoch {};
        Clock::time_point m_last {};
        Clock::time_point m_blockStart {};
        double m_least[Blocks] = {}; // seconds behind, at the earliest, per block
        int m_block = 0;
        bool m_farBehind = false;
        int m_changes = 0;
        int m_losses = 0;
        Clock::time_point m_lossFellBehind {};
        double m_takenUp = 0; // seconds the line moved for losses
        double m_moved = 0; // the same, never forgotten
        Clock::time_point m_fellBehind {};
        Clock::time_point m_farBehindSince {};
        double m_leastWhileBehind = 0;
        double m_usualLate = 0; // seconds
        static constexpr int Gaps = 21;
        double m_gaps[Gaps] = {}; // seconds between wake-ups, a ring
        int m_gap = 0; // where the next goes
        int m_gapsKnown = 0;
        double m_interval = 0;
        Clock::time_point m_heldFrom {}; // the latest wait longer than HeldSeconds
        Clock::time_point m_heldTo {};
        // After such a wait: since when the calls are watched, the least they were late since,
        // the wake-ups since, and the interval and usual lateness before it.
        Clock::time_point m_watchFrom {};
        double m_watchLeast = 0;
        int m_watchWakes = 0;
        double m_watchInterval = 0;
        double m_watchUsualLate = 0;
        double m_watchLateBefore = 0; // the least the calls were late before the wait
        double m_watchSeconds = 0; // how long the calls are watched
        // The least the calls were late over the latest two sweeps, the newest first: a stream
        // that opened with a backlog, say, comes as late ever after.
        double m_recentLate[2] = {};
        Clock::time_point m_recentFrom {};
        int m_watches = 0;
    };

    const short *frameAt(int index) const;
    short *ringAt(int index);
    void dropOldest(int frames);
    double latency(Clock::time_point due) const;
    // The frames held beyond the usual latency for the server's quantum.
    double slack() const;
    void adaptLatency(Clock::time_point now);
    // Two losses told of a pause of the server's, which stopped both sides alike, are made up
    // as none.
    void pairLosses(Clock::time_point due);
    // Frames the lines moved for losses since construction: the consumer's less the
    // producer's.
    double linesMoved() const;
    void start(double latency);
    void dropWithCrossfade(int frames);
    void insertSilence(int frames);
    void fadeIn();
    void learn(double error, double seconds);
    void forgetSlope();
    int read(short *out, int frames);

    const int m_packetFrames;
    const int m_sampleRate;
    const int m_capacity;
    const double m_target; // the usual latency held
    const int m_fade; // frames

    mutable std::mutex m_lock;
    std::vector<short> m_ring; // m_capacity frames
    int m_read = 0; // ring index of the oldest queued frame
    int m_count = 0; // queued frames
    short m_previous[Channels] = {}; // the frame before m_read
    double m_phase = 0; // fraction of a frame already read past m_read
    Timeline m_producer;
    Timeline m_consumer;
    double m_held = 0; // the latency held
    double m_base = 0; // of m_held, the part the server's quantum wants (m_target at least)
    Clock::time_point m_shorterSince {}; // since when a shorter one would do
    double m_aloneExtra = 0; // of m_held, taken on while the accompaniment was heard alone
    bool m_started = false; // mixing started since the producer did
    bool m_mixing = false;
    // Frames of latency not in the queue: > 0 silence still to go out before the queued audio;
    // < 0 (the queue ran dry) audio to drop once it comes, where the reading would be.
    double m_skew = 0;
    int m_changesMadeUp = 0; // both lines' changes made up
    double m_movedMadeUp = 0; // linesMoved() when a step last made up the lines' moves
    int m_watchesSeen = 0; // the microphone's watches that have ended
    int m_refineAt = -1; // the one whose end refines the last step; -1: none
    int m_lossesPaired = 0; // both lines' losses looked at for a pause of the server's
    long m_dropped = 0;
    long m_inserted = 0;

    // The rate. The latency as it would be without the rate and the steps, averaged over
    // blocks; its slope over the last blocks is the drift.
    static constexpr int DriftBlocks = 8;
    double m_smoothedError = 0;
    double m_readExtra = 0; // frames read beyond one per frame
    double m_blockSum = 0;
    double m_blockSeconds = 0;
    double m_seconds = 0; // of the consumer's frames since mixing started
    double m_blockTime[DriftBlocks] = {};
    double m_blockMean[DriftBlocks] = {};
    int m_blocks = 0; // blocks learnt, up to DriftBlocks
    int m_settleBlocks = 0;
    double m_drift = 0;
    double m_adjustment = 0;
};
