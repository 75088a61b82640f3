// The playback path, driven by calling the output handler with real AAC packets: queues and
// their limit, the notifications, silence packets, channel and master volume, mixing.
#include "engine_test_support.h"

#include "audiostream.h"
#include "audiostream_p.h"
#include "codec/aacplusenc.h"
#include "test_environment.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace enginetest;

namespace {

// Counts interleaved shorts over both channels, so one buffer is 2048 stereo frames. Calls that
// want frames pass Samples / 2.
constexpr int Samples = 4096;
using Packet = std::vector<unsigned char>;

// Encodes one continuous stereo tone, one playback buffer per round. The result can hold fewer
// packets than buffers, because a round in which the encoder returns nothing adds none, so a
// packet's index need not equal its buffer's index. The tests index as far as 9, which the 12
// buffers must cover.
std::vector<Packet> encodeTone(double frequency, double amplitude, int buffers)
{
    AacPlusEnc encoder;
    encoder.init(44100, 24000, true);
    std::vector<Packet> packets;
    std::vector<char> out(Samples);
    for (int i = 0; i < buffers; ++i) {
        // The last argument moves the start on by 2048 frames a round (i = 3 gives 3 * 4096 / 2 =
        // 6144), so the sine runs on across buffers without a jump.
        auto pcm = testsupport::makeSine(
            frequency, amplitude, Samples / 2, 2, 44100, size_t(i) * Samples / 2);
        int length = 0;
        if (encoder.encode(pcm.data(), Samples, out.data(), Samples, length) > 0)
            packets.emplace_back(out.begin(), out.begin() + length);
    }
    return packets;
}

const Packet SilencePacket { 0 };

class PlaybackPath : public OfflineEngineTest {
protected:
    static void SetUpTestSuite()
    {
        OfflineEngineTest::SetUpTestSuite();
        // Encoded once and shared by the suite's tests, which only read the packets. Each channel
        // under test is fed from the same list.
        tone = new std::vector<Packet>(encodeTone(440, 0.4, 12));
        loud = new std::vector<Packet>(encodeTone(300, 0.9, 12));
    }
    static void TearDownTestSuite()
    {
        OfflineEngineTest::TearDownTestSuite();
        delete tone;
        delete loud;
    }
    void SetUp() override
    {
        d = engine->d_func();
        // Tests leave the engine at other settings, one of them muted at 0.05, and notifiedOrder
        // is static. Resetting all three here keeps a test from depending on the one before it.
        engine->setVolume(1.0f);
        engine->setMute(false);
        RecordingPlayerChannel::notifiedOrder.clear();
    }
    void TearDown() override
    {
        // Registration and removal both change the engine's list of players, so the fixture holds
        // engineLock around each of them.
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->removeAllPlayerChannels();
    }
    void registerChannel(RecordingPlayerChannel &channel)
    {
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->registerPlayerChannel(&channel);
    }
    // ASSERT_TRUE returns only from this helper, so after a rejected write the calling test still
    // runs on, marked as failed.
    static void write(RecordingPlayerChannel &channel, const Packet &packet)
    {
        ASSERT_TRUE(channel.write(packet.data(), int(packet.size()), Samples, 0));
    }
    // Stands in for one request from the audio output. Each call takes at most one packet from
    // every registered channel, so a test controls the queue depth by how many writes it makes
    // between calls.
    std::vector<short> play()
    {
        std::vector<short> output(Samples, 12345); // not silence: every sample must be written
        d->onPlayBuffer(output.data(), Samples / 2);
        return output;
    }
    // Plays the first tone packets so the decoder is past its start-up.
    void warmUp(RecordingPlayerChannel &channel, const std::vector<Packet> &packets)
    {
        // One write per play keeps the queue empty. Clearing the records afterwards means that
        // pcm[0] in a test belongs to the first packet played after the warm-up. The static
        // notifiedOrder is not cleared.
        for (int i = 0; i < 3; ++i) {
            write(channel, packets[size_t(i)]);
            play();
        }
        channel.notifications.clear();
        channel.pcm.clear();
    }

