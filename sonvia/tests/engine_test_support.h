#pragma once
// Helpers shared by the engine's tests: channels that record what the engine hands them,
// an environment where no sound server answers, and one engine shared by a suite.
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class AudioStream;

namespace enginetest {

// Points the sound-server client at a socket that does not exist (and never autospawns a
// server), and the engine's logs at `logFolder`. Call before the first engine is made.
void useNoSoundServer();
void useLogFolder(const std::string &logFolder);
// The engine's log folder, named once for the whole program: the environment is not written
// again while threads a held or killed server left behind (a plug-in's capture, PortAudio's
// connection) may still read it.
const std::string &programLogFolder();
// Binds `name` in the abstract socket namespace; true when nobody holds it.
bool abstractNameIsFree(const std::string &name);

// The device streams do not go straight to the sound server (SONVIA_DEVICE_ROAD=portaudio).
bool onServerRoad();

// Polls `done` until it holds or the time is up; its last answer, with no call after it.
bool waitFor(const std::function<bool()> &done, int milliseconds = 5000);

// A copy of the tone player under another name, so that it counts as another program; empty
// when it cannot be made.
std::string copyOfTonePlayer(const std::string &folder, const std::string &name);

// Fills a settings record; the path is cut to what the record holds.
CaptureSettings captureSettings(int source, const std::string &player, int mode);

// Lines of the engine's logs in `folder` that contain `text`.
int logLinesWith(const std::string &folder, const std::string &text);

// What the engine logs when a choice finds another change under way (the keeper's try of a
// kept choice holds the change lock, on a busy machine past the window's wait): the choice is
// kept, told as waiting, and made a moment later.
inline const char *const KeptForAnotherChange = "another change is under way; the choice is kept";

// A test suite that shares one engine, made where no sound server answers and logging to a
// folder of its own.
class OfflineEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static testsupport::TempDir *logs;
    static AudioStream *engine;
};

// A test suite that shares one engine made on the sound server of the test, logging to a
// folder of its own. The engine stays after its holder goes, as in the program.
class SharedEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static testsupport::TempDir *logs;
    static Sonvia *holder;
    static IAudioStream *stream;
};

// Closes the engine's capture and output when the scope ends, however the test ends (an
// assertion returns early): the engine, which reconnects on its own thread, then calls none of
// the test's channels that end with the scope. Declare it after the channels.
class StreamsClosedAtExit {
public:
    explicit StreamsClosedAtExit(IAudioStream *stream)
        : m_stream(stream)
    {
    }
    ~StreamsClosedAtExit()
    {
        m_stream->closeCapture();
        m_stream->closePlayer();
    }
    StreamsClosedAtExit(const StreamsClosedAtExit &) = delete;
    StreamsClosedAtExit &operator=(const StreamsClosedAtExit &) = delete;

private:
    IAudioStream *m_stream;
};

struct Notification {
    int code;
    int value;
    int reserved;
    bool operator==(const Notification &o) const
    {
        return code == o.code && value == o.value && reserved == o.reserved;
    }
};

struct PcmCall {
    bool null;
    int count;
    int bits;
    int channels;
    std::vector<short> samples;
};

struct AacPacket {
    std::vector<unsigned char> bytes;
    int sampleCount;
    double timeStamp;
};

class RecordingCaptureChannel : public IAudioCaptureChannel {
public:
    using IAudioCaptureChannel::IAudioCaptureChannel;
    int on_notify(int code, int value, int reserved) override;
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override;
    void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp) override;

    std::vector<PcmCall> pcm;
    std::vector<AacPacket> packets;
};

// Counts the output buffers the engine fills for it.
class CountingPlayer : public IAudioPlayerChannel {
public:
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int code, int, int) override
    {
        if (code == 500)
            ++buffers;
        return 0;
    }
    void on_pcm_buffer(short *, int, int, int) override { }
    std::atomic<int> buffers { 0 };
};

class RecordingPlayerChannel : public IAudioPlayerChannel {
public:
    using IAudioPlayerChannel::IAudioPlayerChannel;
    int on_notify(int code, int value, int reserved) override;
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override;

    std::vector<Notification> notifications;
    std::vector<PcmCall> pcm;
    // Every channel that was notified, in order, across all RecordingPlayerChannels.
    static std::vector<const RecordingPlayerChannel *> notifiedOrder;
};

} // namespace enginetest
