#pragma once
// A device stream straight on the sound server: one libpulse asynchronous stream of signed
// 16-bit samples on its own connection and its own event thread. The thread sleeps in
// poll() unless the server sends something, so an idle or corked stream costs nothing, and
// every call from the application's side gives up after a bounded wait, whatever the server
// does.
#include <sonvia/sonvia_global.h>

#include <memory>
#include <string>

class IAVDevice;
class IAVHandler;

class SONVIA_AUTOTEST_EXPORT ServerStream {
public:
    // `device` is the owning device object, handed to the handler with every buffer; it
    // must outlive the stream (the engine's devices live as long as the process).
    ServerStream(IAVDevice *device, bool input);
    ~ServerStream();
    ServerStream(const ServerStream &) = delete;
    ServerStream &operator=(const ServerStream &) = delete;

    // Connects to the server and opens a corked stream on the source or sink `endpoint`
    // (empty: the server's default; for a capture, refused when that is an output's monitor) that
    // hands `framesPerBuffer` frames at a time to `handler`. False when the server refused or did
    // not answer within `boundMs`. The stream's events name `opening`.
    bool open(const std::string &endpoint, int sampleRate, int channels, int framesPerBuffer,
        unsigned opening = 0, int boundMs = OpenBoundMs);
    void setHandler(IAVHandler *handler);
    // Uncorks; false when not open or the stream is lost.
    bool start();
    // Corks and discards what is queued on either side; the handler is not called again
    // until the next start.
    void stop();
    void close();
    bool isOpen() const;
    bool isRunning() const;
    // Open, and the stream or its connection ended under it.
    bool isLost() const;
    // Lost, and the server is still there: the device went (the server ended the stream, or
    // moved a capture stream that was on a source of its own onto an output's monitor, whose
    // sound is not the microphone's).
    bool deviceGone() const;
    // The last open failed because the server answered and would not make the stream (no
    // such device), not because it did not answer in time.
    bool openRefused() const;
    // Seconds of buffering the server agreed to (capture: one fragment; playback: the
    // target length); 0 when closed.
    double latency() const;

    // How long a call waits for the event thread or the server, in milliseconds.
    static constexpr int CallBoundMs = 200;
    // How long opening waits for the connection and the stream together: PipeWire's pulse
    // server takes 40-130 ms to make a stream ready on an idle machine (PulseAudio a few),
    // and a loaded machine stretches that past the call bound.
    static constexpr int OpenBoundMs = 800;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    IAVDevice *const m_device;
    const bool m_input;
    IAVHandler *m_handler = nullptr;
    bool m_open = false;
    bool m_refused = false;
    double m_latency = 0;
};
