/*
 * Builds the audio stream lazily and keeps its pointer in a heap cell.
 */
#include "audiostream.h"

#include <sonvia/sonvia.h>

Sonvia::Sonvia()
    : m_cell(new IAudioStream *(nullptr))
{
}

Sonvia::~Sonvia()
{
    delete m_cell;
}

IAudioStream *Sonvia::getAudioStream()
{
    // Null only before the first call; later calls reuse that stream.
    if (!*m_cell)
        *m_cell = new AudioStream;
    return *m_cell;
}

AVCore::AVCore() = default;
AVCore::AVCore(const AVCore &) = default;
AVCore &AVCore::operator=(const AVCore &) = default;
AVCore::~AVCore() = default;
