#pragma once
#include <sonvia/sonvia_global.h>

#include <vector>

// A growable buffer of 16-bit samples: `count` valid samples in storage of `capacity()`.
// Storage only grows, so a buffer sized once is reused without allocating.
class SONVIA_AUTOTEST_EXPORT SampleBuffer {
public:
    SampleBuffer() = default;
    explicit SampleBuffer(int capacity) { reserve(capacity); }

    // Grows the storage to at least n samples; new storage is zero.
    void reserve(int n);
    // Copies n samples (zeros when `samples` is null) and sets the count to n.
    void assign(const short *samples, int n);

    short *data() { return m_storage.data(); }
    const short *data() const { return m_storage.data(); }
    int capacity() const { return int(m_storage.size()); }

    int count = 0;

private:
    std::vector<short> m_storage;
};
