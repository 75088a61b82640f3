/*
 * Tests KScrollBar alone, then KScrollArea and KScrollWidget, which place two such bars around a
 * viewport and move a content widget inside it. Input reaches them through a scene, as pointer or
 * wheel events at scene positions, or through a direct call to the wheel handler. A bar updates
 * its value and thumb at once, while the area relayouts and moves its content from the event loop,
 * so the area tests call settle() between a change and the check of its effect.
 */
#include "items_support.h"

#include "kframeitem.h"
#include "kpushbutton.h"
#include "kscrollarea.h"
#include "kscrollbar.h"
#include "kscrollwidget.h"
#include "kspacer.h"
#include "kxmlui.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The thumb's rectangle, which follows the value at once.
QRectF thumbOf(const KScrollBar &bar)
{
    // The cast is not checked at run time: slider() has to return a KFrameItem.
    return static_cast<KFrameItem *>(bar.slider())->geometry();
}

QGraphicsWidget *asWidget(QObject *object)
{
    return qobject_cast<QGraphicsWidget *>(object);
}

// A wheel turn delivered by the scene at a point, as a view delivers it.
void sceneWheel(QGraphicsScene *scene, QPointF scenePos, int delta)
{
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setScenePos(scenePos);
    event.setDelta(delta);
    // The event starts out unaccepted, so an accepted state afterwards can only come from its
    // handling. sendEvent is synchronous: the turn has been handled when this function returns.
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
}

// Counts the wheel turns that reach the scene below everything else.
class WheelCatcher : public QGraphicsRectItem {
public:
    WheelCatcher()
        : QGraphicsRectItem(0, 0, 400, 400)
    {
        // Items have a z value of 0 by default, so -1 puts the catcher under them, even those
        // added later. It sees a turn only when nothing above has kept it.
        setZValue(-1);
    }
    int turns = 0;

protected:
    void wheelEvent(QGraphicsSceneWheelEvent *event) override
    {
        ++turns;
        event->accept();
    }
};

