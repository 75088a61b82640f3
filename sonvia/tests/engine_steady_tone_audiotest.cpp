// Another program records the output device while the engine starts and stops capturing
// it: the engine's accompaniment streams must not make that recording click. (PipeWire
// runs a whole device at the shortest period any of its streams asks for; a stream asking
// for less than the others changes it when it comes and goes, and every recording of the
// device skips or repeats a block then.)
#include "engine_test_support.h"

#include "pulse_recorder.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace enginetest;
using namespace testsupport;

namespace {

constexpr size_t Second = 44100;
// What the engine's own streams ask for: one packet.
constexpr size_t PacketFrames = 2048;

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
        std::lock_guard<std::mutex> guard(m_lock);
        if (samples)
            m_pcm.insert(m_pcm.end(), samples, samples + count);
    }
    // Waits until the newest 8192 frames carry `frequency` alone.
    bool waitForTone(double frequency)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_pcm.size() >= 8192 * 2) {
                    const auto mono = toMono(m_pcm.data() + m_pcm.size() - 8192 * 2, 8192, 2);
                    if (toneShare(mono, 44100, frequency) > 0.9)
                        return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<short> m_pcm;
};

TEST(SteadyTone, CaptureSourcesLeaveOtherRecordingsOfTheDeviceSteady)
{
    TempDir dir;
    useLogFolder(dir.path());
    const std::string playerPath = copyOfTonePlayer(dir.path(), "steady_player");
    ASSERT_FALSE(playerPath.empty());
    // A player with a long buffer, so that a busy machine does not make it skip.
    TonePlayer player(playerPath, 440, 0.4, {}, 1000);
    ASSERT_TRUE(player.running());
    const std::string monitor = defaultSinkMonitor();
    ASSERT_FALSE(monitor.empty());

    Sonvia holder;
    IAudioStream *stream = holder.getAudioStream();
    PcmChannel channel(stream);
    const StreamsClosedAtExit closed(stream);
    // A server just started may make its microphone a moment after it answers; until the
    // stream is open, opening answers false and the engine goes on trying.
    ASSERT_TRUE(waitFor([&] { return stream->openCapture(-1, &channel); }, 30000));
    ASSERT_TRUE(waitFor([&] { return stream->startCapture(); }, 10000));

    struct Case {
        const char *name;
        int source;
        std::string player;
    } cases[] = {
        { "system sound", 1, "" },
        { "one player's sound", 2, playerPath },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Another program's recording of the device, asking what the engine's streams ask.
        SourceRecording other(monitor, PacketFrames);
        ASSERT_TRUE(other.waitForFrames(Second));

        const CaptureSettings accompaniment = captureSettings(c.source, c.player, 2);
        CaptureError error {};
        ASSERT_TRUE(stream->setCaptureMode(&accompaniment, &error)) << error.code;
        EXPECT_TRUE(channel.waitForTone(440)) << "the engine did not capture the player";
        ASSERT_TRUE(other.waitForFrames(other.frames() + Second));

        const CaptureSettings microphone = captureSettings(1, "", 1);
        ASSERT_TRUE(stream->setCaptureMode(&microphone, &error)) << error.code;
        ASSERT_TRUE(other.waitForFrames(other.frames() + Second));

        const std::vector<int16_t> recorded = other.stop();
        // The recording's own first moments are not the engine's doing.
        const size_t skip = Second / 2;
        ASSERT_GT(recorded.size() / 2, skip + 2 * Second);
        const auto mono = toMono(recorded.data() + skip * 2, recorded.size() / 2 - skip, 2);
        EXPECT_GT(toneShare(mono, 44100, 440), 0.9);
        const std::vector<size_t> jumps = phaseJumps(mono, 44100, 440);
        std::string where;
        for (size_t frame : jumps)
            where += " " + std::to_string(double(frame + skip) / 44100) + " s";
        EXPECT_TRUE(jumps.empty()) << "the other recording clicked at" << where;
    }
    stream->stopCapture();
}

} // namespace
