/*
 * Checks how a label shortens, sizes and paints its text, opens its link on a click, and swaps its
 * graphics effect when it is disabled or hovered. text() keeps what was set while displayText()
 * holds what is shown, and most elision checks compare the two. Link tests send presses through
 * the scene and read the opened addresses from the catcher, so nothing has to be watched outside
 * the test. Expected widths are measured with the label's own font, not written as numbers,
 * because fonts differ between machines.
 */
#include "items_support.h"
#include "paint_support.h"

#include "klabel.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QGraphicsLinearLayout>

#include <gtest/gtest.h>

namespace {

// Must be wider than 80 pixels in the default font, since the elision cases rely on it not
// fitting.
const QString longText = QStringLiteral("The quick brown fox jumps over the lazy dog");

class LabelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // The list includes file and myapp, which a label does not open by default, so that a link
    // opened against the rules would be noticed as well.
    UrlCatcher catcher { "http", "https", "mailto", "file", "myapp" };
    QGraphicsScene scene { 0, 0, 400, 200 };
    // Declared after the scene it points to, since members are built in order of declaration and
    // destroyed in reverse.
    ScenePointer pointer { &scene };
};

TEST_F(LabelTest, NarrowLabelsElideByAlignmentWhileTextStaysWhole)
{
    struct Case {
        const char *what;
        Qt::Alignment alignment;
        bool wordWrap;
        bool elided;
    };
    // Only a label without word wrap and without horizontal centring is shortened.
    const Case cases[] = {
        { "left", Qt::AlignLeft | Qt::AlignVCenter, false, true },
        { "right", Qt::AlignRight | Qt::AlignVCenter, false, true },
        { "centred is never elided", Qt::AlignHCenter | Qt::AlignVCenter, false, false },
        { "word wrap shows it all", Qt::AlignLeft | Qt::AlignVCenter, true, false },
        // Without a horizontal flag the text is drawn from the left and elided like it.
        { "vertical flag only", Qt::AlignVCenter, false, true },
    };
    for (const Case &c : cases) {
        KLabel label;
        label.resize(80, 20);
        label.setTextAlignment(c.alignment);
        label.setWordWrap(c.wordWrap);
        label.setTextElidedMode(Qt::ElideRight);
        label.setText(longText);
        EXPECT_EQ(label.text(), longText) << c.what;
        if (c.elided) {
            EXPECT_NE(label.displayText(), longText) << c.what;
            // Checks for the single ellipsis character, not three dots, so it adds just one to the
            // string's length.
            EXPECT_TRUE(label.displayText().endsWith(QChar(0x2026))) << c.what;
            // No margins are set, so the whole width of 80 is there for the text, ellipsis
            // included.
            EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.displayText()), 80)
                << c.what;
        } else {
            EXPECT_EQ(label.displayText(), longText) << c.what;
        }
    }

    // Without an elide mode the whole text shows; a label without a horizontal flag still
    // takes every new text.
    KLabel plain;
    plain.resize(80, 20);
    // A vertical flag with no horizontal one. The second setText() shows that the displayed text
    // follows each change in this case and is not left at the first one.
    plain.setTextAlignment(Qt::AlignBottom);
    plain.setText(longText);
    EXPECT_EQ(plain.displayText(), longText);
    plain.setText(QStringLiteral("short"));
    EXPECT_EQ(plain.displayText(), QStringLiteral("short"));
}

// The same text is shown under changing conditions without being set again, so each change must
// recompute the displayed text by itself.
TEST_F(LabelTest, FontMarginsAndSizeChangesElideAgain)
{
    KLabel label;
    label.resize(200, 20);
    label.setTextElidedMode(Qt::ElideRight);
    label.setFontSize(12);
    label.setText(QStringLiteral("Twenty-four characters!!"));
    const QString wide = label.displayText();
    label.setFontSize(24);
    EXPECT_EQ(label.fontSize(), 24);
    const QString large = label.displayText();
    // Larger letters in the same 200 pixels leave room for fewer of them. The character counts are
    // compared, not the pixel widths.
    EXPECT_LT(large.size(), wide.size());
    // The margins take 120 of the 200 pixels, leaving 80 for the text.
    label.setTextMargins(QMargins(60, 0, 60, 0));
    EXPECT_LT(label.displayText().size(), large.size());
    label.setTextMargins(QMargins());
    label.resize(1000, 20);
    // With the margins gone and 1000 pixels to fill, the whole text must come back, so elision
    // starts from the full text and not from the shortened one.
    EXPECT_EQ(label.displayText(), label.text());
    const bool wasBold = label.bold();
    label.resize(150, 20);
    const QString beforeBold = label.displayText();
    // A copy of the font is toggled first to learn whether boldness changes the text width at all
    // on this machine. The label itself is still untouched.
    QFont toggled = label.font();
    toggled.setBold(!wasBold);
    const bool widthChanges = QFontMetricsF(toggled).horizontalAdvance(label.text())
        != QFontMetricsF(label.font()).horizontalAdvance(label.text());
    label.setBold(!wasBold);
    EXPECT_EQ(label.bold(), !wasBold);
    // A family without a bold face of its own keeps its widths, and so its elision.
    if (widthChanges) {
        EXPECT_NE(label.displayText(), beforeBold);
    }
}

