/*
 * Turns a QVariant tree into JSON text, which the recursive stringify() appends to m_result piece
 * by piece. The level passed down counts the enclosing containers and drives both the indentation
 * and the nesting limit. A value that cannot be written becomes null and adds a line to m_error,
 * and the writing goes on; write() therefore judges success by m_error once the whole tree is
 * done. Strings and member names share one escaping routine, whose output is plain ASCII.
 */
#include "jsonwriter.h"

#include "jsonparser.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QtDebug>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Copies unescaped stretches in one piece: `run` is the start of what is not yet copied. For a"b,
// the quote at index 1 first copies a, then adds \" and sets `run` to 2; the append after the loop
// adds b.
void appendEscaped(QString &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/')
            continue;
        out.append(QStringView(data + run, i - run));
        run = i + 1;
        char16_t escape[6] = { '\\', 0, 0, 0, 0, 0 };
        qsizetype length = 2;
        switch (c) {
        case 0x08:
            escape[1] = 'b';
            break;
        case 0x0c:
            escape[1] = 'f';
            break;
        case 0x0a:
            escape[1] = 'n';
            break;
        case 0x0d:
            escape[1] = 'r';
            break;
        case 0x09:
            escape[1] = 't';
            break;
        case '"':
        case '\\':
        case '/':
            escape[1] = c;
            break;
        default:
            // Other control characters and everything from U+0080 on.
            escape[1] = 'u';
            escape[2] = hex[(c >> 12) & 0xf];
            escape[3] = hex[(c >> 8) & 0xf];
            escape[4] = hex[(c >> 4) & 0xf];
            escape[5] = hex[c & 0xf];
            length = 6;
            break;
        }
        out.append(QStringView(escape, length));
    }
    out.append(QStringView(data + run, size - run));
}

void appendQuoted(QString &out, QStringView text)
{
    out.append(QLatin1Char('"'));
    appendEscaped(out, text);
    out.append(QLatin1Char('"'));
}

template <typename Number> void appendNumber(QString &out, Number n)
{
    // The longest output is a double of 24 characters, such as -2.2250738585072014e-308, so the
    // conversion cannot run out of room and its error code is not checked. A whole double such as
    // 2.0 is written as 2, which the lexer reads back as an integer.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(QLatin1String(buffer, int(end - buffer)));
}

// Shortest text that reads back as the same number; not-a-number and infinities have no JSON
// form and become null.
template <typename Floating> void appendFloating(QString &out, Floating n)
{
    if (std::isfinite(n))
        appendNumber(out, n);
    else
        out.append(QLatin1String("null"));
}

} // namespace

JsonWriter::JsonWriter()
    : m_indent(4, QLatin1Char(' '))
{
}

bool JsonWriter::write(const QVariant &value)
{
    // Text and errors of an earlier call are dropped, so one writer can be used repeatedly.
    m_result.clear();
    m_error.clear();
    stringify(value, 0);
    return m_error.isEmpty();
}

// Gives the escaped text without surrounding quotes.
QString JsonWriter::escapeString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

void JsonWriter::setAutoFormattingIndent(int n)
{
    // The sign picks the character: 4 means four spaces, -2 two tabs, and 0 no indentation.
    m_indent = n >= 0 ? QString(n, QLatin1Char(' ')) : QString(-n, QLatin1Char('\t'));
}

int JsonWriter::autoFormattingIndent() const
{
    // The indent holds one kind of character, so the difference gives back the number that was
    // set: two tabs give 0 - 2 = -2.
    return int(m_indent.count(QLatin1Char(' ')) - m_indent.count(QLatin1Char('\t')));
}

void JsonWriter::openMap(int level)
{
    // The outermost brace starts the text, with no line break before or after it; a nested one
    // goes on its own line below its key.
    if (m_autoFormatting && level != 0) {
        m_result.append(QLatin1Char('\n'));
        for (int i = 0; i < level; ++i)
            m_result.append(m_indent);
        m_result.append(QLatin1String("{\n"));
    } else {
        m_result.append(QLatin1Char('{'));
    }
}

void JsonWriter::closeMap(int level)
{
    if (m_autoFormatting) {
        m_result.append(QLatin1Char('\n'));
        for (int i = 0; i < level; ++i)
            m_result.append(m_indent);
    }
    m_result.append(QLatin1Char('}'));
}

void JsonWriter::writeMapMember(bool first, int level, const QString &key, const QVariant &value)
{
    // The separator goes before each member but the first, which leaves no comma ahead of the
    // closing brace.
    if (!first) {
        m_result.append(QLatin1Char(','));
        if (m_autoFormatting)
            m_result.append(QLatin1Char('\n'));
    }
    if (m_autoFormatting) {
        for (int i = 0; i < level; ++i)
            m_result.append(m_indent);
        // Members sit one column right of their brace: with four spaces at level 1, the brace is
        // in column 4 and the keys in column 5, counting from 0.
        m_result.append(QLatin1Char(' '));
    }
    appendQuoted(m_result, key);
    m_result.append(QLatin1Char(':'));
    stringify(value, level + 1);
}

