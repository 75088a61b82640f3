/*
 * Holds the JsonWriter that does the work behind KJsonWriter, plus the back pointer q_ptr.
 */
#pragma once

#include "jsonwriter.h"

class KJsonWriter;

class KJsonWriterPrivate {
    Q_DECLARE_PUBLIC(KJsonWriter)
public:
    explicit KJsonWriterPrivate(KJsonWriter *q)
        : q_ptr(q)
    {
    }

    KJsonWriter *q_ptr;
    JsonWriter writer;
};