TEST_F(LabelTest, AutoAdjustWidensToTheTextPlusMargins)
{
    KLabel *loose = new KLabel;
    scene.addItem(loose);
    // With margins of 3 and 5 only 12 pixels remain for the text, so it is surely shortened before
    // auto adjust is turned on.
    loose->resize(20, 24);
    loose->setTextElidedMode(Qt::ElideRight);
    loose->setTextMargins(QMargins(3, 0, 5, 0));
    loose->setText(longText);
    EXPECT_NE(loose->displayText(), longText);
    loose->setAutoAdjust(true);
    const int textWidth = QFontMetrics(loose->font()).horizontalAdvance(longText);
    EXPECT_EQ(loose->displayText(), longText);
    // The width becomes the text width plus 3 + 5, while the height stays at 24.
    EXPECT_EQ(loose->size(), QSizeF(textWidth + 8, 24));
    loose->setText(QStringLiteral("ab"));
    // Auto adjust narrows the label too when a shorter text arrives.
    EXPECT_EQ(loose->width(), QFontMetrics(loose->font()).horizontalAdvance("ab") + 8);

    // Inside a layout the width is fixed through the layout.
    KWidget *row = new KWidget;
    scene.addItem(row);
    row->setLayoutType(KWidget::HBox);
    KLabel *inRow = new KLabel;
    row->addItem(inRow);
    inRow->setAutoAdjust(true);
    inRow->setText(longText);
    // This label has no margins set, so the width is that of the text alone. The measurement from
    // the other label can be reused because neither label had its font changed.
    EXPECT_EQ(inRow->fixWidth(), textWidth);
    // Minimum and maximum are both pinned to the text width, so the layout can neither stretch nor
    // squeeze the label.
    EXPECT_EQ(inRow->minimumWidth(), textWidth);
    EXPECT_EQ(inRow->maximumWidth(), textWidth);
}

TEST_F(LabelTest, ClickOpensOnlyPermittedLinksThenEmitsClicked)
{
    KLabel *label = new KLabel;
    scene.addItem(label);
    label->setGeometry(QRectF(0, 0, 100, 20));
    label->setText(QStringLiteral("link"));
    // Collects "oc" when the link was opened before clicked came and "c" when nothing had been
    // opened by then.
    std::string order;
    QObject::connect(label, &KLabel::clicked, [&] {
        order += catcher.opened.isEmpty() ? "c" : "oc";
        // Emptied for the next click, or an earlier address would make that one look opened.
        catcher.opened.clear();
    });

    // Not clickable: the press goes past it.
    label->setLinkUrl(QStringLiteral("https://example.org/"));
    pointer.click(QPointF(10, 10));
    EXPECT_EQ(order, "");

    struct Case {
        const char *link;
        bool opens;
    };
    // Schemes are compared without regard to case. A bare path has no scheme and is refused, as is
    // an empty link, yet clicked is still emitted for both.
    const Case cases[] = {
        { "https://example.org/", true },
        { "http://example.org/page", true },
        { "mailto:someone@example.org", true },
        { "HTTPS://EXAMPLE.ORG/", true },
        { "file:///etc/passwd", false },
        { "myapp:run", false },
        { "/usr/bin/xterm", false },
        { "", false },
    };
    label->setAcceptClick(true);
    EXPECT_TRUE(label->acceptClick());
    for (const Case &c : cases) {
        order.clear();
        label->setLinkUrl(QString::fromLatin1(c.link));
        pointer.press(QPointF(10, 10));
        pointer.release(QPointF(300, 150)); // the release position is not tested
        EXPECT_EQ(order, c.opens ? "oc" : "c") << c.link;
    }

    // One entry may hold several schemes separated by a bar. The new list replaces the default
    // one, which is why mailto is refused further down.
    label->setLinkSchemes({ QStringLiteral("myapp|https") });
    EXPECT_EQ(label->linkSchemes(), QStringList({ "myapp", "https" }));
    order.clear();
    label->setLinkUrl(QStringLiteral("myapp:run"));
    pointer.click(QPointF(10, 10));
    EXPECT_EQ(order, "oc");
    order.clear();
    label->setLinkUrl(QStringLiteral("mailto:someone@example.org"));
    pointer.click(QPointF(10, 10));
    EXPECT_EQ(order, "c");
}

