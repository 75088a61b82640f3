#pragma once
// AAC encoder of the engine: 16-bit interleaved PCM in, ADTS frames out, over libavcodec's
// native AAC encoder (AAC LC, fast coder).
#include <memory>

#include <sonvia/sonvia_global.h>

class SONVIA_AUTOTEST_EXPORT AacPlusEnc {
public:
    // Results of encode(); a result above 0 is the number of bytes written.
    enum Result {
        NotInitialised = -1,
        BadParameter = -2,
        OutputTooSmall = -3,
        NoDataYet = -4, // the samples were taken, no AAC frame is complete yet
        CodecFailure = -5 // libavcodec refused; nothing produced
    };

    AacPlusEnc();
    ~AacPlusEnc();
    AacPlusEnc(const AacPlusEnc &) = delete;
    AacPlusEnc &operator=(const AacPlusEnc &) = delete;

    // Opens the encoder; a second init replaces the first. False for a rate that AAC has no
    // index for, a bit rate <= 0, or when libavcodec cannot open the encoder.
    bool init(int sampleRate, int bitRate, bool stereo);

    // The AudioSpecificConfig the decoder needs; null with *length = 0 before init. The
    // memory stays the encoder's until destroy() or the next init().
    unsigned char *getDecoderSpecificInfo(int *length);

    // Encodes `count` interleaved samples (a whole number of frames) and writes every AAC
    // frame that became complete as ADTS frames back to back into `out`. The first 1024
    // frames of a stream are priming, so the first call may yield NoDataYet. outLength is 0
    // unless the result is above 0. On OutputTooSmall the frames of this call are dropped.
    int encode(const short *samples, int count, char *out, int outCapacity, int &outLength);

    // Closes the encoder; encode() then returns NotInitialised until the next init().
    void destroy();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
