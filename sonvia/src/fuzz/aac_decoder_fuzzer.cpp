// Feeds arbitrary bytes to AacPlusDec::decode. The first byte picks how the rest is used:
// even, as the packet itself (exercises the framing checks); odd, as the payloads of one or
// two frames behind valid ADTS headers of the stream (gets past the framing into
// libavcodec's bitstream parsing). Either way a failure must come with zero output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/aacplusdec.h"
#include "codec/aacplusenc.h"
#include "codec/adts.h"

namespace {

constexpr int kCapacity = 4096;

struct Stream {
    std::vector<char> specificInfo;
    adts::StreamConfig config;

    Stream()
    {
        AacPlusEnc encoder;
        int length = 0;
        if (!encoder.init(44100, 24000, true))
            std::abort();
        const unsigned char *info = encoder.getDecoderSpecificInfo(&length);
        specificInfo.assign(info, info + length);
        if (!adts::parseAudioSpecificConfig(info, length, config))
            std::abort();
    }
};

const Stream &stream()
{
    static const Stream s;
    return s;
}

std::vector<unsigned char> framed(const uint8_t *data, size_t size)
{
    // The second byte splits the payloads: 0 keeps one frame.
    const size_t split = size > 1 ? data[0] * size / 256 : 0;
    const uint8_t *payload = data + 1;
    size = size > 0 ? size - 1 : 0;
    std::vector<unsigned char> packet;
    const size_t parts[2] = { split == 0 ? size : std::min(split, size),
        split == 0 ? 0 : size - std::min(split, size) };
    for (size_t part : parts) {
        if (part == 0 || part + adts::kHeaderSize > adts::kMaxFrameLength)
            continue;
        const size_t at = packet.size();
        packet.resize(at + adts::kHeaderSize + part);
        adts::writeHeader(stream().config, int(adts::kHeaderSize + part), packet.data() + at);
        std::memcpy(packet.data() + at + adts::kHeaderSize, payload, part);
        payload += part;
    }
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    const Stream &s = stream();
    // One decoder for the whole run, as in the engine, where a channel's decoder sees every
    // packet written to it; a fresh one per input would spend most of the time in set-up.
    static AacPlusDec decoder;
    static const bool ready
        = decoder.init(44100, 24000, true, s.specificInfo.data(), int(s.specificInfo.size()));
    if (!ready)
        std::abort();

    // The packet is copied to an allocation of its own exact size, so a read past its end
    // is caught by AddressSanitizer.
    std::vector<unsigned char> packet = (data[0] & 1)
        ? framed(data + 1, size - 1)
        : std::vector<unsigned char>(data + 1, data + size);
    if (packet.empty())
        return 0;
    std::vector<short> out(kCapacity);
    int count = -1;
    const int result
        = decoder.decode(packet.data(), int(packet.size()), out.data(), kCapacity, count);
    if (result > 0 ? count != result || count > kCapacity : count != 0)
        std::abort();
    return 0;
}
