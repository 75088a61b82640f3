// libFuzzer target for the JSON reader: any input must either be refused with an error text or
// give a tree that the writer turns into text which reads back to an equal tree.
#include "jsonwriter.h"

#include <tessaro/kjsonreader.h>

#include <QtCore/QByteArray>
#include <QtCore/QVariant>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    KJsonReader reader;
    if (!reader.read(bytes)) {
        if (reader.error().isEmpty() || reader.result().isValid())
            std::abort();
        return 0;
    }
    if (!reader.error().isEmpty())
        std::abort();

    JsonWriter writer;
    if (!writer.write(reader.result()))
        std::abort();
    KJsonReader again;
    if (!again.read(writer.result())) {
        std::fprintf(stderr, "written text does not read back: %s\n", qPrintable(again.error()));
        std::abort();
    }
    if (again.result() != reader.result()) {
        std::fprintf(stderr, "round trip differs: %s\n", qPrintable(writer.result()));
        std::abort();
    }
    return 0;
}