void JsonWriter::stringify(const QVariant &value, int level)
{
    // Arrays stay on one line even when formatting is on; only the space after the comma differs.
    const QLatin1String separator = m_autoFormatting ? QLatin1String(", ") : QLatin1String(",");
    // A container at `level` opens nesting level + 1. Deeper than the reader accepts would
    // write text that cannot be read back, and would recurse without bound on a deep value.
    if (level >= JsonParser::MaxDepth && isContainer(value)) {
        // The outermost container is at level 0, so level 511 opens the 512th nesting and is still
        // written, while a container at level 512 is refused. Plain values at that level pass.
        writeRefused(QStringLiteral("Nesting deeper than %1 levels").arg(JsonParser::MaxDepth));
        return;
    }
    // The casts of constData() below are valid because each case has matched the exact stored
    // type.
    switch (value.userType()) {
    case QMetaType::QVariantList: {
        m_result.append(QLatin1Char('['));
        bool first = true;
        for (const QVariant &element : *static_cast<const QVariantList *>(value.constData())) {
            if (!first)
                m_result.append(separator);
            first = false;
            stringify(element, level + 1);
        }
        m_result.append(QLatin1Char(']'));
        return;
    }
    case QMetaType::QStringList: {
        m_result.append(QLatin1Char('['));
        bool first = true;
        for (const QString &element : *static_cast<const QStringList *>(value.constData())) {
            if (!first)
                m_result.append(separator);
            first = false;
            appendQuoted(m_result, element);
        }
        m_result.append(QLatin1Char(']'));
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
        openMap(level);
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeMapMember(first, level, it.key(), it.value());
            first = false;
        }
        closeMap(level);
        return;
    }
    case QMetaType::QVariantHash: {
        // Written in sorted key order like a map, so equal hashes give equal text.
        const QVariantHash &hash = *static_cast<const QVariantHash *>(value.constData());
        QStringList keys = hash.keys();
        std::sort(keys.begin(), keys.end());
        openMap(level);
        bool first = true;
        for (const QString &key : std::as_const(keys)) {
            writeMapMember(first, level, key, hash.value(key));
            first = false;
        }
        closeMap(level);
        return;
    }
    case QMetaType::QString:
        appendQuoted(m_result, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::QByteArray:
        // The conversion decodes the bytes as UTF-8 before they are escaped.
        appendQuoted(m_result, value.toString());
        return;
    case QMetaType::Double:
        appendFloating(m_result, *static_cast<const double *>(value.constData()));
        return;
    case QMetaType::Float:
        // Kept as a float, since widening would lengthen the shortest text: 0.1f gives 0.1, but as
        // a double 0.10000000149011612.
        appendFloating(m_result, *static_cast<const float *>(value.constData()));
        return;
    case QMetaType::Bool:
        m_result.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
        return;
    // An invalid QVariant is also what the parser stores for null, so null survives a round trip.
    case QMetaType::UnknownType:
        m_result.append(QLatin1String("null"));
        return;
    // Separate from the signed types because values above 9223372036854775807 do not fit in a
    // qlonglong.
    case QMetaType::ULongLong:
        appendNumber(m_result, value.toULongLong());
        return;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        appendNumber(m_result, value.toLongLong());
        return;
    case QMetaType::QChar: {
        const QChar c = value.toChar();
        appendQuoted(m_result, QStringView(&c, 1));
        return;
    }
    default:
        break;
    }

    // Other types are tried as a number first and as text second, so a short is written as digits
    // and a QDate as a quoted string. Swapping the two would put quotes around numbers.
    qlonglong number = 0;
    if (QMetaType::convert(
            value.metaType(), value.constData(), QMetaType::fromType<qlonglong>(), &number)) {
        appendNumber(m_result, number);
        return;
    }
    QString text;
    if (QMetaType::convert(
            value.metaType(), value.constData(), QMetaType::fromType<QString>(), &text)) {
        appendQuoted(m_result, text);
        return;
    }
    writeUnsupported(value);
}

// Must name each type that stringify() writes as an array or object; one left out here would get
// past the nesting limit.
bool JsonWriter::isContainer(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return true;
    default:
        return false;
    }
}

void JsonWriter::writeUnsupported(const QVariant &value)
{
    writeRefused(QStringLiteral("Unsupported type %1 (id: %2)")
                     .arg(QLatin1String(value.typeName()))
                     .arg(value.userType()));
}

void JsonWriter::writeRefused(const QString &message)
{
    // Several refusals in one tree are kept, one per line.
    if (!m_error.isEmpty())
        m_error.append(QLatin1Char('\n'));
    m_error.append(message);
    qWarning().noquote() << "JsonWriter::stringify -" << message;
    // The null fills the place of the value, so the commas and colons around it still form valid
    // JSON.
    m_result.append(QLatin1String("null"));
}
