#pragma once
#include <sonvia/sonvia_global.h>

// Exported for binary compatibility; it carries nothing and nothing uses it.
class SONVIA_EXPORT AVCore {
public:
    AVCore();
    AVCore(const AVCore &other);
    AVCore &operator=(const AVCore &other);
    virtual ~AVCore();
};
