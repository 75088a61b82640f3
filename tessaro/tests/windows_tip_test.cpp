/*
 * Tests three kinds of window that follow a target widget: the bubble tip with its outline and
 * arrow, the text bubble tip with its closing link and countdown, and the tool tip driven by the
 * cursor. The tests build a target, attach a window to it, then read back geometry, outline or
 * visibility after calling adjustGeometry(), showing the window or moving the real cursor.
 * Deletion is watched through QPointer, because several tests let a signal receiver or a close
 * destroy the window while its own code is still running. Hiding is visible at once, while
 * deletion after a close has to be flushed before it can be checked.
 */
#include "following_support.h"

#include "kbubbletip.h"
#include "klabel.h"
#include "ktextbubbletip.h"
#include "ktextitem.h"
#include "ktooltip.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace {

using F = KFollowWindow;

// Looks through the path's raw elements, so curve control points count as well as corners.
bool hasVertex(const QPainterPath &path, const QPointF &point)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        // qFuzzyCompare is relative and practically never matches a tiny rounding error against 0.
        // Adding 1 to both sides makes coordinates such as the tip's y = 0 comparable.
        const QPainterPath::Element e = path.elementAt(i);
        if (qFuzzyCompare(e.x + 1, point.x() + 1) && qFuzzyCompare(e.y + 1, point.y() + 1))
            return true;
    }
    return false;
}

