/*
 * Checks where an image item places its pixmap, what it paints, how it reacts to a theme change,
 * clicks and hover, and which pixmap an icon item draws for its mode and state. Geometry is read
 * back from the item, painting is judged by single pixels of the image that paintedItem() returns,
 * and mouse input goes through a ScenePointer into a scene. Probe pixels are chosen so that one
 * particular part, such as the image, the border or the empty ground, can account for the colour.
 * The theme index outlives a test, so the fixture resets it afterwards.
 */
#include "items_support.h"
#include "paint_support.h"

#include "kframeitem.h"
#include "kicon.h"
#include "kimageitem.h"
#include "ktheme.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsEffect>

#include <gtest/gtest.h>

namespace {

// The icon test expects this picture to be 11 x 11, so the probe at (1, 5) in the theme test lies
// near its left edge at mid-height.
const QString normalPath = QStringLiteral(":/image/theme/pushbutton_normal.png");

// The fill is needed because a pixmap built from a size alone starts with undefined content. One
// flat colour lets any pixel of the image serve as a probe.
QPixmap solid(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

class ImageTest : public ::testing::Test {
protected:
    // Runs once before the first test, because pixmaps and graphics items need an application
    // object.
    static void SetUpTestSuite() { itemsTestApplication(); }
    void TearDown() override { KTheme::setThemeIndex(0); }
};

TEST_F(ImageTest, PlacementFollowsTheAlignmentTable)
{
    // The alignment is an int so that 0 can be listed beside real flags. Single flags are not
    // symmetrical: Left, Right and HCenter alone go to the top, Bottom and VCenter alone go to the
    // left, but Top alone is centred both ways, like Justify and 0.
    struct Case {
        int alignment;
        QPointF topLeft; // no border
        QPointF withBorder; // border colour set, border 2
    };
    // Item 100 x 60, margins 5 on every side: image area (5, 5, 90, 50); image 20 x 10.
    const Case cases[] = {
        { Qt::AlignHCenter | Qt::AlignVCenter, { 40, 25 }, { 40, 25 } },
        { Qt::AlignLeft | Qt::AlignVCenter, { 5, 25 }, { 7, 25 } },
        { Qt::AlignRight | Qt::AlignVCenter, { 75, 25 }, { 73, 25 } },
        { Qt::AlignHCenter | Qt::AlignBottom, { 40, 45 }, { 40, 43 } },
        { Qt::AlignHCenter | Qt::AlignTop, { 40, 5 }, { 40, 7 } },
        { Qt::AlignLeft | Qt::AlignTop, { 5, 5 }, { 7, 7 } },
        { Qt::AlignRight | Qt::AlignTop, { 75, 5 }, { 73, 7 } },
        { Qt::AlignLeft | Qt::AlignBottom, { 5, 45 }, { 7, 43 } },
        { Qt::AlignRight | Qt::AlignBottom, { 75, 45 }, { 73, 43 } },
        { Qt::AlignLeft, { 5, 5 }, { 7, 7 } },
        { Qt::AlignRight, { 75, 5 }, { 73, 7 } },
        { Qt::AlignBottom, { 5, 45 }, { 7, 43 } },
        { Qt::AlignHCenter, { 40, 5 }, { 40, 7 } },
        { Qt::AlignVCenter, { 5, 25 }, { 7, 25 } },
        { Qt::AlignTop, { 40, 25 }, { 40, 25 } },
        { Qt::AlignJustify, { 40, 25 }, { 40, 25 } },
        { 0, { 40, 25 }, { 40, 25 } },
    };
    for (const Case &c : cases) {
        KImageItem item;
        item.resize(100, 60);
        item.setImageMargins(QMargins(5, 5, 5, 5));
        item.setPixmap(solid(QSize(20, 10), Qt::red));
        item.setImageAlignment(Qt::Alignment(c.alignment));
        item.setBorderPixel(2); // ignored while no border colour is set
        // For Right with VCenter, x = 5 + 90 - 20 = 75 and y = 5 + (50 - 10) / 2 = 25. The flags
        // are printed in hex to find the failing row.
        EXPECT_EQ(item.imageRect(), QRectF(c.topLeft, QSizeF(20, 10))) << std::hex << c.alignment;
        item.setBorderColor(Qt::black);
        // The border takes 2 from each side of the area, leaving (7, 7, 86, 46). Right now gives 7
        // + 86 - 20 = 73, while centred positions stay put because both sides shrink alike.
        EXPECT_EQ(item.imageRect(), QRectF(c.withBorder, QSizeF(20, 10)))
            << std::hex << c.alignment;
    }
}

TEST_F(ImageTest, SizeComesFromScaleOrFitsTheItem)
{
    KImageItem item;
    EXPECT_EQ(item.imageAlignment(), Qt::AlignCenter);
    EXPECT_EQ(item.pixmapSize(), QSize(0, 0));
    item.setPixmap(solid(QSize(100, 50), Qt::red));
    item.resize(50, 50);
    EXPECT_EQ(item.imageRect(), QRectF(-25, 0, 100, 50)); // natural size, centred
    item.setScale(0.5);
    // The scale gives 100 * 0.5 by 50 * 0.5, and centring puts y at (50 - 25) / 2 = 12.5.
    EXPECT_EQ(item.imageRect(), QRectF(0, 12.5, 50, 25));
    item.setScale(3.0);
    item.setAutoAdjust(true); // the scale no longer counts
    // The fit takes the smaller of 50 / 100 and 50 / 50, so 0.5. A scale of 3 would have given 300
    // x 150.
    EXPECT_EQ(item.imageRect(), QRectF(0, 12.5, 50, 25));
    item.resize(300, 300);
    // Fitting enlarges as well: the factor is min(300 / 100, 300 / 50) = 3.
    EXPECT_EQ(item.imageRect(), QRectF(0, 75, 300, 150));
    item.setBorderColor(Qt::black);
    item.setBorderPixel(10);
    // A border of 10 leaves 280 x 280 at (10, 10). The factor is 2.8, and y = 10 + (280 - 140) / 2
    // = 80.
    EXPECT_EQ(item.imageRect(), QRectF(10, 80, 280, 140));
}

TEST_F(ImageTest, PaintsClippedRotatedAndBordered)
{
    KImageItem item;
    item.resize(100, 100);
    item.setPixmap(solid(QSize(20, 10), Qt::red));
    item.setImageAlignment(Qt::AlignLeft | Qt::AlignTop);
    QImage image = paintedItem(item);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(19, 9), QColor(Qt::red));
    // The image covers x 0 to 19 and y 0 to 9, so this is the first pixel diagonally outside it.
    EXPECT_EQ(qAlpha(image.pixel(20, 10)), 0);

    // Half a turn about (50, 50) carries the image from the top left to x 80 to 100, y 90 to 100.
    // The next probes check the corner it left and the middle of its new place.
    item.setRotation(180); // about the item's centre
    image = paintedItem(item);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixelColor(90, 95), QColor(Qt::red));

