/*
 * Checks a frame item that shows one entry of an image list or a colour list depending on its
 * state. The first test runs the index rules as one table; the later ones cover how lists are
 * parsed and kept, how single colours are read, and what is painted for the frame types. Painting
 * is judged by rendering the item to an image and reading single pixels. The last tests drive the
 * state with a simulated pointer and switch the theme, which is global and is therefore put back
 * after every test.
 */
#include "items_support.h"
#include "paint_support.h"

#include "kframeitem.h"
#include "ktheme.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The letters stand for the normal, hover, down and disabled images, in the order of the unchecked
// states 0 to 3.
const QString N = QStringLiteral(":/image/theme/pushbutton_normal.png");
const QString H = QStringLiteral(":/image/theme/pushbutton_hover.png");
const QString D = QStringLiteral(":/image/theme/pushbutton_pressdown.png");
const QString X = QStringLiteral(":/image/theme/pushbutton_disable.png");

// Paths in a list are separated by a vertical bar, so an empty or doubled separator produces an
// entry of its own.
QString joined(const QStringList &paths)
{
    return paths.join(QLatin1Char('|'));
}

// Built from the paths above at start-up. Initialisation follows the order of definition within a
// file, so these two have to stay below them.
const QString three = joined({ N, H, D });
// Indices 4 to 7 are the checked states, four above their unchecked partners. Here that half
// repeats the files in reverse order, so index 7 holds the normal image; tests with this list
// compare indices, not pictures.
const QString eight = joined({ N, H, D, X, X, D, H, N });

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
    // The theme index is shared by the whole process. Without the reset, a theme chosen in one
    // test would tint the images of the next.
    void TearDown() override { KTheme::setThemeIndex(0); }

    // Blank means fully transparent: a single pixel with any alpha makes it false, whatever its
    // colour.
    static bool blank(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }
};

