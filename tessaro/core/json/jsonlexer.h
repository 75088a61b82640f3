#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <utility>

// Hand-written tokenizer of the JSON reader. It reads the text in place, in UTF-16 units, and
// allocates only for string values and for numbers that need QString's double conversion.
class TESSARO_AUTOTEST_EXPORT JsonLexer {
public:
    enum Token {
        EndOfFile = 0,
        String = 1,
        Number = 2,
        LeftBrace = 3,
        RightBrace = 4,
        LeftBracket = 5,
        RightBracket = 6,
        Colon = 7,
        Comma = 8,
        False = 9,
        True = 10,
        Null = 11,
        Error = 12,
        TokenCount = 13
    };

    explicit JsonLexer(const QString &text);

    // Reads the next token and returns its number; value() then holds the string text or the
    // number, and is invalid for every other token.
    int lex();

    const QVariant &value() const;
    QVariant takeValue();
    // The value of a "string" token that names an object member: repeated names share one
    // QString, which spares an allocation per member in arrays of similar objects.
    QVariant takeKey();
    int line() const { return m_line; }
    int position() const { return int(m_pos); }

    static const char *tokenName(int token);

private:
    int lexString();
    int lexNumber();
    int lexWord();

    QString m_text;
    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    int m_line = 1;
    // A string without escapes is only located while lexing and made into a QString when
    // its value is asked for.
    mutable QVariant m_value;
    mutable qsizetype m_stringStart = -1;
    qsizetype m_stringLength = 0;
    // Recently seen member names, by a cheap hash of their text; no allocation up front.
    static constexpr int KeySlots = 128;
    QString m_keys[KeySlots];
};
