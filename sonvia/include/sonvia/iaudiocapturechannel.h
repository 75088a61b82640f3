#pragma once
#include <sonvia/iaudiochannel.h>

// The channel that receives the encoded microphone packets.
class SONVIA_EXPORT IAudioCaptureChannel : public IAudioChannel {
public:
    explicit IAudioCaptureChannel(IAudioStream *stream);

    // Codes of on_notify for the capture channel.
    enum Notification {
        // A device stream died under the engine (the sound server went away or ended it);
        // the value says which: 0 the microphone, 1 the output, 2 the second capture stream.
        // Packets handed over before stay valid. Nothing more comes from that stream, and
        // starting it fails, until it is opened again (openCapture, openPlayer).
        NotifyDeviceLost = 600,
        // The chosen accompaniment could not be captured again when the microphone stream was
        // opened or started after a loss; the microphone alone is recorded from now on. The
        // value is the code setCaptureMode would give (CaptureError::code); setCaptureMode
        // with the same settings tells the reason, or captures it when it can by then.
        NotifyCaptureModeLost = 601,
    };

    // One AAC packet for 4096 samples, with the capture time in microseconds of a monotonic
    // clock; a packet of one zero byte while the channel's volume is below 0.1. `data` is
    // valid during the call only. Called on the capture thread with the engine lock held.
    virtual void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp);
};
