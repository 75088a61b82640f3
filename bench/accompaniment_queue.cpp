// Runs the accompaniment queue against simulated sound-server deliveries and prints, as a
// markdown table, what it holds in each: the latency, the pitch of the accompaniment over
// every 100 ms, the rate against the two clocks' ratio, how far the sync moved, and what a
// stall cost. Time is simulated, so the figures are the queue's own and the same on any
// machine.
#include "accompaniment_queue.h"
#include "accompaniment_simulation.h"

#include <cstdio>

namespace {

using accompanimentsim::Scenario;
using S = accompanimentsim::Stall;

// Each row fills Scenario by position and the members it leaves out keep their defaults, so a row
// spells out everything up to the last value it changes, and a new member belongs at the end. The
// producer's stall comes before the microphone's. Clock offsets are fractions: 0.0005 is the
// label's 0.05 %. A quantum change at 0.001 s gives a row its quantum from the start. The labels
// are plain text, so label and numbers have to change together.
const Scenario scenarios[] = {
    { "one clock; quanta of 1024 frames at 48 kHz, now and then two at once" },
    { "one clock; busy machine, a third of the wake-ups two at once", 0, 0.3, S::None, S::None, 20,
        0, 90, true },
    { "one clock; busy machine, the quantum goes from 1024 to 2048", 0, 0.1, S::None, S::None, 20,
        0, 90, true, 30, 2048 },
    { "one clock; the quantum goes from 1024 to 4096", 0, 0.05, S::None, S::None, 20, 0, 90, false,
        30, 4096 },
    { "one clock; busy machine, quanta of 8192 from the start", 0, 0.05, S::None, S::None, 20, 0,
        90, true, 0.001, 8192 },
    { "producer's clock 0.05 % fast", 0.0005, 0.05, S::None, S::None, 20, 0, 150 },
    { "producer's clock 0.05 % slow", -0.0005, 0.05, S::None, S::None, 20, 0, 150 },
    { "producer stalls 300 ms, its audio lost", 0, 0.05, S::Lost, S::None },
    { "microphone stalls 300 ms, its audio lost", 0, 0.05, S::None, S::Lost },
    { "producer held 300 ms, then a burst", 0, 0.05, S::HeldThenBurst, S::None },
    { "microphone held 300 ms, then a burst", 0, 0.05, S::None, S::HeldThenBurst },
    { "microphone held 1.4 s, then a burst; busy machine", 0, 0.05, S::None, S::HeldThenBurst, 20,
        1.4, 90, true },
    { "the server pauses both sides 300 ms every 10 s; quanta of 2048, busy machine", 0, 0.05,
        S::Paused, S::Paused, 5, 0.3, 90, true, 0.001, 2048, 0, 1, 0, 10 },
    { "both stall 300 ms, the producer loses a third of it", 0, 0.05, S::Lost, S::Lost, 20, 0.3, 90,
        false, 0, 256, 0, 0.33 },
    { "accompaniment alone, the microphone stalls 300 ms and loses it; karaoke from 40 s", 0, 0.05,
        S::None, S::Lost, 20, 0.3, 90, false, 0, 256, 0, 1, 40 },
};

} // namespace

int main()
{
    // The heading, the separator below and the row format in the loop each have eight columns; a
    // new measure has to go into all three or the table breaks.
    std::printf(
        "| scenario | latency: first / last | pitch, largest over 100 ms | rate vs the clocks' "
        "ratio: "
        "largest / after 80 s | sync: largest move | out of sync by more than a packet | "
        "100 ms windows with a break (and while a new quantum is learnt) | dropped / silence "
        "inserted |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Scenario &s : scenarios) {
        // A new queue for each scenario, so nothing learnt in one carries over into the next.
        AccompanimentQueue queue(accompanimentsim::Packet, accompanimentsim::Rate);
        const accompanimentsim::Measured m = accompanimentsim::run(s, queue);
        // Rates are fractions, multiplied by 100 for percent. The sync, dropped and inserted
        // figures are in frames: times 1000 over the rate gives milliseconds, so 441 frames at
        // 44100 Hz print as 10 ms.
        std::printf(
            "| %s | %.0f ms / %.0f ms | %.2f cents | %.4f %% / %.4f %% | %.1f ms | %.2f s | "
            "%d (%d) | %.0f ms / %.0f ms |\n",
            s.name, m.latencyMs, m.lastLatencyMs, m.largestCents, m.largestRate * 100,
            m.settledRate * 100, m.syncSpread * 1000 / accompanimentsim::Rate, m.unsyncedSeconds,
            m.steps, m.stepsAtQuantumChange, m.dropped * 1000.0 / accompanimentsim::Rate,
            m.inserted * 1000.0 / accompanimentsim::Rate);
    }
    // The sixth of a cent comes from 1200 * log2(1.0001), about 0.17. No arguments follow, but the
    // text is still a format string, so a percent sign has to stay doubled.
    std::printf(
        "\nPitch, rate and sync are measured from the audio that comes out: every frame "
        "tells which moment of the producer's audio it holds. A rate of 0.01 %% is a sixth "
        "of a cent; a packet is 2048 frames (46 ms). Samples are whole numbers, so 0.2 cents is "
        "the pitch measure's own floor. Sync leaves out the half second after a stall, "
        "while the queue tells a loss from a hold, and the five seconds after the server's "
        "quantum changes, after which it is measured against the latency then held.\n");
    return 0;
}