// Closing deletes through a queued call of deleteLater().
void flushDeletes()
{
    // The order matters: the first call runs the queued deleteLater(), which only posts a
    // DeferredDelete event. Outside a running event loop processEvents() leaves that event
    // waiting, so the second call asks for it by type.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------------------------
// Bubble tip

TEST(BubbleTip, PathFollowsTheDirection)
{
    TargetScene scene;
    struct Case {
        F::Direction direction;
        QPointF tip;
        QPointF inArrow; // near the tip, inside the arrow
        QPointF besideArrow; // level with the arrow's middle, just outside it
        QPointF besideInside; // level with it, just inside
    };
    // All points are in window coordinates of a 100 x 50 window. For BottomCenter the arrow's left
    // edge runs from (50, 0) towards (40, 20), so at y = 10 it passes x = 45: 44 lies outside and
    // 46 inside. The other rows apply the same one-pixel bracket to other edges.
    const Case cases[] = {
        { F::BottomCenter, { 50, 0 }, { 50, 5 }, { 44, 10 }, { 46, 10 } },
        { F::BottomLeft, { 50, 0 }, { 50, 5 }, { 56, 10 }, { 54, 10 } },
        { F::TopLeft, { 50, 50 }, { 50, 45 }, { 44, 40 }, { 46, 40 } },
        { F::TopRight, { 50, 50 }, { 50, 45 }, { 56, 40 }, { 54, 40 } },
        { F::RightCenter, { 0, 25 }, { 5, 25 }, { 10, 19 }, { 10, 21 } },
        { F::RightBottom, { 0, 25 }, { 5, 25 }, { 10, 31 }, { 10, 29 } },
        { F::LeftCenter, { 100, 25 }, { 95, 25 }, { 90, 19 }, { 90, 21 } },
        { F::LeftTop, { 100, 25 }, { 95, 25 }, { 90, 31 }, { 90, 29 } },
    };
    for (const Case &c : cases) {
        KBubbleTip bubble;
        bubble.setTarget(scene.target);
        bubble.setDirection(c.direction);
        bubble.setWindowSize(100, 50);
        // The bubble is never shown here; adjustGeometry() alone has to produce the outline.
        bubble.adjustGeometry();
        const QPainterPath path = bubble.bubblePath();
        EXPECT_TRUE(hasVertex(path, c.tip)) << "direction " << c.direction;
        EXPECT_TRUE(path.contains(c.inArrow)) << "direction " << c.direction;
        EXPECT_FALSE(path.contains(c.besideArrow)) << "direction " << c.direction;
        EXPECT_TRUE(path.contains(c.besideInside)) << "direction " << c.direction;
        // The content rectangle (15, 15, 70, 20) with corners rounded by 3.
        EXPECT_TRUE(path.contains(QPointF(16.5, 33.5)));
        // The corner's arc is centred 3 in from both sides, here at (82, 18). This point is about
        // 2.1 from that centre, within the radius, whereas (15.2, 15.2) is about 4 from its centre
        // (18, 18) and so is cut off.
        EXPECT_TRUE(path.contains(QPointF(83.5, 16.5)));
        EXPECT_FALSE(path.contains(QPointF(15.2, 15.2)));
    }
}

// The base sits 5 below the content's top edge so that arrow and box overlap and merge into one
// outline.
TEST(BubbleTip, ArrowBaseLiesInsideTheContent)
{
    TargetScene scene;
    KBubbleTip bubble;
    bubble.setTarget(scene.target);
    bubble.setWindowSize(100, 50);
    bubble.show();
    bubble.adjustGeometry();
    const QPainterPath path = bubble.bubblePath();
    // Base corners (40, 20) and (60, 20) are inside; the arrow meets the content's top edge at
    // x = 42.5 and 57.5.
    EXPECT_TRUE(path.contains(QPointF(40, 20)));
    EXPECT_TRUE(path.contains(QPointF(60, 20)));
    // The arrow's sides move 10 sideways over 20 down, so at y = 15 they are 7.5 from the middle:
    // 50 - 7.5 = 42.5, and 57.5 on the other side.
    EXPECT_TRUE(hasVertex(path, QPointF(42.5, 15)));
    EXPECT_TRUE(hasVertex(path, QPointF(57.5, 15)));
    // The content is the window less the 15 pixel margin on each side: 100 - 30 = 70 wide and 50 -
    // 30 = 20 high.
    EXPECT_EQ(bubble.rootWidget()->geometry(), QRectF(15, 15, 70, 20));
}

TEST(BubbleTip, NoBubbleWithoutSideOrTarget)
{
    TargetScene scene;
    // Neither direction names a side of the target, so there is nothing for an arrow to point at
    // and the path stays empty even with a target set.
    for (F::Direction direction : { F::UnderCursor, F::Custom }) {
        KBubbleTip bubble;
        bubble.setTarget(scene.target);
        bubble.setDirection(direction);
        bubble.adjustGeometry();
        EXPECT_TRUE(bubble.bubblePath().isEmpty());
    }
    // Without a target the window must also stay where it was put.
    KBubbleTip lonely;
    lonely.setGeometry(10, 20, 100, 50);
    lonely.adjustGeometry();
    EXPECT_TRUE(lonely.bubblePath().isEmpty());
    EXPECT_EQ(lonely.geometry(), QRect(10, 20, 100, 50));
}

TEST(BubbleTip, ShapeRebuiltWhenAReceiverPlacesTheWindow)
{
    TargetScene scene;
    KBubbleTip bubble;
    bubble.setTarget(scene.target);
    bubble.setGeometry(10, 20, 100, 50);
    // The connection is direct, so the flag is written before the emitting code reads it. Setting
    // it keeps the receiver's geometry, yet the outline must still be rebuilt for that size.
    QObject::connect(&bubble, &F::aboutToAdjust, [](QWidget *, bool *handled) { *handled = true; });
    bubble.adjustGeometry();
    EXPECT_EQ(bubble.geometry(), QRect(10, 20, 100, 50));
    EXPECT_TRUE(hasVertex(bubble.bubblePath(), QPointF(50, 0)));
}

TEST(BubbleTip, ReceiverPlacingTheWindowMayDeleteIt)
{
    TargetScene scene;
    QPointer<KBubbleTip> bubble = new KBubbleTip;
    bubble->setTarget(scene.target);
    // The window dies inside its own signal, so adjustGeometry() must not touch a member after
    // emitting unless it has checked that the object still exists.
    QObject::connect(bubble, &F::aboutToAdjust, [&] { delete bubble.data(); });
    bubble->adjustGeometry();
    EXPECT_TRUE(bubble.isNull());
}

TEST(BubbleTip, FollowingANewTargetStopsListeningToTheOld)
{
    TargetScene scene;
    auto *second = new KWidget;
    scene.window->rootWidget()->addChild(second);
    // The item flag serves as the visible sign that a bubble is listening to a widget's movements.
    const auto sendsPosition = [](KWidget *w) {
        return bool(w->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
    };
    KBubbleTip bubble;
    bubble.setTarget(scene.target);
    EXPECT_TRUE(sendsPosition(scene.target));
    // Setting the same target again must not end with the flag cleared, as releasing the old
    // target after preparing the new one would do.
    bubble.setTarget(scene.target);
    EXPECT_TRUE(sendsPosition(scene.target));
    bubble.setTarget(second);
    EXPECT_FALSE(sendsPosition(scene.target));
    EXPECT_TRUE(sendsPosition(second));
    EXPECT_EQ(bubble.target(), second);
}

TEST(BubbleTip, SetUpAndColours)
{
    followingTestApplication();
    KBubbleTip bubble;
    EXPECT_TRUE(bubble.translucent());
    EXPECT_EQ(bubble.sceneMargins(), QMargins(15, 15, 15, 15));
    EXPECT_EQ(bubble.backgroundColor(), QColor(255, 255, 224, 255));
    EXPECT_EQ(bubble.penColor(), QColor(Qt::black));
    bubble.setBrushColor(QColor(10, 20, 30));
    EXPECT_EQ(bubble.backgroundColor(), QColor(10, 20, 30));
    // Brush colour and background colour are two names for one value, so each setter is checked
    // through the other's getter and through the property.
    bubble.setBackgroundColor(QColor(40, 50, 60));
    EXPECT_EQ(bubble.brushColor(), QColor(40, 50, 60));
    EXPECT_EQ(bubble.property("brushColor").value<QColor>(), QColor(40, 50, 60));

    EXPECT_TRUE(bubble.shadowEnabled());
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect *>(bubble.graphicsEffect()), nullptr);
    bubble.setShadowBlurRadius(7);
    bubble.setShadowOffset(QPointF(2, 3));
    bubble.setShadowEnable(false);
    // Switching the shadow off must keep its settings, so blur and offset still read back as they
    // were set.
    EXPECT_EQ(bubble.shadowBlurRadius(), 7);
    EXPECT_EQ(bubble.shadowOffset(), QPointF(2, 3));
    EXPECT_FALSE(bubble.shadowEnabled());
}

TEST(BubbleTip, ShadowIsOwnedByTheWindowAlone)
{
    followingTestApplication();
    auto *bubble = new KBubbleTip;
    // The QPointer turns null when the effect is destroyed, which is how both halves of this test
    // see the deletion.
    QPointer<QGraphicsEffect> shadow = bubble->graphicsEffect();
    ASSERT_FALSE(shadow.isNull());
    // Another effect replaces (and deletes) the shadow: the bubble's accessors stay safe.
    bubble->setGraphicsEffect(new QGraphicsOpacityEffect);
    EXPECT_TRUE(shadow.isNull());
    EXPECT_FALSE(bubble->shadowEnabled());
    // No shadow is left at this point, so the setter has to cope with a missing effect.
    bubble->setShadowBlurRadius(3);
    delete bubble;

    auto *second = new KBubbleTip;
    shadow = second->graphicsEffect();
    delete second; // deleted once, by the window
    EXPECT_TRUE(shadow.isNull());
}

// ---------------------------------------------------------------------------------------------
// Text bubble tip

struct ShownTextTip {
    // The destructor's body deletes the tip before the members go, so the tip never outlives the
    // target it follows. A test may have destroyed the tip already; the QPointer is then null and
    // the delete does nothing.
    TargetScene scene;
    QPointer<KTextBubbleTip> tip = new KTextBubbleTip;

    explicit ShownTextTip(int seconds = 0)
    {
        tip->setText(QStringLiteral("Recording saved"));
        tip->setTarget(scene.target);
        // The countdown is set before show(), so the link carries its first number as soon as the
        // tip is visible. Zero means no countdown.
        tip->setElapseTime(seconds);
        tip->show();
    }
    ~ShownTextTip() { delete tip.data(); }
    QString link() const { return tip->labelObject()->text(); }
};

TEST(TextBubbleTip, CountsDownAndCloses)
{
    ShownTextTip shown(3);
    EXPECT_EQ(shown.link(), QStringLiteral("关闭(3)"));
    // Calling the slot by name stands in for a timer tick and runs at once in this thread, so the
    // test need not wait three seconds.
    QMetaObject::invokeMethod(shown.tip, "on_elapse_timeout");
    EXPECT_EQ(shown.link(), QStringLiteral("关闭(2)"));
    QMetaObject::invokeMethod(shown.tip, "on_elapse_timeout");
    EXPECT_EQ(shown.link(), QStringLiteral("关闭(1)"));
    EXPECT_TRUE(shown.tip->isVisible());
    QMetaObject::invokeMethod(shown.tip, "on_elapse_timeout");
    // The third tick writes 0 and closes the tip. The label can still be read because the deletion
    // is only queued until flushDeletes().
    EXPECT_EQ(shown.link(), QStringLiteral("关闭(0)"));
    EXPECT_TRUE(shown.tip->isHidden());
    flushDeletes();
    EXPECT_TRUE(shown.tip.isNull());
}

TEST(TextBubbleTip, TicksOncePerSecond)
{
    ShownTextTip shown(2);
    // At 400 ms no tick may have come yet; the first is then awaited for up to 1500 ms more, which
    // leaves slack for a slow machine around the one-second mark.
    QTest::qWait(400);
    EXPECT_EQ(shown.link(), QStringLiteral("关闭(2)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.link() == QStringLiteral("关闭(1)"); }, 1500))
        << qPrintable(shown.link());
}

TEST(TextBubbleTip, NoCountdownShowsThePlainLink)
{
    // A negative time behaves like zero for the link, but the getter returns it unchanged rather
    // than clamped.
    for (int seconds : { 0, -4 }) {
        ShownTextTip shown(seconds);
        EXPECT_EQ(shown.link(), QStringLiteral("关闭"));
        EXPECT_EQ(shown.tip->elapseTime(), seconds);
    }
}

TEST(TextBubbleTip, HidingStopsTheCountdown)
{
    ShownTextTip shown(3);
    // hide() does not close, so the tip survives and can be shown again. The remaining time was
    // reset to 0, hence the plain link on the second show.
    shown.tip->hide();
    EXPECT_EQ(shown.tip->elapseTime(), 0);
    shown.tip->show();
    EXPECT_EQ(shown.link(), QStringLiteral("关闭"));
}

TEST(TextBubbleTip, LinkEmitsClickedOnceAndCloses)
{
    ShownTextTip shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.tip));
    int clicked = 0;
    QObject::connect(shown.tip, &KTextBubbleTip::clicked, [&] { ++clicked; });
    KLabel *link = shown.tip->labelObject();
    // The label's centre goes from item to scene to viewport coordinates. A graphics view takes
    // its mouse input through the viewport, so the click must be sent there.
    const QPoint at = shown.tip->mapFromScene(link->mapToScene(link->rect().center()));
    QTest::mouseClick(shown.tip->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(shown.tip->isHidden());
    flushDeletes();
    EXPECT_TRUE(shown.tip.isNull());
}

TEST(TextBubbleTip, ReceiverOfClickedMayDeleteTheTip)
{
    ShownTextTip shown;
    QObject::connect(shown.tip, &KTextBubbleTip::clicked, [&] { delete shown.tip.data(); });
    // Emitting the label's signal directly runs the whole chain synchronously: label, tip, then
    // the receiver that deletes the tip. The code that forwards the signal must not use the tip
    // afterwards.
    Q_EMIT shown.tip->labelObject()->clicked();
    EXPECT_TRUE(shown.tip.isNull());
}

TEST(TextBubbleTip, SizedToItsTextAndPlacedAgainstTheTarget)
{
    ShownTextTip shown;
    const QSize preferred = shown.tip->calcWindowPreferSize().toSize();
    EXPECT_EQ(shown.tip->size(), preferred);
    // Below the target (200, 100, 60, 20), centred on it.
    EXPECT_EQ(shown.tip->y(), 120);
    // A tip 100 wide, for example, starts at 200 + (60 - 100) / 2 = 180, overhanging the target by
    // 20 on both sides.
    EXPECT_EQ(shown.tip->x(), qRound(200 + (60 - preferred.width()) / 2.0));
    EXPECT_FALSE(shown.tip->bubblePath().isEmpty());
}

TEST(TextBubbleTip, TextWidthWrapsAtWholePixels)
{
    followingTestApplication();
    KTextBubbleTip tip;
    tip.setText(QStringLiteral("A fairly long line of text that does not fit into a narrow tip"));
    KTextItem *text = tip.textObject();
    const QSizeF natural = text->preferredSize();
    EXPECT_EQ(natural, text->idealSize());
    tip.setTextWidth(90.7);
    // The getter returns the width as given, while the layout uses whole pixels: 90.7 allows the
    // text at most 90, so it wraps and grows taller.
    EXPECT_EQ(tip.textWidth(), 90.7);
    EXPECT_LE(text->preferredWidth(), 90);
    EXPECT_GT(text->preferredHeight(), natural.height());
    // Zero lifts the limit, and the text must return to exactly its unwrapped size.
    tip.setTextWidth(0);
    EXPECT_EQ(text->preferredSize(), natural);
    EXPECT_EQ(tip.text(),
        QStringLiteral("A fairly long line of text that does not fit into a narrow tip"));
    tip.setText(QStringLiteral("<b>bold</b> words"));
    // Markup is interpreted, and text() returns only the plain words.
    EXPECT_EQ(tip.text(), QStringLiteral("bold words"));
}

TEST(TextBubbleTip, OrientationPlacesTheLink)
{
    struct Case {
        Qt::Orientation orientation;
        bool linkRightOfText;
    };
    for (const Case &c : { Case { Qt::Horizontal, true }, Case { Qt::Vertical, false } }) {
        ShownTextTip shown;
        // The fixture has already shown the tip, so it is hidden while the orientation changes and
        // then shown in its new arrangement.
        shown.tip->hide();
        shown.tip->setOrientation(c.orientation);
        EXPECT_EQ(shown.tip->orientation(), c.orientation);
        shown.tip->show();
        // Layouts are normally applied later through an event; activating this one now makes the
        // rectangles below current.
        shown.tip->rootWidget()->activateLayout();
        const QRectF text = shown.tip->textObject()->sceneBoundingRect();
        const QRectF link = shown.tip->labelObject()->sceneBoundingRect();
        if (c.linkRightOfText) {
            EXPECT_GE(link.left(), text.right() - 0.5);
        } else {
            EXPECT_GE(link.top(), text.bottom() - 0.5);
            EXPECT_EQ(link.height(), 20);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tool tip

// A target window whose target shows the tip "提示" on hover.
struct TipScene : TargetScene {
    TipScene()
        : TargetScene(QRectF(50, 20, 120, 60))
    {
        target->setAcceptHoverEvents(true);
        target->setToolTip(QStringLiteral("提示"));
        // Starting outside makes the next move onto the target a real enter. Events are processed
        // so that this position is settled first.
        QCursor::setPos(20, 20); // away from every window
        QCoreApplication::processEvents();
    }
    QPoint targetCentre() const { return target->rectToScreen().center().toPoint(); }
};

TEST(ToolTip, RegistrationRules)
{
    TargetScene scene;
    KToolTip tip;
    EXPECT_TRUE(tip.addTarget(scene.target));
    // A widget can be registered only once, and later tests rely on this: a true result proves
    // that the tip did not know the widget.
    EXPECT_FALSE(tip.addTarget(scene.target));
    EXPECT_FALSE(tip.addTarget(scene.window->rootWidget())); // no parent item
    EXPECT_FALSE(tip.addTarget(nullptr));

    auto *other = new KWidget;
    scene.window->rootWidget()->addChild(other);
    tip.removeTarget(other); // not registered: nothing happens
    EXPECT_TRUE(tip.addTarget(other));
    tip.removeTarget(other);
    EXPECT_TRUE(tip.addTarget(other));
    tip.removeAllTarget();
    // This widget was registered at the start, so accepting it again shows that the whole list was
    // cleared.
    EXPECT_TRUE(tip.addTarget(scene.target));
    EXPECT_TRUE(tip.translucent());
    EXPECT_EQ(tip.direction(), F::UnderCursor);
}

TEST(ToolTip, ShowsWhenTheCursorRestsAndHidesWhenItMovesAway)
{
    TipScene scene;
    KToolTip tip;
    tip.addTarget(scene.target);
    int aboutToShow = 0;
    QObject::connect(&tip, &F::aboutToShow, [&] { ++aboutToShow; });

    const QPoint rest = scene.targetCentre();
    QCursor::setPos(rest);
    QTest::qWait(150);
    EXPECT_FALSE(tip.isVisible()); // not before the show delay
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 2000));
    EXPECT_EQ(aboutToShow, 1);
    // The tip appears 20 pixels below the cursor's hot spot, with its left edge at the cursor.
    EXPECT_EQ(tip.geometry().topLeft(), rest + QPoint(0, 20));
    EXPECT_EQ(tip.size(), tip.calcWindowPreferSize().toSize());
    EXPECT_GT(tip.width(), 10);

    // Both moves stay well inside the 120 x 60 target, so distance from the resting point decides,
    // not leaving: 7 pixels are tolerated, 8 are not.
    QCursor::setPos(rest + QPoint(7, 0));
    QTest::qWait(300);
    EXPECT_TRUE(tip.isVisible());

    QCursor::setPos(rest + QPoint(0, 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isHidden(); }, 1000));
}

TEST(ToolTip, LeavingTheTargetHides)
{
    TipScene scene;
    KToolTip tip;
    tip.addTarget(scene.target);
    QCursor::setPos(scene.targetCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 2000));
    // This point is still in the window but off the target, so leaving the widget alone must be
    // enough to hide the tip.
    QCursor::setPos(scene.window->mapToGlobal(QPoint(280, 180)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isHidden(); }, 1000));
}