TEST_F(FrameTest, IndexRulesCheckedShiftAndListsHoldAsOneTable)
{
    // One row sets up an item, applies one action and gives the expected index, number of images
    // and checked flag. The count refers to images even where the frame type works with colours.
    struct Case {
        const char *what;
        QString images;
        QString colors;
        KFrameItem::FrameType type;
        std::function<void(KFrameItem &)> act;
        int index;
        int count;
        bool checked;
    };
    using F = KFrameItem;
    // An index outside the list falls back to 0. Checked adds four: with eight images hover
    // becomes 1 + 4 = 5 and disabled 3 + 4 = 7, and unchecking at 6 gives 2. With three images
    // checked asks for 4 and gets 0, yet the flag stays set. Colour types are limited by the
    // colours, so index 3 with two colours gives 0 although eight images are loaded.
    const Case cases[] = {
        { "hover on three", three, {}, F::GridFour, [](F &f) { f.setHover(); }, 1, 3, false },
        { "down on three", three, {}, F::GridFour, [](F &f) { f.setDown(); }, 2, 3, false },
        { "selected is down", three, {}, F::GridFour, [](F &f) { f.setSelected(); }, 2, 3, false },
        { "disable missing on three", three, {}, F::GridFour, [](F &f) { f.setDisable(); }, 0, 3,
            false },
        { "checked asks 4, falls back", three, {}, F::GridFour, [](F &f) { f.setChecked(true); }, 0,
            3, true },
        { "checked keeps the state", eight, {}, F::GridFour,
            [](F &f) {
                f.setHover();
                f.setChecked(true);
            },
            5, 8, true },
        { "unchecked moves back", eight, {}, F::GridFour,
            [](F &f) {
                f.setFrameIndex(6);
                f.setChecked(false);
            },
            2, 8, false },
        { "state setters add four while checked", eight, {}, F::GridFour,
            [](F &f) {
                f.setChecked(true);
                f.setDisable();
            },
            7, 8, true },
        { "frame state sets the flag", eight, {}, F::GridFour,
            [](F &f) { f.setFrameState(F::CheckHover); }, 5, 8, true },
        { "frame state clears the flag", eight, {}, F::GridFour,
            [](F &f) {
                f.setChecked(true);
                f.setFrameState(F::Down);
            },
            2, 8, false },
        { "negative index", eight, {}, F::GridFour,
            [](F &f) {
                // Moves away from 0 first, so that the 0 expected afterwards shows a reset and not
                // just the starting value.
                f.setFrameIndex(3);
                f.setFrameIndex(-1);
            },
            0, 8, false },
        { "index past the end", eight, {}, F::GridFour,
            [](F &f) {
                f.setFrameIndex(3);
                f.setFrameIndex(8);
            },
            0, 8, false },
        // A missing separator joins two paths into one that names nothing.
        { "seven fields", N + "|" + H + "|" + D + "|" + X + X + "|" + D + "|" + H + "|" + N, {},
            F::GridFour, [](F &f) { f.setFrameState(F::CheckDisable); }, 0, 7, true },
        { "trailing separator adds a ninth", eight + "|", {}, F::GridFour,
            [](F &f) { f.setFrameIndex(8); }, 8, 9, false },
        { "colour types index the colours", eight, "255,0,0|0,255,0", F::Rectangle,
            [](F &f) { f.setFrameIndex(3); }, 0, 8, false },
        { "short colour entry is dropped", {}, "255,0,0|0,255", F::Rectangle,
            [](F &f) { f.setHover(); }, 0, 0, false },
        { "colours by state", {}, "255,0,0|0,255,0|0,0,255", F::RoundRect,
            [](F &f) { f.setDown(); }, 2, 0, false },
        { "bitmap end counts colours", {}, "1,1,1|2,2,2", F::BitmapEnd, [](F &f) { f.setHover(); },
            1, 0, false },
    };
    for (const Case &c : cases) {
        // A new item for each row, so no list, flag or index carries over from the row before.
        KFrameItem item;
        item.setFrameType(c.type);
        item.setImagePath(c.images);
        item.setFrameColor(c.colors);
        c.act(item);
        EXPECT_EQ(item.frameIndex(), c.index) << c.what;
        EXPECT_EQ(item.frameCount(), c.count) << c.what;
        EXPECT_EQ(item.hasChecked(), c.checked) << c.what;
        // The flag is a dynamic property named after the item's address.
        const QByteArray name = "KFrameItem" + QByteArray::number(qint64(quintptr(&item)));
        EXPECT_EQ(item.property(name.constData()).toBool(), c.checked) << c.what;
    }
}

// An empty field and a path to no image both keep their place as null pixmaps, so the indices
// after them do not shift. An empty path string as a whole leaves the current list untouched.
TEST_F(FrameTest, ListsKeepNullImagesInPlaceAndEmptyPathsKeepTheList)
{
    KFrameItem item;
    item.setImagePath(N + "||" + QStringLiteral(":/image/theme/none.png"));
    ASSERT_EQ(item.frameCount(), 3);
    item.setFrameIndex(1);
    EXPECT_EQ(item.frameIndex(), 1);
    EXPECT_TRUE(item.currentPixmap().isNull());
    EXPECT_EQ(item.pixmapSize(), QSizeF(0, 0));
    item.setFrameIndex(0);
    EXPECT_EQ(item.pixmapSize(), QSizeF(11, 11));

    item.setImagePath(QString());
    EXPECT_EQ(item.frameCount(), 3);

    // The default frame acts as a one-time command: it replaces the image path with three files,
    // and the property then reads as BadDefalut again. Setting that value itself changes nothing.
    item.setDefaultFrame(KFrameItem::RoundWhite);
    EXPECT_EQ(item.defaultFrame(), KFrameItem::BadDefalut);
    EXPECT_EQ(item.imagePath(),
        QStringLiteral(":/image/theme/roundframe_normal.png|:/image/theme/roundframe_hover.png|"
                       ":/image/theme/roundframe_down.png"));
    EXPECT_EQ(item.frameCount(), 3);
    item.setDefaultFrame(KFrameItem::BadDefalut);
    EXPECT_EQ(item.frameCount(), 3);

    // Appended behind the three loaded images, so it gets index 3. Its pixels are never set; only
    // its size of 4 x 6 is used.
    item.appendPixmap(QPixmap(4, 6));
    item.setFrameIndex(3);
    item.setFixSizeByPixmapSize();
    EXPECT_EQ(item.fixSize(), QSizeF(4, 6));
    item.setFrameIndex(0);
    item.setFixWidthByPixmapWidth();
    EXPECT_EQ(item.fixWidth(), 11.0);
}

