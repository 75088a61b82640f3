#pragma once
#include "avbase.h"
#include "iavdevice.h"

class IAVHandler;
class AudioPlayerPrivate;

// An output stream that asks its handler for each buffer that hands each buffer to its handler.
class SONVIA_AUTOTEST_EXPORT AudioPlayer : public IAudioPlayer, public AVBase {
public:
    AudioPlayer();
    ~AudioPlayer() override;

    bool open(int device, int sampleRate) override;
    // Opening an open device closes the old stream first.
    bool open(int device, int sampleRate, bool stereo, int samplesPerBuffer);
    bool start() override;
    void stop() override;
    void close() override;
    bool isOpen() override;
    bool isIdle() override;
    int kind() override { return Player; }

    void setHandler(IAVHandler *handler);
    IAVHandler *handler() const;
    // The PortAudio device of the last open; -1 (paNoDevice) before the first.
    int deviceIndex() const;
    double sampleRate() const;
    double latency() const;

private:
    SONVIA_DECLARE_PRIVATE(AudioPlayer)
};
