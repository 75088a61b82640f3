#pragma once
// What the program's audio tests hear in a take: its packets decoded with the engine's own
// decoder, and the share of a tone in the newest of them.
#include "aacframe.h"
#include "codec/aacplusdec.h"
#include "tone_analysis.h"

#include <QtCore/QList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace programtest {

// Every packet decoded, one after the other; a packet that yields nothing counts as silence.
inline std::vector<int16_t> decode(const QList<AacFrame> &frames)
{
    AacPlusDec decoder;
    decoder.init(44100, 24000, true, nullptr, 0);
    std::vector<int16_t> pcm;
    std::vector<short> packet(4096);
    for (const AacFrame &frame : frames) {
        int count = 0;
        if (frame.buf.size() > 2) {
            decoder.decode(reinterpret_cast<const unsigned char *>(frame.buf.constData()),
                int(frame.buf.size()), packet.data(), int(packet.size()), count);
        }
        if (count <= 0)
            std::fill(packet.begin(), packet.end(), 0);
        pcm.insert(pcm.end(), packet.begin(), packet.begin() + (count > 0 ? count : 4096));
    }
    return pcm;
}

// The newest `count` packets of the take as mono, decoded from one packet before them so the
// decoder has the overlap; empty while the take is shorter.
inline std::vector<float> newestPackets(const QList<AacFrame> &take, int count)
{
    if (take.size() < count + 1)
        return {};
    const std::vector<int16_t> pcm = decode(take.mid(take.size() - count - 1));
    return testsupport::toMono(pcm.data() + 4096, size_t(count) * 2048, 2);
}

} // namespace programtest
