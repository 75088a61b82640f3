/*
 * Pins down what the JSON reader accepts, which value and number type a text gives, and the exact
 * error text for what it refuses. Texts that must parse go through readOk(), whose result is
 * compared as a value tree; for bad texts the return value, the error and the cleared result are
 * checked together. Later tests cover the nesting limit, wide input and raw bytes whose encoding
 * has to be detected. The last test steps the lexer alone, where the order of calls matters
 * because lex() advances the state that value(), line() and position() report.
 */
#include "jsonlexer.h"
#include "jsonparser.h"

#include <tessaro/kjsonreader.h>

#include <QtCore/QStringEncoder>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap m;
    for (const auto &p : pairs)
        m.insert(p.first, p.second);
    return m;
}

// ASSERT cannot be used in a function that returns a value, so a failed read is recorded here with
// its text and error and the caller still gets a result.
QVariant readOk(const QString &text)
{
    KJsonReader reader;
    EXPECT_TRUE(reader.read(text)) << text.toStdString() << ": " << reader.error().toStdString();
    EXPECT_TRUE(reader.error().isEmpty());
    return reader.result();
}

// Equality that also checks the number types, which QVariant's == would blur.
void expectSame(const QVariant &actual, const QVariant &expected, const std::string &where)
{
    // The type is compared first because QVariant(42LL) == QVariant(42.0) holds; ASSERT leaves the
    // function, so values of different types are not compared further.
    ASSERT_EQ(actual.userType(), expected.userType()) << where;
    if (expected.userType() == QMetaType::Double && std::isnan(expected.toDouble()))
        EXPECT_TRUE(std::isnan(actual.toDouble())) << where;
    else
        EXPECT_EQ(actual, expected) << where;
}

struct ValueCase {
    const char *text;
    QVariant expected;
};

TEST(JsonReader, ReadsValuesWithTheLexersLiberties)
{
    // The expected variant fixes the type as well as the value: 1E3 must be the double 1000.0, not
    // the integer 1000. Malformed numbers such as 1.2.3 or 1e read as 0.0 instead of failing, and
    // for a repeated key the last value wins.
    const ValueCase cases[] = {
        { "42", QVariant(42LL) },
        { "\"x\"", QVariant(QStringLiteral("x")) },
        { "true", QVariant(true) },
        { "false", QVariant(false) },
        { "null", QVariant() },
        // Keywords are told apart by length and first letters only.
        { "[trux,nulx,falsy]", QVariantList { true, QVariant(), false } },
        { " \t\r\n[ 1 , 2 ]\n", QVariantList { 1LL, 2LL } },
        { "[]", QVariantList() },
        { "{}", QVariantMap() },
        // An empty first element or member before a comma is allowed.
        { "[,1]", QVariantList { 1LL } },
        { "{,\"a\":1}", map({ { "a", 1LL } }) },
        { "{\"b\":2,\"a\":1}", map({ { "a", 1LL }, { "b", 2LL } }) },
        { "{\"a\":1,\"a\":2}", map({ { "a", 2LL } }) },
        // Numbers: signs inside are skipped, '.', 'e' or 'E' make a double.
        { "-", QVariant(0LL) },
        { "+7", QVariant(7LL) },
        { "1-2", QVariant(12LL) },
        { "-15", QVariant(-15LL) },
        { "1.5e-3", QVariant(0.0015) },
        { "1E3", QVariant(1000.0) },
        { "1.2.3", QVariant(0.0) },
        { "1.", QVariant(1.0) },
        { "-.5", QVariant(-0.5) },
        { "+2.5", QVariant(2.5) },
        { "1e", QVariant(0.0) },
        { "1e400", QVariant(0.0) }, // out of a double's range, like any invalid number
        { "9223372036854775807", QVariant(std::numeric_limits<qlonglong>::max()) },
        { "-9223372036854775808", QVariant(std::numeric_limits<qlonglong>::min()) },
        // Integers beyond 64 bits become doubles instead of wrapping around.
        { "9223372036854775808", QVariant(9223372036854775808.0) },
        { "-9223372036854775809", QVariant(-9223372036854775809.0) },
        { "18446744073709551616", QVariant(18446744073709551616.0) },
        { "123456789012345678901234567890", QVariant(123456789012345678901234567890.0) },
        { "[1+2]", QVariantList { 12LL } },
        // Strings and escapes.
        { "\"\"", QVariant(QString()) },
        { "\"a\\\"b\\\\c\\/d\"", QVariant(QStringLiteral("a\"b\\c/d")) },
        { "\"\\b\\f\\n\\r\\t\"", QVariant(QStringLiteral("\b\f\n\r\t")) },
        { "\"\\u00e9\\u0041\"", QVariant(QStringLiteral("éA")) },
        { "\"\\ud83d\\ude00\"", QVariant(QStringLiteral("😀")) },
        { "\"\\x\"", QVariant(QStringLiteral("x")) },
        { "\"\\u00zz\"", QVariant(QString(QChar(0))) },
        // Fewer than four digits and the closing quote after the u: a plain u.
        { "\"\\u12\"", QVariant(QStringLiteral("u12")) },
        { "\"中文\"", QVariant(QStringLiteral("中文")) },
    };
    for (const auto &c : cases)
        expectSame(readOk(QString::fromUtf8(c.text)), c.expected, c.text);
}