void wheel(KScrollBar *bar, int delta)
{
    // The handler is called directly, so the bar needs neither a scene nor a position under the
    // pointer.
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setDelta(delta);
    bar->handleMouseWheelEvent(&event);
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any event runs, so one that already holds returns at once. A
    // condition that is never true turns the call into a plain delay during which timers still
    // fire.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets queued relayouts and content moves run.
void settle()
{
    // Work done in one pass can queue more, such as a relayout that changes a bar and so moves the
    // content; repeated passes let such chains run out.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

class ScrollBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // A vertical bar whose groove is 200 pixels long, at the scene's origin.
    KScrollBar *verticalBar(qreal minimum, qreal maximum, qreal pageStep, qreal value)
    {
        auto *bar = new KScrollBar;
        scene.addItem(bar);
        bar->resize(15, 228);
        // The range has to come before the value, because setValue clamps to the current range: a
        // new bar spans 0..1 and would cut a value of 50 down to 1.
        bar->setRange(minimum, maximum);
        bar->setPageStep(pageStep);
        bar->setValue(value);
        return bar;
    }

    // Declared before the pointer, which is built with the scene's address, so the scene also
    // outlives it on destruction.
    QGraphicsScene scene { 0, 0, 400, 400 };
    ScenePointer pointer { &scene };
};

TEST_F(ScrollBarTest, NewBarIsVerticalWithUnitRangeAndSteps)
{
    KScrollBar bar;
    EXPECT_EQ(bar.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.minimum(), 0.0);
    EXPECT_EQ(bar.maximum(), 1.0);
    EXPECT_EQ(bar.value(), 0.0);
    EXPECT_EQ(bar.singleStep(), 1.0);
    EXPECT_EQ(bar.pageStep(), 1.0);
    EXPECT_EQ(bar.buttonHeight(), 14.0);
    EXPECT_EQ(bar.sliderMinimumHeight(), 16.0);
    EXPECT_EQ(bar.thumbIconOffset(), QPointF(-1, 1));
    // The minimum length of 44 is two buttons of 14 plus the shortest thumb of 16; turning the bar
    // swaps width and length.
    EXPECT_EQ(bar.effectiveSizeHint(Qt::MinimumSize), QSizeF(15, 44));
    EXPECT_TRUE(bar.lineAddImage().startsWith(QStringLiteral(":/image/theme/vscrollbar_lineadd")));

    bar.setOrientation(Qt::Horizontal);
    EXPECT_EQ(bar.effectiveSizeHint(Qt::MinimumSize), QSizeF(44, 15));
    EXPECT_EQ(bar.thumbIconOffset(), QPointF(1, -1));
    EXPECT_TRUE(bar.thumbImage().startsWith(QStringLiteral(":/image/theme/hscrollbar_thumb")));
}

TEST_F(ScrollBarTest, SetValueClampsAndSignalsOnlyRealChanges)
{
    struct Case {
        qreal minimum, maximum, start, set, expected;
        int emitted;
    };
    const Case cases[] = {
        { 0, 100, 10, 10, 10, 0 }, // the same value again
        { 0, 100, 10, 40.5, 40.5, 1 }, { 0, 100, 10, 250, 100, 1 }, // above: the upper bound
        { 0, 100, 10, -3, 0, 1 }, // below: the lower bound
        { 0, 100, 100, 101, 100, 0 }, // clamps to the value it already has
        { 10, 0, 10, 5, 10, 0 }, // inverted range: the minimum wins
        { 0, 100, 10, qQNaN(), 10, 0 }, // no number: nothing changes
    };
    for (const Case &c : cases) {
        KScrollBar bar;
        bar.setRange(c.minimum, c.maximum);
        bar.setValue(c.start);
        // The spy is attached after the start value is set, so it counts the signals of the tested
        // call alone.
        QSignalSpy spy(&bar, &KScrollBar::valueChanged);
        bar.setValue(c.set);
        EXPECT_EQ(bar.value(), c.expected) << c.set;
        EXPECT_EQ(spy.count(), c.emitted) << c.set;
    }
}

TEST_F(ScrollBarTest, SetRangeSignalsEachChangedBoundAndReappliesTheValue)
{
    KScrollBar bar;
    bar.setRange(0, 100);
    bar.setValue(80);
    QSignalSpy minimumSpy(&bar, &KScrollBar::minimumChanged);
    QSignalSpy maximumSpy(&bar, &KScrollBar::maximumChanged);
    QSignalSpy valueSpy(&bar, &KScrollBar::valueChanged);

    // Only the upper bound changes, and the value 80 no longer fits: it drops to 50 with one
    // signal of its own.
    bar.setRange(0, 50);
    EXPECT_EQ(minimumSpy.count(), 0);
    ASSERT_EQ(maximumSpy.count(), 1);
    EXPECT_EQ(maximumSpy.at(0).at(0).toReal(), 50.0);
    EXPECT_EQ(bar.value(), 50.0);
    EXPECT_EQ(valueSpy.count(), 1);

    // The range is now inverted, where the minimum wins, so the value rises from 50 to 60. The
    // maximum stays at 50 and sends nothing.
    bar.setRange(60, 50);
    ASSERT_EQ(minimumSpy.count(), 1);
    EXPECT_EQ(minimumSpy.at(0).at(0).toReal(), 60.0);
    EXPECT_EQ(bar.value(), 60.0);

    // Repeating the same range sends nothing: one minimum and one maximum signal remain in total,
    // and two value signals, for 50 and 60.
    bar.setRange(60, 50);
    EXPECT_EQ(minimumSpy.count() + maximumSpy.count(), 2);
    EXPECT_EQ(valueSpy.count(), 2);
}

TEST_F(ScrollBarTest, GeometryFollowsRangePageStepAndValue)
{
    // Bars 228 long: arrow buttons of 14, a groove of 200.
    struct Case {
        Qt::Orientation orientation;
        qreal minimum, maximum, pageStep, value;
        int thumbStart, thumbLength;
    };
    const Case cases[] = {
        { Qt::Vertical, 0, 100, 10, 0, 14, 18 }, // 10 x 200 / 110
        { Qt::Vertical, 0, 100, 10, 50, 105, 18 },
        { Qt::Vertical, 0, 100, 10, 100, 196, 18 }, // ends at the groove's end
        { Qt::Vertical, 0, 100, 1, 0, 14, 16 }, // below the minimum length
        { Qt::Horizontal, 0, 1000, 100, 500, 105, 18 },
        { Qt::Vertical, 0, 1000000, 1, 500000, 106, 16 }, // a range past 2^19
        { Qt::Vertical, 5, 5, 10, 5, 14, 200 }, // empty range: the whole groove
        { Qt::Vertical, 10, 0, 10, 0, 14, 16 }, // inverted range: minimum length
        { Qt::Vertical, 0, 0.5, 0, 0, 14, 200 }, // under one unit, no page step
        { Qt::Vertical, 0, 100, 1000, 50, 24, 181 }, // page longer than the range
    };
    // The thumb length is pageStep x 200 / (pageStep + maximum - minimum), cut to whole pixels and
    // at least 16. The start is 14 plus the value's share of the remaining groove: for 0..100,
    // page 10 and value 50 the length is 2000 / 110 = 18 and the start 14 + 182 / 2 = 105. With
    // page 1000 the length is 181, and half of the remaining 19 rounds up to 10, which gives 24.
    for (const Case &c : cases) {
        KScrollBar bar;
        bar.setOrientation(c.orientation);
        if (c.orientation == Qt::Vertical)
            bar.resize(15, 228);
        else
            bar.resize(228, 15);
        bar.setRange(c.minimum, c.maximum);
        bar.setPageStep(c.pageStep);
        bar.setValue(c.value);
        const QRectF expected = c.orientation == Qt::Vertical
            ? QRectF(0, c.thumbStart, 15, c.thumbLength)
            : QRectF(c.thumbStart, 0, c.thumbLength, 15);
        EXPECT_EQ(thumbOf(bar), expected)
            << c.minimum << ".." << c.maximum << " page " << c.pageStep << " at " << c.value;
    }

    // The arrow buttons sit at both ends, the background covers the bar.
    KScrollBar bar;
    bar.resize(15, 228);
    EXPECT_EQ(asWidget(bar.lineSub())->geometry(), QRectF(0, 0, 15, 14));
    EXPECT_EQ(asWidget(bar.lineAdd())->geometry(), QRectF(0, 214, 15, 14));
}

TEST_F(ScrollBarTest, BarShorterThanItsButtonsHalvesThemAndKeepsTheThumbInTheGroove)
{
    KScrollBar bar;
    // A plain resize would stop at the minimum length of 44, so the size is fixed to get below it.
    // Each button then takes half of the 20 pixels.
    bar.setFixSize(15, 20);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.setValue(50);
    EXPECT_EQ(asWidget(bar.lineSub())->geometry(), QRectF(0, 0, 15, 10));
    EXPECT_EQ(asWidget(bar.lineAdd())->geometry(), QRectF(0, 10, 15, 10));
    // The groove is 20 - 28 = -8 long; the thumb gets no room.
    EXPECT_LE(thumbOf(bar).height(), 0.0);
}

TEST_F(ScrollBarTest, ArrowButtonsStepOncePerClick)
{
    KScrollBar *bar = verticalBar(0, 100, 10, 50);
    bar->setSingleStep(5);
    // The far button covers y 214 to 228 and the near one 0 to 14. One click adds a step of 5 to
    // 50, then two clicks take 10 away.
    pointer.click(QPointF(7, 220));
    EXPECT_EQ(bar->value(), 55.0);
    pointer.click(QPointF(7, 5));
    pointer.click(QPointF(7, 5));
    EXPECT_EQ(bar->value(), 45.0);
}

TEST_F(ScrollBarTest, HeldPagePressStepsUntilThePointer)
{
    struct Case {
        qreal start;
        qreal pressY;
        std::vector<qreal> values;
    };
    // After the thumb: whole pages, then exactly the value under the pointer (75).
    // Before the thumb: whole pages until the first that passes the value under it (20).
    const Case cases[] = {
        { 0, 150, { 10, 20, 30, 40, 50, 60, 70, 75 } },
        { 100, 50, { 90, 80, 70, 60, 50, 40, 30, 20, 10 } },
    };
    for (const Case &c : cases) {
        KScrollBar *bar = verticalBar(0, 100, 10, c.start);
        QSignalSpy spy(bar, &KScrollBar::valueChanged);
        // Both presses hit the groove beside the thumb, which covers y 14 to 32 at the value 0 and
        // 196 to 214 at the value 100.
        pointer.press(QPointF(7, c.pressY));
        // One page at once.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(bar->value(), c.values.front());
        EXPECT_TRUE(waitFor([&] { return bar->value() == c.values.back(); }));
        // Held longer, it stays there.
        waitFor([] { return false; }, 150);
        pointer.release(QPointF(7, c.pressY));
        std::vector<qreal> seen;
        for (const QList<QVariant> &args : spy)
            seen.push_back(args.at(0).toReal());
        // Comparing the whole sequence catches a skipped or repeated step that the final value
        // alone would not show.
        EXPECT_EQ(seen, c.values);
        // The next case puts its bar at the same place, so this one has to leave the scene first.
        delete bar;
    }
}

TEST_F(ScrollBarTest, WheelMovesByDeltaFactorPerNotch)
{
    struct Case {
        qreal start;
        int delta;
        qreal factor;
        qreal expected;
    };
    const Case cases[] = {
        { 50, 120, 3, 47 }, // away from the user lowers the value
        { 50, -240, 3, 56 },
        { 50, 120, 1, 49 },
        { 1, 120, 3, 0 }, // clamped at the minimum
        { 99, -120, 3, 100 },
    };
    // The value changes by -delta / 120 x factor: two notches towards the user with factor 3 give
    // 50 + 6 = 56.
    for (const Case &c : cases) {
        KScrollBar bar;
        bar.setRange(0, 100);
        bar.setValue(c.start);
        bar.setDeltaFactor(c.factor);
        wheel(&bar, c.delta);
        EXPECT_EQ(bar.value(), c.expected) << c.start << " " << c.delta;
    }
}

TEST_F(ScrollBarTest, ThumbDragMapsPixelsBackToValues)
{
    // Value change = d x (pageStep + maximum - minimum) / groove length (200).
    struct Case {
        qreal minimum, maximum, pageStep, start;
        qreal pressY, moveY;
        qreal expected;
    };
    const Case cases[] = {
        { 0, 100, 10, 0, 20, 64, 24.2 }, { 0, 100, 10, 0, 20, 500, 100 }, // clamped
        { 0, 100, 10, 50, 110, 66, 25.8 }, // upward
        { -10, 10, 10, -1, 100, 140, 5 }, // a thumb pressed at the value -1 drags too
    };
    // Moving from y 20 to 64 is d = 44, and 44 x 110 / 200 = 24.2. In the last case 40 x 30 / 200
    // = 6 takes the value from -1 to 5.
    for (const Case &c : cases) {
        KScrollBar *bar = verticalBar(c.minimum, c.maximum, c.pageStep, c.start);
        auto *thumb = static_cast<KFrameItem *>(bar->slider());
        // The press has to land on the thumb; beside it the bar would step by pages instead of
        // dragging.
        ASSERT_TRUE(thumbOf(*bar).contains(QPointF(7, c.pressY))) << c.pressY;
        pointer.press(QPointF(7, c.pressY));
        EXPECT_EQ(thumb->frameIndex(), int(KFrameItem::Down));
        pointer.move(QPointF(7, c.moveY), Qt::LeftButton);
        EXPECT_NEAR(bar->value(), c.expected, 1e-9) << c.start << " to " << c.moveY;
        pointer.release(QPointF(7, c.moveY));
        EXPECT_EQ(thumb->frameIndex(), int(KFrameItem::Normal));
        delete bar;
    }
}

TEST_F(ScrollBarTest, ShowFullOnHoverShowsBackgroundAndButtonsOnlyUnderThePointer)
{
    KScrollBar *bar = verticalBar(0, 100, 10, 0);
    bar->setShowFullOnHover(true);
    QGraphicsItem *lineAdd = asWidget(bar->lineAdd());
    QGraphicsItem *lineSub = asWidget(bar->lineSub());
    // The pointer enters the bar and leaves it again, so the check below sees the state after a
    // leave.
    pointer.move(QPointF(7, 100));
    pointer.move(QPointF(200, 100));
    EXPECT_FALSE(lineAdd->isVisible());
    EXPECT_FALSE(lineSub->isVisible());
    pointer.move(QPointF(7, 100));
    EXPECT_TRUE(lineAdd->isVisible());
    EXPECT_TRUE(lineSub->isVisible());

    // Hovering the thumb shows its hover image until the pointer leaves the bar.
    auto *thumb = static_cast<KFrameItem *>(bar->slider());
    // Leaving first makes the next move a fresh entry, this time at y 20, on the thumb that covers
    // 14 to 32.
    pointer.move(QPointF(200, 20));
    pointer.move(QPointF(7, 20));
    EXPECT_EQ(thumb->frameIndex(), int(KFrameItem::Hover));
    pointer.move(QPointF(200, 20));
    EXPECT_EQ(thumb->frameIndex(), int(KFrameItem::Normal));
}

// --- Scroll area

class ScrollAreaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    KScrollArea *area(QSizeF size, QSizeF contentSize)
    {
        auto *a = new KScrollArea;
        scene.addItem(a);
        a->resize(size);
        content = new KWidget;
        content->setFixSize(contentSize);
        a->setContentWidget(content);
        // The area takes up its content's size from the event loop; without this the callers would
        // see bars and viewport from before the layout.
        settle();
        return a;
    }
    static KScrollBar *vbar(KScrollArea *a) { return static_cast<KScrollBar *>(a->vScrollBar()); }
    static KScrollBar *hbar(KScrollArea *a) { return static_cast<KScrollBar *>(a->hScrollBar()); }

    QGraphicsScene scene { 0, 0, 400, 400 };
    ScenePointer pointer { &scene };
    // Points to the content made by the latest area() call. It is a child item of the area's
    // viewport and is deleted with the area, unless a test takes it out first.
    KWidget *content = nullptr;
};