    static std::vector<Packet> *tone;
    static std::vector<Packet> *loud;
    AudioStreamPrivate *d = nullptr;
};

std::vector<Packet> *PlaybackPath::tone = nullptr;
std::vector<Packet> *PlaybackPath::loud = nullptr;

TEST_F(PlaybackPath, NotificationsAndTheQueueLimit)
{
    struct Case {
        const char *name;
        std::vector<Packet> writes;
        std::vector<Notification> expected;
        bool pcmCalled;
        bool pcmNull;
    };
    std::vector<Packet> fortyOne { (*tone)[5] }; // the one to be dropped: not silence
    fortyOne.insert(fortyOne.end(), 40, SilencePacket);
    // The second value of 500 is the number of packets still queued after one was taken: three
    // writes leave 2, and 41 writes keep 40 and leave 39. The second value of 501 is 1 when there
    // was nothing to take and 0 otherwise. A count of 39 would also fit a queue that refuses the
    // newest packet; the null pcm is what proves the oldest went, since the tone would have
    // decoded to samples.
    const Case cases[] = {
        { "empty queue", {}, { { 500, 0, 0 }, { 501, 1, 0 } }, false, false },
        { "silence packet", { SilencePacket }, { { 500, 0, 0 }, { 501, 0, 0 } }, true, true },
        { "two-byte packet is silence", { Packet { 7, 7 } }, { { 500, 0, 0 }, { 501, 0, 0 } }, true,
            true },
        { "one of three", { SilencePacket, SilencePacket, SilencePacket },
            { { 500, 2, 0 }, { 501, 0, 0 } }, true, true },
        // The 41st write dropped the first (a tone), so the silence behind it plays.
        { "41 writes", fortyOne, { { 500, 39, 0 }, { 501, 0, 0 } }, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlayerChannel channel(engine);
        registerChannel(channel);
        for (const Packet &p : c.writes)
            write(channel, p);
        const auto output = play();
        EXPECT_EQ(channel.notifications, c.expected);
        EXPECT_EQ(!channel.pcm.empty(), c.pcmCalled);
        if (!channel.pcm.empty()) {
            EXPECT_EQ(channel.pcm[0].null, c.pcmNull);
            EXPECT_EQ(channel.pcm[0].bits, 16);
            EXPECT_EQ(channel.pcm[0].channels, 2);
        }
        // Every row ends in silence, the empty queue included. As play() prefills the buffer with
        // 12345, this also shows that zeros were really written.
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](short s) { return s == 0; }));
        // The engine holds a pointer to the channel, which goes out of scope at the end of this
        // round, so it must be removed first. The guard is declared after the channel and
        // therefore unlocks before the channel is destroyed.
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->removeAllPlayerChannels();
    }
}

TEST_F(PlaybackPath, MasterAndChannelVolume)
{
    struct Case {
        float master;
        bool masterMuted;
        float channelVolume;
        float expectedGain; // output = decoded x gain, truncated
    };
    // The rows sit on both sides of the master volume's snapping: 0.95 counts as full, 0.11 scales
    // normally, and 0.1 itself is already silent. The last row shows that the two volumes
    // multiply, 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        { 1.0f, false, 1.0f, 1.0f },
        { 0.95f, false, 1.0f, 1.0f },
        { 0.5f, false, 1.0f, 0.5f },
        { 0.11f, false, 1.0f, 0.11f },
        { 0.1f, false, 1.0f, 0.0f },
        { 0.05f, false, 1.0f, 0.0f },
        { 1.0f, true, 1.0f, 0.0f },
        { 1.0f, false, 0.5f, 0.5f },
        { 1.0f, false, 0.05f, 0.0f },
        { 0.5f, false, 0.5f, 0.25f },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << (c.masterMuted ? " muted" : "")
                                        << ", channel " << c.channelVolume);
        RecordingPlayerChannel channel(engine);
        registerChannel(channel);
        // This runs at the master volume left by the previous row. That does no harm, because the
        // warm-up output is discarded and only the decoder's state is wanted.
        warmUp(channel, *tone);
        engine->setVolume(c.master);
        engine->setMute(c.masterMuted);
        channel.setVolume(c.channelVolume);
        write(channel, (*tone)[6]);
        const auto output = play();
        // Holds for the muted and silent rows too: volume must not stop a packet from being
        // decoded and handed to the channel.
        ASSERT_EQ(channel.pcm.size(), 1u);
        const std::vector<short> &decoded = channel.pcm[0].samples; // before any volume
        ASSERT_EQ(decoded.size(), size_t(Samples));
        int worst = 0;
        for (int i = 0; i < Samples; ++i) {
            // Channel then master volume, each truncated.
            const float v = c.channelVolume >= 0.9f ? 1.0f : c.channelVolume;
            const short afterChannel = v < 0.1f ? 0 : short(float(decoded[size_t(i)]) * v);
            // Recovers the effective master gain by dividing out the channel's share: 0.25 / 0.5 =
            // 0.5, and 1.0 for the 0.95 row. With both at 0.5, a decoded 1999 becomes 999 and then
            // 499.
            const float m = c.expectedGain == 0 ? 0 : c.expectedGain / v;
            const short expected = short(float(afterChannel) * m);
            worst = std::max(worst, std::abs(output[size_t(i)] - expected));
        }
        EXPECT_LE(worst, 1);
        // Keeps the comparison from passing on a decode that was itself silent. The tone peaks
        // near 0.4 * 32767 = 13107, so even the 0.11 row should reach about 1441.
        if (c.expectedGain > 0) {
            EXPECT_GT(*std::max_element(output.begin(), output.end()), 1000);
        }
        engine->setMute(false);
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->removeAllPlayerChannels();
    }
}

