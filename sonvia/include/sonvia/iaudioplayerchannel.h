#pragma once
#include <sonvia/iaudiochannel.h>

// A channel whose AAC packets the engine decodes and plays.
class SONVIA_EXPORT IAudioPlayerChannel : public IAudioChannel {
public:
    explicit IAudioPlayerChannel(IAudioStream *stream);

    // Queues a copy of one AAC packet for playback on this channel; at most 40 wait, and a
    // packet written to a full queue replaces the oldest. A packet of at most two bytes
    // plays as silence. `sampleCount` is not used. True also when the channel is not
    // registered with its stream (then nothing is queued); false only for a packet that
    // cannot be read (null data with a length, or a negative length).
    bool write(const unsigned char *data, int length, int sampleCount, double timeStamp);
};
