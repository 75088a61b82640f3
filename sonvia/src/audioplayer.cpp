/*
 * Forwards each call on the player to a private object made in the constructor, which does the
 * stream work and holds the handler, parameters, sample rate and latency.
 */
#include "audioplayer.h"

#include "audiodevice_p.h"

AudioPlayer::AudioPlayer()
    : AVBase(nullptr)
{
    d_ptr = new AudioPlayerPrivate(this, this);
}

AudioPlayer::~AudioPlayer() = default;

bool AudioPlayer::open(int device, int sampleRate)
{
    // Shorthand for stereo with 2048 samples a buffer; a caller needing another layout uses the
    // longer overload.
    return open(device, sampleRate, true, 2048);
}

bool AudioPlayer::open(int device, int sampleRate, bool stereo, int samplesPerBuffer)
{
    return d_func()->open(device, sampleRate, stereo, samplesPerBuffer);
}

bool AudioPlayer::start()
{
    return d_func()->start();
}
void AudioPlayer::stop()
{
    d_func()->stop();
}
void AudioPlayer::close()
{
    d_func()->close();
}
bool AudioPlayer::isOpen()
{
    return d_func()->isOpen();
}
bool AudioPlayer::isIdle()
{
    return d_func()->isIdle();
}
void AudioPlayer::setHandler(IAVHandler *handler)
{
    // An atomic store, paired with the load in handler(): a thread reading meanwhile gets the old
    // pointer or the new one, never a mixture.
    d_func()->handler.store(handler);
}
IAVHandler *AudioPlayer::handler() const
{
    return d_func()->handler.load();
}
int AudioPlayer::deviceIndex() const
{
    // Taken from the stored parameters, whereas sample rate and latency are separate fields.
    return d_func()->parameters.device;
}
double AudioPlayer::sampleRate() const
{
    return d_func()->sampleRate;
}
double AudioPlayer::latency() const
{
    return d_func()->latency;
}
