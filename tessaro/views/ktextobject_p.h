#pragma once

#include "ktextobject.h"

class KTextObjectPrivate {
public:
    virtual ~KTextObjectPrivate() = default;

    KTextObject *q_ptr = nullptr;
    // Used only for its document; not guarded.
    KTextEdit *edit = nullptr;
};
