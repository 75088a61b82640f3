/*
 * Checks how KShapeItem and KMaskImageItem draw, react to the mouse and report their settings. The
 * drawing tests render one item into an image and compare single pixels, while the interaction
 * tests put items in a scene, drive it with a ScenePointer and watch which item gets the event.
 * MaskTest builds on ShapeTest, so the application setup runs ahead of both suites, and it gives
 * each mask test its own folder with a disc-shaped mask file. Several tests work one item through
 * a series of setters, so later expectations depend on the calls before them.
 */
#include "shapes_support.h"

#include "kmaskimageitem.h"
#include "kshapeitem.h"
#include "ktheme.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QGraphicsRectItem>

#include <gtest/gtest.h>

namespace {

// Both values are 0xAARRGGBB with alpha ff, so a match proves full opacity as well as the colour.
const QRgb blue = 0xff0000ffu;
const QRgb red = 0xffff0000u;

class ShapeTest : public ::testing::Test {
protected:
    // Google Test calls this once per suite, and MaskTest inherits it, so itemsTestApplication()
    // has to tolerate being called more than once in a process.
    static void SetUpTestSuite() { itemsTestApplication(); }
};

TEST_F(ShapeTest, NewItemPaintsABlueRectangleWithADottedHairline)
{
    KShapeItem item;
    EXPECT_EQ(item.pen().style(), Qt::DotLine);
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever the transform.
    EXPECT_EQ(item.pen().width(), 0);
    EXPECT_EQ(item.penColor(), QColor(Qt::black));
    EXPECT_EQ(item.brush().style(), Qt::SolidPattern);
    EXPECT_EQ(item.brushColor(), QColor(Qt::blue));
    EXPECT_EQ(item.drawShape(), KShapeItem::Rect);
    EXPECT_EQ(item.roundPixel(), 2);
    // The width is the start angle and the height the span, in sixteenths of a degree: 5760 / 16 =
    // 360, a full turn.
    EXPECT_EQ(item.fanAngle(), QSize(0, 5760));
    EXPECT_FALSE(item.smooth());

    item.resize(20, 20);
    EXPECT_EQ(item.shapeRect(), QRectF(0, 0, 20, 20));
    const QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(10, 10), blue);
    EXPECT_EQ(image.pixel(18, 18), blue);
    // The top edge is a black dotted line: black dots with gaps between them.
    int black = 0;
    for (int x = 0; x < 20; ++x)
        black += image.pixel(x, 0) == 0xff000000u;
    // From 4 to 17 black pixels pass. A missing line would give 0 and a solid one 20, while the
    // exact phase of the dots does not matter.
    EXPECT_GT(black, 3);
    EXPECT_LT(black, 18);
    // Not antialiased: every pixel is either the fill or the outline colour.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
    }
}

TEST_F(ShapeTest, MarginsAndTheFullPenWidthShrinkTheShape)
{
    KShapeItem item;
    item.resize(20, 20);
    item.setPenWidth(3);
    item.setShapeMargins(QMargins(2, 2, 2, 2));
    // Each side loses its margin plus the whole pen width, not half of it: 2 + 3 = 5, which leaves
    // 20 - 5 - 5 = 10.
    EXPECT_EQ(item.shapeRect(), QRectF(5, 5, 10, 10));
    item.setShapeMargins(QMargins(1, 2, 3, 4));
    // QMargins runs left, top, right, bottom. Left 1 + 3 = 4, top 2 + 3 = 5, width 20 - 4 - (3 +
    // 3) = 10, height 20 - 5 - (4 + 3) = 8.
    EXPECT_EQ(item.shapeRect(), QRectF(4, 5, 10, 8));

    // The pen width of 3 still counts with NoPen: the fill covers pixels 5 to 14, and 4 and 15
    // stay transparent.
    item.setPenStyle(Qt::NoPen);
    item.setShapeMargins(QMargins(2, 2, 2, 2));
    const QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(5, 5), blue);
    EXPECT_EQ(image.pixel(14, 14), blue);
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
    EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
}