    // The clip is the unrotated margin rectangle, and the border runs inside it.
    item.setRotation(0);
    // A right margin of 85 leaves a strip 15 wide. With the border of 2 the image runs from x = 2
    // to 21 and y = 2 to 11, so part of it falls outside the strip.
    item.setImageMargins(QMargins(0, 0, 85, 0));
    item.setBorderColor(Qt::blue);
    item.setBorderPixel(2);
    image = paintedItem(item);
    // This point is far below the image, so the blue can only come from the border.
    EXPECT_EQ(image.pixelColor(2, 50), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(16, 4)), 0); // clipped at x = 15

    // A null pixmap still draws its border.
    KImageItem empty;
    empty.resize(20, 20);
    empty.setBorderColor(Qt::blue);
    empty.setBorderPixel(1);
    EXPECT_EQ(paintedItem(empty).pixelColor(1, 10), QColor(Qt::blue));
}

TEST_F(ImageTest, ThemeChangeReloadsOnlyPathLoadedImages)
{
    KTheme::setThemeIndex(0);
    KImageItem loaded;
    loaded.setThemePolicy(KWidget::HasTheme);
    loaded.setImagePath(normalPath);
    // The unthemed picture is kept so that the expected colour can be worked out again under
    // whichever theme index is current.
    const QImage raw = QImage(normalPath).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(loaded.pixmap().toImage().pixelColor(1, 5),
        KTheme::convertToThemeImage(raw).pixelColor(1, 5));
    KImageItem given;
    given.setThemePolicy(KWidget::HasTheme);
    given.setImagePath(normalPath);
    // Giving a pixmap directly clears the path, which leaves a later theme change nothing to
    // reload.
    given.setPixmap(solid(QSize(8, 8), Qt::red));
    EXPECT_EQ(given.imagePath(), QString());

    KTheme::setThemeIndex(6);
    // These items are in no scene or window, so the test passes the theme change on itself.
    loaded.changeTheme();
    given.changeTheme();
    EXPECT_EQ(loaded.pixmap().toImage().pixelColor(1, 5),
        KTheme::convertToThemeImage(raw).pixelColor(1, 5));
    // A reload from the cleared path would show up here or as another colour in the next check.
    ASSERT_FALSE(given.pixmap().isNull());
    EXPECT_EQ(given.pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));

    KImageItem missing;
    missing.setImagePath(QStringLiteral(":/image/theme/no-such.png"));
    EXPECT_TRUE(missing.pixmap().isNull());
    EXPECT_EQ(missing.pixmapSize(), QSize(0, 0));
}