TEST_F(ScrollAreaTest, BarsAndViewportFollowTheContentSize)
{
    struct Case {
        QSizeF content;
        bool vertical, horizontal;
        QSizeF viewport;
        qreal vRange, hRange;
    };
    // A 250 by 200 area with 15-pixel bars beside the viewport.
    const Case cases[] = {
        { { 200, 300 }, true, false, { 235, 200 }, 100, 1 },
        { { 100, 100 }, false, false, { 250, 200 }, 1, 1 },
        { { 400, 100 }, false, true, { 250, 185 }, 1, 150 },
        { { 400, 300 }, true, true, { 235, 185 }, 115, 165 },
        { { 240, 300 }, true, true, { 235, 185 }, 115, 5 }, // the vertical bar crowds it
        // Fits the whole area but not the room either bar would leave: no bars at all.
        { { 245, 195 }, false, false, { 250, 200 }, 1, 1 },
    };
    // A range is the content size minus the viewport size: 240 by 300 needs the vertical bar,
    // which leaves a width of 235, so the horizontal bar appears too, with ranges of 300 - 185 =
    // 115 and 240 - 235 = 5. A bar that is not needed has a maximum of 1.
    for (const Case &c : cases) {
        KScrollArea *a = area(QSizeF(250, 200), c.content);
        const QString name = QStringLiteral("%1x%2").arg(c.content.width()).arg(c.content.height());
        EXPECT_EQ(vbar(a)->isVisible(), c.vertical) << name.toStdString();
        EXPECT_EQ(hbar(a)->isVisible(), c.horizontal) << name.toStdString();
        EXPECT_EQ(a->viewport()->size(), c.viewport) << name.toStdString();
        EXPECT_EQ(vbar(a)->minimum(), 0.0);
        EXPECT_EQ(vbar(a)->maximum(), c.vRange) << name.toStdString();
        EXPECT_EQ(hbar(a)->maximum(), c.hRange) << name.toStdString();
        if (c.vertical) {
            // The vertical bar keeps the full height of 200 even when both bars are shown; the
            // horizontal one ends where the viewport does.
            EXPECT_EQ(vbar(a)->geometry(), QRectF(235, 0, 15, 200));
            EXPECT_EQ(vbar(a)->pageStep(), c.viewport.height());
        } else {
            EXPECT_EQ(vbar(a)->size(), QSizeF(0, 0));
        }
        if (c.horizontal) {
            EXPECT_EQ(hbar(a)->geometry(), QRectF(0, 185, c.viewport.width(), 15));
        }
        delete a;
    }
}

