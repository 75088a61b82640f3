/*
 * Keeps a ring of compressed packets for one channel and turns the oldest into PCM on demand.
 * enqueue() copies each packet into a reusable record; decode() takes one out, decodes it into the
 * single m_pcm buffer, shows the result to the channel and then applies the channel's volume. Both
 * hold m_lock, and the buffer decode() returns is overwritten by the next call that finds a
 * packet.
 */
#include "playerdecoder.h"

#include <sonvia/iaudioplayerchannel.h>

#include <algorithm>
#include <cstring>

namespace {

const char *decodeFailureText(int result)
{
    switch (result) {
    case -1:
        return "from out failed to init decoder. code:";
    case -2:
        return "bad parameter. code:";
    case -3:
        return "bad samples count. code:";
    case -4:
        return "bad channel count. code:";
    case -5:
        return "no samples but may be not failed. code:";
    case -6:
        return "return buffer is null. code:";
    // Null means nothing is logged: a result of 0, for one, counts as neither success nor failure.
    default:
        return nullptr;
    }
}

} // namespace

PlayerDecoder::PlayerDecoder(IAudioPlayerChannel *channel, int sampleRate, int bitRate, bool stereo,
    int samplesPerPacket, const std::string &decoderSpecificInfo)
    : m_samplesPerPacket(samplesPerPacket)
    , m_channel(channel)
    , m_channels(stereo ? 2 : 1)
{
    m_free.reserve(MaxQueued);
    m_pcm.reserve(samplesPerPacket);
    m_decoder.init(
        sampleRate, bitRate, stereo, decoderSpecificInfo.data(), int(decoderSpecificInfo.size()));
    m_log.open(LogFile::folder(), "audiodec");
}

PlayerDecoder::~PlayerDecoder()
{
    for (int i = 0; i < m_queued; ++i)
        delete m_queue[size_t((m_head + i) % MaxQueued)];
    for (Packet *packet : m_free)
        delete packet;
}

void PlayerDecoder::enqueue(const unsigned char *data, int length, double timeStamp)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Packet *packet = nullptr;
    if (!m_free.empty()) {
        packet = m_free.back();
        m_free.pop_back();
    } else if (m_records < MaxQueued) {
        packet = new Packet;
        ++m_records;
    } else {
        // No record is free and no more may be made, so the oldest waiting packet gives up its
        // record.
        packet = m_queue[size_t(m_head)];
        m_head = (m_head + 1) % MaxQueued;
        --m_queued;
    }
    // The bytes only grow, so they may be longer than the packet; packet->length says how many are
    // valid.
    if (int(packet->bytes.size()) < length)
        packet->bytes.assign(size_t(length), 0);
    if (length > 0)
        std::memcpy(packet->bytes.data(), data, size_t(length));
    packet->length = length;
    packet->timeStamp = timeStamp;
    // The ring wraps: with m_head 38 and 3 queued, the slot is 41 % 40 = 1.
    m_queue[size_t((m_head + m_queued) % MaxQueued)] = packet;
    ++m_queued;
}

int PlayerDecoder::queued() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_queued;
}

SampleBuffer *PlayerDecoder::decode()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_queued == 0)
        return nullptr;
    Packet *packet = m_queue[size_t(m_head)];
    m_head = (m_head + 1) % MaxQueued;
    --m_queued;

    const float volume = m_channel->volume();
    m_pcm.reserve(m_samplesPerPacket);
    m_pcm.count = 0;

    if (packet->length <= 2) {
        m_channel->on_pcm_buffer(nullptr, 0, 16, m_channels);
    } else {
        int count = 0;
        const int result = m_decoder.decode(
            packet->bytes.data(), packet->length, m_pcm.data(), m_samplesPerPacket, count);
        if (result > 0) {
            m_failures.success(m_log);
            m_pcm.count = std::clamp(count, 0, m_samplesPerPacket);
            // The channel gets the samples before its volume is applied, so it receives them even
            // when the output is silenced below.
            m_channel->on_pcm_buffer(m_pcm.data(), m_pcm.count, 16, m_channels);
            // Below 0.1 the packet becomes silent, from 0.9 up it stays unscaled, and between them
            // 0.5 turns a sample of 1000 into 500.
            if (volume < 0.1f) {
                m_pcm.count = 0;
            } else if (volume < 0.9f) {
                sampleops::scale(m_pcm.data(), m_pcm.data(), m_pcm.count, volume);
            }
        } else if (const char *text = decodeFailureText(result)) {
            m_failures.failure(m_log, text, result);
        }
    }
    m_free.push_back(packet);
    return &m_pcm;
}