TEST(ToolTip, RestlessCursorNeverShowsTheTip)
{
    TipScene scene;
    KToolTip tip;
    tip.addTarget(scene.target);
    // Eight positions 12 pixels apart run from 50 left of the centre to 34 right of it (-50 + 7 *
    // 12), all within the target. The cursor thus never leaves, and only its movement keeps the
    // tip from showing.
    const QPoint start = scene.targetCentre() - QPoint(50, 0);
    for (int step = 0; step < 8; ++step) {
        QCursor::setPos(start + QPoint(step * 12, 0));
        QTest::qWait(60);
        EXPECT_FALSE(tip.isVisible()) << "step " << step;
    }
}

TEST(ToolTip, ShowOnHoverShowsAtOnce)
{
    TipScene scene;
    KToolTip tip;
    tip.setTrigger(KToolTip::ShowOnHover);
    tip.addTarget(scene.target);
    const QPoint at = scene.targetCentre();
    QCursor::setPos(at);
    // One pass over the events, with no waiting, must be enough for this trigger, both to show the
    // tip and to hide it below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.geometry().topLeft(), at + QPoint(0, 20));
    QCursor::setPos(scene.window->mapToGlobal(QPoint(280, 180)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip.isHidden());
}

TEST(ToolTip, ReceiverMayDeleteTheTipOnTheWayToShowingIt)
{
    struct Case {
        KToolTip::TipTrigger trigger;
        bool onShow; // deleted by a receiver of aboutToShow(), else of aboutToAdjust()
    };
    const Case cases[] = {
        { KToolTip::ShowOnHover, true },
        { KToolTip::ShowOnHover, false },
        { KToolTip::ShowOnRest, true },
        { KToolTip::ShowOnRest, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.trigger << (c.onShow ? " show" : " adjust"));
        // A new scene for each case also moves the cursor away again, so every case begins with a
        // fresh enter.
        TipScene scene;
        QPointer<KToolTip> tip = new KToolTip;
        tip->setTrigger(c.trigger);
        tip->addTarget(scene.target);
        if (c.onShow)
            QObject::connect(tip, &F::aboutToShow, [&] { delete tip.data(); });
        else
            QObject::connect(tip, &F::aboutToAdjust, [&] { delete tip.data(); });
        QCursor::setPos(scene.targetCentre());
        // The wait covers ShowOnRest, where the signals come only after the show delay. If the tip
        // does survive, the delete below still removes it before its target goes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tip.isNull(); }, 2000));
        delete tip.data();
    }
}

TEST(ToolTip, DestroyedTargetHidesTheTip)
{
    TipScene scene;
    KToolTip tip;
    tip.addTarget(scene.target);
    QCursor::setPos(scene.targetCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 2000));
    delete scene.target;
    // Clears the dangling pointer, which targetCentre() would otherwise follow.
    scene.target = nullptr;
    EXPECT_TRUE(tip.isHidden());
    tip.adjustGeometry(); // nothing to read any more
    EXPECT_TRUE(tip.isHidden());
    // Gives a timer left over from the hover time to fire; it must not bring the tip back.
    QTest::qWait(150);
    EXPECT_TRUE(tip.isHidden());
}

