/*
 * Checks the JSON writer's text for many kinds of value, its string escapes, its two layouts and
 * its handling of values it cannot write, then feeds its output back through the reader. written()
 * is the short way for values that must succeed; tests of errors and settings hold a writer of
 * their own and read result() and error() after write(). The nesting test builds very deep values
 * with deeplyNested() and has to release them with dismantle().
 */
#include "jsonparser.h"
#include "jsonwriter.h"

#include <tessaro/kjsonreader.h>
#include <tessaro/kjsonwriter.h>

#include <QtCore/QHash>
#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QString written(const QVariant &value, bool autoFormatting = false)
{
    KJsonWriter writer;
    writer.setAutoFormatting(autoFormatting);
    EXPECT_TRUE(writer.write(value)) << writer.error().toStdString();
    return writer.result();
}

struct TextCase {
    QVariant value;
    const char *text;
};

TEST(JsonWriter, WritesEveryValueTypeCompactly)
{
    QVariantMap inner;
    inner.insert("a", 1);
    inner.insert("b", QVariantList { 1, 2 });
    // The keys go in as z, m, a and a QVariantHash has no order of its own, so the expected a, m,
    // z shows that the writer sorts them.
    QVariantHash hash;
    hash.insert("z", true);
    hash.insert("m", QVariant());
    hash.insert("a", QVariantHash());

    const TextCase cases[] = {
        { inner, R"({"a":1,"b":[1,2]})" },
        { QVariantMap(), "{}" },
        { QVariantList(), "[]" },
        { hash, R"({"a":{},"m":null,"z":true})" },
        { QStringList { "x", "y\"" }, R"(["x","y\""])" },
        { QVariant(), "null" },
        { true, "true" },
        { false, "false" },
        { 0, "0" },
        { -7, "-7" },
        { std::numeric_limits<uint>::max(), "4294967295" },
        { std::numeric_limits<qlonglong>::min(), "-9223372036854775808" },
        { std::numeric_limits<qulonglong>::max(), "18446744073709551615" },
        { QVariant::fromValue<short>(-3), "-3" },
        { 0.1, "0.1" },
        { 1e20, "1e+20" },
        { -2.5e-300, "-2.5e-300" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 0.1f, "0.1" },
        { std::numeric_limits<double>::infinity(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { QChar(u'"'), R"("\"")" },
        { QByteArray("b\xc3\xa9"), R"("b\u00e9")" },
        { QUrl("http://x/y"), R"("http:\/\/x\/y")" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.value).toStdString(), c.text) << c.value.typeName();
}

TEST(JsonWriter, EscapesStrings)
{
    struct Case {
        QString text;
        const char *escaped;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "a\"b/c\\d", R"(a\"b\/c\\d)" },
        { "\b\f\n\r\t", R"(\b\f\n\r\t)" },
        // Other control characters are escaped too, so the text stays valid JSON.
        { QString(QChar(0)) + QChar(1) + QChar(0x1f) + QChar(0x7f), "\\u0000\\u0001\\u001f\x7f" },
        { "é中", R"(\u00e9\u4e2d)" },
        { "😀", R"(\ud83d\ude00)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonWriter::escapeString(c.text).toStdString(), c.escaped);
}

TEST(JsonWriter, LaysOutObjectsWhenAutoFormatting)
{
    QVariantMap top;
    top.insert("a", 1);
    top.insert("b", QVariantList { 1, 2 });
    EXPECT_EQ(written(top, true).toStdString(), "{ \"a\":1,\n \"b\":[1, 2]\n}");

    QVariantMap nested;
    nested.insert("a", QVariantMap { { "x", 1 }, { "y", 2 } });
    // The inner object starts on a new line one unit of four spaces in, and its members stand one
    // space further, at five.
    EXPECT_EQ(written(nested, true).toStdString(),
        "{ \"a\":\n    {\n     \"x\":1,\n     \"y\":2\n    }\n}");

    EXPECT_EQ(written(QVariantMap(), true).toStdString(), "{\n}");
    EXPECT_EQ(written(QVariantList { QVariantList { 1 }, 2 }, true).toStdString(), "[[1], 2]");
}

TEST(JsonWriter, IndentUnitIsSpacesOrTabs)
{
    KJsonWriter writer;
    EXPECT_FALSE(writer.autoFormatting());
    EXPECT_EQ(writer.autoFormattingIndent(), 4);
    for (int n : { -2, 0, 1, 7 }) {
        writer.setAutoFormattingIndent(n);
        EXPECT_EQ(writer.autoFormattingIndent(), n);
    }

    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(-1);
    ASSERT_TRUE(writer.write(QVariantMap { { "a", QVariantMap { { "b", 1 } } } }));
    EXPECT_EQ(writer.result().toStdString(), "{ \"a\":\n\t{\n\t \"b\":1\n\t}\n}");
}

TEST(JsonWriter, ReportsUnsupportedValuesAndWritesThemAsNull)
{
    KJsonWriter writer;
    // A QPoint and a QList of ints are both refused, although lists of variants and of strings are
    // written. Each leaves a null in its place, so the 4 keeps its position.
    const QVariantList list { 1, QPoint(1, 2), QVariant::fromValue(QList<int> { 3 }), 4 };
    EXPECT_FALSE(writer.write(list));
    EXPECT_EQ(writer.result(), QStringLiteral("[1,null,null,4]"));
    const QStringList lines = writer.error().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Unsupported type QPoint (id: %1)").arg(QMetaType::QPoint));
    // Only the start is compared, because the id of QList<int> is handed out at run time.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Unsupported type QList<int> (id: ")));

    // The next write starts clean.
    EXPECT_TRUE(writer.write(1));
    EXPECT_TRUE(writer.error().isEmpty());
    EXPECT_EQ(writer.result(), QStringLiteral("1"));
}

QVariant sample()
{
    QVariantMap leaf;
    leaf.insert("quote\"key", QStringLiteral("tab\tnew\nline\\slash/ctrl\x01 é 中 😀"));
    leaf.insert("empty", QString());
    leaf.insert("null", QVariant());
    leaf.insert("doubles",
        QVariantList { 0.1, 1e20, -2.5e-300, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123.456 });
    leaf.insert("integers",
        QVariantList { 0LL, -1LL, std::numeric_limits<qlonglong>::max(),
            std::numeric_limits<qlonglong>::min() });
    leaf.insert("flags", QVariantList { true, false });

    QVariantMap top;
    top.insert("leaf", leaf);
    top.insert("list", QVariantList { leaf, QVariantList { QVariantList {}, QVariantMap {} } });
    top.insert("", QStringLiteral("empty key"));
    return top;
}

TEST(JsonWriter, RoundTripsNestedMapsAndListsWithEscapes)
{
    const QVariant value = sample();
    for (bool autoFormatting : { false, true }) {
        const QString text = written(value, autoFormatting);
        KJsonReader reader;
        ASSERT_TRUE(reader.read(text)) << reader.error().toStdString();
        EXPECT_EQ(reader.result(), value) << text.toStdString();
        // Writing what was read gives the same text again.
        EXPECT_EQ(written(reader.result(), autoFormatting), text);
    }
}

TEST(JsonWriter, DoublesReadBackExactly)
{
    // Values that a fixed, shorter number of digits would change: 0.2 + 0.1 is not 0.3 but
    // 0.30000000000000004, and nextafter() gives the first double above 1.
    const double values[] = { 0.1, 0.2 + 0.1, 2.0 / 3.0, 1e-7, 6.02214076e23, 4.9e-324,
        std::nextafter(1.0, 2.0), -123456.789e-10 };
    for (double d : values) {
        const QString text = written(QVariantList { d });
        KJsonReader reader;
        ASSERT_TRUE(reader.read(text));
        EXPECT_EQ(reader.result().toList().value(0).toDouble(), d) << text.toStdString();
    }
}

// Lists and maps nested `depth` deep, alternating, around an innermost 1; built and taken
// apart without recursion, since Qt's containers destroy a deep value recursively.
QVariant deeplyNested(int depth)
{
    // Wraps from the inside out, so depth 3 gives [{"k":[1]}]: a list in round 0, a map in round 1
    // and a list again in round 2.
    QVariant value = 1;
    for (int i = 0; i < depth; ++i)
        value = i % 2 ? QVariant(QVariantMap { { QStringLiteral("k"), value } })
                      : QVariant(QVariantList { value });
    return value;
}

// The caller must move its value in. A copy left behind would share the nested data, and
// destroying that copy would recurse through all the levels.
void dismantle(QVariant value)
{
    while (
        value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QVariantMap) {
        QVariant inner;
        if (value.userType() == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            // Clearing value leaves list as the holder of this level, and inner keeps the next
            // level alive while list is cleared, so a single level is destroyed per round.
            value = QVariant();
            inner = list.value(0);
            list.clear();
        } else {
            QVariantMap map = value.toMap();
            value = QVariant();
            inner = map.value(QStringLiteral("k"));
            map.clear();
        }
        value = inner;
    }
}

TEST(JsonWriter, RefusesNestingDeeperThanTheReaderAccepts)
{
    const int limit = JsonParser::MaxDepth;
    for (bool autoFormatting : { false, true }) {
        JsonWriter writer;
        writer.setAutoFormatting(autoFormatting);

        QVariant deepest = deeplyNested(limit);
        EXPECT_TRUE(writer.write(deepest));
        KJsonReader reader;
        ASSERT_TRUE(reader.read(writer.result())) << reader.error().toStdString();
        EXPECT_EQ(reader.result(), deepest);
        dismantle(std::move(deepest));

        // Far past the limit: the part beyond it is written as null and reported, and what
        // was written reads back.
        QVariant tooDeep = deeplyNested(50000);
        EXPECT_FALSE(writer.write(tooDeep));
        // The message appears once although thousands of levels lie beyond the limit, since the
        // part past it is replaced by null as a whole.
        EXPECT_EQ(writer.error(), QStringLiteral("Nesting deeper than 512 levels"));
        ASSERT_TRUE(reader.read(writer.result())) << reader.error().toStdString();
        EXPECT_TRUE(writer.result().contains(QStringLiteral("null")));
        dismantle(std::move(tooDeep));
    }
}

} // namespace
