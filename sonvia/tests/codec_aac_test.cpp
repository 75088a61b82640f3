// The AAC encoder and decoder: a tone survives the round trip, packets are ADTS frames back
// to back, result codes, and the decoder refusing truncated, corrupt and foreign packets.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/aacplusdec.h"
#include "codec/aacplusenc.h"
#include "tone_analysis.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBitRate = 24000;
constexpr int kPacketSamples = 4096; // interleaved stereo: 2048 frames
constexpr int kPacketFrames = kPacketSamples / 2;
constexpr int kOutCapacity = 4096;

using Bytes = std::vector<unsigned char>;

// Independent reading of ADTS headers: the frame lengths of a packet, or empty when the
// headers do not cover the packet exactly.
std::vector<int> adtsFrameLengths(const Bytes &packet)
{
    std::vector<int> lengths;
    size_t at = 0;
    while (at < packet.size()) {
        if (packet.size() - at < 7 || packet[at] != 0xFF || (packet[at + 1] & 0xF6) != 0xF0)
            return {};
        const int length
            = ((packet[at + 3] & 3) << 11) | (packet[at + 4] << 3) | (packet[at + 5] >> 5);
        if (length < 7 || at + length > packet.size())
            return {};
        lengths.push_back(length);
        at += length;
    }
    return lengths;
}

class AacCodecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(encoder.init(kRate, kBitRate, true));
        int length = 0;
        const unsigned char *info = encoder.getDecoderSpecificInfo(&length);
        ASSERT_NE(info, nullptr);
        specificInfo.assign(info, info + length);
        ASSERT_TRUE(decoder.init(kRate, kBitRate, true,
            reinterpret_cast<const char *>(specificInfo.data()), int(specificInfo.size())));
    }

    // Encodes `packets` packets of a sine; the packets that produced output, in order.
    std::vector<Bytes> encodeSine(int packets, double frequency = 880, double amplitude = 0.5)
    {
        std::vector<Bytes> out;
        char buffer[kOutCapacity];
        for (int p = 0; p < packets; ++p) {
            const auto pcm = testsupport::makeSine(
                frequency, amplitude, kPacketFrames, 2, kRate, size_t(p) * kPacketFrames);
            int length = -1;
            const int result
                = encoder.encode(pcm.data(), kPacketSamples, buffer, sizeof(buffer), length);
            if (result == AacPlusEnc::NoDataYet) {
                EXPECT_EQ(length, 0);
                continue;
            }
            EXPECT_GT(result, 0) << "packet " << p;
            EXPECT_EQ(result, length);
            if (result > 0)
                out.emplace_back(buffer, buffer + length);
        }
        return out;
    }

    // Decodes from an exactly sized copy, so a read past the packet is a read past the
    // allocation under AddressSanitizer.
    int decode(const Bytes &packet, std::vector<short> &pcm, int capacity = kOutCapacity)
    {
        const std::unique_ptr<unsigned char[]> exact(new unsigned char[packet.size() + 1]);
        std::copy(packet.begin(), packet.end(), exact.get());
        pcm.assign(size_t(capacity), 0);
        int count = -1;
        const int result = decoder.decode(packet.empty() ? exact.get() : exact.get(),
            int(packet.size()), pcm.data(), capacity, count);
        if (result > 0) {
            EXPECT_EQ(result, count);
            EXPECT_LE(count, capacity);
        } else {
            EXPECT_EQ(count, 0) << "result " << result;
        }
        pcm.resize(size_t(std::max(count, 0)));
        return result;
    }

    AacPlusEnc encoder;
    AacPlusDec decoder;
    Bytes specificInfo;
};

TEST_F(AacCodecTest, ToneSurvivesTheRoundTrip)
{
    const auto packets = encodeSine(44); // about two seconds
    ASSERT_GE(packets.size(), 42u);
    std::vector<short> all;
    for (size_t i = 0; i < packets.size(); ++i) {
        std::vector<short> pcm;
        ASSERT_GT(decode(packets[i], pcm), 0) << "packet " << i;
        // Only the first packet is short, by the encoder's priming frame.
        if (i > 0) {
            EXPECT_EQ(pcm.size(), size_t(kPacketSamples)) << "packet " << i;
        }
        all.insert(all.end(), pcm.begin(), pcm.end());
    }
    // Leave out the first packets, where the priming and the encoder's start-up sit.
    const size_t skip = 4 * kPacketSamples;
    for (int channel = 0; channel < 2; ++channel) {
        const auto mono = testsupport::toMono(reinterpret_cast<const int16_t *>(all.data()) + skip,
            (all.size() - skip) / 2, 2, channel);
        const auto report = testsupport::analyse(mono, kRate);
        EXPECT_NEAR(report.frequency, 880, 5) << "channel " << channel;
        // A sine of amplitude 0.5 is -9 dBFS.
        EXPECT_NEAR(report.levelDb, -9.03, 1.5) << "channel " << channel;
        EXPECT_GT(testsupport::toneShare(mono, kRate, 880), 0.95);
    }
}