TEST(JsonReader, KeepsTheMapKeysSorted)
{
    const QVariantMap m
        = readOk(QStringLiteral("{\"b\":2,\"a\":1,\"c\":[{\"z\":0,\"y\":1}]}")).toMap();
    EXPECT_EQ(m.keys(), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(m.value("c").toList().value(0).toMap().keys(), (QStringList { "y", "z" }));
}

// error is the whole message: an optional list of expected tokens, then the line and position.
// Without such a list the message starts with a space.
struct ErrorCase {
    const char *text;
    const char *error;
};

TEST(JsonReader, ReportsErrorsWithLineAndPosition)
{
    const ErrorCase cases[] = {
        { "", " at line 1 pos 0" },
        { "#", " at line 1 pos 0" },
        { "\n\n#", " at line 3 pos 2" },
        { "x", " at line 1 pos 1" },
        { "[1,]", " at line 1 pos 4" },
        { "{\"a\":}", " at line 1 pos 6" },
        { "1 2", "Expected 'end of file' at line 1 pos 3" },
        { "{\"a\":1}}", "Expected 'end of file' at line 1 pos 8" },
        { "[1 2]", "Expected ']', ',' at line 1 pos 4" },
        { "[1", "Expected ']', ',' at line 1 pos 2" },
        { "[:", "Expected ']', ',' at line 1 pos 2" },
        { "{\"a\" 1}", "Expected ':' at line 1 pos 6" },
        { "{\"a\":1,}", "Expected 'string' at line 1 pos 8" },
        { "{\"a\":1 \"b\":2}", "Expected '}', ',' at line 1 pos 10" },
        { "{1}", "Expected '}', ',' at line 1 pos 2" },
        { "{\n\"a\":1,\n\"b\" 2}", "Expected ':' at line 3 pos 14" },
        { "\"abc", " at line 1 pos 4" },
        { "[\"abc\\\"]", "Expected ']', ',' at line 1 pos 8" },
        { "\"ab\\", " at line 1 pos 4" },
        { "[True]", "Expected ']', ',' at line 1 pos 1" },
    };
    for (const auto &c : cases) {
        KJsonReader reader;
        EXPECT_FALSE(reader.read(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(reader.error().toStdString(), c.error) << c.text;
        // An invalid variant alone does not prove a failure, as the text null gives one too; the
        // return value tells the two apart.
        EXPECT_FALSE(reader.result().isValid()) << c.text;
    }
}

TEST(JsonReader, AFailedReadClearsTheResultAndASuccessfulOneTheError)
{
    KJsonReader reader;
    EXPECT_FALSE(reader.result().isValid());
    EXPECT_TRUE(reader.error().isEmpty());
    ASSERT_TRUE(reader.read(QStringLiteral("[1]")));
    ASSERT_FALSE(reader.read(QStringLiteral("[1")));
    EXPECT_FALSE(reader.result().isValid());
    ASSERT_TRUE(reader.read(QStringLiteral("{}")));
    EXPECT_TRUE(reader.error().isEmpty());
    EXPECT_EQ(reader.result(), QVariant(QVariantMap()));
}

// Repeats whole opening and closing texts, so depth counts repeats, not levels: nested(2, "[",
// "]") gives [[1]], while an opening text of [{"k": adds two levels each time.
QString nested(int depth, const char *open, const char *close, const char *inner = "1")
{
    return QString::fromLatin1(open).repeated(depth) + QLatin1String(inner)
        + QString::fromLatin1(close).repeated(depth);
}

TEST(JsonReader, ParsesDeepNestingUpToTheLimitAndRefusesBeyond)
{
    // Far past the initial stack room of 128 entries.
    QVariant v = readOk(nested(200, "[", "]"));
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(v.userType(), QMetaType::QVariantList) << i;
        v = v.toList().value(0);
    }
    EXPECT_EQ(v, QVariant(1LL));

    readOk(nested(JsonParser::MaxDepth, "{\"k\":", "}"));
    // Two levels per repeat: 512 / 2 = 256 repeats reach the limit exactly.
    readOk(nested(JsonParser::MaxDepth / 2, "[{\"k\":", "}]"));

    KJsonReader reader;
    EXPECT_FALSE(reader.read(nested(JsonParser::MaxDepth + 1, "[", "]")));
    EXPECT_EQ(reader.error(), QStringLiteral("Nesting deeper than 512 levels at line 1 pos 513"));

    // Hostile depth is refused early instead of exhausting the call stack later.
    EXPECT_FALSE(reader.read(QString(1000000, QLatin1Char('['))));
    EXPECT_FALSE(reader.read(QStringLiteral("{\"a\":").repeated(100000)));
    EXPECT_FALSE(reader.result().isValid());
}

TEST(JsonReader, ReadsWideArraysAndObjects)
{
    QString text = QStringLiteral("[");
    // Both %1 in the pattern are replaced by the same number. Each object ends in a comma, and a
    // trailing comma before the bracket is an error, so the final {} closes the row and makes the
    // count 10001.
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("{\"id\":%1,\"name\":\"n%1\"},").arg(i);
    text += QStringLiteral("{}]");
    const QVariantList list = readOk(text).toList();
    ASSERT_EQ(list.size(), 10001);
    EXPECT_EQ(list[9999].toMap().value("id"), QVariant(9999LL));
    EXPECT_EQ(list[9999].toMap().value("name"), QVariant(QStringLiteral("n9999")));
}

TEST(JsonReader, DecodesBytesByMarkOrByZeroBytes)
{
    // The brace and quote at the start are ASCII, so without a mark the places of the zero bytes
    // give the encoding away: { is 7B 00 in UTF-16LE and 00 00 00 7B in UTF-32BE. The two
    // non-ASCII letters would come out wrong under a wrong guess.
    const QString text = QStringLiteral("{\"k\":\"é中\"}");
    const QVariant expected = map({ { "k", QStringLiteral("é中") } });
    struct Encoding {
        QStringConverter::Encoding encoding;
        const char *name;
    };
    const Encoding encodings[] = {
        { QStringConverter::Utf8, "UTF-8" },
        { QStringConverter::Utf16LE, "UTF-16LE" },
        { QStringConverter::Utf16BE, "UTF-16BE" },
        { QStringConverter::Utf32LE, "UTF-32LE" },
        { QStringConverter::Utf32BE, "UTF-32BE" },
    };
    for (const auto &e : encodings) {
        for (bool bom : { false, true }) {
            // An encoder writes its mark only before the first text, so a new one is made for
            // every round.
            QStringEncoder encoder(e.encoding,
                bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray bytes = encoder.encode(text);
            KJsonReader reader;
            EXPECT_TRUE(reader.read(bytes))
                << e.name << " bom " << bom << ": " << reader.error().toStdString();
            EXPECT_EQ(reader.result(), expected) << e.name << " bom " << bom;
        }
    }

    KJsonReader reader;
    EXPECT_TRUE(reader.read(QByteArray::fromHex("7b007d00")));
    EXPECT_EQ(reader.result(), QVariant(QVariantMap()));
    // 00 00 00 7B is a UTF-32BE "{", which then lacks its closing brace.
    EXPECT_FALSE(reader.read(QByteArray::fromHex("0000007b")));
    EXPECT_EQ(reader.error(), QStringLiteral("Expected '}', ',' at line 1 pos 1"));
    // Three bytes or fewer are always UTF-8.
    EXPECT_TRUE(reader.read(QByteArray("42")));
    EXPECT_EQ(reader.result(), QVariant(42LL));
    EXPECT_TRUE(reader.read(QByteArray()) == false);
    EXPECT_EQ(reader.error(), QStringLiteral(" at line 1 pos 0"));
}

TEST(JsonReader, SurvivesInvalidUtf8)
{
    KJsonReader reader;
    EXPECT_TRUE(reader.read(QByteArray("[\"a\xff\xfe\"]")));
    // The letter a plus one replacement character for each of the two invalid bytes.
    EXPECT_EQ(reader.result().toList().value(0).toString().size(), 3);
    EXPECT_FALSE(reader.read(QByteArray("[\xc3]")));
}

TEST(JsonLexer, TracksLinesAndPositionsAcrossTokens)
{
    JsonLexer lexer(QStringLiteral("{\n \"a\" :\n-12.5e1,tru}"));
    EXPECT_EQ(lexer.lex(), JsonLexer::LeftBrace);
    EXPECT_EQ(lexer.lex(), JsonLexer::String);
    EXPECT_EQ(lexer.value(), QVariant(QStringLiteral("a")));
    EXPECT_EQ(lexer.line(), 2);
    // The brace, the newline, the space and the three characters of "a" with its quotes: 1 + 1 + 1
    // + 3 = 6.
    EXPECT_EQ(lexer.position(), 6);
    EXPECT_EQ(lexer.lex(), JsonLexer::Colon);
    EXPECT_FALSE(lexer.value().isValid());
    EXPECT_EQ(lexer.lex(), JsonLexer::Number);
    EXPECT_EQ(lexer.value(), QVariant(-125.0));
    EXPECT_EQ(lexer.lex(), JsonLexer::Comma);
    EXPECT_EQ(lexer.lex(), JsonLexer::Error); // three letters are no keyword
    // After the 6 above come a space, the colon and a newline (9), the seven characters of the
    // number (16), the comma (17) and the three letters (20).
    EXPECT_EQ(lexer.position(), 20);
    // An error token does not stop the lexer; it goes on with the next character, and the end of
    // the text can be asked for repeatedly.
    EXPECT_EQ(lexer.lex(), JsonLexer::RightBrace);
    EXPECT_EQ(lexer.lex(), JsonLexer::EndOfFile);
    EXPECT_EQ(lexer.lex(), JsonLexer::EndOfFile);
    EXPECT_EQ(lexer.line(), 3);
}

} // namespace
