#pragma once
// Helpers shared by the engine's tests: channels that record what the engine hands them,
// and an environment where no sound server answers.
#include "test_environment.h"

#include <sonvia/sonvia.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class AudioStream;

namespace enginetest {

// Points the sound-server client at a socket that does not exist (and never autospawns a
// server), and the engine's logs at `logFolder`. Call before the first engine is made.
void useNoSoundServer();
void useLogFolder(const std::string &logFolder);
// Binds `name` in the abstract socket namespace; true when nobody holds it.
bool abstractNameIsFree(const std::string &name);

// A test suite that shares one engine, made where no sound server answers and logging to a
// folder of its own.
class OfflineEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static testsupport::TempDir *logs;
    static AudioStream *engine;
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