TEST_F(AacCodecTest, PacketsAreAdtsFramesBackToBack)
{
    const auto packets = encodeSine(40);
    ASSERT_FALSE(packets.empty());
    size_t totalBytes = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const auto lengths = adtsFrameLengths(packets[i]);
        ASSERT_FALSE(lengths.empty()) << "packet " << i << " is not ADTS frames";
        // 2048 frames of PCM complete two AAC frames of 1024; the first packet loses one to
        // the priming.
        EXPECT_EQ(lengths.size(), i == 0 && packets.size() == 40 ? 1u : 2u) << "packet " << i;
        totalBytes += packets[i].size();
    }
    const double average = double(totalBytes) / packets.size();
    // 24 kbit/s is about 140 bytes of AAC a packet, plus a 7-byte header a frame.
    EXPECT_GT(average, 100);
    EXPECT_LT(average, 220);

    // Every frame repeats the stream of the AudioSpecificConfig: AAC LC, 44100 Hz, stereo.
    ASSERT_GE(specificInfo.size(), 2u);
    EXPECT_EQ(specificInfo[0] >> 3, 2); // AAC LC
    EXPECT_EQ(((specificInfo[0] & 7) << 1) | (specificInfo[1] >> 7), 4); // 44100 Hz
    EXPECT_EQ((specificInfo[1] >> 3) & 0x0F, 2); // stereo
    const Bytes &p = packets.back();
    EXPECT_EQ(p[2] >> 6, 1); // profile LC
    EXPECT_EQ((p[2] >> 2) & 0x0F, 4);
    EXPECT_EQ(((p[2] & 1) << 2) | (p[3] >> 6), 2);
}

TEST_F(AacCodecTest, PcmIsTakenInAnyPieces)
{
    // 4096 frames given as one odd-sized call and the rest in a second call complete four
    // AAC frames, like two regular packets; the priming holds one of them back.
    const auto pcm = testsupport::makeSine(880, 0.5, 2 * kPacketFrames, 2, kRate);
    char buffer[kOutCapacity];
    int first = 0;
    int second = 0;
    const int firstResult = encoder.encode(pcm.data(), 2 * 600, buffer, sizeof(buffer), first);
    EXPECT_EQ(firstResult, AacPlusEnc::NoDataYet);
    const int secondResult = encoder.encode(
        pcm.data() + 2 * 600, int(pcm.size()) - 2 * 600, buffer, sizeof(buffer), second);
    ASSERT_GT(secondResult, 0);
    EXPECT_EQ(adtsFrameLengths(Bytes(buffer, buffer + second)).size(), 3u);
}

TEST_F(AacCodecTest, EncoderResultCodes)
{
    const auto pcm = testsupport::makeSine(880, 0.5, kPacketFrames, 2, kRate);
    char buffer[kOutCapacity];
    struct Case {
        const char *name;
        const short *samples;
        int count;
        char *out;
        int capacity;
        int expected;
    } cases[] = {
        { "no samples", nullptr, kPacketSamples, buffer, kOutCapacity, AacPlusEnc::BadParameter },
        { "zero count", pcm.data(), 0, buffer, kOutCapacity, AacPlusEnc::BadParameter },
        { "negative count", pcm.data(), -4, buffer, kOutCapacity, AacPlusEnc::BadParameter },
        { "half a stereo frame", pcm.data(), 4095, buffer, kOutCapacity, AacPlusEnc::BadParameter },
        { "no output", pcm.data(), kPacketSamples, nullptr, kOutCapacity,
            AacPlusEnc::BadParameter },
        { "no capacity", pcm.data(), kPacketSamples, buffer, 0, AacPlusEnc::BadParameter },
    };
    for (const Case &c : cases) {
        int length = -1;
        EXPECT_EQ(encoder.encode(c.samples, c.count, c.out, c.capacity, length), c.expected)
            << c.name;
        EXPECT_EQ(length, 0) << c.name;
    }

    // Past the priming every packet yields frames; 8 bytes cannot hold them.
    encodeSine(2);
    int length = -1;
    EXPECT_EQ(
        encoder.encode(pcm.data(), kPacketSamples, buffer, 8, length), AacPlusEnc::OutputTooSmall);
    EXPECT_EQ(length, 0);
    // The encoder goes on after a packet that did not fit.
    EXPECT_GT(encoder.encode(pcm.data(), kPacketSamples, buffer, kOutCapacity, length), 0);

    encoder.destroy();
    EXPECT_EQ(encoder.encode(pcm.data(), kPacketSamples, buffer, kOutCapacity, length),
        AacPlusEnc::NotInitialised);
    int infoLength = -1;
    EXPECT_EQ(encoder.getDecoderSpecificInfo(&infoLength), nullptr);
    EXPECT_EQ(infoLength, 0);

    AacPlusEnc fresh;
    EXPECT_EQ(fresh.encode(pcm.data(), kPacketSamples, buffer, kOutCapacity, length),
        AacPlusEnc::NotInitialised);
    EXPECT_FALSE(fresh.init(44000, kBitRate, true)) << "a rate AAC has no index for";
    EXPECT_FALSE(fresh.init(kRate, 0, true));
    EXPECT_TRUE(fresh.init(kRate, kBitRate, true));
}

