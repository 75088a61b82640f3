/*
 * Packets go from push to run through a fixed ring of slots; run copies one out under the mutex
 * and calls the sink after unlocking. Each slot keeps the generation it was queued under, and run
 * compares it with the current one just before the call, so packets from before a stop or restart
 * are dropped. One condition variable announces both new packets and the thread's end.
 */
#include "packetdelivery.h"

#include "grablet/grablet.h"

#include <algorithm>
#include <chrono>
#include <system_error>

PacketDelivery::PacketDelivery(IGrabletBuffer *sink, int packetSamples, int channels)
    : m_sink(sink)
    , m_packetSamples(packetSamples)
    , m_channels(channels)
{
    for (auto &slot : m_slots)
        slot.assign(size_t(packetSamples), 0);
}

PacketDelivery::~PacketDelivery()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    if (m_thread.joinable())
        m_thread.detach();
}

std::shared_ptr<PacketDelivery> PacketDelivery::start(
    IGrabletBuffer *sink, int packetSamples, int channels)
{
    std::shared_ptr<PacketDelivery> delivery(new PacketDelivery(sink, packetSamples, channels));
    try {
        // The thread holds its own reference, so the object outlives an owner that lets go while
        // the sink is still busy.
        delivery->m_thread = std::thread(run, delivery);
    } catch (const std::system_error &) {
        return nullptr;
    }
    return delivery;
}

void PacketDelivery::push(const int16_t *samples, uint64_t generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int slot;
    if (m_count == QueueLength) {
        // Full: with m_head 2 the new packet overwrites slot 2, m_head becomes 3 and m_count stays
        // 4.
        slot = m_head;
        m_head = (m_head + 1) % QueueLength;
    } else {
        slot = (m_head + m_count) % QueueLength;
        ++m_count;
    }
    std::copy(samples, samples + m_packetSamples, m_slots[slot].begin());
    m_slotGeneration[slot] = generation;
    m_changed.notify_all();
}

void PacketDelivery::setGeneration(uint64_t generation)
{
    m_generation = generation;
}

void PacketDelivery::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = 0;
}

bool PacketDelivery::shutdown(int timeoutMs)
{
    // Zeroed before the mutex is taken, so a packet already copied out but not yet checked is
    // dropped too.
    m_generation = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_quit = true;
    m_changed.notify_all();
    const bool finished = m_changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return m_finished; });
    lock.unlock();
    if (finished && m_thread.joinable())
        m_thread.join();
    else if (m_thread.joinable())
        m_thread.detach();
    return finished;
}

void PacketDelivery::run(std::shared_ptr<PacketDelivery> self)
{
    std::vector<int16_t> packet(size_t(self->m_packetSamples));
    std::unique_lock<std::mutex> lock(self->m_mutex);
    for (;;) {
        self->m_changed.wait(lock, [&] { return self->m_quit || self->m_count > 0; });
        // Quitting comes before delivery: packets still queued are abandoned.
        if (self->m_quit)
            break;
        const int slot = self->m_head;
        const uint64_t generation = self->m_slotGeneration[slot];
        // Copied out so that push can reuse the slot while the sink reads the packet.
        std::copy(self->m_slots[slot].begin(), self->m_slots[slot].end(), packet.begin());
        self->m_head = (self->m_head + 1) % QueueLength;
        --self->m_count;
        lock.unlock();
        // The receiver may block here (for example on a lock its caller holds while it
        // stops us); nothing of ours is held.
        if (generation != 0 && generation == self->m_generation)
            self->m_sink->on_pcm_buffer(packet.data(), self->m_packetSamples, 16, self->m_channels);
        lock.lock();
    }
    self->m_finished = true;
    self->m_changed.notify_all();
}
