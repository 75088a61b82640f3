#pragma once
// AAC decoder of the engine: one packet of ADTS frames in, 16-bit interleaved PCM out, over
// libavcodec's native AAC decoder. Every packet is checked whole before decoding: a
// truncated, corrupt or foreign packet is refused with an error and no output.
#include <memory>

#include <sonvia/sonvia_global.h>

class SONVIA_AUTOTEST_EXPORT AacPlusDec {
public:
    // Results of decode(); a result above 0 is the number of samples written.
    enum Result {
        NotInitialised = -1,
        BadParameter = -2, // also a packet that is not ADTS of the configured stream
        BadSampleCount = -3, // the packet decodes to more samples than `outCapacity`
        BadChannelCount = -4, // the decoded audio has another channel count
        NoSamplesYet = -5, // the packet was taken, no audio came out of it yet
        NoOutputBuffer = -6
    };

    AacPlusDec();
    ~AacPlusDec();
    AacPlusDec(const AacPlusDec &) = delete;
    AacPlusDec &operator=(const AacPlusDec &) = delete;

    // Opens the decoder for the stream the AudioSpecificConfig describes; without one
    // (null or length 0) for AAC LC at `sampleRate` with one or two channels. The bit rate
    // is carried by the stream itself. False for a config ADTS cannot carry or when
    // libavcodec cannot open the decoder.
    bool init(
        int sampleRate, int bitRate, bool stereo, const char *decoderSpecificInfo, int length);

    // Decodes one packet (ADTS frames back to back, nothing else) into `out`, at most
    // `outCapacity` interleaved samples. outCount is 0 unless the result is above 0.
    int decode(const unsigned char *data, int length, short *out, int outCapacity, int &outCount);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