TEST(ToolTip, CustomStyleKeepsItsContentAndSize)
{
    TipScene scene;
    KToolTip tip(KToolTip::TipStyle(1));
    tip.setTrigger(KToolTip::ShowOnHover);
    tip.setWindowSize(40, 30);
    tip.addTarget(scene.target);
    EXPECT_TRUE(tip.rootWidget()->childItems().isEmpty());
    QCursor::setPos(scene.targetCentre());
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip.isVisible());
    // The size set by hand survives showing, whereas the default style is resized to fit its text.
    EXPECT_EQ(tip.size(), QSize(40, 30));
}

TEST(ToolTip, SharedTextTipIsMadeAgainAfterItIsGone)
{
    TargetScene scene;
    KToolTip *first = KToolTip::textTipInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KToolTip::textTipInstance(), first);
    EXPECT_TRUE(first->addTarget(scene.target));
    delete first;
    KToolTip *second = KToolTip::textTipInstance();
    ASSERT_NE(second, nullptr);
    // The new pointer is not compared with the old one, since the allocator may reuse the address.
    // Accepting an already registered widget is the proof of a new object.
    EXPECT_TRUE(second->addTarget(scene.target)); // a fresh tip, without the old targets
    // Unlike the direct delete above, closing destroys the shared tip through the event queue, so
    // it has to be flushed before the next instance is requested.
    second->close();
    flushDeletes();
    KToolTip *third = KToolTip::textTipInstance();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->addTarget(scene.target));
    delete third;
}

} // namespace