// A part that is not a number reads as 0, a missing alpha as 255, and a fifth part is ignored.
TEST_F(FrameTest, ColourEntriesReadRgbAndOptionalAlpha)
{
    struct Case {
        const char *entry;
        QColor expected;
    };
    const Case cases[] = {
        { "0,0,255,128", QColor(0, 0, 255, 128) },
        { "0,0,255", QColor(0, 0, 255, 255) },
        { "x,10,20", QColor(0, 10, 20) },
        { "10,20,30,255,7", QColor(10, 20, 30, 255) },
    };
    for (const Case &c : cases) {
        KFrameItem item;
        item.setFrameType(KFrameItem::Rectangle);
        item.setFrameColor(QString::fromLatin1(c.entry));
        item.resize(20, 20);
        const QImage image = paintedItem(item);
        // A one-pixel outline inset by one pixel.
        EXPECT_EQ(image.pixelColor(1, 10), c.expected) << c.entry;
        // The centre and the outermost column must stay transparent, so the colour is seen to be a
        // line and not a filled area.
        EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << c.entry;
        EXPECT_EQ(qAlpha(image.pixel(0, 10)), 0) << c.entry;
    }
}

// The type picks both the list and the way of painting. The first half goes through types that
// paint nothing, the second compares pixels for images and outlines.
TEST_F(FrameTest, PaintsByFrameType)
{
    KFrameItem item;
    item.resize(100, 30);
    // Nothing to paint: an image type without images, a colour type without colours.
    item.setFrameType(KFrameItem::GridFour);
    EXPECT_TRUE(blank(paintedItem(item)));
    item.setFrameType(KFrameItem::Rectangle);
    EXPECT_TRUE(blank(paintedItem(item)));

    item.setImagePath(three);
    item.setFrameColor(QStringLiteral("255,0,0"));
    // Both lists are filled by now, so a blank result comes from the type itself and not from
    // missing content.
    for (KFrameItem::FrameType none : { KFrameItem::BitmapEnd, KFrameItem::ColorFrameEnd }) {
        item.setFrameType(none);
        EXPECT_TRUE(blank(paintedItem(item))) << none;
    }

    // The image of the current state, through the grid painter.
    item.setFrameType(KFrameItem::GridFour);
    item.setFrameIndex(1);
    // The item is 30 high, so its middle row 15 is compared with row 5 of the source image, near
    // the left edge in both.
    EXPECT_EQ(paintedItem(item).pixelColor(1, 15), QImage(H).pixelColor(1, 5));
    item.setFrameIndex(2);
    EXPECT_EQ(paintedItem(item).pixelColor(1, 15), QImage(D).pixelColor(1, 5));

    // Outline with pen 2 on (2, 2, 96, 26); the rounded one leaves the corner out.
    KFrameItem outline;
    // A pen 2 wide centred on the left line at x = 2 covers columns 1 and 2; the right line at x =
    // 98 covers 97 and 98. Columns 5 and 99 therefore have to be clear.
    outline.resize(100, 30);
    outline.setFramePixel(2);
    outline.setFrameColor(QStringLiteral("0,0,255"));
    outline.setFrameType(KFrameItem::Rectangle);
    QImage square = paintedItem(outline);
    EXPECT_EQ(square.pixelColor(2, 15), QColor(Qt::blue));
    EXPECT_EQ(square.pixelColor(97, 15), QColor(Qt::blue));
    EXPECT_EQ(square.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(square.pixel(5, 15)), 0);
    EXPECT_EQ(qAlpha(square.pixel(99, 15)), 0);
    outline.setFrameType(KFrameItem::RoundRect4Pixel);
    QImage rounded = paintedItem(outline);
    EXPECT_EQ(rounded.pixelColor(2, 15), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(rounded.pixel(2, 2)), 0);
}