TEST_F(ImageTest, ClicksAndHoverGlowOnlyWhenAsked)
{
    QGraphicsScene scene(0, 0, 200, 100);
    ScenePointer pointer(&scene);
    KFrameItem *below = new KFrameItem;
    scene.addItem(below);
    below->setGeometry(QRectF(0, 0, 50, 50));
    below->setAcceptClick(true);
    // Added after the frame with the same geometry and stacking value, so it lies on top and is
    // offered the press first.
    KImageItem *item = new KImageItem;
    scene.addItem(item);
    item->setGeometry(QRectF(0, 0, 50, 50));
    QSignalSpy belowPressed(below, &KFrameItem::pressed);
    QSignalSpy pressed(item, &KImageItem::pressed);
    QSignalSpy released(item, &KImageItem::released);
    QSignalSpy clicked(item, &KImageItem::clicked);

    pointer.click(QPointF(10, 10));
    EXPECT_EQ(belowPressed.count(), 1); // the press went past the image
    EXPECT_EQ(pressed.count(), 0);

    item->setAcceptClick(true);
    pointer.press(QPointF(10, 12));
    // The release lies outside both items. The pressed item still receives it and reports a click,
    // so clicked does not depend on where the button is let go.
    pointer.release(QPointF(150, 80));
    EXPECT_EQ(belowPressed.count(), 1);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toPointF(), QPointF(10, 12));
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).toPointF(), QPointF(150, 80));
    EXPECT_EQ(clicked.count(), 1);

    item->setHandHover(true);
    EXPECT_EQ(item->cursor().shape(), Qt::PointingHandCursor);
    // The colour is read when the hover begins, so it is set before the pointer moves in.
    item->setEffectColor(Qt::green);
    pointer.move(QPointF(20, 20));
    auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(item->graphicsEffect());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->blurRadius(), 12.0);
    EXPECT_EQ(glow->offset(), QPointF(0, 0));
    EXPECT_EQ(glow->color(), QColor(Qt::green));
    item->setEffectColor(Qt::red); // the next hover shows it
    EXPECT_EQ(glow->color(), QColor(Qt::green));
    pointer.move(QPointF(150, 80));
    // Leaving takes the effect off the item, which deletes it, so glow must not be used after the
    // move.
    EXPECT_EQ(item->graphicsEffect(), nullptr);
}

TEST_F(ImageTest, IconPaintsItsModeAndStateWithAlignment)
{
    QIcon icon;
    // There is no pixmap for Disabled with On. The three given differ in colour, so the centre
    // pixel tells which one was picked.
    icon.addPixmap(solid(QSize(20, 20), Qt::red), QIcon::Normal, QIcon::Off);
    icon.addPixmap(solid(QSize(20, 20), Qt::green), QIcon::Normal, QIcon::On);
    icon.addPixmap(solid(QSize(20, 20), Qt::blue), QIcon::Disabled, QIcon::Off);
    KIcon item;
    item.resize(40, 40);
    item.setIcon(icon);
    EXPECT_EQ(item.iconAlignment(), Qt::AlignCenter);

    struct Case {
        int mode;
        int state;
        QColor centre;
    };
    const Case cases[] = {
        { KIcon::Normal, KIcon::Off, Qt::red }, { KIcon::Normal, KIcon::On, Qt::green },
        { KIcon::Disabled, KIcon::Off, Qt::blue },
        { 7, KIcon::Off, Qt::red }, // unknown modes paint as Normal
        { KIcon::Normal, 5, Qt::green }, // any state but Off paints On
    };
    for (const Case &c : cases) {
        item.setMode(KIcon::Mode(c.mode));
        item.setState(KIcon::State(c.state));
        const QImage image = paintedItem(item);
        // The 20 x 20 icon is centred in 40 x 40 and covers 10 to 29 both ways, so (20, 20) is
        // inside and (2, 2) outside.
        EXPECT_EQ(image.pixelColor(20, 20), c.centre) << c.mode << "/" << c.state;
        EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    }
    item.setMode(KIcon::Normal);
    item.setState(KIcon::Off);
    item.setIconAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QImage corner = paintedItem(item);
    EXPECT_EQ(corner.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(qAlpha(corner.pixel(30, 30)), 0);
    // An icon made from pixmaps does not scale them up, so asking for 64 x 64 yields the 20 x 20
    // it holds.
    EXPECT_EQ(item.actualSize(QSize(64, 64)), QSize(20, 20));

    item.setIconPath(normalPath);
    EXPECT_EQ(item.iconPath(), normalPath);
    EXPECT_EQ(item.icon().actualSize(QSize(64, 64)), QSize(11, 11));
    // A path that starts with two slashes is not loaded, and the icon from the previous path does
    // not remain either.
    item.setIconPath(QStringLiteral("//server/share/icon.png"));
    EXPECT_TRUE(item.icon().isNull());
    item.setIcon(icon);
    EXPECT_EQ(item.iconPath(), QString());
}

} // namespace
