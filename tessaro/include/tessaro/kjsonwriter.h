#pragma once

#include "tessaro_global.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class KJsonWriterPrivate;

// Writes a QVariant tree as JSON text: QVariantMap and QVariantHash as objects (keys in
// sorted order), QVariantList and QStringList as arrays, strings escaped (control characters
// and everything from U+0080 as \u escapes), doubles in the shortest form that reads back
// exactly (not-a-number and infinities as null), an invalid QVariant as null.
class TESSARO_EXPORT KJsonWriter {
public:
    KJsonWriter();
    ~KJsonWriter();

    // False when some value had a type that converts neither to a number nor to a string, or
    // a list or map lay nested deeper than the reader accepts (512 levels); such a value is
    // written as null and named in error(), one line per value.
    bool write(const QVariant &value);

    QString result() const;
    QString error() const;

    // The layout puts each object member on a line of its own, indented per nesting level.
    void setAutoFormatting(bool on);
    bool autoFormatting() const;
    // n >= 0: n spaces per level; n < 0: -n tab characters per level.
    void setAutoFormattingIndent(int n);
    int autoFormattingIndent() const;

private:
    Q_DISABLE_COPY(KJsonWriter)
    Q_DECLARE_PRIVATE(KJsonWriter)
    KJsonWriterPrivate *d_ptr;
};