TEST_F(ScrollAreaTest, LayoutSettlesInsteadOfFlippingTheBars)
{
    // From a layout with the vertical bar, content shrinks to a size that needs a bar only
    // when the other one is shown: judged against the last viewport, each bar would call up
    // the other in turn for ever.
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(200, 300));
    ASSERT_TRUE(vbar(a)->isVisible());
    content->setFixSize(245, 195);
    settle();
    // The layout should have come to rest by now, so a geometry change seen during the second
    // settle() would mean that the bars are still switching.
    QSignalSpy spy(a->viewport(), &QGraphicsWidget::geometryChanged);
    settle();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(vbar(a)->isVisible());
    EXPECT_FALSE(hbar(a)->isVisible());
    EXPECT_EQ(a->viewport()->size(), QSizeF(250, 200));
}

TEST_F(ScrollAreaTest, BarValuesMoveTheContentWhenTheEventLoopRuns)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(400, 300));
    vbar(a)->setValue(40);
    hbar(a)->setValue(25);
    // Setting a bar only queues the move. Once the loop runs, the content sits at the negative of
    // both values.
    EXPECT_EQ(content->pos(), QPointF(0, 0));
    settle();
    EXPECT_EQ(content->pos(), QPointF(-25, -40));
}

TEST_F(ScrollAreaTest, BarsOverTheContentLeaveTheViewportWhole)
{
    auto *a = new KScrollArea;
    scene.addItem(a);
    a->resize(250, 200);
    a->setContentUnderBar(true);
    content = new KWidget;
    content->setFixSize(400, 300);
    a->setContentWidget(content);
    settle();
    EXPECT_EQ(a->viewport()->size(), QSizeF(250, 200));
    EXPECT_EQ(vbar(a)->geometry(), QRectF(235, 0, 15, 200));
    // The bars still avoid each other: the horizontal one stops at 235, although the viewport, and
    // with it the page step, is 250 wide.
    EXPECT_EQ(hbar(a)->geometry(), QRectF(0, 185, 235, 15));
    EXPECT_EQ(vbar(a)->maximum(), 100.0);
    EXPECT_EQ(hbar(a)->pageStep(), 250.0);
}

