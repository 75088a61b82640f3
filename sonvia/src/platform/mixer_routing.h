#pragma once
// Capture routing through the sound card's own mixer, for sound servers without loopback:
// the microphone card records its microphone or its stereo-mix line, and when recording and
// playback sit on different cards a second capture stream records the playback card's
// stereo-mix input. Every step is logged to the engine log and every failure is recorded with
// a code and a message for the user.
#include "platform/sound_cards.h"

#include <string>
#include <vector>

class MixerBackend;

// What the routing needs of the engine.
class SONVIA_AUTOTEST_EXPORT MixerRoutingHost {
public:
    virtual ~MixerRoutingHost();
    // PortAudio device indexes the microphone and output streams were last opened on, -1 when
    // never opened.
    virtual int microphoneDevice() = 0;
    virtual int outputDevice() = 0;
    // The second capture stream on the playback card.
    virtual int secondCaptureDevice() = 0; // -1 while closed
    virtual void closeSecondCapture() = 0;
    virtual bool openSecondCapture(int device) = 0;
    virtual bool startSecondCapture() = 0;
    virtual void stopSecondCapture() = 0;
    // The player-capture source.
    virtual void stopPlayerCapture() = 0;
    virtual void startPlayerCapture(const std::string &player) = 0;
    // The settings the capture path mixes by.
    virtual void storeSettings(int source, const std::string &player, int mode) = 0;
    // The accompaniment from the second capture stream is to be mixed in.
    virtual void markSecondCaptureSource() = 0;
    virtual void log(const std::string &line, bool stamped) = 0;
};

struct MixerRouteError {
    int code = 0;
    std::string message; // UTF-8
    std::vector<int> codes; // every failure of the change, in order
};

class SONVIA_AUTOTEST_EXPORT MixerRouting {
public:
    MixerRouting(MixerBackend &mixer, MixerRoutingHost &host,
        const std::vector<SoundCardEntry> &cards, int cardCount);

    // Applies source (1 system sound, 2 player) and mode (1 microphone, 2 accompaniment,
    // 3 karaoke). False only when the change could not be made at all; failures of single
    // steps are recorded in `error` (the last one wins) and the change goes on.
    bool select(int source, const std::string &player, int mode, MixerRouteError *error);

    int captureMixerId();
    int playbackMixerId();
    void reopenSecondCapture();

    // The message shown for a code, empty for unknown codes.
    static std::string messageFor(int code);

private:
    bool routeMicrophone(bool stopOnFailure);
    bool routeSystemSound();
    bool routePlayerSound();
    void programCard(int mx, int mode);
    void record(int code);
    void beginLine(const char *prefix);
    void endLine(const char *prefix);
    int mixerOf(bool capture);

    MixerBackend &m_mixer;
    MixerRoutingHost &m_host;
    const std::vector<SoundCardEntry> &m_cards;
    int m_cardCount;
    int m_source = 0;
    std::string m_player;
    int m_mode = 1;
    MixerRouteError *m_error = nullptr;
};

// Copies `utf8` as code page 936 bytes into `buffer` of `size` bytes, NUL-terminated, cut at a
// character boundary when it does not fit.
SONVIA_AUTOTEST_EXPORT void copyCodePage936(const std::string &utf8, char *buffer, size_t size);
