// A steady tone played into the output device and recorded as accompaniment for a while:
// what the engine records has no break (a packet dropped or repeated, a stretch of silence)
// and no swing of pitch that another recording of the same device, made beside it, does not
// have too. That other recording catches what the server and the player themselves do on a
// busy machine; what is left is the engine's doing. Both run on the server's one clock, so the
// engine has no drift to take up: its steering must not be heard at all. The second half runs
// with a busy thread on every core. The same holds from the first 10 ms of a take made right
// after the server starts, start after start.
//
// VOCAMIX_STEADY_ACCOMPANIMENT_SECONDS sets how long (default 60 s: what broke the queue
// under load, a start misjudged by the jitter, a microphone that falls behind and catches up
// every half minute or so, a producer stalled at the start, shows within that); checking by
// hand under load wants longer.
#include "accompaniment_pitch.h"
#include "accompaniment_queue.h"
#include "engine_test_support.h"

#include "own_sound_server.h"
#include "pulse_recorder.h"
#include "take_timing.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace enginetest;
using namespace taketest;
using namespace testsupport;

namespace {

constexpr int Rate = 44100;
// Ten whole cycles in a block of 10 ms.
constexpr double Tone = 1000;
// What the engine's own streams ask for: one packet.
constexpr size_t PacketFrames = 2048;
// The queue takes up drift and jitter by reading a few samples more or fewer now and then: a
// phase that moves by less than 4 samples (of the tone) within 512 frames is that, no break.
// A packet dropped or repeated moves it by 0.43 of a cycle (2.7 rad), silence by all of its
// level.
constexpr double StepTolerance = 4 * 2 * 3.14159265358979 * 440 / Rate;
// The pitch heard: the rate may move the phase by less than this between blocks of 10 ms, and
// the pitch by less than 2 cents over any 100 ms. A packet dropped or repeated steps the phase
// by 2.8 rad at 1 kHz; the rate 0.5 % off (the steering of old, chasing jitter) by 0.31 rad.
constexpr double PhaseBound = 0.3;
constexpr double CentsBound = 2;

// The server held the device's audio back from every client for longer than this, and then
// handed it over in a burst: whichever of the engine's two streams is handed its part first,
// the other's is not there yet, and the queue runs dry. The queue's latency, less the packet
// the wait between two fragments holds anyway.
constexpr double HoldBound
    = (AccompanimentQueue::LatencyPackets + AccompanimentQueue::LatencyMargin - 1) * PacketFrames
    / Rate;

// Where the server is started again and again; the steady test runs on it too.
OwnSoundServer server("pulse-steady-accompaniment");

// Server starts, and the seconds recorded from each take's start.
constexpr int Starts = 3;
constexpr double TakeSeconds = 11;

double seconds()
{
    const char *text = std::getenv("VOCAMIX_STEADY_ACCOMPANIMENT_SECONDS");
    const double value = text ? std::atof(text) : 0;
    return value >= 10 ? value : 60;
}

class PcmChannel : public IAudioCaptureChannel {
public:
    explicit PcmChannel(IAudioStream *stream)
        : IAudioCaptureChannel(stream)
    {
        setVolume(1.0f);
    }
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *samples, int count, int, int) override
    {
        if (const int stall = m_stall.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        if (samples)
            m_pcm.insert(m_pcm.end(), samples, samples + count);
        else
            m_pcm.insert(m_pcm.end(), size_t(count), short(0));
        m_arrivals.note(m_pcm.size() / 2, now);
    }
    // The next buffer is held that long, as a busy machine holds the microphone's thread now
    // and then; the server keeps the buffers that come meanwhile, and they follow at once.
    void stallOnce(int milliseconds) { m_stall = milliseconds; }
    size_t frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pcm.size() / 2;
    }
    // True when the newest 8192 frames carry the tone alone.
    bool hearsTone()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pcm.size() < 8192 * 2)
            return false;
        const auto mono = toMono(m_pcm.data() + m_pcm.size() - 8192 * 2, 8192, 2);
        return toneShare(mono, Rate, Tone) > 0.9;
    }
    std::vector<short> pcm()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pcm;
    }
    ArrivalTimes arrivals()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_arrivals;
    }

private:
    std::atomic<int> m_stall { 0 };
    std::mutex m_lock;
    std::vector<short> m_pcm;
    ArrivalTimes m_arrivals;
};

