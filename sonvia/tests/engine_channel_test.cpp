// The volume and mute rules of channels and of the engine's master volume, the holder, and
// the registration rules of player channels.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

namespace {

class EngineChannels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useNoSoundServer();
        logs = new testsupport::TempDir;
        useLogFolder(logs->path());
        engine = new AudioStream;
    }
    static void TearDownTestSuite()
    {
        delete engine;
        delete logs;
    }
    void SetUp() override
    {
        engine->setVolume(0.5f);
        engine->setMute(false);
    }

    static testsupport::TempDir *logs;
    static AudioStream *engine;
};

testsupport::TempDir *EngineChannels::logs = nullptr;
AudioStream *EngineChannels::engine = nullptr;

enum class Target { Channel, Master };

struct VolumeCase {
    Target target;
    float set;
    bool muted;
    float expected;
};

TEST_F(EngineChannels, VolumeAndMuteRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const VolumeCase cases[] = {
        // Channel volumes snap to 1 above 0.9 and to 0 below 0.1.
        { Target::Channel, 0.5f, false, 0.5f },
        { Target::Channel, 0.95f, false, 1.0f },
        { Target::Channel, 0.9f, false, 0.9f },
        { Target::Channel, 0.05f, false, 0.0f },
        { Target::Channel, 0.1f, false, 0.1f },
        { Target::Channel, 1.7f, false, 1.0f },
        { Target::Channel, -3.0f, false, 0.0f },
        { Target::Channel, nan, false, 0.0f },
        { Target::Channel, 0.5f, true, 0.0f },
        { Target::Channel, 1.0f, true, 0.0f },
        // The master volume is only clamped to 0..1.
        { Target::Master, 0.5f, false, 0.5f },
        { Target::Master, 0.95f, false, 0.95f },
        { Target::Master, 0.05f, false, 0.05f },
        { Target::Master, 1.5f, false, 1.0f },
        { Target::Master, -0.2f, false, 0.0f },
        { Target::Master, nan, false, 0.0f },
        { Target::Master, 0.8f, true, 0.0f },
    };
    for (const VolumeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.target == Target::Channel ? "channel" : "master")
                                        << " set " << c.set << (c.muted ? " muted" : ""));
        if (c.target == Target::Channel) {
            RecordingPlayerChannel channel(engine);
            channel.setVolume(c.set);
            channel.setMute(c.muted);
            EXPECT_FLOAT_EQ(channel.volume(), c.expected);
            EXPECT_EQ(channel.mute(), c.muted);
        } else {
            engine->setVolume(c.set);
            engine->setMute(c.muted);
            EXPECT_FLOAT_EQ(engine->volume(), c.expected);
            EXPECT_EQ(engine->mute(), c.muted);
            engine->setMute(false);
            // The stored volume survives the mute.
            if (c.muted) {
                EXPECT_FLOAT_EQ(engine->volume(), c.set);
            }
        }
    }
}

TEST_F(EngineChannels, NewChannelsAndStreamsStartAtHalfVolume)
{
    RecordingCaptureChannel channel(engine);
    EXPECT_EQ(channel.stream(), engine);
    EXPECT_FLOAT_EQ(channel.volume(), 0.5f);
    EXPECT_FALSE(channel.mute());

    AudioStream fresh;
    EXPECT_FLOAT_EQ(fresh.volume(), 0.5f);
    EXPECT_FALSE(fresh.mute());
}

TEST_F(EngineChannels, CopyTakesStreamVolumeAndMute)
{
    RecordingPlayerChannel a(engine);
    a.setVolume(0.3f);
    a.setMute(true);
    RecordingPlayerChannel b(a);
    EXPECT_EQ(b.stream(), engine);
    EXPECT_TRUE(b.mute());
    b.setMute(false);
    EXPECT_FLOAT_EQ(b.volume(), 0.3f);

    RecordingPlayerChannel c(nullptr);
    c = b;
    EXPECT_EQ(c.stream(), engine);
    EXPECT_FLOAT_EQ(c.volume(), 0.3f);
    EXPECT_FALSE(c.mute());
}

// The engine outlives its holder by design; kept here so leak checkers see it reachable.
IAudioStream *heldEngine = nullptr;

TEST_F(EngineChannels, HolderBuildsOneEngineAndKeepsIt)
{
    IAudioStream *&first = heldEngine;
    {
        Sonvia holder;
        first = holder.getAudioStream();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(holder.getAudioStream(), first);
    }
    // The holder is gone; the engine it made is not.
    EXPECT_FLOAT_EQ(first->volume(), 0.5f);
}

TEST_F(EngineChannels, PlayerChannelsNeedAnOpenOutput)
{
    RecordingPlayerChannel channel(engine);
    EXPECT_FALSE(engine->addPlayerChannel(&channel)); // nothing is open without a server
    EXPECT_FALSE(engine->addPlayerChannel(nullptr));
    EXPECT_TRUE(engine->d_func()->players.empty());

    // Writing to a channel that is not registered is accepted and queues nothing.
    const unsigned char packet[3] = { 1, 2, 3 };
    EXPECT_TRUE(channel.write(packet, 3, 4096, 0));
    EXPECT_TRUE(engine->d_func()->players.empty());
    // A packet that cannot be read is refused.
    EXPECT_FALSE(channel.write(nullptr, 10, 4096, 0));
    EXPECT_FALSE(channel.write(packet, -1, 4096, 0));

    // A channel of some other stream implementation is not the engine's to queue.
    RecordingPlayerChannel orphan(nullptr);
    EXPECT_TRUE(orphan.write(packet, 3, 4096, 0));
}

TEST_F(EngineChannels, RemovingTheCaptureChannelStopsItsCallbacks)
{
    RecordingCaptureChannel channel(engine);
    AudioStreamPrivate *d = engine->d_func();
    EXPECT_FALSE(engine->openCapture(-1, &channel)); // no device, but the channel is kept
    EXPECT_EQ(d->captureChannel, &channel);
    std::vector<short> silence(4096, 0);
    d->onCaptureBuffer(silence.data(), 2048);
    EXPECT_EQ(channel.pcm.size(), 1u);

    engine->removeChannel(&channel);
    EXPECT_EQ(d->captureChannel, nullptr);
    d->onCaptureBuffer(silence.data(), 2048);
    EXPECT_EQ(channel.pcm.size(), 1u);
    engine->removeChannel(nullptr); // nothing registered under null: no effect
}

} // namespace
