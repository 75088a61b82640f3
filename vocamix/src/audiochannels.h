#pragma once

#include <sonvia/sonvia.h>

class Vocamix;

// The two channels through which the engine reaches the program. Their callbacks run on the
// engine's audio threads and its own thread: they only hand the data to the owner,
// which copies it into a queued signal. The owner detaches them from the engine before it
// goes away (Vocamix::shutdownAudio), so no callback reaches a destroyed owner.

class MyAudioCaptureChannel : public IAudioCaptureChannel {
public:
    MyAudioCaptureChannel(IAudioStream *stream, Vocamix *owner);

    // What the engine tells of its streams (lost with the server, back, missing from the
    // server) and of an accompaniment that could not be captured again is passed on to the
    // owner.
    int on_notify(int code, int value, int reserved) override;
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override;
    void on_aac_buffer(unsigned char *data, int length, int sampleCount, double timeStamp) override;

private:
    Vocamix *m_owner;
};

class MyAudioPlayerChannel : public IAudioPlayerChannel {
public:
    MyAudioPlayerChannel(IAudioStream *stream, Vocamix *owner);

    // Code 500 comes once per consumed output buffer: ask the owner for the next packet. Code
    // 501 with 1 follows when the buffer had no packet of this channel: the owner is told.
    int on_notify(int code, int value, int reserved) override;
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override;

private:
    Vocamix *m_owner;
};
