/*
 * Cuts JSON text into tokens, one per call of lex(), which picks the token kind from its first
 * character. A string without escapes is only recorded as a start and a length, and becomes a
 * QString once value(), takeValue() or takeKey() asks for it; escaped strings and numbers go into
 * m_value while they are read. The next lex() drops both, so a caller has to fetch the value
 * before moving on. Bad input gives the Error token.
 */
#include "jsonlexer.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringView>

#include <charconv>
#include <limits>
#include <string>

namespace {

// Returns -1 for a character that is no hex digit, which hexPair() needs to tell it from a real 0.
int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits as one byte; anything that is not a hex pair counts as 0.
int hexPair(const char16_t *p)
{
    const int high = hexDigit(p[0]);
    const int low = hexDigit(p[1]);
    return high < 0 || low < 0 ? 0 : high * 16 + low;
}

// The number text as QString::toDouble reads it (sign, digits, point, exponent; nothing may
// follow), 0.0 when it is no valid number or out of a double's range. The text holds only
// digits, signs, points and e/E, so a correctly rounded std::from_chars gives the same value,
// much faster.
double toDouble(const char *begin, const char *end)
{
    // std::from_chars takes no leading plus, so it is skipped here. The look at the following sign
    // keeps "+-5" invalid instead of turning it into -5.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Parsing must have used up the whole text: "1.2.3" stops at the second point and gives 0.0.
    return error == std::errc() && stop == end ? value : 0.0;
}

double toDouble(const char16_t *text, qsizetype length)
{
    // Numbers of up to 64 characters are converted on the stack; longer ones use the string.
    // Narrowing each unit to char loses nothing, as lexNumber() passes ASCII only.
    char buffer[64];
    std::string longText;
    char *bytes = buffer;
    if (length > qsizetype(sizeof buffer)) {
        longText.resize(std::size_t(length));
        bytes = longText.data();
    }
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(text[i]);
    return toDouble(bytes, bytes + length);
}

} // namespace

// m_data points into m_text's buffer, so m_text has to stay declared before m_data and must not be
// changed afterwards.
JsonLexer::JsonLexer(const QString &text)
    : m_text(text)
    , m_data(reinterpret_cast<const char16_t *>(m_text.utf16()))
    , m_size(m_text.size())
{
}

const char *JsonLexer::tokenName(int token)
{
    // Indexed by token number, so the order must follow the Token enum.
    static const char *const names[TokenCount] = { "end of file", "string", "number", "{", "}", "[",
        "]", ":", ",", "false", "true", "null", "error" };
    return token >= 0 && token < TokenCount ? names[token] : "";
}

const QVariant &JsonLexer::value() const
{
    // A start of 0 or more means a string is still waiting to be built. Resetting it to -1 makes
    // later calls return the same m_value without building it again.
    if (m_stringStart >= 0) {
        m_value = QString(reinterpret_cast<const QChar *>(m_data + m_stringStart), m_stringLength);
        m_stringStart = -1;
    }
    return m_value;
}

QVariant JsonLexer::takeValue()
{
    // Called for its side effect: it builds a pending string, so that m_value is complete before
    // it is moved out.
    value();
    return std::move(m_value);
}

QVariant JsonLexer::takeKey()
{
    // A name with escapes was already built in m_value and bypasses the cache.
    if (m_stringStart < 0)
        return std::move(m_value);
    const QStringView key(m_data + m_stringStart, m_stringLength);
    m_stringStart = -1;
    // The slot comes from the length and the two end characters: "id" gives 2 * 31 + 105 * 7 + 100
    // = 897, and 897 % 128 is slot 1.
    std::size_t slot = std::size_t(key.size());
    if (!key.isEmpty())
        slot = slot * 31 + key.front().unicode() * 7 + key.back().unicode();
    QString &cached = m_keys[slot % KeySlots];
    // Different names can share a slot, so the full text decides. A mismatch replaces the entry,
    // which keeps the cache at its fixed size.
    if (cached.size() != key.size() || QStringView(cached) != key)
        cached = key.toString();
    return cached;
}

int JsonLexer::lex()
{
    m_stringStart = -1;
    if (m_value.isValid())
        m_value = QVariant();
    while (m_pos < m_size) {
        const char16_t c = m_data[m_pos];
        switch (c) {
        case '\t':
        case '\r':
        case ' ':
            ++m_pos;
            continue;
        case '\n':
            ++m_pos;
            ++m_line;
            continue;
        case '"':
            ++m_pos;
            return lexString();
        case ',':
            ++m_pos;
            return Comma;
        case ':':
            ++m_pos;
            return Colon;
        case '[':
            ++m_pos;
            return LeftBracket;
        case ']':
            ++m_pos;
            return RightBracket;
        case '{':
            ++m_pos;
            return LeftBrace;
        case '}':
            ++m_pos;
            return RightBrace;
        case '+':
        case '-':
            // The sign stays unread, because lexNumber() looks at it itself.
            return lexNumber();
        default:
            if (c >= '0' && c <= '9')
                return lexNumber();
            if (c >= 'a' && c <= 'z')
                return lexWord();
            // m_pos stays on the offending character, so position() points at it.
            return Error;
        }
    }
    return EndOfFile;
}