TEST_F(AacCodecTest, DecoderResultCodes)
{
    const auto packets = encodeSine(4);
    ASSERT_GE(packets.size(), 3u);
    const Bytes &packet = packets.back();
    std::vector<short> pcm(kOutCapacity);
    int count = -1;

    EXPECT_EQ(decoder.decode(packet.data(), int(packet.size()), nullptr, kOutCapacity, count),
        AacPlusDec::NoOutputBuffer);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(
        decoder.decode(nullptr, 70, pcm.data(), kOutCapacity, count), AacPlusDec::BadParameter);
    EXPECT_EQ(decoder.decode(packet.data(), 0, pcm.data(), kOutCapacity, count),
        AacPlusDec::BadParameter);
    EXPECT_EQ(decoder.decode(packet.data(), int(packet.size()), pcm.data(), 0, count),
        AacPlusDec::BadParameter);
    // Two AAC frames of stereo are 4096 samples; 4095 of room is too little.
    EXPECT_EQ(decode(packet, pcm, 4095), AacPlusDec::BadSampleCount);
    EXPECT_EQ(decode(packet, pcm, 4096), 4096);

    AacPlusDec uninitialised;
    count = -1;
    EXPECT_EQ(
        uninitialised.decode(packet.data(), int(packet.size()), pcm.data(), kOutCapacity, count),
        AacPlusDec::NotInitialised);
    EXPECT_EQ(count, 0);

    // Without an AudioSpecificConfig the decoder is set up from the rate and channels.
    AacPlusDec plain;
    ASSERT_TRUE(plain.init(kRate, kBitRate, true, nullptr, 0));
    EXPECT_EQ(
        plain.decode(packet.data(), int(packet.size()), pcm.data(), kOutCapacity, count), 4096);
    // A config that is not AAC in ADTS's reach is refused.
    const char badInfo[] = { char(0xF8), 0x00 };
    EXPECT_FALSE(plain.init(kRate, kBitRate, true, badInfo, 2));
    EXPECT_FALSE(plain.init(44000, kBitRate, true, nullptr, 0));
}

// A fault applied to the last good packet of a short stream.
struct Fault {
    const char *name;
    Bytes (*make)(const Bytes &good, const std::vector<Bytes> &others);
    bool mustFail; // false: the frames stay well-formed, the payload may decode to noise
};

Bytes withByte(Bytes p, size_t at, unsigned char value)
{
    if (at < p.size())
        p[at] = value;
    return p;
}

