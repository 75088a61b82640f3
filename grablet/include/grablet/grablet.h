#pragma once
// The player-capture plug-in: captures the sound of one player program alone and hands it
// to the caller as 16-bit stereo packets. Loaded at run time by name.

// on_notify code: the connection to the sound server ended while capturing; packets come
// again only after the next start().
constexpr int GrabletServerLost = 700;

// Receives the captured packets; implemented by the caller. May be called from any thread
// of the library.
class IGrabletBuffer {
public:
    virtual void on_pcm_buffer(short *samples, int count, int bits, int channels) = 0;
    // GrabletServerLost; called on the library's thread, which must not be held up.
    virtual int on_notify(int code, int value, int reserved) = 0;

protected:
    ~IGrabletBuffer() = default;
};

class IGrablet {
public:
    virtual void setFormat(int sampleRate, int channels, int frameSamples, int bits,
                           IGrabletBuffer *sink) = 0;
    // Looks up the player program's sound by its executable path (8-bit, the locale's
    // encoding); the result goes unchanged to start().
    virtual int findPlayer(const char *playerExePath) = 0;
    virtual void start(int player) = 0;
    // Must not wait for a delivery that is itself waiting for the caller's lock.
    virtual void stop() = 0;
    virtual void release() = 0;

protected:
    ~IGrablet() = default;
};

extern "C" {
__attribute__((visibility("default"))) IGrablet *createGrablet();
__attribute__((visibility("default"))) void freeGrablet(IGrablet *grablet);
}

using CreateGrabletFn = IGrablet *(*)();
using FreeGrabletFn = void (*)(IGrablet *);