TEST_F(PlaybackPath, ShortDecodeLeavesTheRestSilent)
{
    RecordingPlayerChannel channel(engine);
    registerChannel(channel);
    warmUp(channel, *tone);
    // A normal packet goes first, so samples left over from it would show up behind the short
    // decode that follows. It also takes pcm[0], which makes the short one pcm[1].
    write(channel, (*tone)[4]);
    play();
    // The very first packet of an encoder's stream carries a single AAC frame.
    write(channel, (*tone)[0]);
    const auto output = play();
    ASSERT_EQ(channel.pcm.size(), 2u);
    // The count is in interleaved shorts, so it serves directly as an offset into the output. The
    // two bounds below rule out an empty decode and a full one, either of which would make the
    // check of the tail meaningless.
    const int decoded = channel.pcm[1].count;
    ASSERT_GT(decoded, 2);
    ASSERT_LT(decoded, Samples);
    EXPECT_TRUE(
        std::all_of(output.begin() + decoded, output.end(), [](short s) { return s == 0; }));
}

TEST_F(PlaybackPath, SeveralChannelsAddAndSaturate)
{
    RecordingPlayerChannel a(engine), b(engine);
    registerChannel(a);
    registerChannel(b);
    // Both channels get identical packets and stay in phase, so their peaks add: two tones at 0.9
    // reach about 1.8 times full scale and must clip.
    for (int i = 0; i < 3; ++i) {
        write(a, (*loud)[size_t(i)]);
        write(b, (*loud)[size_t(i)]);
        play();
    }
    a.setVolume(1.0f);
    b.setVolume(1.0f);
    write(a, (*loud)[6]);
    write(b, (*loud)[6]);
    auto output = play();
    EXPECT_EQ(*std::max_element(output.begin(), output.end()), 32767);
    // The mixer clips symmetrically, so the lower limit is -32767 and not the -32768 that a short
    // could hold.
    EXPECT_EQ(*std::min_element(output.begin(), output.end()), -32767);

    // A quiet channel drops out; the other plays unchanged.
    a.setVolume(0.05f);
    b.pcm.clear();
    write(a, (*loud)[7]);
    write(b, (*loud)[7]);
    output = play();
    ASSERT_EQ(b.pcm.size(), 1u);
    // An exact comparison, with no tolerance: at full volume the remaining channel must pass
    // through the mix without rounding.
    EXPECT_EQ(output, b.pcm[0].samples);

    // A channel that decodes short adds only what it decoded.
    a.setVolume(1.0f);
    b.pcm.clear();
    write(a, (*loud)[0]);
    // Silence on b adds nothing, so any non-zero sample past a's decoded length could only come
    // from a. Since a.pcm was not cleared, the checks below read its last entry.
    write(b, SilencePacket);
    output = play();
    ASSERT_EQ(a.pcm.back().null, false);
    const int decoded = a.pcm.back().count;
    ASSERT_LT(decoded, Samples);
    EXPECT_TRUE(
        std::all_of(output.begin() + decoded, output.end(), [](short s) { return s == 0; }));
}

