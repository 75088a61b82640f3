// libFuzzer target for reading the rich-text fragment payload that arrives from the clipboard:
// any input must read without a crash, within the memory limit; what was read must write
// and read back to the same texts.
#include "kutility.h"

#include <QtCore/QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QPair<QString, QTextCharFormat>> fragments
        = KUtility::fragmentsFromByteArray(bytes);
    const QList<QPair<QString, QTextCharFormat>> again
        = KUtility::fragmentsFromByteArray(KUtility::fragmentsToByteArray(fragments));
    if (again.size() != fragments.size())
        std::abort();
    for (qsizetype i = 0; i < again.size(); ++i) {
        if (again[i].first != fragments[i].first)
            std::abort();
    }
    return 0;
}
