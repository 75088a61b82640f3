#pragma once
#include <sonvia/sonvia_global.h>

class AVBase;

// Base of the private parts of the engine's objects.
class SONVIA_AUTOTEST_EXPORT AVBasePrivate {
public:
    explicit AVBasePrivate(AVBase *owner)
        : q_ptr(owner)
    {
    }
    virtual ~AVBasePrivate();
    AVBasePrivate(const AVBasePrivate &) = delete;
    AVBasePrivate &operator=(const AVBasePrivate &) = delete;

    AVBase *q_ptr;
};

// Base of every engine object that keeps its state in a private part; owns that part.
class SONVIA_AUTOTEST_EXPORT AVBase {
public:
    virtual ~AVBase();
    AVBase(const AVBase &) = delete;
    AVBase &operator=(const AVBase &) = delete;

protected:
    explicit AVBase(AVBasePrivate *d)
        : d_ptr(d)
    {
    }
    AVBasePrivate *d_ptr;
};

// The private part is reached the way Qt does it: the owner's private class derives from
// AVBasePrivate as its first base, so the pointer converts without the full type in view.
#define SONVIA_DECLARE_PRIVATE(Class)                                                              \
    Class##Private *d_func()                                                                       \
    {                                                                                              \
        return reinterpret_cast<Class##Private *>(d_ptr);                                          \
    }                                                                                              \
    const Class##Private *d_func() const                                                           \
    {                                                                                              \
        return reinterpret_cast<const Class##Private *>(d_ptr);                                    \
    }                                                                                              \
    friend class Class##Private;
#define SONVIA_D(Class) Class##Private *const d = d_func()