TEST_F(PlaybackPath, SeveralChannelsTakeThePlainMasterVolume)
{
    // The single channel's snapping (silent at or below 0.1, full above 0.9) does not
    // apply to a mix: the sum is scaled by the master volume as it stands.
    const float masters[] = { 0.95f, 0.5f, 0.05f };
    RecordingPlayerChannel a(engine), b(engine);
    registerChannel(a);
    registerChannel(b);
    a.setVolume(1.0f);
    b.setVolume(1.0f);
    for (int i = 0; i < 3; ++i) {
        write(a, (*tone)[size_t(i)]);
        write(b, (*tone)[size_t(i)]);
        play();
    }
    for (float master : masters) {
        SCOPED_TRACE(testing::Message() << "master " << master);
        engine->setVolume(master);
        a.pcm.clear();
        b.pcm.clear();
        write(a, (*tone)[6]);
        // A different packet from a's, so the sum is not simply one channel doubled.
        write(b, (*tone)[7]);
        const auto output = play();
        ASSERT_EQ(a.pcm.size(), 1u);
        ASSERT_EQ(b.pcm.size(), 1u);
        int worst = 0;
        for (int i = 0; i < Samples; ++i) {
            const float sum = float(a.pcm[0].samples[size_t(i)]) + b.pcm[0].samples[size_t(i)];
            // A sum of 20000 becomes 19000 at 0.95 and 1000 at 0.05, where snapping would give
            // 20000 and 0. Adding in float keeps the sum from wrapping before the clamp.
            const int expected = int(std::clamp(sum * master, -32767.0f, 32767.0f));
            worst = std::max(worst, std::abs(output[size_t(i)] - expected));
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(*std::max_element(output.begin(), output.end()), 0);
    }
    engine->setMute(true);
    write(a, (*tone)[8]);
    write(b, (*tone)[9]);
    const auto muted = play();
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](short s) { return s == 0; }));
}

TEST_F(PlaybackPath, ChannelsAreServedInAddressOrder)
{
    // An array, because its elements have rising addresses: index order is then the expected
    // serving order, whatever the order of registration.
    RecordingPlayerChannel channels[3] = { RecordingPlayerChannel(engine),
        RecordingPlayerChannel(engine), RecordingPlayerChannel(engine) };
    for (int i : { 2, 0, 1 })
        registerChannel(channels[i]);
    registerChannel(channels[0]); // already registered: keeps its decoder
    EXPECT_EQ(d->players.size(), 3u);
    play();
    // Each channel sends two notifications per play, 3 * 2 = 6. Matching entry i with channel i /
    // 2 requires both of a channel's to come before the next channel's first.
    ASSERT_EQ(RecordingPlayerChannel::notifiedOrder.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(RecordingPlayerChannel::notifiedOrder[i], &channels[i / 2]);

    engine->removeChannel(&channels[1]);
    EXPECT_EQ(d->players.size(), 2u);
    // Writing to a removed channel still reports success. The packet is dropped, and the next play
    // must not notify that channel.
    EXPECT_TRUE(channels[1].write(SilencePacket.data(), 1, Samples, 0)); // queues nothing
    channels[1].notifications.clear();
    play();
    EXPECT_TRUE(channels[1].notifications.empty());
}

TEST_F(PlaybackPath, RepeatedDecoderFailuresLogOnceThenACount)
{
    testsupport::TempDir decoderLogs;
    // The decoder's log goes to the folder in force when the channel is registered. Switching back
    // afterwards keeps other logging out of the file that is counted below.
    useLogFolder(decoderLogs.path());
    RecordingPlayerChannel channel(engine);
    registerChannel(channel);
    useLogFolder(logs->path());
    warmUp(channel, *tone);
    // At 60 bytes this is too long to pass as a silence packet, so it reaches the decoder and
    // fails there.
    const Packet garbage(60, 0x5A);
    for (int i = 0; i < 30; ++i) {
        write(channel, garbage);
        EXPECT_TRUE(std::all_of(
            channel.pcm.begin(), channel.pcm.end(), [](const PcmCall &p) { return !p.null; }));
        play();
    }
    EXPECT_TRUE(channel.pcm.empty()) << "a failed decode is not handed to the channel";
    // A good packet ends the run of failures, and the removal below then closes the log. The test
    // only needs the count to be written by then, not at a particular one of the two steps.
    write(channel, (*tone)[6]);
    play();
    {
        std::lock_guard<std::recursive_mutex> guard(d->engineLock);
        d->removeAllPlayerChannels(); // closes the decoder's log
    }
    const std::time_t now = std::time(nullptr);
    std::tm today {};
    localtime_r(&now, &today);
    std::ifstream file(LogFile::fileName(decoderLogs.path(), "audiodec", today));
    ASSERT_TRUE(file.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // Of 30 failures the first is logged at once with its negative code, and the other 30 - 1 = 29
    // share a single line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("code:-"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("29"), std::string::npos) << lines[1];
}

} // namespace