// One frame for each second that has any: a swing spans many blocks.
std::vector<size_t> thinned(std::vector<size_t> frames)
{
    std::sort(frames.begin(), frames.end());
    std::vector<size_t> kept;
    for (size_t frame : frames)
        if (kept.empty() || frame - kept.back() >= size_t(Rate))
            kept.push_back(frame);
    return kept;
}

int longestHold(const std::vector<std::pair<size_t, double>> &holds)
{
    double longest = 0;
    for (const auto &hold : holds)
        longest = std::max(longest, hold.second);
    return int(std::lround(longest * 1000));
}

std::string where(const std::vector<size_t> &frames, size_t offset)
{
    std::string text;
    for (size_t frame : frames)
        text += " " + std::to_string(double(frame + offset) / Rate) + " s";
    return text;
}

// The first frame of the first 10 ms that carries the tone alone (what the microphone brought
// before the mode took effect is not it) at half its final level or more.
size_t toneOnset(const std::vector<short> &pcm)
{
    const size_t block = Rate / 100;
    const size_t frames = pcm.size() / 2;
    if (frames < Rate)
        return 0;
    const double final
        = tonePower(toMono(pcm.data() + (frames - Rate / 2) * 2, Rate / 2, 2), Rate, Tone);
    for (size_t at = 0; at + block <= frames; at += block) {
        const auto mono = toMono(pcm.data() + at * 2, block, 2);
        const double power = tonePower(mono, Rate, Tone);
        const double level = rmsDb(mono);
        const double all = level > -200 ? std::pow(10, level / 10) : 0;
        if (power > final / 4 && power > 0.8 * all)
            return at;
    }
    return 0;
}

