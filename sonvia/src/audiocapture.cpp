/*
 * Forwards capture calls to a private object made in the constructor, which keeps the handler, the
 * stream parameters and the figures read back here.
 */
#include "audiocapture.h"

#include "audiodevice_p.h"

AudioCapture::AudioCapture()
    : AVBase(nullptr)
{
    d_ptr = new AudioCapturePrivate(this, this);
}

AudioCapture::~AudioCapture() = default;

bool AudioCapture::open(int device, int sampleRate)
{
    // Stereo by default: if the 4096 samples count both channels, as AudioDevicePrivate::open
    // counts them, a buffer holds 2048 frames.
    return open(device, sampleRate, true, 4096);
}

bool AudioCapture::open(int device, int sampleRate, bool stereo, int samplesPerBuffer)
{
    return d_func()->open(device, sampleRate, stereo, samplesPerBuffer);
}

bool AudioCapture::start()
{
    return d_func()->start();
}
void AudioCapture::stop()
{
    d_func()->stop();
}
void AudioCapture::close()
{
    d_func()->close();
}
bool AudioCapture::isOpen()
{
    return d_func()->isOpen();
}
bool AudioCapture::isIdle()
{
    return d_func()->isIdle();
}
void AudioCapture::setHandler(IAVHandler *handler)
{
    // An atomic store that waits for nobody: a callback that loaded the previous handler may still
    // be running in it.
    d_func()->handler.store(handler);
}
IAVHandler *AudioCapture::handler() const
{
    return d_func()->handler.load();
}
int AudioCapture::deviceIndex() const
{
    return d_func()->parameters.device;
}
double AudioCapture::sampleRate() const
{
    return d_func()->sampleRate;
}
double AudioCapture::latency() const
{
    return d_func()->latency;
}
