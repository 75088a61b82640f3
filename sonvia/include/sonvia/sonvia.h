#pragma once
// The audio engine's whole contract: include this header.
#include <sonvia/avcore.h>
#include <sonvia/captureerror.h>
#include <sonvia/capturesettings.h>
#include <sonvia/iaudiocapturechannel.h>
#include <sonvia/iaudiochannel.h>
#include <sonvia/iaudioenumcb.h>
#include <sonvia/iaudioplayerchannel.h>
#include <sonvia/iaudiostream.h>
#include <sonvia/sonvia_global.h>

// Holds the process's engine. The first getAudioStream() builds it on the calling thread;
// the engine is never destroyed, not even with the holder.
class SONVIA_EXPORT Sonvia {
public:
    Sonvia();
    ~Sonvia();
    Sonvia(const Sonvia &) = delete;
    Sonvia &operator=(const Sonvia &) = delete;

    IAudioStream *getAudioStream();

private:
    IAudioStream **m_cell;
};
