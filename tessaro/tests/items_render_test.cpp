/*
 * Builds one row of items from an XML description, checks that the text attributes arrived as
 * typed properties, then paints the scene into an image and looks at the pixels. The order
 * matters: the row gets its size and layout first, pending events run next, and only then is the
 * scene rendered, so each item is painted in its own slot.
 */
#include "shapes_support.h"

#include "kanimationitem.h"
#include "kcolortable.h"
#include "kflipwidget.h"
#include "kloadingitem.h"
#include "kmaskimageitem.h"
#include "ksequentimageitem.h"
#include "kshapeitem.h"
#include "kxmlui.h"

#include <gtest/gtest.h>

namespace {

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
};

// Every item built by class name from a description, its attributes given as text, renders
// into a scene under the offscreen platform.
TEST_F(RenderTest, ItemsBuiltFromADescriptionRender)
{
    // The scene has the size of the image painted below, so a scene coordinate is also a pixel
    // coordinate: eight items of 100 pixels fill the width of 800.
    QGraphicsScene scene(0, 0, 800, 100);
    auto *row = new KWidget;
    scene.addItem(row);
    row->setLayoutType(KWidget::HBox);
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "<KShapeItem objectName=\"shape\" fixSize=\"100,100\" shape=\"Ellipse\""
        " brushColor=\"0,128,0\" penStyle=\"NoPen\" smooth=\"true\"/>"
        "<KMaskImageItem objectName=\"mask\" fixSize=\"100,100\""
        " imagePath=\":/image/theme/pushbutton_normal.png\" maskEllipse=\"0,0,100,100\""
        " maskMouse=\"true\"/>"
        "<KSequentImageItem objectName=\"sequence\" fixSize=\"100,100\" useDefault=\"true\""
        " fps=\"12\" playLoop=\"false\"/>"
        "<KAnimationItem objectName=\"animation\" fixSize=\"100,100\" borderColor=\"0,0,255\""
        " borderPixel=\"2\" roundPixel=\"5\" playPolicy=\"PlayToVisible\"/>"
        "<KLoadingItem objectName=\"spinner\" fixSize=\"100,100\" color=\"255,0,0\""
        " ratio=\"0.5\" fps=\"12\"/>"
        "<KCalendar objectName=\"calendar\" fixSize=\"100,100\"/>"
        "<KColorTable objectName=\"colors\" fixSize=\"100,100\"/>"
        "<KFlipWidget objectName=\"flip\" fixSize=\"100,100\" example=\"true\"/>"
        "</uitree>",
        row));
    row->resize(800, 100);
    // Applies the layout now, without waiting for the event loop, so that the items have their
    // places in the row.
    row->activateLayout();

    const auto named = [&](const char *name) {
        // Gives null for a missing name as well as for an object that is no KWidget, hence the
        // null checks before the results are used.
        return qobject_cast<KWidget *>(row->findObject(QString::fromLatin1(name)));
    };
    auto *shape = qobject_cast<KShapeItem *>(named("shape"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->drawShape(), KShapeItem::Ellipse);
    EXPECT_EQ(shape->penStyle(), Qt::NoPen);
    auto *mask = qobject_cast<KMaskImageItem *>(named("mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->maskMouse());
    auto *sequence = qobject_cast<KSequentImageItem *>(named("sequence"));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->frameCount(), 8);
    EXPECT_EQ(sequence->fps(), 12);
    EXPECT_FALSE(sequence->playLoop());
    auto *spinner = qobject_cast<KLoadingItem *>(named("spinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->color(), QColor(255, 0, 0));
    auto *animation = qobject_cast<KAnimationItem *>(named("animation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->playPolicy(), KAnimationItem::PlayToVisible);
    EXPECT_EQ(animation->roundPixel(), 5);
    for (const char *name : { "calendar", "colors", "flip" })
        EXPECT_NE(named(name), nullptr) << name;

    QCoreApplication::processEvents();
    QImage image(800, 100, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; starting from alpha 0 makes any other alpha a sign of
    // painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter);
    painter.end();
    // Every slot but the animation item, which has no animation to show, shows something.
    for (const char *name :
        { "shape", "mask", "sequence", "spinner", "calendar", "colors", "flip" }) {
        const QRect slot = named(name)->sceneBoundingRect().toRect();
        // Every second pixel in both directions is sampled, 50 x 50 = 2500 points in a slot of 100
        // by 100, and more than 20 of them must be painted.
        int painted = 0;
        for (int y = slot.top(); y <= slot.bottom(); y += 2) {
            for (int x = slot.left(); x <= slot.right(); x += 2)
                painted += qAlpha(image.pixel(x, y)) != 0;
        }
        EXPECT_GT(painted, 20) << name;
    }
    // The animation item's border.
    const QPoint corner = animation->scenePos().toPoint();
    // The point lies near the left edge at half height, away from the rounded corners; 0xff0000ff
    // is the opaque form of the border colour 0,0,255.
    EXPECT_EQ(image.pixel(corner + QPoint(2, 50)), 0xff0000ffu);
}

} // namespace
