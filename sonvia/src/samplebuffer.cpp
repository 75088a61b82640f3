#include "samplebuffer.h"

#include <algorithm>
#include <cstring>

void SampleBuffer::reserve(int n)
{
    if (n > capacity())
        m_storage.resize(size_t(n), 0);
}

void SampleBuffer::assign(const short *samples, int n)
{
    n = std::max(n, 0);
    reserve(n);
    if (samples)
        std::memcpy(m_storage.data(), samples, size_t(n) * sizeof(short));
    else
        std::fill_n(m_storage.begin(), n, short(0));
    count = n;
}
