/*
 * Packs and unpacks the bit fields of the two-byte AudioSpecificConfig and of the ADTS header.
 * Both carry the sampling rate as an index, which the table here translates, and both parsers use
 * the same lookup to refuse an index without a rate. The writers don't check their input, so a
 * configuration should come from a parser or from sampleRateIndex(). No state is kept between
 * calls.
 */
#include "adts.h"

namespace adts {

namespace {
// The position is the index written to the stream, so the order must not change: 48000 is 3, 44100
// is 4.
const int kRates[]
    = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350 };
constexpr int kRateCount = sizeof(kRates) / sizeof(kRates[0]);
constexpr int kBufferFullnessVbr = 0x7FF;
} // namespace

int sampleRateIndex(int sampleRate)
{
    for (int i = 0; i < kRateCount; ++i) {
        if (kRates[i] == sampleRate)
            return i;
    }
    return -1;
}

int sampleRateOf(int index)
{
    return index >= 0 && index < kRateCount ? kRates[index] : 0;
}

bool parseAudioSpecificConfig(const uint8_t *data, int length, StreamConfig &config)
{
    if (!data || length < 2)
        return false;
    // 5 bits object type, 4 bits rate index, 4 bits channel configuration. The escape values
    // (object type 31, explicit rate 15, channel configuration 0 with a program config
    // element) have no ADTS form, so they are refused rather than parsed.
    const int objectType = data[0] >> 3;
    // The rate index straddles the bytes: 0x12 0x10 gives object type 2, index 4 (44100) and
    // channel configuration 2.
    const int rateIndex = ((data[0] & 0x07) << 1) | (data[1] >> 7);
    const int channelConfig = (data[1] >> 3) & 0x0F;
    if (objectType < 1 || objectType > 4 || sampleRateOf(rateIndex) == 0 || channelConfig < 1
        || channelConfig > 7)
        return false;
    // Written only after all checks, so a refused config leaves the caller's values as they were.
    config.objectType = objectType;
    config.sampleRateIndex = rateIndex;
    config.channelConfig = channelConfig;
    return true;
}

void writeAudioSpecificConfig(const StreamConfig &config, uint8_t out[2])
{
    out[0] = uint8_t((config.objectType << 3) | (config.sampleRateIndex >> 1));
    out[1] = uint8_t(((config.sampleRateIndex & 1) << 7) | (config.channelConfig << 3));
}

void writeHeader(const StreamConfig &config, int frameLength, uint8_t out[kHeaderSize])
{
    // ADTS has two bits for this, so object types 1 to 4 are stored as 0 to 3.
    const int profile = config.objectType - 1;
    out[0] = 0xFF;
    out[1] = 0xF1; // MPEG-4, layer 0, no CRC
    out[2] = uint8_t((profile << 6) | (config.sampleRateIndex << 2) | (config.channelConfig >> 2));
    // The length is spread over three bytes: 300 puts 0 here, 37 in out[4] and 4 in the top bits
    // of out[5]; parseHeader() gets 0 + 37 * 8 + 4 back.
    out[3] = uint8_t(((config.channelConfig & 3) << 6) | ((frameLength >> 11) & 0x03));
    out[4] = uint8_t((frameLength >> 3) & 0xFF);
    out[5] = uint8_t(((frameLength & 0x07) << 5) | (kBufferFullnessVbr >> 6));
    out[6] = uint8_t((kBufferFullnessVbr & 0x3F) << 2); // one raw data block
}

bool parseHeader(const uint8_t *data, int available, FrameInfo &info)
{
    if (!data || available < kHeaderSize)
        return false;
    // Tests the 12 sync bits only; the MPEG version bit is ignored, so both MPEG-2 and MPEG-4
    // headers pass.
    if (data[0] != 0xFF || (data[1] & 0xF0) != 0xF0)
        return false;
    if ((data[1] & 0x06) != 0) // layer is always 0
        return false;
    const bool hasCrc = (data[1] & 0x01) == 0;
    info.config.objectType = (data[2] >> 6) + 1;
    info.config.sampleRateIndex = (data[2] >> 2) & 0x0F;
    info.config.channelConfig = ((data[2] & 0x01) << 2) | (data[3] >> 6);
    info.frameLength = ((data[3] & 0x03) << 11) | (data[4] << 3) | (data[5] >> 5);
    info.rawBlocks = (data[6] & 0x03) + 1;
    info.headerSize = hasCrc ? kHeaderSize + kCrcSize : kHeaderSize;
    // `info` is already filled in at this point, so its contents count only when the result is
    // true.
    if (sampleRateOf(info.config.sampleRateIndex) == 0 || info.config.channelConfig == 0)
        return false;
    // Demanding at least one payload byte also lets a caller that steps by frameLength always
    // advance.
    return info.frameLength > info.headerSize && info.frameLength <= available;
}

} // namespace adts
