// The rich text cursor's insertions and the document's animated images.
#include "views_richtext_support.h"

#include "kutility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {
// Checks KTextCursor and the MoviePool of its document against bare QTextDocuments, with no widget
// around them. The tests insert through the cursor, then read the outcome back from the character
// formats and the image resources of the document. The derived MoviePoolTest works on the same
// document and moves the animation on with ticks delivered by hand, so frame changes and the
// release of unused movies can be counted exactly instead of waited for.
class RichTextCursorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }

    // QTextCursor::charFormat() describes the character before the cursor, so the cursor goes one
    // past the wanted character: formatAt(5) moves to 6 and reads the character at 5. The position
    // must lie inside the text, because an out of range setPosition leaves the cursor at the
    // start.
    QTextCharFormat formatAt(int position)
    {
        QTextCursor c(&doc);
        c.setPosition(position + 1);
        return c.charFormat();
    }
    QTextDocument doc;
};

TEST_F(RichTextCursorTest, LinksCarryTheirKeyOnlyWhenGiven)
{
    // The braces matter: with parentheses this line would declare a function taking a QTextCursor
    // reference named doc.
    KTextCursor cursor { QTextCursor(&doc) };
    cursor.insertText(QStringLiteral("keyed"), QColor(Qt::blue), QStringLiteral("http://a/"),
        QStringLiteral("k1"), true);
    cursor.insertText(
        QStringLiteral("plain"), QTextCharFormat(), QStringLiteral("http://b/"), QString());

    const QTextCharFormat keyed = formatAt(0);
    EXPECT_TRUE(keyed.isAnchor());
    EXPECT_EQ(keyed.anchorHref(), QStringLiteral("http://a/"));
    EXPECT_EQ(keyed.property(KRichText::LinkKeyProperty).toString(), QStringLiteral("k1"));
    EXPECT_TRUE(keyed.fontUnderline());
    EXPECT_EQ(keyed.foreground().color(), QColor(Qt::blue));

    // "keyed" fills positions 0 to 4, so 5 is the first letter of "plain".
    const QTextCharFormat plain = formatAt(5);
    EXPECT_TRUE(plain.isAnchor());
    // An empty key leaves the property out altogether, so hasProperty is enough to tell the two
    // kinds of link apart.
    EXPECT_FALSE(plain.hasProperty(KRichText::LinkKeyProperty));
}

TEST_F(RichTextCursorTest, NamedImagesAreResourcesAndKeepTheirSourceName)
{
    KTextCursor cursor { QTextCursor(&doc) };
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    cursor.insertImage(QStringLiteral("smile"), image, QTextImageFormat());
    QTextImageFormat preset;
    // A source name already in the format has to survive the insertion; without one, the image's
    // name is stored there, as "smile" shows.
    preset.setProperty(KRichText::ImageSourceProperty, QStringLiteral("kept"));
    cursor.insertImage(QStringLiteral("other"), preset);

    EXPECT_EQ(resourceImage(&doc, QStringLiteral("smile")).pixelColor(0, 0), QColor(Qt::red));
    // An image takes up one character in the document, so the two images sit at 0 and 1.
    const QTextImageFormat first = formatAt(0).toImageFormat();
    EXPECT_EQ(first.name(), QStringLiteral("smile"));
    EXPECT_EQ(first.property(KRichText::ImageSourceProperty).toString(), QStringLiteral("smile"));
    EXPECT_FALSE(first.hasProperty(KRichText::AnimatedImageProperty));
    EXPECT_EQ(
        formatAt(1).property(KRichText::ImageSourceProperty).toString(), QStringLiteral("kept"));
}

TEST_F(RichTextCursorTest, HtmlWithAFileMapRenamesAndMarksTheImages)
{
    const QString gif = richTextFixture("two_frames.gif");
    KTextCursor cursor { QTextCursor(&doc) };
    // The map's key is the src as written in the HTML and its value is the file to show. The image
    // is then named after the file, while the source property keeps "N".
    cursor.insertHtml(QStringLiteral("a<img src=\"N\">b"), QMap<QString, QString> { { "N", gif } });

    const QTextImageFormat image = formatAt(1).toImageFormat();
    EXPECT_EQ(image.name(), gif);
    EXPECT_EQ(image.property(KRichText::ImageSourceProperty).toString(), QStringLiteral("N"));
    EXPECT_TRUE(image.property(KRichText::AnimatedImageProperty).toBool());
    EXPECT_TRUE(cursor.moviePool()->contains(gif));
    // The letter, the image and the second letter make three characters. The cursor must end
    // behind them with nothing selected, though the images in between were reworked.
    EXPECT_EQ(cursor.position(), 3);
    EXPECT_FALSE(cursor.hasSelection());
}

TEST_F(RichTextCursorTest, CacheFollowsTheDocument)
{
    KTextCursor cursor { QTextCursor(&doc) };
    MoviePool *pool = cursor.moviePool();
    ASSERT_NE(pool, nullptr);
    // The pool hangs on the document as its "movies" property, which is how a second cursor on the
    // same document finds the same pool.
    EXPECT_EQ(doc.property("movies").value<QObject *>(), pool);
    EXPECT_EQ(KTextCursor(QTextCursor(&doc)).moviePool(), pool);

    QTextDocument other;
    // Assigning a cursor of another document must not leave the old document's pool behind in the
    // KTextCursor.
    cursor = QTextCursor(&other);
    EXPECT_NE(cursor.moviePool(), pool);

    // Something else in the property is not a pool.
    QTextDocument foreign;
    QObject stranger;
    foreign.setProperty("movies", QVariant::fromValue<QObject *>(&stranger));
    EXPECT_EQ(KTextCursor(QTextCursor(&foreign)).moviePool(), nullptr);
}

