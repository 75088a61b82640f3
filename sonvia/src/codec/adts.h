#pragma once
// ADTS framing of AAC: the encoder writes each raw AAC frame behind a 7-byte ADTS header so a
// packet is self-delimiting, and the decoder checks every header against the stream it was
// configured for before any byte reaches libavcodec.
#include <cstdint>

namespace adts {

// The parts of an AudioSpecificConfig that an ADTS header repeats.
struct StreamConfig {
    int objectType = 0; // 2 = AAC LC; ADTS can carry 1..4
    int sampleRateIndex = 0; // index into the MPEG-4 sampling frequency table
    int channelConfig = 0; // 1..7
};

constexpr int kHeaderSize = 7;
constexpr int kCrcSize = 2;
constexpr int kMaxFrameLength = 8191; // 13-bit frame_length field
constexpr int kSamplesPerFrame = 1024;

// Index of a sampling rate in the MPEG-4 table, -1 when the rate has none.
int sampleRateIndex(int sampleRate);
// Rate of a table index, 0 when the index is not a rate.
int sampleRateOf(int index);

// Reads the leading fields of an AudioSpecificConfig; false when they cannot go into ADTS.
bool parseAudioSpecificConfig(const uint8_t *data, int length, StreamConfig &config);
// Writes the two-byte AudioSpecificConfig of `config`.
void writeAudioSpecificConfig(const StreamConfig &config, uint8_t out[2]);

// Writes the header of a frame of `frameLength` bytes, header included.
void writeHeader(const StreamConfig &config, int frameLength, uint8_t out[kHeaderSize]);

struct FrameInfo {
    StreamConfig config;
    int headerSize = 0; // 7, or 9 with a CRC
    int frameLength = 0; // header included
    int rawBlocks = 0; // raw data blocks in the frame
};

// Parses the header at `data`, reading at most `available` bytes. False when it is not a
// well-formed ADTS header or the frame it announces does not fit in `available`.
bool parseHeader(const uint8_t *data, int available, FrameInfo &info);

} // namespace adts
