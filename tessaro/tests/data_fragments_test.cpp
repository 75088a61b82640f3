/*
 * Checks how KUtility packs a list of text fragments with their character formats into a byte
 * array and reads it back. The layout is a count followed by length-prefixed elements, each
 * holding a text and a format, the same bytes Qt's stream operators give for a list of byte
 * arrays. The helpers build sound and damaged payloads by hand, so a test can change one part and
 * leave the rest intact. Damage is contained by level: a cut payload loses fragments, a bad format
 * loses only the format, and a bad text becomes empty.
 */
#include <tessaro/kutility.h>

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>

#include <gtest/gtest.h>

namespace {

using Fragments = QList<QPair<QString, QTextCharFormat>>;

// QTextFormat's == depends on the order in which properties were set; a format read back
// has them in key order, so compare what they hold.
testing::AssertionResult sameFragments(const Fragments &actual, const Fragments &expected)
{
    // Compared first, so the loop can index both lists with the same i.
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
            << actual.size() << " fragments, expected " << expected.size();
    for (int i = 0; i < actual.size(); ++i) {
        if (actual[i].first != expected[i].first)
            return testing::AssertionFailure() << "text of fragment " << i << " differs";
        if (actual[i].second.type() != expected[i].second.type()
            || actual[i].second.properties() != expected[i].second.properties())
            return testing::AssertionFailure() << "format of fragment " << i << " differs";
    }
    return testing::AssertionSuccess();
}

// Covers many value kinds in two formats: a brush, an integer, strings, a string list, a
// floating-point number and a nested list with a map, next to a text with a non-ASCII character.
Fragments twoFragments()
{
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(700);
    red.setFontFamilies(QStringList { "WenQuanYi Micro Hei", "Sans" });
    red.setProperty(0x100001, QStringLiteral("img:1"));

    QTextCharFormat image;
    image.setObjectType(QTextFormat::ImageObject);
    image.setProperty(QTextFormat::ImageName, QStringLiteral("res:/a.png"));
    image.setProperty(QTextFormat::ImageWidth, 16.5);
    image.setProperty(
        QTextFormat::UserProperty + 7, QVariantList { 1, QVariantMap { { "k", "v" } } });

    // U+FFFC is the object replacement character, which stands in Qt's text for an inline object
    // such as an image.
    return { { QStringLiteral("红 text"), red }, { QString(QChar(0xfffc)), image } };
}

// Builds a payload by hand: a count and the given elements.
QByteArray payload(quint32 count, const QList<QByteArray> &elements)
{
    // The count is written as given, independent of the number of elements, so a test can make it
    // lie. Each element gets a four-byte length from the stream operator.
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s << count;
    for (const QByteArray &e : elements)
        s << e;
    return data;
}

// The first element of a payload.
QByteArray firstElement(const QByteArray &data)
{
    // Skips the four bytes of the count; the stream operator then reads the length and that many
    // bytes.
    QDataStream s(data.mid(4));
    QByteArray element;
    s >> element;
    return element;
}

// One fragment whose format holds one property written by write().
template <typename Write> QByteArray elementWithProperty(Write write)
{
    // Mirrors Qt's order for a fragment: text, format type, number of properties, then key and
    // value. The callback has to write exactly one variant, because the count says 1.
    QByteArray element;
    QDataStream s(&element, QIODevice::WriteOnly);
    s << QStringLiteral("kept") << qint32(QTextFormat::CharFormat) << quint32(1)
      << qint32(QTextFormat::UserProperty);
    write(s);
    return element;
}

TEST(Fragments, RoundTrip)
{
    const Fragments fragments = twoFragments();
    const QByteArray data = KUtility::fragmentsToByteArray(fragments);
    // The stream writes numbers with the high byte first, so two fragments start with 00 00 00 02.
    EXPECT_EQ(data.left(4), QByteArray::fromHex("00000002"));
    EXPECT_TRUE(sameFragments(KUtility::fragmentsFromByteArray(data), fragments));

    EXPECT_EQ(KUtility::fragmentsToByteArray({}), QByteArray::fromHex("00000000"));
    EXPECT_TRUE(KUtility::fragmentsFromByteArray(QByteArray::fromHex("00000000")).isEmpty());
    EXPECT_TRUE(KUtility::fragmentsFromByteArray(QByteArray()).isEmpty());
}

TEST(Fragments, WritesTheSameBytesAsQtsOwnOperators)
{
    const Fragments fragments = twoFragments();
    QList<QByteArray> elements;
    for (const auto &f : fragments) {
        QByteArray e;
        QDataStream s(&e, QIODevice::WriteOnly);
        // The cast to the base picks the stream operator of QTextFormat itself.
        s << f.first << static_cast<const QTextFormat &>(f.second);
        elements.append(e);
    }
    QByteArray expected;
    QDataStream s(&expected, QIODevice::WriteOnly);
    // Writing the list adds the count and the length before each element, which completes the
    // expected layout.
    s << elements;
    EXPECT_EQ(KUtility::fragmentsToByteArray(fragments), expected);
}

TEST(Fragments, DoesNotTrustTheElementCount)
{
    const QByteArray whole = KUtility::fragmentsToByteArray(twoFragments());
    const QByteArray first = firstElement(whole);

    // The count says 3 (or nearly 2^32) but one element follows: one fragment.
    for (quint32 count : { 3u, 0xffffffffu }) {
        // Reading has to stop where the data ends. The larger count would also ask for an
        // impossible amount of memory if it were used to reserve space.
        EXPECT_TRUE(sameFragments(
            KUtility::fragmentsFromByteArray(payload(count, { first })), twoFragments().mid(0, 1)));
    }
}

TEST(Fragments, RejectsTruncatedPayloads)
{
    const QByteArray whole = KUtility::fragmentsToByteArray(twoFragments());
    const QByteArray first = firstElement(whole);
    // Four bytes of count, four of the first element's length, then the element itself. A cut
    // exactly here leaves one whole fragment and no trace of the second.
    const int boundary = 4 + 4 + first.size();

    for (int size = 0; size < whole.size(); ++size) {
        const Fragments read = KUtility::fragmentsFromByteArray(whole.left(size));
        if (size == boundary) {
            EXPECT_TRUE(sameFragments(read, twoFragments().mid(0, 1)));
        } else {
            // Even when the first element is complete, a cut inside the second one empties the
            // whole result.
            EXPECT_TRUE(read.isEmpty()) << "cut at " << size;
        }
    }
}

TEST(Fragments, HostileFormatsKeepTheTextAndFallBackToTheDefaultFormat)
{
    // A variant is written as type id, null flag and value. This list announces 0xfffffff0 strings
    // and holds one.
    const QByteArray claimsHugeList = elementWithProperty([](QDataStream &s) {
        s << quint32(QMetaType::QStringList) << qint8(0) << quint32(0xfffffff0)
          << QStringLiteral("a");
    });
    // Nests 100000 lists of one element, nine bytes a level, so a reader that recursed without a
    // limit would run out of stack.
    const QByteArray deepList = elementWithProperty([](QDataStream &s) {
        for (int i = 0; i < 100000; ++i)
            s << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        s << QVariant(1);
    });
    // This value is well formed, yet a gradient brush is expected to lose its format just like the
    // broken ones.
    const QByteArray gradient = elementWithProperty([](QDataStream &s) {
        QLinearGradient g(0, 0, 1, 1);
        g.setColorAt(0, Qt::red);
        s << QVariant(QBrush(g));
    });
    const QByteArray unknownType = elementWithProperty(
        [](QDataStream &s) { s << quint32(0x7ffffff0) << qint8(0) << quint32(0); });
    // The string claims 200 bytes and only four follow.
    const QByteArray cutShort = elementWithProperty([](QDataStream &s) {
        s << quint32(QMetaType::QString) << qint8(0) << quint32(200) << quint32(0);
    });

    for (const QByteArray &element :
        { claimsHugeList, deepList, gradient, unknownType, cutShort }) {
        const Fragments read = KUtility::fragmentsFromByteArray(payload(1, { element }));
        ASSERT_EQ(read.size(), 1);
        // The text stands before the format in the element, so it has been read by the time the
        // property fails.
        EXPECT_EQ(read[0].first, QStringLiteral("kept"));
        EXPECT_EQ(read[0].second, QTextCharFormat());
    }

    // Moderate nesting and flat values are read as written.
    const QVariant nested
        = QVariantList { QVariantList { QVariantMap { { "a", QStringList { "b" } } } } };
    const QByteArray fine = elementWithProperty([&](QDataStream &s) { s << nested; });
    const Fragments read = KUtility::fragmentsFromByteArray(payload(1, { fine }));
    ASSERT_EQ(read.size(), 1);
    // Four levels, a list in a list holding a map with a string list, must pass, so the limit on
    // depth may not be set lower.
    EXPECT_EQ(read[0].second.property(QTextFormat::UserProperty), nested);

    // A texture brush made from an image is flat too.
    QImage texture(3, 2, QImage::Format_ARGB32);
    texture.fill(Qt::blue);
    const QByteArray textured
        = elementWithProperty([&](QDataStream &s) { s << QVariant(QBrush(texture)); });
    const Fragments withTexture = KUtility::fragmentsFromByteArray(payload(1, { textured }));
    ASSERT_EQ(withTexture.size(), 1);
    // If the format had been dropped, this would give a brush without a style, and the check for
    // the texture pattern would fail.
    const QBrush brush = withTexture[0].second.brushProperty(QTextFormat::UserProperty);
    EXPECT_EQ(brush.style(), Qt::TexturePattern);
    EXPECT_EQ(brush.textureImage().size(), QSize(3, 2));
}

TEST(Fragments, ADamagedElementGivesAnEmptyText)
{
    // The first element announces a text of 255 bytes and holds one; the second has no bytes at
    // all. Both still yield an entry, so the number of fragments matches the count.
    const Fragments read = KUtility::fragmentsFromByteArray(
        payload(2, { QByteArray::fromHex("000000ff00"), QByteArray() }));
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[0].first.isEmpty());
    EXPECT_EQ(read[0].second, QTextCharFormat());
    EXPECT_TRUE(read[1].first.isEmpty());
}

} // namespace