// The tone recorded as accompaniment alone for `seconds`, beside another recording of the
// output device, from the moment the mode is chosen (`fromOnset`) or once the tone is heard;
// what the engine records must hold no break and no swing of pitch that the other recording
// does not have too. With `busy` set, the second half runs with a busy thread on every core
// (the whole of it with `busyThroughout`).
// `stall` holds the microphone's thread once as the take starts, for that many milliseconds.
void recordTone(
    double seconds, bool fromOnset, bool busy, bool busyThroughout = false, int stall = 0)
{
    TempDir dir;
    useLogFolder(dir.path());
    const std::string playerPath = copyOfTonePlayer(dir.path(), "accompaniment_player");
    ASSERT_FALSE(playerPath.empty());
    // A player with a long buffer, so that a busy machine does not make it skip.
    TonePlayer player(playerPath, Tone, 0.4, {}, 1000);
    ASSERT_TRUE(player.running());
    const std::string monitor = defaultSinkMonitor();
    ASSERT_FALSE(monitor.empty());

    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    PcmChannel channel(stream);
    // A server just started may make its microphone a moment after it answers (PipeWire's
    // session manager does).
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 10000));
    SourceRecording other(monitor, PacketFrames);
    ASSERT_TRUE(other.waitForFrames(Rate));

    std::optional<BusyThreads> load;
    if (busy && busyThroughout)
        load.emplace(std::max(2u, std::thread::hardware_concurrency()));
    ArrivalTimes otherArrivals;
    otherArrivals.note(other.frames(), Clock::now());
    // Accompaniment alone: the system sound, through the loopback plug-in.
    const size_t chosenAt = channel.frames();
    const CaptureSettings accompaniment = captureSettings(1, "", 2);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;
    channel.stallOnce(stall);
    ASSERT_TRUE(waitFor(
        [&] {
            otherArrivals.note(other.frames(), Clock::now());
            return channel.hearsTone();
        },
        20000))
        << "the engine did not capture the player";

    // From here on both recordings carry the tone throughout.
    size_t engineStart = channel.frames();
    const size_t heardAt = engineStart;
    const size_t wanted = engineStart + size_t(seconds * Rate);
    const bool recorded = waitFor(
        [&] {
            otherArrivals.note(other.frames(), Clock::now());
            if (busy && !load && channel.frames() >= heardAt + size_t(seconds / 2 * Rate))
                load.emplace(std::max(2u, std::thread::hardware_concurrency()));
            return channel.frames() >= wanted;
        },
        int(seconds * 3000) + 60000);
    load.reset();
    const CaptureSettings microphone = captureSettings(1, "", 1);
    stream->setCaptureMode(&microphone, &error);
    stream->stopCapture();
    stream->closeCapture();
    const std::vector<int16_t> others = other.stop();
    const std::vector<std::pair<size_t, double>> holds = other.holds(HoldBound);
    ASSERT_TRUE(recorded) << "the engine stopped recording";

    const std::vector<short> pcm = channel.pcm();
    if (fromOnset) {
        // The first 20 ms after the tone sets in hold its rise.
        const std::vector<short> fromChoice(pcm.begin() + long(chosenAt) * 2, pcm.end());
        engineStart = chosenAt + toneOnset(fromChoice) + Rate / 50;
    }
    const auto mine = toMono(pcm.data() + engineStart * 2, pcm.size() / 2 - engineStart, 2);
    EXPECT_GT(toneShare(mine, Rate, Tone), 0.9);
    std::vector<size_t> myBreaks = phaseJumps(mine, Rate, Tone, StepTolerance);
    const accompanimentpitch::Wobble myWobble
        = accompanimentpitch::measure(mine, Rate, Tone, PhaseBound, CentsBound);
    myBreaks.insert(myBreaks.end(), myWobble.bad.begin(), myWobble.bad.end());

    const size_t otherStart = otherArrivals.frameAt(channel.arrivals().timeOf(engineStart));
    ASSERT_LT(otherStart, others.size() / 2);
    const auto theirs = toMono(others.data() + otherStart * 2, others.size() / 2 - otherStart, 2);
    std::vector<size_t> theirBreaks = phaseJumps(theirs, Rate, Tone, StepTolerance);
    const accompanimentpitch::Wobble theirWobble
        = accompanimentpitch::measure(theirs, Rate, Tone, PhaseBound, CentsBound);
    theirBreaks.insert(theirBreaks.end(), theirWobble.bad.begin(), theirWobble.bad.end());

    // A break of the engine's recording is excused by one of the other recording within
    // a second and a half: the two are lined up by when their buffers arrived, and the
    // engine's accompaniment comes a queue's latency later. Audio the server or the player
    // lost or repeated moves the queue's latency, and the rate takes that up over the seconds
    // after: a swing then is excused too. So is a hold of the server's beyond the queue's
    // latency, which the other recording, with no latency to keep, rides out whole.
    for (const auto &[frame, wait] : holds)
        if (frame >= otherStart)
            theirBreaks.push_back(frame - otherStart);
    const ArrivalTimes mineArrived = channel.arrivals();
    std::vector<size_t> unexcused;
    for (size_t frame : myBreaks) {
        const long there = long(otherArrivals.frameAt(mineArrived.timeOf(frame + engineStart)))
            - long(otherStart);
        const bool excused = std::any_of(theirBreaks.begin(), theirBreaks.end(), [&](size_t f) {
            return there - long(f) >= -long(1.5 * Rate) && there - long(f) <= long(8 * Rate);
        });
        if (!excused)
            unexcused.push_back(frame);
    }
    EXPECT_TRUE(unexcused.empty())
        << "the engine's accompaniment broke or swung at" << where(thinned(unexcused), 0) << " (of "
        << double(mine.size()) / Rate << " s); the other recording at"
        << where(thinned(theirBreaks), 0) << "; the server held the audio back " << holds.size()
        << " times, at most " << longestHold(holds) << " ms";
    std::printf(
        "%.1f s from %.2f s after the choice%s: %zu breaks in the engine's accompaniment, "
        "%zu in the other recording; largest phase step %.3f rad at %.2f s, pitch swing "
        "%.2f cents at %.2f s (other: %.3f rad, %.2f cents); the server held the audio back "
        "%zu times, at most %d ms\n",
        double(mine.size()) / Rate, double(engineStart - chosenAt) / Rate, busy ? ", busy" : "",
        myBreaks.size(), theirBreaks.size(), myWobble.largestStep, double(myWobble.stepAt) / Rate,
        myWobble.largestSwing, double(myWobble.swingAt) / Rate, theirWobble.largestStep,
        theirWobble.largestSwing, holds.size(), longestHold(holds));
}

TEST(SteadyAccompaniment, NoBreakOrSwingThatAnotherRecordingOfTheDeviceDoesNotHave)
{
    recordTone(seconds(), false, true);
}

TEST(SteadyAccompaniment, SteadyPitchFromTheStartOfATakeAfterEachServerStart)
{
    // A take starts against whatever the server's first minutes bring: streams that open in a
    // burst, a microphone that delivers a backlog. Some starts quiet, some on a busy machine,
    // some with the microphone's thread held as the accompaniment comes.
    const int stalls[Starts] = { 0, 150, 200 };
    for (int start = 0; start < Starts; ++start) {
        SCOPED_TRACE("server start " + std::to_string(start + 1));
        server.kill();
        ASSERT_TRUE(server.start());
        recordTone(TakeSeconds, true, start % 2 == 1, true, stalls[start]);
    }
}

} // namespace