TEST_F(LabelTest, DisablingGreysAndEnablingRestoresTheShadow)
{
    KLabel label;
    label.setShadowColor(Qt::red);
    label.setDropShadow(true);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(label.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), QColor(Qt::red));
    // Changes the existing effect in place, so the pointer fetched before still shows the new
    // offset.
    label.setShadowOffset(QPointF(2, 3));
    EXPECT_EQ(shadow->offset(), QPointF(2, 3));

    // An item holds one effect at a time, and installing the grey one deletes the shadow. The old
    // pointer is stale until it is fetched again after enabling.
    label.setEnabled(false);
    EXPECT_FALSE(label.isEnabled());
    auto *gray = qobject_cast<QGraphicsColorizeEffect *>(label.graphicsEffect());
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->color(), QColor(Qt::gray));
    // The wish for a shadow is kept apart from the effect in place, and enabling relies on it to
    // know what to restore.
    EXPECT_TRUE(label.dropShadow());
    label.setShadowColor(Qt::blue); // stored only; the grey effect stays
    EXPECT_EQ(label.graphicsEffect(), gray);

    label.setEnabled(true);
    shadow = qobject_cast<QGraphicsDropShadowEffect *>(label.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    // The rebuilt shadow has the colour stored while the label was disabled and the offset set
    // before that.
    EXPECT_EQ(shadow->color(), QColor(Qt::blue));
    EXPECT_EQ(shadow->offset(), QPointF(2, 3));

    label.setDropShadow(false);
    EXPECT_EQ(label.graphicsEffect(), nullptr);
    // With the shadow switched off, a round trip through disabled must end without any effect.
    label.setEnabled(false);
    label.setEnabled(true);
    EXPECT_EQ(label.graphicsEffect(), nullptr);
}

// The bounding box of the pixels a label paints, on a transparent image.
QRect inkOf(KLabel &label)
{
    const QImage image = paintedItem(label);
    // Starts null and stays so if nothing is painted, which callers can test with isEmpty(). The
    // alpha limit of 128 leaves out the faint edge pixels of smoothed letters.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(LabelTest, PaintsOneLineInsideItsMarginsByAlignment)
{
    KLabel label;
    label.resize(300, 60);
    label.setText(QStringLiteral("Hi\nthere"));
    const QFontMetrics metrics(label.font());
    QRect ink = inkOf(label);
    ASSERT_FALSE(ink.isEmpty()); // no colour set: drawn in black
    EXPECT_LT(ink.left(), 4);
    // Two lines would be taller than one line height, so this proves that the text stays on one
    // line.
    EXPECT_LT(ink.height(), metrics.height()); // the line break is drawn as a space
    // The middle of the 60 high label is 30. Ink is not centred exactly within a line, hence the
    // tolerance of half a line height.
    EXPECT_NEAR(ink.center().y(), 30, metrics.height() / 2);

    label.setTextMargins(QMargins(100, 0, 0, 0));
    EXPECT_GE(inkOf(label).left(), 100);
    label.setTextMargins(QMargins(0, 0, 20, 0));
    label.setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    ink = inkOf(label);
    EXPECT_GT(ink.right(), 270);
    // The right margin ends the text area at 300 - 20 = 280. The lower limit of 270 makes sure the
    // text really sits against that edge.
    EXPECT_LE(ink.right(), 280);
    EXPECT_LT(ink.top(), metrics.height());
}

TEST_F(LabelTest, UnderlinesAndShowsAHandOnlyWhileHovered)
{
    KLabel *label = new KLabel;
    scene.addItem(label);
    label->setGeometry(QRectF(0, 0, 100, 20));
    label->setHandCursorOnHover(true);
    // Asking for the hand alone does not turn hover events on. Underlining does, and the hand then
    // appears with it.
    EXPECT_FALSE(label->acceptHoverEvents());
    label->setUnderlineOnHover(true);
    EXPECT_TRUE(label->acceptHoverEvents());

    pointer.move(QPointF(10, 10));
    EXPECT_TRUE(label->font().underline());
    EXPECT_TRUE(label->hasCursor());
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    pointer.move(QPointF(300, 150));
    EXPECT_FALSE(label->font().underline());
    // The cursor is removed on leaving, not replaced by an arrow, so the item again shows whatever
    // lies behind it.
    EXPECT_FALSE(label->hasCursor());
}

} // namespace
