/*
 * Forwards the engine's callbacks to the owning Vocamix and keeps no state beyond the owner
 * pointer. That pointer is used unchecked, so the owner must be non-null and outlive the
 * callbacks. Both notification handlers return 0 whatever the code.
 */
#include "audiochannels.h"

#include "vocamix.h"

MyAudioCaptureChannel::MyAudioCaptureChannel(IAudioStream *stream, Vocamix *owner)
    : IAudioCaptureChannel(stream)
    , m_owner(owner)
{
}

int MyAudioCaptureChannel::on_notify(int code, int value, int)
{
    switch (code) {
    case NotifyDeviceLost:
        m_owner->reportDeviceLost(value);
        break;
    case NotifyDeviceBack:
        m_owner->reportDeviceBack(value);
        break;
    case NotifyDeviceMissing:
        m_owner->reportDeviceMissing(value);
        break;
    case NotifyCaptureModeLost:
        m_owner->reportCaptureModeLost(value);
        break;
    case NotifyCaptureModeMade:
        m_owner->reportCaptureModeMade(value);
        break;
    // Codes without a case are dropped silently, so a new notification needs its own case here to
    // reach the owner.
    default:
        break;
    }
    return 0;
}

void MyAudioCaptureChannel::on_pcm_buffer(short *, int, int, int) { }

void MyAudioCaptureChannel::on_aac_buffer(
    unsigned char *data, int length, int sampleCount, double timeStamp)
{
    // The pointer is handed on without a copy here.
    m_owner->pushCapturedFrame(data, length, sampleCount, timeStamp);
}

MyAudioPlayerChannel::MyAudioPlayerChannel(IAudioStream *stream, Vocamix *owner)
    : IAudioPlayerChannel(stream)
    , m_owner(owner)
{
}

int MyAudioPlayerChannel::on_notify(int code, int value, int)
{
    // A 501 with a value other than 1 does nothing.
    if (code == 500)
        m_owner->requestNextFrame();
    else if (code == 501 && value == 1)
        m_owner->reportPlayerStarved();
    return 0;
}

void MyAudioPlayerChannel::on_pcm_buffer(short *, int, int, int) { }