// Hover gives index 1, press 2 and release 0. The letters record the order of the signals; leave
// comes last because it waits for the move after the release.
TEST_F(FrameTest, FollowsTheMouseWhenSwitchingIsOn)
{
    QGraphicsScene scene(0, 0, 200, 100);
    ScenePointer pointer(&scene);
    KFrameItem *item = new KFrameItem(three, KFrameItem::GridFour);
    scene.addItem(item);
    item->setGeometry(QRectF(0, 0, 50, 50));
    // Off by default: the pointer passes through.
    EXPECT_FALSE(item->acceptClick());
    EXPECT_FALSE(item->acceptHover());
    item->setAcceptHover(true);
    item->setAcceptClick(true);
    EXPECT_EQ(item->dragPolicy(), KWidget::Nothing);

    std::string order;
    QObject::connect(item, &KFrameItem::enter, [&] { order += 'e'; });
    QObject::connect(item, &KFrameItem::leave, [&] { order += 'l'; });
    QObject::connect(item, &KFrameItem::pressed, [&] { order += 'p'; });
    QObject::connect(item, &KFrameItem::released, [&] { order += 'r'; });
    QObject::connect(item, &KFrameItem::clicked, [&] { order += 'c'; });

    pointer.move(QPointF(10, 10));
    EXPECT_EQ(item->frameIndex(), 1);
    pointer.press(QPointF(10, 10));
    EXPECT_EQ(item->frameIndex(), 2);
    pointer.release(QPointF(150, 80)); // outside: still released and clicked
    EXPECT_EQ(item->frameIndex(), 0);
    pointer.move(QPointF(160, 90));
    EXPECT_EQ(order, "eprcl");

    // Switching off stops the index from following the pointer, but the signals are still sent.
    item->setFrameSwitch(false);
    order.clear();
    pointer.move(QPointF(10, 10));
    pointer.click(QPointF(10, 10));
    EXPECT_EQ(item->frameIndex(), 0);
    EXPECT_EQ(order, "eprc");

    item->setFrameSwitch(true);
    item->setImagePath(eight);
    item->setChecked(true);
    // The checked state survives disabling: 3 + 4 = 7 while disabled, then back to 4.
    item->setEnabled(false);
    EXPECT_EQ(item->frameIndex(), 7);
    item->setEnabled(true);
    EXPECT_EQ(item->frameIndex(), 4);
}

// Three items take the same theme change: tinted images, a tinted colour, and one whose policy
// excludes it. The last must keep the pixels of the file.
TEST_F(FrameTest, ThemeChangeReloadsTintedImagesAndColours)
{
    KTheme::setThemeIndex(0);
    KFrameItem images;
    images.setThemePolicy(KWidget::HasTheme);
    images.setImagePath(three);
    KFrameItem colours;
    colours.setThemePolicy(KWidget::HasTheme);
    colours.setFrameType(KFrameItem::Rectangle);
    colours.setFrameColor(QStringLiteral("200,40,40"));
    colours.resize(20, 20);
    KFrameItem plain;
    plain.setThemePolicy(KWidget::NoTheme);
    plain.setImagePath(three);

    KTheme::setThemeIndex(5);
    // The items are in no scene here, so each is told directly to take over the new theme.
    for (KFrameItem *item : { &images, &colours, &plain })
        item->changeTheme();

    const QImage normal = QImage(N).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(images.currentPixmap().toImage().pixelColor(1, 5),
        KTheme::convertToThemeImage(normal).pixelColor(1, 5));
    EXPECT_EQ(images.frameCount(), 3);
    EXPECT_EQ(plain.currentPixmap().toImage().pixelColor(1, 5), normal.pixelColor(1, 5));
    EXPECT_EQ(
        paintedItem(colours).pixelColor(1, 10), KTheme::convertToThemeColor(QColor(200, 40, 40)));
    // The colour list is rebuilt, not grown.
    colours.setFrameIndex(1);
    EXPECT_EQ(colours.frameIndex(), 0);
}

} // namespace