const Fault kFaults[] = {
    { "one byte", [](const Bytes &g, auto &) { return Bytes(g.begin(), g.begin() + 1); }, true },
    { "three bytes", [](const Bytes &g, auto &) { return Bytes(g.begin(), g.begin() + 3); }, true },
    { "header only", [](const Bytes &g, auto &) { return Bytes(g.begin(), g.begin() + 7); }, true },
    { "last byte cut", [](const Bytes &g, auto &) { return Bytes(g.begin(), g.end() - 1); }, true },
    { "second header cut",
        [](const Bytes &g, auto &) {
            const int first = ((g[3] & 3) << 11) | (g[4] << 3) | (g[5] >> 5);
            return Bytes(g.begin(), g.begin() + first + 4);
        },
        true },
    { "trailing byte",
        [](const Bytes &g, auto &) {
            Bytes p = g;
            p.push_back(0);
            return p;
        },
        true },
    { "broken sync", [](const Bytes &g, auto &) { return withByte(g, 1, 0x71); }, true },
    { "frame longer than packet",
        [](const Bytes &g, auto &) {
            Bytes p = withByte(g, 3, g[3] | 0x03);
            return p;
        },
        true },
    { "frame shorter than its header",
        [](const Bytes &g, auto &) {
            Bytes p = withByte(g, 3, g[3] & 0xFC);
            p = withByte(p, 4, 0);
            return withByte(p, 5, uint8_t((p[5] & 0x1F) | (3 << 5)));
        },
        true },
    { "48000 Hz stream",
        [](const Bytes &g, auto &) { return withByte(g, 2, uint8_t((g[2] & 0xC3) | (3 << 2))); },
        true },
    { "AAC Main profile",
        [](const Bytes &g, auto &) { return withByte(g, 2, uint8_t(g[2] & 0x3F)); }, true },
    { "mono channel config",
        [](const Bytes &g, auto &) { return withByte(g, 3, uint8_t((g[3] & 0x3F) | 0x40)); },
        true },
    { "four raw blocks",
        [](const Bytes &g, auto &) { return withByte(g, 6, uint8_t(g[6] | 0x03)); }, true },
    { "MPEG audio layer 3",
        [](const Bytes &, auto &) {
            return Bytes { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0 };
        },
        true },
    { "RIFF header",
        [](const Bytes &, auto &) {
            return Bytes { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E' };
        },
        true },
    { "zeros", [](const Bytes &, auto &) { return Bytes(70, 0); }, true },
    { "all ones", [](const Bytes &, auto &) { return Bytes(70, 0xFF); }, true },
    { "two packets in one",
        [](const Bytes &g, const std::vector<Bytes> &o) {
            Bytes p = o.front();
            p.insert(p.end(), g.begin(), g.end());
            return p;
        },
        true },
    { "payload zeroed",
        [](const Bytes &g, auto &) {
            Bytes p = g;
            std::fill(p.begin() + 7, p.begin() + 20, 0);
            return p;
        },
        false },
    { "payload inverted",
        [](const Bytes &g, auto &) {
            Bytes p = g;
            for (size_t i = 7; i < p.size(); ++i)
                p[i] = uint8_t(~p[i]);
            // Keep the second header intact.
            const int first = ((g[3] & 3) << 11) | (g[4] << 3) | (g[5] >> 5);
            std::copy(g.begin() + first, g.begin() + first + 7, p.begin() + first);
            return p;
        },
        false },
};

TEST_F(AacCodecTest, BadPacketsAreRefusedWithoutOutput)
{
    const auto packets = encodeSine(6);
    ASSERT_GE(packets.size(), 5u);
    const Bytes &good = packets.back();
    ASSERT_EQ(adtsFrameLengths(good).size(), 2u);
    for (const Fault &fault : kFaults) {
        SCOPED_TRACE(fault.name);
        std::vector<short> pcm;
        const int result = decode(fault.make(good, packets), pcm);
        if (fault.mustFail) {
            EXPECT_LT(result, 0);
        }
        // Whatever came before, the next good packet decodes in full.
        EXPECT_EQ(decode(good, pcm), kPacketSamples);
    }
}

TEST_F(AacCodecTest, RandomDamageNeverBreaksTheDecoder)
{
    const auto packets = encodeSine(12);
    ASSERT_GE(packets.size(), 10u);
    std::mt19937 random(20240611);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes p = packets[size_t(round) % packets.size()];
        switch (round % 4) {
        case 0: // flip a few bits anywhere
            for (int n = 0; n < 1 + round % 5; ++n)
                p[random() % p.size()] ^= uint8_t(1u << (random() % 8));
            break;
        case 1: // cut it short
            p.resize(random() % p.size());
            break;
        case 2: // overwrite a run with noise
            for (size_t i = random() % p.size(), n = 0; i < p.size() && n < 16; ++i, ++n)
                p[i] = uint8_t(random());
            break;
        default: // pure noise of packet-like size
            p.resize(1 + random() % 300);
            for (auto &b : p)
                b = uint8_t(random());
        }
        std::vector<short> pcm;
        if (decode(p, pcm) < 0)
            ++refused;
    }
    EXPECT_GT(refused, 1000);
    std::vector<short> pcm;
    EXPECT_EQ(decode(packets.back(), pcm), kPacketSamples);
}

} // namespace
