/*
 * Checks how KSlider maps between value, position and pixels, and how it answers pointer input.
 * Tests of layout and mouse handling put a slider in the fixture's scene and send events through
 * ScenePointer. Layout is deferred: a new value reaches the thumb's geometry when events are
 * processed, so processEvents() has to come between setting a value and reading geometry or
 * pressing on the thumb. Positions are read as fractions from 0 to 1.
 */
#include "items_support.h"

#include "kframeitem.h"
#include "kslider.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The frame item child that shows the given image list.
KFrameItem *partOf(const QGraphicsItem *owner, const QString &imagePath)
{
    // Searches direct children only and takes the first match, so the parts must have different
    // image lists to be told apart.
    for (QGraphicsItem *child : owner->childItems()) {
        auto *frame = dynamic_cast<KFrameItem *>(child);
        if (frame && frame->imagePath() == imagePath)
            return frame;
    }
    return nullptr;
}

class SliderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // A horizontal slider 109 wide: the built-in 9-wide thumb travels 100 pixels.
    KSlider *slider(qreal width = 109)
    {
        auto *s = new KSlider;
        // The scene owns the slider from here on. Processing events below runs the first layout,
        // so the thumb has its geometry on return.
        scene.addItem(s);
        s->resize(width, 20);
        QCoreApplication::processEvents();
        return s;
    }
    static KFrameItem *thumb(const KSlider *s) { return partOf(s, s->thumbImage()); }
    static KFrameItem *selection(const KSlider *s) { return partOf(s, s->selectImage()); }
    // The position as a fraction, read through a unit range.
    static qreal position(KSlider *s)
    {
        // QSizeF carries the minimum in width and the maximum in height. A range change keeps the
        // position, so under 0..1 the value is the position itself: 50 in 0..200 reads 0.25.
        const QSizeF range = s->range();
        s->setRange(0, 1);
        const qreal p = s->value();
        s->setRange(range);
        return p;
    }

    QGraphicsScene scene { 0, 0, 400, 300 };
    ScenePointer pointer { &scene };
};

TEST_F(SliderTest, SetValueClampsAndSignalsOnlyAMovedPosition)
{
    struct Case {
        qreal start, set;
        bool changed;
        qreal expected;
    };
    const Case cases[] = {
        { 25, 25, false, 25 },
        { 25, 60, true, 60 },
        { 25, 150, true, 100 }, // above the maximum: position 1
        { 25, -5, true, 0 },
        { 100, 120, false, 100 },
        { 25, 25 + 1e-13, false, 25 }, // fuzzy equal
        { 25, qQNaN(), false, 25 },
    };
    for (const Case &c : cases) {
        KSlider s;
        s.setRange(0, 100);
        s.setValue(c.start);
        QSignalSpy spy(&s, &KSlider::valueChanged);
        EXPECT_EQ(s.setValue(c.set), c.changed) << c.set;
        EXPECT_DOUBLE_EQ(s.value(), c.expected) << c.set;
        ASSERT_EQ(spy.count(), c.changed ? 1 : 0) << c.set;
        if (c.changed) {
            EXPECT_DOUBLE_EQ(spy.at(0).at(0).toReal(), c.expected);
        }
    }
}

TEST_F(SliderTest, NewRangeKeepsThePositionAndRescalesTheValue)
{
    KSlider *s = slider();
    s->setRange(0, 100);
    s->setValue(25);
    QCoreApplication::processEvents();
    const QRectF before = thumb(s)->geometry();
    QSignalSpy spy(s, &KSlider::valueChanged);
    // 25 in 0..100 is position 0.25, which is 50 in 0..200. The value differs, but valueChanged
    // follows the position and stays silent.
    s->setRange(0, 200);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(s->value(), 50.0);
    EXPECT_EQ(s->range(), QSizeF(0, 200));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(thumb(s)->geometry(), before);
}

TEST_F(SliderTest, EmptyRangeGivesADefinedPositionAndValue)
{
    // The first range has no length, the second runs backwards. Both must give position 0, not a
    // quotient such as (7 - 5) / 0.
    for (const QSizeF range : { QSizeF(5, 5), QSizeF(10, 0) }) {
        KSlider s;
        s.setValue(0.5);
        s.setRange(range);
        s.setValue(7);
        EXPECT_EQ(position(&s), 0.0) << range.width() << ".." << range.height();
        EXPECT_FALSE(std::isnan(s.value()));
    }
}

