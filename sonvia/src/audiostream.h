#pragma once
#include "avbase.h"
#include "iavhandler.h"

#include <sonvia/iaudiostream.h>

class AudioStreamPrivate;

// The engine behind IAudioStream. It owns the three device streams and receives their
// buffers as their handler.
class SONVIA_AUTOTEST_EXPORT AudioStream : public IAudioStream, public IAVHandler, public AVBase {
public:
    AudioStream();
    ~AudioStream() override;

    bool openCapture(int device, IAudioCaptureChannel *channel) override;
    bool setCaptureMode(const CaptureSettings *settings, CaptureError *error) override;
    bool startCapture() override;
    void stopCapture() override;
    void closeCapture() override;
    bool openPlayer(int device, IAudioPlayerChannel *channel) override;
    bool startPlayer() override;
    void stopPlayer() override;
    bool addPlayerChannel(IAudioPlayerChannel *channel) override;
    void closePlayer() override;
    void removeChannel(IAudioChannel *channel) override;
    bool enumPlayerDevices(IAudioEnumCB *callback) override;
    bool enumCaptureDevices(IAudioEnumCB *callback) override;
    float volume() override;
    void setVolume(float volume) override;
    bool mute() override;
    void setMute(bool mute) override;

    int onDeviceData(IAVDevice *device, void *buffer, unsigned long frames,
        const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags flags) override;
    // Logs what the device reports; a lost stream is told to the capture channel.
    int onDeviceEvent(IAVDevice *device, int event, const char *text, unsigned opening) override;

    // Queues one packet on a registered player channel (IAudioPlayerChannel::write).
    void writePacket(
        IAudioPlayerChannel *channel, const unsigned char *data, int length, double timeStamp);

    SONVIA_DECLARE_PRIVATE(AudioStream)
};
