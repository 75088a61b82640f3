// A steady tone played into the output device and recorded as accompaniment for a while:
// what the engine records has no break (a packet dropped or repeated, a stretch of silence)
// that another recording of the same device, made beside it, does not have too. That other
// recording catches what the server and the player themselves do on a busy machine; what is
// left is the engine's doing.
//
// VOCAMIX_STEADY_ACCOMPANIMENT_SECONDS sets how long (default 60 s: what broke the queue
// under load, a start misjudged by the jitter, a microphone that falls behind and catches up
// every half minute or so, a producer stalled at the start, shows within that); checking by
// hand under load wants longer.
#include "engine_test_support.h"

#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

using namespace enginetest;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 44100;
constexpr double Tone = 440;
// What the engine's own streams ask for: one packet.
constexpr size_t PacketFrames = 2048;
// The queue takes up drift and jitter by reading a few samples more or fewer now and then: a
// phase that moves by less than 4 samples (of the tone) within 512 frames is that, no break.
// A packet dropped or repeated moves it by 0.43 of a cycle (2.7 rad), silence by all of its
// level.
constexpr double StepTolerance = 4 * 2 * 3.14159265358979 * Tone / Rate;

double seconds()
{
    const char *text = std::getenv("VOCAMIX_STEADY_ACCOMPANIMENT_SECONDS");
    const double value = text ? std::atof(text) : 0;
    return value >= 10 ? value : 60;
}

// When each frame arrived, to line two recordings up in time.
class ArrivalTimes {
public:
    void note(size_t frames, Clock::time_point when) { m_marks.emplace_back(frames, when); }
    Clock::time_point timeOf(size_t frame) const
    {
        const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), frame,
            [](const auto &mark, size_t f) { return mark.first < f; });
        return it == m_marks.end() ? m_marks.back().second : it->second;
    }
    size_t frameAt(Clock::time_point when) const
    {
        const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), when,
            [](const auto &mark, Clock::time_point t) { return mark.second < t; });
        return it == m_marks.end() ? m_marks.back().first : it->first;
    }
    bool empty() const { return m_marks.empty(); }

private:
    std::vector<std::pair<size_t, Clock::time_point>> m_marks;
};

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
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        if (samples)
            m_pcm.insert(m_pcm.end(), samples, samples + count);
        else
            m_pcm.insert(m_pcm.end(), size_t(count), short(0));
        m_arrivals.note(m_pcm.size() / 2, now);
    }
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
    std::mutex m_lock;
    std::vector<short> m_pcm;
    ArrivalTimes m_arrivals;
};

std::string where(const std::vector<size_t> &frames, size_t offset)
{
    std::string text;
    for (size_t frame : frames)
        text += " " + std::to_string(double(frame + offset) / Rate) + " s";
    return text;
}

TEST(SteadyAccompaniment, NoBreakThatAnotherRecordingOfTheDeviceDoesNotHave)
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
    ASSERT_TRUE(stream->openCapture(-1, &channel));
    ASSERT_TRUE(stream->startCapture());
    SourceRecording other(monitor, PacketFrames);
    ASSERT_TRUE(other.waitForFrames(Rate));

    // Accompaniment alone: the system sound, through the loopback plug-in.
    const CaptureSettings accompaniment = captureSettings(1, "", 2);
    CaptureError error {};
    ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;
    ASSERT_TRUE(waitFor([&] { return channel.hearsTone(); }, 20000))
        << "the engine did not capture the player";

    // From here on both recordings carry the tone throughout.
    const size_t engineStart = channel.frames();
    const size_t wanted = engineStart + size_t(seconds() * Rate);
    ArrivalTimes otherArrivals;
    const bool recorded = waitFor(
        [&] {
            otherArrivals.note(other.frames(), Clock::now());
            return channel.frames() >= wanted;
        },
        int(seconds() * 3000) + 60000);
    const CaptureSettings microphone = captureSettings(1, "", 1);
    stream->setCaptureMode(&microphone, &error);
    stream->stopCapture();
    stream->closeCapture();
    const std::vector<int16_t> others = other.stop();
    ASSERT_TRUE(recorded) << "the engine stopped recording";

    const std::vector<short> pcm = channel.pcm();
    const auto mine = toMono(pcm.data() + engineStart * 2, pcm.size() / 2 - engineStart, 2);
    EXPECT_GT(toneShare(mine, Rate, Tone), 0.9);
    const std::vector<size_t> myBreaks = phaseJumps(mine, Rate, Tone, StepTolerance);

    const size_t otherStart = otherArrivals.frameAt(channel.arrivals().timeOf(engineStart));
    ASSERT_LT(otherStart, others.size() / 2);
    const auto theirs = toMono(others.data() + otherStart * 2, others.size() / 2 - otherStart, 2);
    const std::vector<size_t> theirBreaks = phaseJumps(theirs, Rate, Tone, StepTolerance);

    // A break of the engine's recording is excused by one of the other recording within
    // a second and a half: the two are lined up by when their buffers arrived, and the
    // engine's accompaniment comes a queue's latency later.
    const ArrivalTimes mineArrived = channel.arrivals();
    std::vector<size_t> unexcused;
    for (size_t frame : myBreaks) {
        const long there = long(otherArrivals.frameAt(mineArrived.timeOf(frame + engineStart)))
            - long(otherStart);
        const bool excused = std::any_of(theirBreaks.begin(), theirBreaks.end(),
            [&](size_t f) { return std::abs(long(f) - there) <= long(1.5 * Rate); });
        if (!excused)
            unexcused.push_back(frame);
    }
    EXPECT_TRUE(unexcused.empty()) << "the engine's accompaniment broke at" << where(unexcused, 0)
                                   << " (of " << seconds() << " s); the other recording at"
                                   << where(theirBreaks, 0);
    std::printf("%zu breaks in the engine's accompaniment, %zu in the other recording\n",
        myBreaks.size(), theirBreaks.size());
}

} // namespace
