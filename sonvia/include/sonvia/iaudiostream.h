#pragma once
#include <sonvia/captureerror.h>
#include <sonvia/capturesettings.h>
#include <sonvia/sonvia_global.h>

class IAudioChannel;
class IAudioCaptureChannel;
class IAudioPlayerChannel;
class IAudioEnumCB;

// The engine as the application sees it. The audio format is fixed: 44100 Hz, two
// interleaved channels of signed 16-bit samples, packets of 4096 samples (2048 frames),
// encoded as AAC at 24000 bit/s. Obtain it from Sonvia::getAudioStream(); it lives until
// the process ends and is never deleted through this interface.
class SONVIA_EXPORT IAudioStream {
public:
    IAudioStream() = default;
    IAudioStream(const IAudioStream &) = default;
    IAudioStream &operator=(const IAudioStream &) = default;

    // Makes `channel` the capture channel and opens the microphone stream on the
    // `device`-th input device (-1: the default). True when the stream opened.
    //
    // The openings never wait for anything slow (PortAudio's start, a sound server that has
    // not answered yet or does not answer, a stream the server is slow to make): what
    // cannot be done at once is done on the engine's own thread, and the call returns false
    // meanwhile. The capture channel then hears NotifyDeviceBack once the stream is open, or
    // NotifyDeviceLost or NotifyDeviceMissing should it not open; until then starting the
    // stream fails. The same holds for openPlayer, told with the value 1.
    virtual bool openCapture(int device, IAudioCaptureChannel *channel) = 0;
    // Switches accompaniment source and mode; on failure returns false and fills `error`.
    virtual bool setCaptureMode(const CaptureSettings *settings, CaptureError *error) = 0;
    // Starts the microphone stream; true when it started. While the engine opens it again
    // on a sound server that answers (it was lost with a server, or missing while none
    // answered), true as well: it starts as soon as it is open, told NotifyDeviceBack, and
    // should it not open the channel hears NotifyDeviceLost or NotifyDeviceMissing instead.
    // While the sound server hangs, true as well: it starts once the server answers, and
    // should the server go instead the channel hears NotifyDeviceLost. stopCapture drops
    // such a start. startPlayer does the same for the output, but for a stream being opened.
    virtual bool startCapture() = 0;
    virtual void stopCapture() = 0;
    // Clears the capture channel and closes the microphone stream.
    virtual void closeCapture() = 0;
    // Removes every player channel, registers `channel` (when not null) and opens the output
    // stream on the `device`-th output device (-1: the default). True when the stream opened;
    // false while it is still being opened (see openCapture).
    virtual bool openPlayer(int device, IAudioPlayerChannel *channel) = 0;
    virtual bool startPlayer() = 0;
    virtual void stopPlayer() = 0;
    // False for a null channel or while the output stream is closed.
    virtual bool addPlayerChannel(IAudioPlayerChannel *channel) = 0;
    // Closes the output stream and removes every player channel.
    virtual void closePlayer() = 0;
    // Unregisters a capture or player channel; its callbacks stop at once.
    virtual void removeChannel(IAudioChannel *channel) = 0;
    virtual bool enumPlayerDevices(IAudioEnumCB *callback) = 0;
    virtual bool enumCaptureDevices(IAudioEnumCB *callback) = 0;
    // Master playback volume, 0 to 1 (0 while muted); starts at 0.5.
    virtual float volume() = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool mute() = 0;
    virtual void setMute(bool mute) = 0;

protected:
    ~IAudioStream() = default;
};
