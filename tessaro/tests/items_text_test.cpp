#include "items_support.h"

#include "kspacer.h"
#include "ktextitem.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QGraphicsTextItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TextItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    KTextItem *addItem(const QString &html)
    {
        auto *item = new KTextItem;
        item->setTextFormat(Qt::RichText);
        item->setText(html);
        scene.addItem(item);
        item->setGeometry(QRectF(0, 0, 300, 120));
        return item;
    }

    // A point inside the item over the link with that target, found by scanning the first
    // lines, so the test does not depend on the font's advances.
    static QPointF pointOnLink(KTextItem *item, const QString &href)
    {
        for (int y = 4; y < 60; y += 2) {
            for (int x = 4; x < 290; x += 2) {
                if (item->urlFromPoint(QPoint(x, y)) == href)
                    return QPointF(x, y);
            }
        }
        return QPointF(-1, -1);
    }
    static QPointF pointOffLinks(KTextItem *item)
    {
        for (int y = 4; y < 60; y += 2) {
            for (int x = 4; x < 290; x += 2) {
                if (item->urlFromPoint(QPoint(x, y)).isEmpty())
                    return QPointF(x, y);
            }
        }
        return QPointF(-1, -1);
    }

    QGraphicsScene scene { 0, 0, 400, 300 };
    ScenePointer pointer { &scene };
    UrlCatcher catcher { "https", "file", "myapp" };
};

TEST_F(TextItemTest, TextIsPlainUnlessTheCallerAsksForRichText)
{
    const QString markup = QStringLiteral("<b>bold</b> &amp; <a href=\"https://x.org\">x</a>");
    struct Case {
        Qt::TextFormat format;
        QString text;
        QString shown; // toText()
    };
    const Case cases[] = {
        { Qt::PlainText, markup, markup },
        { Qt::AutoText, markup, QStringLiteral("bold & x") },
        { Qt::AutoText, QStringLiteral("plain words"), QStringLiteral("plain words") },
        // Looks like a tag to Qt::mightBeRichText: only plain text keeps it whole.
        { Qt::PlainText, QStringLiteral("if a <b and c> d"), QStringLiteral("if a <b and c> d") },
        { Qt::AutoText, QStringLiteral("if a <b and c> d"), QStringLiteral("if a d") },
        { Qt::RichText, QStringLiteral("a &lt; b"), QStringLiteral("a < b") },
    };
    for (const Case &c : cases) {
        KTextItem item;
        EXPECT_EQ(item.textFormat(), Qt::PlainText);
        item.setTextFormat(c.format);
        item.setText(c.text);
        EXPECT_EQ(item.toText(), c.shown) << c.text.toStdString();
        // Reading the property always gives HTML.
        EXPECT_TRUE(item.property("text").toString().contains(QStringLiteral("<html")));
    }

    // Changing the format shows the last text again in the new one, so the attribute order of a
    // description does not matter.
    KTextItem item;
    item.setText(markup);
    item.setTextFormat(Qt::AutoText);
    EXPECT_EQ(item.toText(), QStringLiteral("bold & x"));
    item.setTextFormat(Qt::PlainText);
    EXPECT_EQ(item.toText(), markup);

    // The constructor with a text takes it as plain text.
    KTextItem constructed(markup);
    EXPECT_EQ(constructed.toText(), markup);
}