TEST_F(ScrollAreaTest, PolicyChangeWaitsForTheNextRelayout)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(200, 300));
    a->setVScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(a->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOn);
    settle();
    EXPECT_TRUE(vbar(a)->isVisible());
    EXPECT_FALSE(hbar(a)->isVisible());
    // settle() had no relayout to run, as neither setter queued one. This call applies both
    // policies at once, without the event loop.
    a->updateScroll();
    EXPECT_FALSE(vbar(a)->isVisible());
    EXPECT_TRUE(hbar(a)->isVisible());
}

TEST_F(ScrollAreaTest, WheelAndDragScrollTheContent)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(200, 300));
    // With a factor of 30 one notch moves the value by 30, well within the range of 300 - 200 =
    // 100.
    vbar(a)->setDeltaFactor(30);
    sceneWheel(&scene, QPointF(100, 100), -120);
    EXPECT_EQ(vbar(a)->value(), 30.0);
    settle();
    EXPECT_EQ(content->pos(), QPointF(0, -30));

    // Dragging up by 50 shows content further down.
    pointer.press(QPointF(100, 150));
    pointer.move(QPointF(100, 100), Qt::LeftButton);
    pointer.release(QPointF(100, 100));
    // The drag adds its 50 pixels to the 30 left by the wheel.
    EXPECT_EQ(vbar(a)->value(), 80.0);
    settle();
    EXPECT_EQ(content->pos(), QPointF(0, -80));
}

