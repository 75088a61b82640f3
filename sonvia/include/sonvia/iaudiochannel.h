#pragma once
#include <sonvia/sonvia_global.h>

#include <atomic>

class IAudioStream;

// Base of the application's channel objects. The engine calls the callbacks on its audio
// threads with its lock held: they must copy what they need and return quickly, and must
// not wait for another thread that calls into the engine.
class SONVIA_EXPORT IAudioChannel {
public:
    explicit IAudioChannel(IAudioStream *stream);
    IAudioChannel(const IAudioChannel &other);
    IAudioChannel &operator=(const IAudioChannel &other);
    virtual ~IAudioChannel();

    // Player channels: code 500 with the number of packets still queued, then 501 with 1
    // when the queue was empty and 0 otherwise, once per output buffer. The result is unused.
    virtual int on_notify(int code, int value, int reserved) = 0;
    // PCM of this channel: the capture's mixed samples before encoding, or a player
    // channel's decoded samples; (null, 0, 16, 2) for silence.
    virtual void on_pcm_buffer(short *samples, int count, int bits, int channels) = 0;

    IAudioStream *stream() const { return m_stream; }
    // 0 while muted, else the stored volume.
    float volume() const;
    // Stores 1 above 0.9, 0 below 0.1, else the value.
    void setVolume(float volume);
    bool mute() const;
    void setMute(bool mute);

private:
    IAudioStream *m_stream;
    // Written on the application's thread, read on the audio threads.
    std::atomic<float> m_volume;
    std::atomic<bool> m_mute;
};
