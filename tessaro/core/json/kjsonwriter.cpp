/*
 * Forwards the calls to the JsonWriter in the private object, which the constructor makes and the
 * destructor frees. The text and error of a write stay there until the next write clears them, so
 * layout settings must be made before the write they are meant for.
 */
#include "kjsonwriter.h"

#include "kjsonwriter_p.h"

KJsonWriter::KJsonWriter()
    : d_ptr(new KJsonWriterPrivate(this))
{
}

KJsonWriter::~KJsonWriter()
{
    delete d_ptr;
}

bool KJsonWriter::write(const QVariant &value)
{
    Q_D(KJsonWriter);
    return d->writer.write(value);
}

QString KJsonWriter::result() const
{
    Q_D(const KJsonWriter);
    return d->writer.result();
}

QString KJsonWriter::error() const
{
    Q_D(const KJsonWriter);
    return d->writer.error();
}

void KJsonWriter::setAutoFormatting(bool on)
{
    Q_D(KJsonWriter);
    d->writer.setAutoFormatting(on);
}

bool KJsonWriter::autoFormatting() const
{
    Q_D(const KJsonWriter);
    return d->writer.autoFormatting();
}

void KJsonWriter::setAutoFormattingIndent(int n)
{
    Q_D(KJsonWriter);
    d->writer.setAutoFormattingIndent(n);
}

int KJsonWriter::autoFormattingIndent() const
{
    Q_D(const KJsonWriter);
    return d->writer.autoFormattingIndent();
}
