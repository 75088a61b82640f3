/*
 * Holds the JsonReader that does the work behind KJsonReader, plus the back pointer q_ptr.
 */
#pragma once

#include "jsonreader.h"

class KJsonReader;

class KJsonReaderPrivate {
    Q_DECLARE_PUBLIC(KJsonReader)
public:
    explicit KJsonReaderPrivate(KJsonReader *q)
        : q_ptr(q)
    {
    }

    KJsonReader *q_ptr;
    JsonReader reader;
};