TEST_F(ScrollAreaTest, WheelWithoutBarsIsSwallowed)
{
    auto *catcher = new WheelCatcher;
    scene.addItem(catcher);
    // Outside the area the wheel reaches the item below.
    sceneWheel(&scene, QPointF(300, 300), -120);
    EXPECT_EQ(catcher->turns, 1);
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(100, 100));
    // The content fits and no bar is shown, yet the area above the catcher still keeps the turn:
    // the count stays at 1.
    sceneWheel(&scene, QPointF(100, 100), -120);
    EXPECT_EQ(catcher->turns, 1);
    EXPECT_EQ(vbar(a)->value(), 0.0);
    EXPECT_EQ(hbar(a)->value(), 0.0);
}

TEST_F(ScrollAreaTest, ContentReplacementHandsThePreviousContentBack)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(200, 300));
    QObject plain;
    // An object that cannot serve as content is refused, and the current content is returned.
    // Setting the current content again returns it too, so a returned pointer alone does not prove
    // that the area has let go of it.
    EXPECT_EQ(a->setContentWidget(&plain), content);
    EXPECT_EQ(a->setContentWidget(content), content);
    EXPECT_EQ(a->contentWidget(), content);

    vbar(a)->setValue(60);
    settle();
    auto *next = new KWidget;
    next->setFixSize(100, 100);
    // The replaced content has neither parent item nor scene any more, so the caller owns it and
    // has to delete it.
    std::unique_ptr<QObject> previous(a->setContentWidget(next));
    EXPECT_EQ(previous.get(), content);
    EXPECT_EQ(content->parentItem(), nullptr);
    EXPECT_EQ(content->scene(), nullptr);
    EXPECT_EQ(next->parentItem(), a->viewport());
    settle();
    EXPECT_EQ(next->pos(), QPointF(0, 0));
    EXPECT_FALSE(vbar(a)->isVisible());

    // The old content's size changes no longer reach the area.
    content->setFixSize(500, 500);
    settle();
    EXPECT_FALSE(vbar(a)->isVisible());
}

