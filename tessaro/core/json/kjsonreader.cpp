#include "kjsonreader.h"

#include "kjsonreader_p.h"

#include <QtCore/QStringDecoder>

namespace {

// A byte-order mark decides; otherwise the zero bytes among the first four tell UTF-16 and
// UTF-32 apart, since JSON text starts with an ASCII character.
QStringConverter::Encoding detectEncoding(const QByteArray &data)
{
    if (const auto marked = QStringConverter::encodingForData(data))
        return *marked;
    if (data.size() > 3) {
        const char *b = data.constData();
        if (b[0] == 0 && b[1] != 0)
            return QStringConverter::Utf16BE;
        if (b[0] == 0 && b[1] == 0)
            return QStringConverter::Utf32BE;
        if (b[0] != 0 && b[1] == 0)
            return b[2] != 0 ? QStringConverter::Utf16LE : QStringConverter::Utf32LE;
    }
    return QStringConverter::Utf8;
}

} // namespace

KJsonReader::KJsonReader()
    : d_ptr(new KJsonReaderPrivate(this))
{
}

KJsonReader::~KJsonReader()
{
    delete d_ptr;
}

bool KJsonReader::read(const QString &text)
{
    Q_D(KJsonReader);
    return d->reader.read(text);
}

bool KJsonReader::read(const QByteArray &data)
{
    QStringDecoder decoder(detectEncoding(data));
    return read(QString(decoder.decode(data)));
}

QVariant KJsonReader::result() const
{
    Q_D(const KJsonReader);
    return d->reader.result;
}

QString KJsonReader::error() const
{
    Q_D(const KJsonReader);
    return d->reader.error;
}