TEST_F(ShapeTest, ShapesFillTheirOwnOutline)
{
    struct Case {
        KShapeItem::Shape shape;
        QSize fan;
        bool corner; // (1, 1) painted
        bool top; // (20, 5) painted
        bool bottom; // (20, 35) painted
    };
    // Angles run counterclockwise from three o'clock, as in QPainter. 2880 is 180 degrees, so { 0,
    // 2880 } sweeps the upper half and { 2880, 2880 } starts at nine o'clock and sweeps the lower
    // one. Shape(9) stands for a value that no other row uses, and none of its three sample points
    // may be filled.
    const Case cases[] = {
        { KShapeItem::Rect, { 0, 5760 }, true, true, true },
        { KShapeItem::RoundRect, { 0, 5760 }, false, true, true },
        { KShapeItem::Ellipse, { 0, 5760 }, false, true, true },
        { KShapeItem::Pie, { 0, 5760 }, false, true, true }, // the default fan: a full disc
        { KShapeItem::Pie, { 0, 2880 }, false, true, false }, // upper half
        { KShapeItem::Chord, { 2880, 2880 }, false, false, true }, // lower half
        { KShapeItem::Shape(9), { 0, 5760 }, false, false, false },
    };
    for (const Case &c : cases) {
        KShapeItem item;
        item.resize(40, 40);
        item.setPenStyle(Qt::NoPen);
        // With radius 6 the corner arc is centred on (6, 6). The centre of pixel (1, 1) is about
        // 6.4 away, just outside, whereas the default radius of 2 would still cover it.
        item.setRoundPixel(6);
        item.setDrawShape(c.shape);
        item.setFanAngle(c.fan);
        const QImage image = paintedItem(item);
        EXPECT_EQ(image.pixel(1, 1) == blue, c.corner) << c.shape;
        EXPECT_EQ(image.pixel(20, 5) == blue, c.top) << c.shape << " " << c.fan.width();
        EXPECT_EQ(image.pixel(20, 35) == blue, c.bottom) << c.shape << " " << c.fan.width();
    }
}

TEST_F(ShapeTest, PaintingLeavesThePainterAsItFoundIt)
{
    KShapeItem item;
    item.resize(10, 10);
    // Smoothing makes paint() change a render hint on top of the pen and brush, so all three have
    // something to be restored from.
    item.setSmooth(true);
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 4));
    painter.setBrush(Qt::yellow);
    // The style option and the widget are null here, so paint() must work without reading either.
    item.paint(&painter, nullptr, nullptr);
    EXPECT_EQ(painter.pen(), QPen(Qt::green, 4));
    EXPECT_EQ(painter.brush(), QBrush(Qt::yellow));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST_F(ShapeTest, BrushChangesKeepWhatTheOtherSetterSet)
{
    KShapeItem item;
    QtGradient gradient;
    gradient.type = QGradient::RadialGradient;
    gradient.x1 = 0.5;
    gradient.y1 = 0.5;
    gradient.x2 = 0.5;
    gradient.stops = { { 0.0, Qt::red }, { 1.0, Qt::green } };
    gradient.spread = QGradient::ReflectSpread;
    item.setGradientBrush(gradient);
    ASSERT_NE(item.brush().gradient(), nullptr);
    EXPECT_EQ(item.brush().style(), Qt::RadialGradientPattern);
    // In this mode coordinates are fractions of the painted shape's bounding box, so 0.5 means the
    // middle at any item size.
    EXPECT_EQ(item.brush().gradient()->coordinateMode(), QGradient::ObjectBoundingMode);
    EXPECT_EQ(item.brush().gradient()->spread(), QGradient::ReflectSpread);
    EXPECT_EQ(item.brush().gradient()->stops(), gradient.stops);
    // The getter gives back a default QtGradient even while a gradient is in force; brush() is the
    // place to read the real state.
    EXPECT_EQ(item.gradientBrush(), QtGradient());

    // A gradient of no kind leaves the brush.
    item.setGradientBrush(QtGradient());
    EXPECT_EQ(item.brush().style(), Qt::RadialGradientPattern);

    // A colour turns gradients and textures solid but keeps a pattern.
    item.setBrushColor(Qt::red);
    EXPECT_EQ(item.brush(), QBrush(Qt::red, Qt::SolidPattern));
    item.setBrushStyle(Qt::Dense4Pattern);
    EXPECT_EQ(item.brush(), QBrush(Qt::red, Qt::Dense4Pattern));
    item.setBrushColor(Qt::green);
    EXPECT_EQ(item.brush(), QBrush(Qt::green, Qt::Dense4Pattern));

    // A texture that loads nothing leaves the brush; one that loads replaces it.
    item.setTextureBrush(QStringLiteral(":/image/theme/no-such-texture.png"));
    EXPECT_EQ(item.brush(), QBrush(Qt::green, Qt::Dense4Pattern));
    item.setTextureBrush(QStringLiteral(":/image/theme/lineedit.png"));
    EXPECT_EQ(item.brush().style(), Qt::TexturePattern);
    EXPECT_TRUE(item.textureBrush().isEmpty());
    item.setBrushColor(Qt::blue);
    EXPECT_EQ(item.brush(), QBrush(Qt::blue, Qt::SolidPattern));
}

