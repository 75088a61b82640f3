#pragma once
// The player-capture object: records one player program's streams alone (a monitor
// stream per sink input) through a threaded main loop, and follows the program's streams
// as they come and go.
#include "grablet/grablet.h"
#include "grablet_global.h"
#include "playermatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

class PacketDelivery;

class GRABLET_AUTOTEST_EXPORT Grablet : public IGrablet {
public:
    // findPlayer() results that name no player.
    enum FindResult {
        NoPath = -1, // null or empty path, or a path without a file name
        NoProgram = -2, // the path names no program file
    };

    Grablet();
    virtual ~Grablet();

    void setFormat(
        int sampleRate, int channels, int frameSamples, int bits, IGrabletBuffer *sink) override;
    int findPlayer(const char *playerExePath) override;
    void start(int player) override;
    void stop() override;
    void release() override;

    // The sink input being recorded, PA_INVALID_INDEX when none.
    uint32_t attachedStream();

private:
    bool ensureThreads();
    void connectContext();
    void scan();
    void attach(uint32_t input, const char *monitorSource);
    void detach();
    void handleSinkInput(const pa_sink_input_info *info, int eol);
    void handleSinkInfo(const pa_sink_info *info, int eol);
    void handleEvent(pa_subscription_event_type_t type, uint32_t index);
    void handleData();

    static void onContextState(pa_context *context, void *self);
    static void onSubscription(
        pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self);
    static void onSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *self);
    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onRead(pa_stream *, size_t, void *self);

    // Set before start, read by every thread.
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_frameSamples = 0;
    int m_bits = 16;
    IGrabletBuffer *m_sink = nullptr;

    std::vector<grablet::PlayerProgram> m_players; // found by findPlayer's result - 1

    std::shared_ptr<PacketDelivery> m_delivery;
    pa_threaded_mainloop *m_mainloop = nullptr;

    // Everything below is guarded by the main loop's lock.
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    uint32_t m_attachedInput = PA_INVALID_INDEX;
    bool m_active = false;
    grablet::PlayerProgram m_target;
    uint64_t m_generation = 0;
    uint64_t m_lastGeneration = 0;
    uint32_t m_candidateInput = PA_INVALID_INDEX;
    uint32_t m_candidateSink = PA_INVALID_INDEX;
    uint32_t m_pendingInput = PA_INVALID_INDEX;
    std::vector<uint8_t> m_packet;
    size_t m_packetFill = 0;
};