TEST_F(ScrollAreaTest, ContentDeletedByTheCallerLeavesAnEmptyArea)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(400, 300));
    ASSERT_TRUE(vbar(a)->isVisible());
    vbar(a)->setValue(40); // the move to the content is still queued
    // The content is deleted behind the area's back, not through setContentWidget. The area has to
    // forget the pointer, or the queued move and the relayouts below would use a dead object.
    delete content;
    content = nullptr;
    EXPECT_EQ(a->contentWidget(), nullptr);
    settle();
    a->resize(260, 210); // relayout without content
    hbar(a)->setValue(30);
    settle();
    EXPECT_FALSE(vbar(a)->isVisible());
    EXPECT_FALSE(hbar(a)->isVisible());
    EXPECT_EQ(a->viewport()->size(), QSizeF(260, 210));

    // A new content is taken as usual.
    auto *next = new KWidget;
    next->setFixSize(100, 400);
    // There is no previous content to hand back, hence null.
    EXPECT_EQ(a->setContentWidget(next), nullptr);
    settle();
    EXPECT_TRUE(vbar(a)->isVisible());
}

TEST_F(ScrollAreaTest, ScrollWidgetWithoutItsBoxKeepsItemsWithTheCaller)
{
    auto *list = new KScrollWidget;
    scene.addItem(list);
    list->resize(250, 200);
    list->setLayoutType(KWidget::VBox);
    delete list->contentWidget();
    EXPECT_EQ(list->contentWidget(), nullptr);
    settle();

    // The item lives on the stack, so the list must not adopt it: without a box addItem leaves it
    // without a parent, and removeItem has nothing to undo.
    KWidget item;
    list->addItem(&item);
    EXPECT_EQ(item.parentItem(), nullptr);
    list->removeItem(&item);
    // The VBox set above went with the box. Setting a layout type now still changes the bar
    // policies, though there is nothing to arrange.
    EXPECT_EQ(list->layoutType(), KWidget::None);
    list->setLayoutType(KWidget::HBox);
    EXPECT_EQ(list->vscrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    list->resize(200, 200);
    settle();
    EXPECT_FALSE(vbar(list)->isVisible());
}

TEST_F(ScrollAreaTest, ScrollPosIsInert)
{
    KScrollArea *a = area(QSizeF(250, 200), QSizeF(200, 300));
    vbar(a)->setValue(40);
    // Writing the property moves nothing, and reading it gives (0, 0) even while the bar stands at
    // 40.
    a->setProperty("scrollPos", QPoint(5, 5));
    EXPECT_EQ(a->property("scrollPos").toPoint(), QPoint(0, 0));
    EXPECT_EQ(a->vscrollPos(), 0);
    EXPECT_EQ(vbar(a)->value(), 40.0);
}

TEST_F(ScrollAreaTest, DescribedColumnScrollsVerticallyAtTheViewportWidth)
{
    auto *parent = new KWidget;
    scene.addItem(parent);
    ASSERT_TRUE(KXmlUI::widgetFromMemory("<uitree>"
                                         "<KScrollWidget objectName=\"list\" layout=\"VBox\">"
                                         "  <KWidget fixHeight=\"100\"/>"
                                         "  <KWidget fixHeight=\"100\"/>"
                                         "  <KWidget fixHeight=\"100\"/>"
                                         "</KScrollWidget>"
                                         "</uitree>",
        parent));
    auto *list = parent->findChild<KScrollWidget *>(QStringLiteral("list"));
    ASSERT_TRUE(list);
    list->resize(250, 200);
    settle();
    auto *box = qobject_cast<KWidget *>(list->contentWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(list->hscrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->layoutType(), KWidget::VBox);
    // The box takes the viewport width, 250 - 15 = 235, and the height of its three children, 300,
    // which leaves 300 - 200 = 100 to scroll.
    EXPECT_EQ(box->size(), QSizeF(235, 300));
    EXPECT_TRUE(vbar(list)->isVisible());
    EXPECT_FALSE(hbar(list)->isVisible());
    EXPECT_EQ(vbar(list)->maximum(), 100.0);

    // The wheel scrolls it; a press does not drag it.
    vbar(list)->setDeltaFactor(30);
    sceneWheel(&scene, QPointF(100, 100), -120);
    settle();
    EXPECT_EQ(box->pos(), QPointF(0, -30));
    // The same gesture scrolls a plain KScrollArea by 50, but a KScrollWidget has dragContent off
    // and its box stays at -30.
    pointer.press(QPointF(100, 150));
    pointer.move(QPointF(100, 100), Qt::LeftButton);
    pointer.release(QPointF(100, 100));
    settle();
    EXPECT_EQ(box->pos(), QPointF(0, -30));
}

TEST_F(ScrollAreaTest, RowScrollWidgetTurnsTheVerticalBarOff)
{
    KScrollWidget row;
    row.setLayoutType(KWidget::HBox);
    // A row turns off the bar across its direction and leaves the one along it to appear as
    // needed; a column does the opposite.
    EXPECT_EQ(row.vscrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(row.hscrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(row.dragContent());
    KScrollArea plain;
    EXPECT_TRUE(plain.dragContent());
}

} // namespace
