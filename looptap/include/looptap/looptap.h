#pragma once
// The loopback capture plug-in: records everything the default output plays and hands it
// to the caller in chunks of the format the caller asked for. Loaded at run time by name.

// on_notify code: the capture ended without a stop; chunks come again only after stop() and
// start().
constexpr int LooptapCaptureEnded = 700;
// on_notify code: start() gave up waiting for the sound server and fails; the server may only
// be slow, and a later start may succeed. Called on the caller's thread, before start()
// returns, or on the capture thread for a start that went on (see below).
constexpr int LooptapStartTimedOut = 701;
// on_notify code: start() returns false before the capture runs, and the capture goes on
// starting on its own thread, so that no caller waits for a slow server. Called on the
// caller's thread, before start() returns (the sink must not call the library back from it);
// the value numbers this start. One of these follows on the capture thread, with the same
// value: LooptapStarted once the capture runs, LooptapStartTimedOut when the server has not
// answered within the start's bound, LooptapCaptureEnded when the start failed. After stop()
// nothing follows.
constexpr int LooptapStartGoesOn = 702;
constexpr int LooptapStarted = 703;

// Receives the captured chunks; implemented by the caller.
class ILooptapBuffer {
public:
    // One chunk of `count` samples (all channels together). The memory belongs to the
    // library and is valid during the call only. Called on the library's capture thread.
    virtual void on_pcm_buffer(short *samples, int count, int bits, int channels) = 0;
    // LooptapCaptureEnded when a running capture ended by itself (the sound server went away
    // or the recorded device did); not after stop(). Called on the library's capture thread.
    // LooptapStartTimedOut, LooptapStartGoesOn and LooptapStarted as above. The value is the
    // number of the start the code is about.
    virtual int on_notify(int code, int value, int reserved) = 0;

protected:
    ~ILooptapBuffer() = default;
};

class ILooptap {
public:
    virtual bool setFormat(int sampleRate, int channels, int frameSamples, int bits,
                           ILooptapBuffer *sink) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void release() = 0;

protected:
    ~ILooptap() = default;
};

extern "C" {
__attribute__((visibility("default"))) ILooptap *createLooptap();
__attribute__((visibility("default"))) void freeLooptap(ILooptap *looptap);
}

// Entry point types, for callers that resolve the functions at run time.
using CreateLooptapFn = ILooptap *(*)();
using FreeLooptapFn = void (*)(ILooptap *);
