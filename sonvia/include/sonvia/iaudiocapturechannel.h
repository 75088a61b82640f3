#pragma once
#include <sonvia/iaudiochannel.h>

// The channel that receives the encoded microphone packets.
class SONVIA_EXPORT IAudioCaptureChannel : public IAudioChannel {
public:
    explicit IAudioCaptureChannel(IAudioStream *stream);

    // Codes of on_notify for the capture channel. They come in order, on the engine's own
    // thread, with no engine lock held: the channel may call any engine method from them.
    enum Notification {
        // A device stream died under the engine (the sound server went away, or stopped
        // answering, or ended it), or could not be opened while the server it goes through
        // does not answer; the value
        // says which: 0 the microphone, 1 the output, 2 the second capture stream. Packets
        // handed over before stay valid. Nothing more comes from that stream, and starting it
        // fails, until it is open again: the engine opens it again on its own (not started)
        // once a server answers, with the chosen accompaniment, and then tells
        // NotifyDeviceBack.
        NotifyDeviceLost = 600,
        // The chosen accompaniment could not be captured again after a loss; the microphone
        // alone is recorded from now on. The value is the code setCaptureMode would give
        // (CaptureError::code); setCaptureMode with the same settings tells the reason, or
        // captures it when it can by then.
        NotifyCaptureModeLost = 601,
        // The stream the value names (as for NotifyDeviceLost) is open again after a loss or
        // a failed opening, or open at last after an opening that openCapture or openPlayer
        // left to the engine (they returned false); it is not started.
        NotifyDeviceBack = 602,
        // A sound server answers but the stream the value names cannot be opened on it (no
        // such device, or the device is busy); the engine tries again when the server's
        // devices change. With no sound server at all (the streams on the sound cards
        // themselves), a stream that cannot be opened or died is told so too: its device is
        // not there, and the engine tries again every few seconds (nothing is told while
        // PortAudio is still starting: nothing is known of the devices then). A microphone
        // is never opened on the server's monitor of an output: with no source of the
        // server's own, the microphone is missing.
        NotifyDeviceMissing = 603,
        // A capture mode that setCaptureMode kept for a server that did not answer
        // (CaptureWaitsForServer) is captured now. The value is the mode.
        NotifyCaptureModeMade = 604,
    };
    // One AAC packet for 4096 samples, with the capture time in microseconds of a monotonic
    // clock; a packet of one zero byte while the channel's volume is below 0.1. `data` is
    // valid during the call only. Called on the capture thread with no engine lock held (a
    // removed channel is never called again: removal waits for a call under way).
    virtual void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp);
};