TEST_F(RichTextCursorTest, FragmentPayloadRoundTripsAndTruncatedOnesInsertNothing)
{
    QList<QPair<QString, QTextCharFormat>> fragments;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The middle fragment has no text and adds nothing, so the result reads "onetwo".
    fragments << qMakePair(QStringLiteral("one"), bold) << qMakePair(QString(), QTextCharFormat())
              << qMakePair(QStringLiteral("two"), QTextCharFormat());
    const QByteArray payload = KUtility::fragmentsToByteArray(fragments);

    KTextCursor cursor { QTextCursor(&doc) };
    cursor.insertFragment(payload);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("onetwo"));
    EXPECT_EQ(formatAt(0).fontWeight(), QFont::Bold);

    QTextDocument second;
    // A payload three bytes short is refused as a whole: not even "one", its first fragment, may
    // appear.
    KTextCursor(QTextCursor(&second)).insertFragment(payload.left(payload.size() - 3));
    EXPECT_TRUE(second.isEmpty());
}

class MoviePoolTest : public RichTextCursorTest {
protected:
    // Inserts through the cursor so that the document really holds the image; in an empty document
    // it lands at position 0. The file's path serves as image name, resource name and pool key
    // alike.
    MoviePool *insertGif(KTextCursor &cursor)
    {
        cursor.insertImage(richTextFixture("two_frames.gif"));
        return cursor.moviePool();
    }
    // Reads the frame from the document's resource, which is what gets painted, and not from the
    // pool.
    QColor frameColor() { return resourceImage(&doc, gif).pixelColor(0, 0); }
    const QString gif = richTextFixture("two_frames.gif");
};

TEST_F(MoviePoolTest, AnimatedGifAdvancesAndStopsAfterRemoval)
{
    KTextCursor cursor { QTextCursor(&doc) };
    MoviePool *pool = insertGif(cursor);
    ASSERT_TRUE(pool->contains(gif));
    EXPECT_TRUE(pool->isRunning());
    EXPECT_TRUE(formatAt(0).property(KRichText::AnimatedImageProperty).toBool());

    // The frames alternate; each stays for its delay of 60 ms, two ticks of 30 ms.
    QList<QColor> seen;
    // Nine ticks are 270 ms, more than four frame delays, so both colors turn up whichever frame
    // comes first.
    for (int i = 0; i < 9; ++i) {
        tickPool(pool);
        seen << frameColor();
    }
    EXPECT_TRUE(seen.contains(QColor(Qt::red)));
    EXPECT_TRUE(seen.contains(QColor(Qt::blue)));

    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Removal from the text does not drop the movie at once. It survives ten ticks without a user,
    // goes on the eleventh, and the timer stops on the twelfth.
    tickPool(pool, 10);
    EXPECT_TRUE(pool->contains(gif));
    tickPool(pool);
    EXPECT_FALSE(pool->contains(gif));
    EXPECT_TRUE(pool->isRunning());
    tickPool(pool);
    EXPECT_FALSE(pool->isRunning());
}

TEST_F(MoviePoolTest, SingleFramesAreStillImages)
{
    KTextCursor cursor { QTextCursor(&doc) };
    const QString still = richTextFixture("one_frame.gif");
    // A file with one frame is refused as a new movie, yet inserting it still yields an ordinary
    // image resource.
    EXPECT_FALSE(cursor.moviePool()->addMovie(still, still, false));
    cursor.insertImage(still);
    EXPECT_FALSE(cursor.moviePool()->contains(still));
    EXPECT_FALSE(formatAt(0).hasProperty(KRichText::AnimatedImageProperty));
    EXPECT_FALSE(resourceImage(&doc, still).isNull());
}

TEST_F(MoviePoolTest, AddingAKnownNameKeepsOrRestartsItsMovie)
{
    KTextCursor cursor { QTextCursor(&doc) };
    MoviePool *pool = insertGif(cursor);
    tickPool(pool);
    const QColor shown = frameColor();
    // Without replace nothing changes, even for another file.
    EXPECT_TRUE(pool->addMovie(gif, richTextFixture("one_frame.gif"), false));
    EXPECT_EQ(pool->image(gif).pixelColor(0, 0), shown);
    // With replace the new file is taken as it is, unchecked, from its start.
    EXPECT_TRUE(pool->addMovie(gif, richTextFixture("one_frame.gif"), true));
    EXPECT_TRUE(pool->contains(gif));
    EXPECT_FALSE(pool->contains(QStringLiteral("unknown")));
    EXPECT_TRUE(pool->image(QStringLiteral("unknown")).isNull());
}

TEST_F(MoviePoolTest, TwoDueImagesInOneBlockBothAdvance)
{
    // Movies are told apart by name, so the same file needs a second path to become a second
    // movie.
    const QString copy
        = QStringLiteral("%1/second.gif").arg(qEnvironmentVariable("VOCAMIX_TEST_TMP", "/tmp"));
    QDir().mkpath(QFileInfo(copy).path());
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(gif, copy));
    KTextCursor cursor { QTextCursor(&doc) };
    MoviePool *pool = insertGif(cursor);
    cursor.insertImage(copy);
    ASSERT_TRUE(pool->contains(copy));

    tickPool(pool);
    const QColor first = frameColor();
    const QColor second = resourceImage(&doc, copy).pixelColor(0, 0);
    EXPECT_TRUE(first.isValid() && second.isValid());
    // With two frames, an even number of changes would bring the first color back. The tick count
    // therefore has to cover an odd number of changes counted from the first tick.
    tickPool(pool, 3);
    EXPECT_NE(frameColor(), first);
    EXPECT_NE(resourceImage(&doc, copy).pixelColor(0, 0), second);
    QFile::remove(copy);
}
} // namespace