// A round mask: an opaque disc on a transparent square.
QImage discImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A QImage of a given size starts with undefined pixels, so it has to be cleared before the
    // disc is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(0, 0, size, size);
    return image;
}

QPixmap solid(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Google Test builds a new fixture for each test, so files written to the folder are not shared
// between tests, and the folder is removed with the fixture. A failed assertion in SetUp() keeps
// the test body from running.
class MaskTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        discPath = savedImage(folder, QStringLiteral("disc.png"), discImage(20));
    }

    QTemporaryDir folder;
    QString discPath;
};

TEST_F(MaskTest, TheImageIsCutToTheMaskAndStretchedOverTheItem)
{
    KMaskImageItem item;
    item.resize(40, 40);
    EXPECT_EQ(qAlpha(paintedItem(item).pixel(20, 20)), 0); // no image: nothing

    item.setPixmap(solid(QSize(10, 10), Qt::red));
    // Without a mask the image fills the item.
    QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(0, 0), red);
    EXPECT_EQ(image.pixel(39, 39), red);

    // A 20 x 20 disc cuts a disc out of the whole 40 x 40 item.
    item.setMaskImage(discPath);
    image = paintedItem(item);
    EXPECT_EQ(image.pixel(20, 20), red);
    // Mask coordinates are item coordinates halved: (35, 20) falls on (17.5, 10), 7.5 from the
    // disc's centre and within its radius of 10. An unstretched mask would end at x = 20. The
    // corner (2, 2) falls on (1, 1), about 12.7 from the centre, so it is cut away.
    EXPECT_EQ(image.pixel(35, 20), red);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(37, 37)), 0);
}

TEST_F(MaskTest, ARectangleOrEllipseMaskWithoutMaskImageClipsToItsRegion)
{
    KMaskImageItem item;
    item.resize(40, 40);
    item.setPixmap(solid(QSize(10, 10), Qt::red));

    item.setMaskRect(QRect(0, 0, 20, 40));
    QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(10, 30), red);
    EXPECT_EQ(qAlpha(image.pixel(30, 10)), 0);

    item.setMaskEllipse(QRect(0, 0, 40, 40));
    image = paintedItem(item);
    EXPECT_EQ(image.pixel(20, 20), red);
    // This point was transparent under the rectangle. It is red now because the ellipse replaces
    // the rectangle instead of being intersected with it.
    EXPECT_EQ(image.pixel(30, 10), red);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);

    // The masks read back empty.
    EXPECT_TRUE(item.maskImage().isEmpty());
    EXPECT_TRUE(item.maskRect().isNull());
    EXPECT_TRUE(item.maskEllipse().isNull());
}

// Records the presses that fall through to it.
class Backdrop : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    int presses = 0;

protected:
    // Not calling the base class leaves the event accepted, so the backdrop becomes the scene's
    // mouse grabber until the button is released.
    void mousePressEvent(QGraphicsSceneMouseEvent *) override { ++presses; }
};