TEST_F(SliderTest, HorizontalLayoutPlacesThumbAndSelection)
{
    KSlider *s = slider();
    s->setValue(0.5);
    QCoreApplication::processEvents();
    // Half of the 100 pixels of travel puts the thumb at 50, and (20 - 15) / 2 = 2.5 centres it
    // across. The selection ends at the thumb's centre, 50 + 4.5.
    EXPECT_EQ(thumb(s)->geometry(), QRectF(50, 2.5, 9, 15));
    const QRectF select = selection(s)->geometry();
    EXPECT_EQ(select.left(), 0.0);
    EXPECT_EQ(select.width(), 54.5);
    EXPECT_EQ(partOf(s, s->frameImage())->geometry().width(), 109.0);
}

TEST_F(SliderTest, VerticalSliderStartsAtTheTopAndSelectsDownward)
{
    auto *s = new KSlider;
    scene.addItem(s);
    s->setOrientation(Qt::Vertical);
    s->resize(20, 109);
    QCoreApplication::processEvents();
    EXPECT_EQ(thumb(s)->geometry(), QRectF(2.5, 0, 15, 9));
    const QRectF select = selection(s)->geometry();
    // Here the selection runs from the thumb's centre, 9 / 2 = 4.5, to the far end, not from the
    // start to the thumb.
    EXPECT_EQ(select.top(), 4.5);
    EXPECT_EQ(select.bottom(), 109.0);

    s->setValue(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(thumb(s)->geometry().top(), 100.0);
}

TEST_F(SliderTest, GrooveClickCentresTheThumbWithoutDragging)
{
    KSlider *s = slider();
    s->setValue(0.5);
    QCoreApplication::processEvents();
    // The thumb covers 50 to 59, so 30 hits the groove and the thumb's centre jumps there: (30 -
    // 4.5) / 100 = 0.255.
    pointer.press(QPointF(30, 10));
    EXPECT_DOUBLE_EQ(position(s), 0.255);
    pointer.move(QPointF(90, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(position(s), 0.255);
    QSignalSpy released(s, &KSlider::mouseRelease);
    pointer.release(QPointF(90, 10));
    EXPECT_EQ(released.count(), 1);
}

TEST_F(SliderTest, ThumbDragKeepsThePressOffset)
{
    KSlider *s = slider();
    s->setValue(0.5);
    QCoreApplication::processEvents();
    // 53 is 3 pixels into the thumb at 50. The drag keeps that distance: 83 - 3 = 80, position
    // 0.8.
    pointer.press(QPointF(53, 10));
    EXPECT_EQ(thumb(s)->frameIndex(), int(KFrameItem::Down));
    pointer.move(QPointF(83, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(position(s), 0.8);
    // Past either end the position stays at the end.
    pointer.move(QPointF(300, 10), Qt::LeftButton);
    EXPECT_EQ(position(s), 1.0);
    pointer.move(QPointF(-50, 10), Qt::LeftButton);
    EXPECT_EQ(position(s), 0.0);
    pointer.release(QPointF(-50, 10));
    EXPECT_EQ(thumb(s)->frameIndex(), int(KFrameItem::Normal));
}

TEST_F(SliderTest, SliderNoLongerThanItsThumbStaysAtTheStart)
{
    // The travel is 9 - 9 = 0, so dividing a pointer offset by it would give NaN or infinity.
    KSlider *s = slider(9);
    s->setValue(0.5);
    QCoreApplication::processEvents();
    pointer.press(QPointF(8, 10));
    pointer.move(QPointF(40, 10), Qt::LeftButton);
    pointer.release(QPointF(40, 10));
    pointer.click(QPointF(2, 10));
    EXPECT_FALSE(std::isnan(s->value()));
    EXPECT_GE(position(s), 0.0);
    EXPECT_LE(position(s), 1.0);
}

TEST_F(SliderTest, ChangesInOneTurnCostOneRelayout)
{
    KSlider *s = slider();
    // slider() has already run the first layout, so the spy counts only what the calls below
    // cause.
    QSignalSpy spy(thumb(s), &QGraphicsWidget::geometryChanged);
    s->setValue(0.2);
    s->setValue(0.4);
    s->setValue(0.6);
    EXPECT_EQ(spy.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(thumb(s)->geometry().left(), 60.0);
}

TEST_F(SliderTest, HoverOverTheThumbShowsItsHoverImage)
{
    KSlider *s = slider();
    // At position 0 the thumb covers 0 to 9, so 60 is over the groove and 4 over the thumb. The
    // last move, to y = 200, leaves the 20-high slider.
    pointer.move(QPointF(60, 10));
    EXPECT_EQ(thumb(s)->frameIndex(), int(KFrameItem::Normal));
    pointer.move(QPointF(4, 10));
    EXPECT_EQ(thumb(s)->frameIndex(), int(KFrameItem::Hover));
    pointer.move(QPointF(4, 200));
    EXPECT_EQ(thumb(s)->frameIndex(), int(KFrameItem::Normal));
}

} // namespace