int JsonLexer::lexString()
{
    // First try for a string without escapes: find the closing quote and note the range, with no
    // allocation.
    const qsizetype start = m_pos;
    qsizetype i = start;
    while (i < m_size && m_data[i] != '"' && m_data[i] != '\\')
        ++i;
    if (i == m_size) {
        m_pos = m_size;
        return Error;
    }
    if (m_data[i] == '"') {
        m_stringStart = start;
        m_stringLength = i - start;
        m_pos = i + 1;
        return String;
    }

    QString text;
    text.reserve(i - start + 16);
    // From here `run` marks the start of text not yet copied. For ab\nc, "ab" is copied at the
    // backslash, the line feed is added, `run` moves to c, and the closing quote copies "c".
    qsizetype run = start;
    while (i < m_size) {
        const char16_t c = m_data[i];
        if (c == '"') {
            text.append(QStringView(m_data + run, i - run));
            m_value = text;
            m_pos = i + 1;
            return String;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        text.append(QStringView(m_data + run, i - run));
        if (++i == m_size)
            break;
        const char16_t escaped = m_data[i++];
        switch (escaped) {
        case 'b':
            text.append(QChar(0x08));
            break;
        case 'f':
            text.append(QChar(0x0c));
            break;
        case 'n':
            text.append(QChar(0x0a));
            break;
        case 'r':
            text.append(QChar(0x0d));
            break;
        case 't':
            text.append(QChar(0x09));
            break;
        case 'u':
            // Four digits and at least the closing quote must follow; otherwise a plain u.
            if (m_size - i >= 5) {
                // The first pair is the high byte: 20ac gives 0x20 * 256 + 0xac = 0x20ac.
                // Characters beyond U+FFFF come as two escapes, each adding one UTF-16 unit.
                text.append(QChar(char16_t(hexPair(m_data + i) * 256 + hexPair(m_data + i + 2))));
                i += 4;
            } else {
                text.append(QLatin1Char('u'));
            }
            break;
        default:
            // Covers the quote, the backslash and the slash; an unknown escape also yields the
            // character itself.
            text.append(QChar(escaped));
            break;
        }
        run = i;
    }
    m_pos = m_size;
    return Error;
}

int JsonLexer::lexNumber()
{
    const qsizetype start = m_pos;
    const bool negative = m_data[m_pos] == '-';
    if (m_data[m_pos] == '+' || m_data[m_pos] == '-')
        ++m_pos;

    // Collected unsigned and without the sign, so that the magnitude of the lowest qint64, one
    // more than the highest, still fits.
    quint64 magnitude = 0;
    bool fractional = false;
    bool overflow = false;
    while (m_pos < m_size) {
        const char16_t c = m_data[m_pos];
        if (c == '+' || c == '-') {
            ++m_pos;
        } else if (c == '.' || c == 'e' || c == 'E') {
            fractional = true;
            ++m_pos;
        } else if (c >= '0' && c <= '9') {
            // Once a point, an exponent or an overflow is seen the magnitude is no longer used, as
            // the number is converted from its text instead.
            if (!fractional && !overflow)
                overflow = __builtin_mul_overflow(magnitude, 10u, &magnitude)
                    || __builtin_add_overflow(magnitude, quint64(c - '0'), &magnitude);
            ++m_pos;
        } else {
            break;
        }
    }

    if (fractional) {
        m_value = toDouble(m_data + start, m_pos - start);
        return Number;
    }

    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    // 9223372036854775808 is accepted only after a minus. Subtracting from 0 in unsigned
    // arithmetic avoids the signed overflow that negating it would cause.
    if (!overflow && magnitude <= maxPositive + (negative ? 1 : 0)) {
        m_value = negative ? qlonglong(0 - magnitude) : qlonglong(magnitude);
        return Number;
    }

    // Wider than 64 bits: keep the magnitude as a double rather than wrapping around. Signs
    // inside the number are skipped here as they are while accumulating.
    QByteArray digits;
    digits.reserve(m_pos - start + 1);
    if (negative)
        digits.append('-');
    for (qsizetype i = start; i < m_pos; ++i) {
        if (m_data[i] >= '0' && m_data[i] <= '9')
            digits.append(char(m_data[i]));
    }
    m_value = toDouble(digits.cbegin(), digits.cend());
    return Number;
}

int JsonLexer::lexWord()
{
    // The whole run of lowercase letters is taken before comparing, so "nulls" has length 5 and is
    // not read as null.
    const qsizetype start = m_pos;
    while (m_pos < m_size && m_data[m_pos] >= 'a' && m_data[m_pos] <= 'z')
        ++m_pos;
    const qsizetype length = m_pos - start;
    const char16_t *w = m_data + start;
    if (length == 4 && w[0] == 't' && w[1] == 'r')
        return True;
    if (length == 4 && w[0] == 'n' && w[1] == 'u')
        return Null;
    if (length == 5 && w[0] == 'f' && w[1] == 'a' && w[2] == 'l')
        return False;
    return Error;
}