TEST_F(TextItemTest, ReleaseOnASafeLinkReachesTheUrlHandler)
{
    KTextItem *item = addItem(QStringLiteral("<a href=\"https://example.org/a\">first</a> plain "
                                             "words <a href=\"file:///etc/passwd\">local</a> "
                                             "<a href=\"myapp:run\">custom</a>"));
    const QPointF onLink = pointOnLink(item, QStringLiteral("https://example.org/a"));
    const QPointF onFile = pointOnLink(item, QStringLiteral("file:///etc/passwd"));
    const QPointF onCustom = pointOnLink(item, QStringLiteral("myapp:run"));
    const QPointF offLinks = pointOffLinks(item);
    ASSERT_GE(onLink.x(), 0);
    ASSERT_GE(onFile.x(), 0);
    ASSERT_GE(onCustom.x(), 0);
    ASSERT_GE(offLinks.x(), 0);

    // Pressed on plain text, released on the link: the release decides.
    pointer.press(offLinks);
    pointer.release(onLink);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.at(0), QUrl(QStringLiteral("https://example.org/a")));

    pointer.press(onLink);
    pointer.release(offLinks);
    // Local files and custom handlers are not in the default schemes.
    pointer.click(onFile);
    pointer.click(onCustom);
    EXPECT_EQ(catcher.opened.size(), 1);

    // A caller that trusts its text widens the list.
    item->setProperty("linkSchemes", QStringList { QStringLiteral("https|myapp") });
    pointer.click(onCustom);
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened.at(1), QUrl(QStringLiteral("myapp:run")));

    // A press on a link is no window drag; elsewhere the parent decides.
    EXPECT_EQ(item->hitTest(item->mapToScene(onLink)), KWidget::Nothing);
    EXPECT_EQ(item->hitTest(item->mapToScene(offLinks)), KWidget::AskParent);

    // The hand cursor over links only.
    pointer.move(onLink);
    EXPECT_EQ(item->cursor().shape(), Qt::PointingHandCursor);
    pointer.move(offLinks);
    EXPECT_EQ(item->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextItemTest, LinksInPlainTextAreNotClickable)
{
    auto *item = new KTextItem;
    item->setText(QStringLiteral("<a href=\"https://example.org/a\">first</a>"));
    scene.addItem(item);
    item->setGeometry(QRectF(0, 0, 300, 120));
    EXPECT_LT(pointOnLink(item, QStringLiteral("https://example.org/a")).x(), 0);
    pointer.click(QPointF(10, 10));
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_F(TextItemTest, IdealSizeIsStableAndLeavesTheShownWrappingAlone)
{
    const QString message = QStringLiteral("录音已保存。The recording was saved to the folder you "
                                           "chose; it can be played back at any time.");
    KTextItem first;
    first.setText(message);
    const QSizeF ideal = first.idealSize();
    EXPECT_GT(ideal.width(), 0);
    EXPECT_GT(ideal.height(), 0);
    EXPECT_EQ(first.idealSize(), ideal);
    KTextItem second;
    second.setText(message);
    EXPECT_EQ(second.idealSize(), ideal);

    // Laid out at its ideal width, the text takes exactly its ideal size.
    first.resize(ideal);
    EXPECT_EQ(static_cast<QGraphicsTextItem *>(first.graphicsText())->boundingRect().size(), ideal);

    // Asking for the ideal size keeps the wrapping of the size shown.
    first.resize(QSizeF(120, 200));
    auto *inner = static_cast<QGraphicsTextItem *>(first.graphicsText());
    EXPECT_EQ(inner->textWidth(), 120);
    first.idealSize();
    EXPECT_EQ(inner->textWidth(), 120);

    // hitTextSize wraps at the width asked for until the next resize.
    const QSizeF narrow = first.hitTextSize(80);
    EXPECT_EQ(narrow.width(), 80);
    EXPECT_GT(narrow.height(), ideal.height());
    EXPECT_EQ(inner->textWidth(), 80);
    first.resize(QSizeF(150, 200));
    EXPECT_EQ(inner->textWidth(), 150);

    // As minimum: only the minimum hint becomes the ideal size.
    const QSizeF preferred = first.effectiveSizeHint(Qt::PreferredSize);
    first.setProperty("idealSizeAsMinimun", true);
    EXPECT_EQ(first.effectiveSizeHint(Qt::MinimumSize), ideal);
    EXPECT_EQ(first.effectiveSizeHint(Qt::PreferredSize), preferred);
}

TEST_F(TextItemTest, FileLoadsTheProgramsOwnTextAndReadsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("about.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>关于 <b>vocamix</b></p>");
    file.close();

    KTextItem item;
    item.setProperty("file", path);
    EXPECT_EQ(item.toText(), QStringLiteral("关于 vocamix"));
    EXPECT_TRUE(item.property("file").toString().isEmpty());

    item.setFilePath(dir.filePath(QStringLiteral("missing.html")));
    EXPECT_TRUE(item.toText().isEmpty());
}

TEST_F(TextItemTest, DescriptionCreatesAndStylesTheItem)
{
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(R"(<?xml version="1.0"?>
<uitree>
  <KWindow size="300,100">
    <KSpacer layout="HBox">
      <KTextItem objectName="textShower" text="a &lt;b&gt;b&lt;/b&gt;" textFormat="AutoText"
                 readOnly="true" selectable="false" textColor="10,20,30" fontSize="15"/>
    </KSpacer>
  </KWindow>
</uitree>)"));
    ASSERT_TRUE(window);
    auto *item = window->findChild<KTextItem *>(QStringLiteral("textShower"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->toText(), QStringLiteral("a b"));
    EXPECT_EQ(item->textColor(), QColor(10, 20, 30));
    EXPECT_EQ(item->fontSize(), 15);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemHasNoContents);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    auto *inner = qobject_cast<QGraphicsTextItem *>(item->property("edit").value<QObject *>());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(inner->textInteractionFlags(), Qt::NoTextInteraction);
}

} // namespace