TEST_F(MaskTest, PressesCountOnlyInsideTheMask)
{
    QGraphicsScene scene(0, 0, 100, 100);
    ScenePointer pointer(&scene);
    auto *backdrop = new Backdrop(0, 0, 100, 100);
    scene.addItem(backdrop);
    auto *item = new KMaskImageItem;
    // Items of equal z value stack in insertion order, so adding this one second puts it above the
    // backdrop. The scene owns both and deletes them.
    scene.addItem(item);
    item->setPos(10, 10);
    item->resize(40, 40);
    item->setPixmap(solid(QSize(10, 10), Qt::red));
    item->setMaskImage(discPath);
    // The event lives only during the signal: keep the types of the button events.
    QList<QEvent::Type> events;
    // Hover events arrive through the same signal. The cast drops them, so an empty list means
    // that no button event was reported.
    QObject::connect(item, &KMaskImageItem::mouseEvent, [&](QEvent *event) {
        if (dynamic_cast<QGraphicsSceneMouseEvent *>(event))
            events.append(event->type());
    });

    // Off: the item takes no buttons at all.
    pointer.click(QPointF(30, 30));
    EXPECT_EQ(backdrop->presses, 1);
    EXPECT_TRUE(events.isEmpty());

    item->setMaskMouse(true);
    EXPECT_TRUE(item->acceptHoverEvents());
    EXPECT_EQ(item->acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);

    // A transparent corner lets the press through to the item below.
    pointer.press(QPointF(12, 12));
    EXPECT_EQ(backdrop->presses, 2);
    EXPECT_TRUE(events.isEmpty());
    // Without this release the backdrop would keep the mouse grab and also receive the presses
    // that follow.
    pointer.release(QPointF(12, 12));

    // Inside the disc, which the 20 x 20 mask stretches over the whole 40 x 40 item.
    for (const QPointF p : { QPointF(30, 30), QPointF(42, 42), QPointF(48, 30) }) {
        // The item sits at (10, 10), so the scene points are (20, 20), (32, 32) and (38, 20) in
        // the item and (10, 10), (16, 16) and (19, 10) in the mask, each less than 10 from its
        // centre. The last two would miss a mask that was not stretched.
        events.clear();
        pointer.press(p);
        EXPECT_EQ(backdrop->presses, 2) << p.x() << "," << p.y();
        // Stops the test here if nothing was reported, since first() and last() need a non-empty
        // list.
        ASSERT_FALSE(events.isEmpty()) << p.x() << "," << p.y();
        EXPECT_EQ(events.first(), QEvent::GraphicsSceneMousePress);
        pointer.release(p);
        EXPECT_EQ(events.last(), QEvent::GraphicsSceneMouseRelease);
    }

    item->setMaskMouse(false);
    pointer.click(QPointF(30, 30));
    // The three presses are the click before masking was on, the one through the transparent
    // corner and this one.
    EXPECT_EQ(backdrop->presses, 3);
}

TEST_F(MaskTest, HoverInsideTheMaskIsReported)
{
    QGraphicsScene scene(0, 0, 100, 100);
    ScenePointer pointer(&scene);
    auto *item = new KMaskImageItem;
    scene.addItem(item);
    item->resize(40, 40);
    item->setMaskEllipse(QRect(0, 0, 40, 40));
    item->setMaskMouse(true);
    QList<QEvent::Type> events;
    QObject::connect(
        item, &KMaskImageItem::mouseEvent, [&](QEvent *event) { events.append(event->type()); });
    // Starts off the item, so that the next move is the one that enters it. A jump straight into
    // the ellipse would make the first reported event an enter instead of a move.
    pointer.move(QPointF(80, 80));
    pointer.move(QPointF(2, 2)); // the corner: outside the ellipse
    EXPECT_TRUE(events.isEmpty());
    pointer.move(QPointF(20, 20));
    ASSERT_FALSE(events.isEmpty());
    // The enter event came outside the ellipse; the move inside is the first one reported.
    EXPECT_EQ(events.first(), QEvent::GraphicsSceneHoverMove);
}

