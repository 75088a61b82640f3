#pragma once
// A receiver for a capture plug-in's PCM buffers that keeps everything it is handed, for
// tests that measure what arrived.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace testsupport {

// Keeps every buffer handed to `Receiver` (a plug-in's buffer interface: on_pcm_buffer and
// on_notify) and counts those not of the plug-ins' shape, 4096 samples of 16-bit stereo.
template <class Receiver> class PcmCollector : public Receiver {
public:
    void on_pcm_buffer(short *samples, int count, int bits, int channels) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        append(samples, count, bits, channels);
    }
    int on_notify(int, int, int) override { return 0; }

    int bufferCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return buffers;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int16_t> data;
    int buffers = 0;
    int badBuffers = 0;

protected:
    // Takes one buffer; `mutex` is held.
    void append(const short *samples, int count, int bits, int channels)
    {
        if (count != 4096 || bits != 16 || channels != 2)
            ++badBuffers;
        data.insert(data.end(), samples, samples + count);
        ++buffers;
        arrived.notify_all();
    }
};

} // namespace testsupport
