#pragma once
// Hands finished packets to the caller's sink on a thread of its own, outside every lock
// of the library: the sound server's thread only queues packets, and nothing that stop()
// waits for ever waits on the receiver.
#include "grablet_global.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IGrabletBuffer;

class GRABLET_AUTOTEST_EXPORT PacketDelivery {
public:
    // Packets waiting beyond this many replace the oldest: the receiver's own queue is
    // short too, and late sound is worth less than current sound.
    static constexpr int QueueLength = 4;

    // Starts the delivery thread; null when it cannot be started.
    static std::shared_ptr<PacketDelivery> start(
        IGrabletBuffer *sink, int packetSamples, int channels);
    ~PacketDelivery();

    // Queues a copy of one packet of packetSamples samples made under `generation`.
    void push(const int16_t *samples, uint64_t generation);
    // Only packets of this generation reach the sink from now on (0: none).
    void setGeneration(uint64_t generation);
    void clear();
    // Ends the thread; waits at most timeoutMs for it. A thread still inside the sink is
    // left to end alone: it keeps this object alive and delivers nothing more.
    bool shutdown(int timeoutMs);

private:
    PacketDelivery(IGrabletBuffer *sink, int packetSamples, int channels);
    static void run(std::shared_ptr<PacketDelivery> self);

    IGrabletBuffer *const m_sink;
    const int m_packetSamples;
    const int m_channels;
    std::atomic<uint64_t> m_generation { 0 };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int16_t> m_slots[QueueLength];
    uint64_t m_slotGeneration[QueueLength] = {};
    int m_head = 0;
    int m_count = 0;
    bool m_quit = false;
    bool m_finished = false;
    std::thread m_thread;
};
