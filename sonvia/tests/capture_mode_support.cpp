/*
 * Collects AAC packets as they are delivered and turns them into tone and level measurements for
 * the capture tests. Packets go into a list under a lock; the waiting methods poll that list,
 * decode what is new and measure a span of the decoded samples. The decoder, the samples and the
 * packet ends are used without the lock, so waiting and measuring belong to one thread.
 */
#include "capture_mode_support.h"

#include "tone_analysis.h"

#include <chrono>
#include <thread>

namespace capturemodetest {

ListeningChannel::ListeningChannel(IAudioStream *stream)
    : IAudioCaptureChannel(stream)
{
    setVolume(1.0f);
    m_decoder.init(44100, 24000, true, nullptr, 0);
}

void ListeningChannel::on_aac_buffer(unsigned char *data, int length, int, double)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The bytes are copied, so the packet stays valid whatever the caller does with its buffer
    // afterwards.
    m_packets.emplace_back(data, data + length);
}

int ListeningChannel::packetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_packets.size());
}

void ListeningChannel::decodeNew()
{
    std::vector<std::vector<unsigned char>> fresh;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Packets are never removed, so the decoded count is also the index of the first new one.
        // Copying them keeps the slow decoding outside the lock.
        fresh.assign(m_packets.begin() + long(m_decodedPackets), m_packets.end());
    }
    for (const auto &packet : fresh) {
        std::vector<short> pcm(4096, 0);
        int count = 0;
        if (packet.size() > 2)
            m_decoder.decode(packet.data(), int(packet.size()), pcm.data(), 4096, count);
        // A packet that yields nothing (the encoder's priming, silence) counts as silence, so
        // packet positions keep meaning time.
        m_decoded.insert(m_decoded.end(), pcm.begin(), pcm.begin() + (count > 0 ? count : 4096));
        m_packetEnds.push_back(m_decoded.size());
        ++m_decodedPackets;
    }
}

ToneShares ListeningChannel::waitFor(int mark, double first, double second,
    const std::function<bool(const ToneShares &)> &enough, int skip)
{
    using namespace std::chrono;
    ToneShares shares;
    const auto deadline = steady_clock::now() + seconds(20);
    while (steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(100));
        decodeNew();
        const size_t packets = m_packetEnds.size();
        if (packets < size_t(mark + skip + 4))
            continue;
        // With mark 0 and skip 6 the first measurement comes at 10 packets and spans the end of
        // packet 5 to the end of packet 9, that is packets 6 to 9.
        const size_t begin = m_packetEnds[packets - 5];
        const size_t end = m_packetEnds[packets - 1];
        const auto mono = testsupport::toMono(m_decoded.data() + begin, (end - begin) / 2, 2);
        shares.first = testsupport::toneShare(mono, 44100, first);
        shares.second = testsupport::toneShare(mono, 44100, second);
        shares.levelDb = testsupport::rmsDb(mono);
        if (enough(shares))
            break;
    }
    return shares;
}

bool ListeningChannel::waitForPackets(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (packetCount() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ToneShares ListeningChannel::measure(int from, int count, double first, double second)
{
    ToneShares shares;
    // On a timeout the result keeps its defaults: shares of 0 and a level of -200.
    if (!waitForPackets(from + count))
        return shares;
    decodeNew();
    // Packet 0 has no predecessor whose end marks its start, so it begins at sample 0.
    const size_t begin = from > 0 ? m_packetEnds[size_t(from - 1)] : 0;
    const size_t end = m_packetEnds[size_t(from + count - 1)];
    const auto mono = testsupport::toMono(m_decoded.data() + begin, (end - begin) / 2, 2);
    shares.first = testsupport::toneShare(mono, 44100, first);
    shares.second = testsupport::toneShare(mono, 44100, second);
    shares.levelDb = testsupport::rmsDb(mono);
    return shares;
}

} // namespace capturemodetest
