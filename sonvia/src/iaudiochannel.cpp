/*
 * Holds the volume and mute state that channels share and passes packets written to a player
 * channel on to the engine. Mute is kept apart from the volume, so unmuting restores the earlier
 * level.
 */
#include "audiostream.h"

#include <sonvia/iaudiocapturechannel.h>
#include <sonvia/iaudiochannel.h>
#include <sonvia/iaudioplayerchannel.h>

#include <cmath>

IAudioChannel::IAudioChannel(IAudioStream *stream)
    : m_stream(stream)
    , m_volume(0.5f)
    , m_mute(false)
{
}

// Volume and mute are read one after the other, so a setter on another thread can fall in between.
IAudioChannel::IAudioChannel(const IAudioChannel &other)
    : m_stream(other.m_stream)
    , m_volume(other.m_volume.load())
    , m_mute(other.m_mute.load())
{
}

IAudioChannel &IAudioChannel::operator=(const IAudioChannel &other)
{
    m_stream = other.m_stream;
    m_volume.store(other.m_volume.load());
    m_mute.store(other.m_mute.load());
    return *this;
}

IAudioChannel::~IAudioChannel() = default;

float IAudioChannel::volume() const
{
    // A muted channel reads as 0, which makes the capture path send its silence packet.
    return m_mute.load() ? 0.0f : m_volume.load();
}

void IAudioChannel::setVolume(float volume)
{
    // Snaps the ends: 0.95 becomes 1 and 0.05 becomes 0. NaN fails both comparisons, hence the
    // explicit test.
    if (volume > 0.9f)
        volume = 1.0f;
    else if (volume < 0.1f || std::isnan(volume))
        volume = 0.0f;
    m_volume.store(volume);
}

bool IAudioChannel::mute() const
{
    return m_mute.load();
}

void IAudioChannel::setMute(bool mute)
{
    m_mute.store(mute);
}

IAudioCaptureChannel::IAudioCaptureChannel(IAudioStream *stream)
    : IAudioChannel(stream)
{
}

void IAudioCaptureChannel::on_aac_buffer(unsigned char *, int, int, double) { }

IAudioPlayerChannel::IAudioPlayerChannel(IAudioStream *stream)
    : IAudioChannel(stream)
{
}

// True means the arguments were acceptable, not that anything was queued.
bool IAudioPlayerChannel::write(const unsigned char *data, int length, int, double timeStamp)
{
    if (length < 0 || (!data && length > 0))
        return false;
    // Only the engine's own stream has player queues; any other stream queues nothing.
    if (auto *engine = dynamic_cast<AudioStream *>(stream()))
        engine->writePacket(this, data, length, timeStamp);
    return true;
}
