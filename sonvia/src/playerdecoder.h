#pragma once
#include "codec/aacplusdec.h"
#include "log/logfile.h"
#include "log/repeatedfailurelog.h"
#include "samplebuffer.h"

#include <sonvia/sonvia_global.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

class IAudioPlayerChannel;

// The decoder of one player channel: the packets written to the channel wait here, at most
// `MaxQueued` of them, and each output buffer takes and decodes one.
class SONVIA_AUTOTEST_EXPORT PlayerDecoder {
public:
    static constexpr int MaxQueued = 40;

    PlayerDecoder(IAudioPlayerChannel *channel, int sampleRate, int bitRate, bool stereo,
        int samplesPerPacket, const std::string &decoderSpecificInfo);
    ~PlayerDecoder();
    PlayerDecoder(const PlayerDecoder &) = delete;
    PlayerDecoder &operator=(const PlayerDecoder &) = delete;

    // Queues a copy of one packet; a write while MaxQueued wait drops the oldest.
    void enqueue(const unsigned char *data, int length, double timeStamp);
    // Takes the oldest packet and decodes it, scaled by the channel's volume; a packet of at
    // most two bytes, or one that fails to decode, gives a count of 0. Null when nothing
    // was queued.
    SampleBuffer *decode();
    int queued() const;

    IAudioPlayerChannel *channel() const { return m_channel; }

private:
    struct Packet {
        int length = 0;
        std::vector<unsigned char> bytes; // its size is the record's capacity
        double timeStamp = 0;
    };

    mutable std::recursive_mutex m_lock; // always taken after the engine lock
    // Records circulate between the queue (a ring, oldest at m_head) and the free list, so
    // steady playback allocates nothing.
    std::array<Packet *, MaxQueued> m_queue {};
    int m_head = 0;
    int m_queued = 0;
    std::vector<Packet *> m_free;
    int m_records = 0;

    AacPlusDec m_decoder;
    SampleBuffer m_pcm;
    const int m_samplesPerPacket;
    IAudioPlayerChannel *const m_channel;
    const int m_channels;
    LogFile m_log;
    RepeatedFailureLog m_failures;
};
