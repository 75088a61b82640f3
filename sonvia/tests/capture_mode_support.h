#pragma once
// What the capture-mode tests listen to: a capture channel that keeps the AAC packets,
// decodes them as they come, and measures the tones of the newest ones.
#include "codec/aacplusdec.h"

#include <sonvia/sonvia.h>

#include <functional>
#include <mutex>
#include <vector>

namespace capturemodetest {

struct ToneShares {
    double first = 0;
    double second = 0;
    double levelDb = -200;
};

class ListeningChannel : public IAudioCaptureChannel {
public:
    explicit ListeningChannel(IAudioStream *stream);
    int on_notify(int, int, int) override { return 0; }
    void on_pcm_buffer(short *, int, int, int) override { }
    void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp) override;

    int packetCount();
    // Waits (up to a generous limit that only a fault exceeds) until `enough` holds for the
    // newest four packets, all taken at least `skip` packets after packet `mark`; returns
    // the last measurement of the shares of frequencies `first` and `second`.
    ToneShares waitFor(int mark, double first, double second,
        const std::function<bool(const ToneShares &)> &enough, int skip = 6);
    // Waits until at least `count` packets have arrived; false when they do not come.
    bool waitForPackets(int count);
    // The shares and level of packets [from, from + count) taken together; waits for them.
    ToneShares measure(int from, int count, double first, double second);

private:
    void decodeNew();

    std::mutex m_lock;
    std::vector<std::vector<unsigned char>> m_packets;
    AacPlusDec m_decoder;
    size_t m_decodedPackets = 0;
    std::vector<short> m_decoded;
    std::vector<size_t> m_packetEnds; // end of each packet's samples in m_decoded
};

} // namespace capturemodetest