TEST_F(MaskTest, OnlySetPixmapRepaints)
{
    QGraphicsScene scene(0, 0, 100, 100);
    auto *mask = new KMaskImageItem;
    auto *shape = new KShapeItem;
    scene.addItem(mask);
    scene.addItem(shape);
    mask->resize(40, 40);
    shape->resize(40, 40);
    const QString image
        = savedImage(folder, QStringLiteral("red.png"), QImage(4, 4, QImage::Format_RGB32));

    EXPECT_FALSE(requestsRepaint(scene, [&] { mask->setImagePath(image); }));
    // The new image is in place although no repaint was requested, so a caller who changes the
    // path has to trigger the update itself.
    EXPECT_FALSE(mask->pixmap().isNull());
    EXPECT_FALSE(requestsRepaint(scene, [&] { mask->setMaskImage(discPath); }));
    EXPECT_FALSE(requestsRepaint(scene, [&] { mask->setMaskRect(QRect(0, 0, 5, 5)); }));
    EXPECT_FALSE(requestsRepaint(scene, [&] { mask->setMaskMouse(true); }));
    // One check covers four setters: a repaint requested by any of them would fail it.
    EXPECT_FALSE(requestsRepaint(scene, [&] {
        shape->setBrushColor(Qt::red);
        shape->setPenWidth(4);
        shape->setDrawShape(KShapeItem::Ellipse);
        shape->setShapeMargins(QMargins(1, 1, 1, 1));
    }));
    EXPECT_TRUE(requestsRepaint(scene, [&] { mask->setPixmap(solid(QSize(4, 4), Qt::red)); }));
    EXPECT_TRUE(mask->imagePath().isEmpty());
}

TEST_F(MaskTest, RandomPointsLieInsideTheShape)
{
    KMaskImageItem item;
    // The list starts with a point in it to show that even a call that returns false empties it.
    QList<QPoint> points { QPoint(1, 1) };
    EXPECT_FALSE(item.getBatchRandomPoint(points, 5)); // empty item
    EXPECT_TRUE(points.isEmpty());

    item.resize(40, 30);
    // Asking for zero points counts as success, unlike asking an item without a size.
    EXPECT_TRUE(item.getBatchRandomPoint(points, 0));
    EXPECT_TRUE(points.isEmpty());
    ASSERT_TRUE(item.getBatchRandomPoint(points, 200));
    ASSERT_EQ(points.size(), 200);
    for (const QPoint &p : points)
        EXPECT_TRUE(QRect(0, 0, 40, 30).contains(p)) << p.x() << "," << p.y();

    // A stretched mask image: points in item coordinates inside the stretched disc.
    item.resize(40, 40);
    item.setMaskImage(discPath);
    ASSERT_TRUE(item.getBatchRandomPoint(points, 200));
    ASSERT_EQ(points.size(), 200);
    bool farHalf = false;
    for (const QPoint &p : points) {
        // The stretched disc has radius 20; the extra 1 allows for rounding to whole pixels.
        EXPECT_LE(QLineF(QPointF(p), QPointF(20, 20)).length(), 21.0) << p.x() << "," << p.y();
        // Points from an unstretched 20 x 20 mask would stop at 19. About a fifth of the stretched
        // disc lies beyond 22 on both axes, so 200 points spread over it are all but certain to
        // reach there.
        farHalf = farHalf || (p.x() > 22 && p.y() > 22);
    }
    EXPECT_TRUE(farHalf);

    // Mapped into another item's coordinates.
    QGraphicsRectItem parent;
    item.setParentItem(&parent);
    item.setPos(100, 50);
    // Takes over from the disc image: local points 0 to 9 map to x 100 to 109 and y 50 to 59 in
    // the parent.
    item.setMaskEllipse(QRect(0, 0, 10, 10));
    ASSERT_TRUE(item.getBatchRandomPoint(points, 50, &parent));
    for (const QPoint &p : points)
        EXPECT_TRUE(QRect(100, 50, 10, 10).contains(p)) << p.x() << "," << p.y();
    // Needed before the scope ends: parent is declared after item and so destroyed first, and a
    // QGraphicsItem deletes its children, which would here be an object on the stack.
    item.setParentItem(nullptr);

    // Seeded from the millisecond clock: two calls within one millisecond agree.
    const auto now = [] {
        // A timer that has just started has the present moment as its reference, so this yields
        // the current monotonic time in milliseconds.
        QElapsedTimer clock;
        clock.start();
        return clock.msecsSinceReference();
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        QList<QPoint> first;
        QList<QPoint> second;
        const qint64 before = now();
        item.getBatchRandomPoint(first, 20);
        item.getBatchRandomPoint(second, 20);
        // The clock ticked during the two calls, so their seeds may differ and the lists cannot be
        // compared; another attempt is made, up to 100 in all.
        if (now() != before)
            continue;
        EXPECT_EQ(first, second);
        break;
    }
}

} // namespace
