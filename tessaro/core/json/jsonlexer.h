#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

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

    const QVariant &value() const { return m_value; }
    QVariant takeValue() { return std::move(m_value); }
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
    QVariant m_value;
};
