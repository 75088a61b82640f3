#pragma once

#include "tessaro_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

class KJsonReaderPrivate;

// Reads JSON text into a QVariant tree: objects become QVariantMap (a repeated key keeps its
// last value), arrays QVariantList, strings QString, numbers qlonglong or double (integers
// beyond 64 bits become double), true/false bool and null an invalid QVariant. Nesting deeper
// than 512 levels is refused.
class TESSARO_EXPORT KJsonReader {
public:
    KJsonReader();
    ~KJsonReader();

    // True when text is valid JSON. On failure result() is invalid and error() reads
    // "<message> at line <line> pos <position>".
    bool read(const QString &text);
    // Decodes data first: by its byte-order mark, else by the pattern of zero bytes at its
    // start (UTF-16 or UTF-32, either byte order), else as UTF-8.
    bool read(const QByteArray &data);

    QVariant result() const;
    QString error() const;

private:
    Q_DISABLE_COPY(KJsonReader)
    Q_DECLARE_PRIVATE(KJsonReader)
    KJsonReaderPrivate *d_ptr;
};
