/*
 * Exercises a window that places itself against a target item inside a graphics view and hides
 * itself on chosen events. Most tests build a TargetScene, give a Follower its target and the
 * events to listen to, then trigger a stimulus and compare geometry or visibility. Placement
 * happens inside adjustGeometry() and can be checked at once. Hiding on an event and following a
 * moved target are queued, so runQueued() has to come between the stimulus and the check.
 * Receivers of aboutToAdjust and aboutToHide can step in through a bool pointer, or even delete
 * the window.
 */
#include "following_support.h"

#include "kfollowwindow.h"
#include "kspacer.h"
#include "kxmlui.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QMoveEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <gtest/gtest.h>

namespace {

using F = KFollowWindow;

// Sends the release as well, so that no pressed button or mouse grab in the scene is carried over
// into the next stimulus.
void press(QWidget *viewport, const QPoint &at)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

TEST(FollowWindow, SetUpDependsOnParent)
{
    TargetScene scene;
    Follower orphan;
    EXPECT_TRUE(orphan.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(orphan.windowType(), Qt::ToolTip);
    // With this attribute close() ends in deleteLater(), so a Follower on the stack must not be
    // closed. ClosingDestroysTheWindow makes its own with new for that reason.
    EXPECT_TRUE(orphan.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(orphan.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(orphan.translucent());
    EXPECT_EQ(orphan.minimumSize(), QSize(10, 10));
    EXPECT_EQ(orphan.maximumSize(), QSize(500, 500));
    EXPECT_EQ(orphan.direction(), F::BottomCenter);
    EXPECT_EQ(orphan.hideFlags(), F::HideFlags(F::NotDefine));
    EXPECT_EQ(orphan.windowSize(), QSize(100, 50));

    auto *child = new Follower(scene.window.get());
    // A parent turns the window type from ToolTip into Tool. The child is created with new because
    // its parent window deletes it.
    EXPECT_EQ(child->windowType(), Qt::Tool);
    child->setTranslucent(true);
    EXPECT_TRUE(child->translucent());
    EXPECT_TRUE(child->styleSheet().contains(QLatin1String("transparent")));
}

TEST(FollowWindow, PlacementTable)
{
    TargetScene scene;
    // The expected rectangles below are worked out from this one, so the table means nothing if
    // the target lies elsewhere.
    ASSERT_EQ(scene.target->rectToScreen(), QRectF(200, 100, 60, 20));
    struct Case {
        F::Direction direction;
        QPointF offset;
        QRect expected;
    };
    // The first word of a direction names the side, the second the alignment along it. TopCenter
    // gives left = 200 + (60 - 100) / 2 = 180 and top = 100 - 50 = 50. RightCenter gives left =
    // 200 + 60 = 260 and top = 100 + (20 - 50) / 2 = 85, and the offset (5, -3) shifts that to
    // (265, 82).
    const Case cases[] = {
        { F::TopLeft, {}, { 200, 50, 100, 50 } }, { F::TopCenter, {}, { 180, 50, 100, 50 } },
        { F::TopRight, {}, { 160, 50, 100, 50 } }, { F::BottomLeft, {}, { 200, 120, 100, 50 } },
        { F::BottomCenter, {}, { 180, 120, 100, 50 } },
        { F::BottomRight, {}, { 160, 120, 100, 50 } }, { F::LeftTop, {}, { 100, 100, 100, 50 } },
        { F::LeftCenter, {}, { 100, 85, 100, 50 } }, { F::LeftBottom, {}, { 100, 70, 100, 50 } },
        { F::RightTop, {}, { 260, 100, 100, 50 } }, { F::RightCenter, {}, { 260, 85, 100, 50 } },
        { F::RightBottom, {}, { 260, 70, 100, 50 } },
        { F::RightCenter, { 5, -3 }, { 265, 82, 100, 50 } },
        { F::BottomCenter, { 0.5, 0.4 }, { 181, 120, 100, 50 } }, // rounded to whole pixels
    };
    for (const Case &c : cases) {
        // A new window for each row keeps the offset and direction of one case out of the next.
        Follower f;
        f.setTarget(scene.target);
        f.setDirection(c.direction);
        f.setPosOffset(c.offset);
        f.setWindowSize(100, 50);
        f.adjustGeometry();
        EXPECT_EQ(f.geometry(), c.expected) << "direction " << c.direction;
    }
}

// Covers three ways for adjustGeometry() to leave the geometry as it was: a direction that does
// not refer to the target, a receiver that reports the placement as handled, and no target at all.
TEST(FollowWindow, PlacementLeftAloneWhenNotAgainstTheTarget)
{
    TargetScene scene;
    for (F::Direction direction : { F::UnderCursor, F::Custom }) {
        Follower f;
        f.setTarget(scene.target);
        f.setDirection(direction);
        f.setGeometry(10, 20, 100, 50);
        f.adjustGeometry();
        EXPECT_EQ(f.geometry(), QRect(10, 20, 100, 50));
    }

    // A receiver that places the window itself.
    Follower f;
    f.setTarget(scene.target);
    f.setGeometry(10, 20, 100, 50);
    int asked = 0;
    // The slot runs directly inside adjustGeometry(), so the value written through the pointer is
    // there to be read when the emission returns. That is also why the count can be checked
    // without runQueued().
    QObject::connect(&f, &F::aboutToAdjust, [&](QWidget *w, bool *handled) {
        EXPECT_EQ(w, &f);
        ++asked;
        *handled = true;
    });
    f.adjustGeometry();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.geometry(), QRect(10, 20, 100, 50));

    // Without a target nothing is asked and nothing moves.
    Follower lonely;
    lonely.setGeometry(10, 20, 100, 50);
    int lonelyAsked = 0;
    QObject::connect(&lonely, &F::aboutToAdjust, [&] { ++lonelyAsked; });
    lonely.adjustGeometry();
    EXPECT_EQ(lonelyAsked, 0);
    EXPECT_EQ(lonely.geometry(), QRect(10, 20, 100, 50));
}

// The maximum size cuts the width only after the left edge has been computed from the full 600.
// The window therefore ends at x = 430, and its middle at 180 is 50 pixels left of the target's
// middle at 230.
TEST(FollowWindow, SizeLimitsBoundTheGeometryNotThePlacement)
{
    TargetScene scene;
    Follower f;
    f.setTarget(scene.target);
    f.setWindowSize(600, 40);
    f.adjustGeometry();
    // Placed from the stored 600 x 40 (left = 200 + (60 - 600) / 2), sized within 500 x 500.
    EXPECT_EQ(f.geometry(), QRect(-70, 120, 500, 40));
}

// Which event arrives where: on the target's viewport (over the target or beside it) or on the
// window's own viewport.
enum class Stimulus {
    PressOnTarget,
    PressBeside,
    TargetViewportMove,
    TargetViewportResize,
    TargetViewportDeactivate,
    PressOnSelf,
    SelfDeactivate,
    SelfResize
};

// Delivers the event synchronously: event filters have run by the time this returns, while
// anything they queued is still waiting.
void deliver(Stimulus s, TargetScene &scene, F &f)
{
    QWidget *vp = scene.viewport();
    switch (s) {
    case Stimulus::PressOnTarget:
        press(vp, scene.onTarget());
        break;
    case Stimulus::PressBeside:
        press(vp, scene.besideTarget());
        break;
    case Stimulus::TargetViewportMove: {
        // The viewport itself does not move. Only the arrival of the event counts, which keeps the
        // stimulus independent of the window manager.
        QMoveEvent move(QPoint(1, 1), QPoint(0, 0));
        QCoreApplication::sendEvent(vp, &move);
        break;
    }
    case Stimulus::TargetViewportResize: {
        // Old and new size are equal, so the layout stays as it is and later rows of the table
        // find the same scene.
        QResizeEvent resize(vp->size(), vp->size());
        QCoreApplication::sendEvent(vp, &resize);
        break;
    }
    case Stimulus::TargetViewportDeactivate: {
        // Sent by hand, because real activation changes depend on the window manager and arrive at
        // no fixed time.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(vp, &deactivate);
        break;
    }
    case Stimulus::PressOnSelf:
        press(f.viewport(), QPoint(5, 5));
        break;
    case Stimulus::SelfDeactivate: {
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(f.viewport(), &deactivate);
        break;
    }
    case Stimulus::SelfResize: {
        QResizeEvent resize(f.viewport()->size(), f.viewport()->size());
        QCoreApplication::sendEvent(f.viewport(), &resize);
        break;
    }
    }
}

// Each row pairs a set of flags with one stimulus. A row that hides must emit aboutToHide exactly
// once with the matching single flag, and a row that does not hide must not emit it.
TEST(FollowWindow, HideFlagsTable)
{
    TargetScene scene;
    struct Case {
        F::HideFlags flags;
        Stimulus stimulus;
        bool hides;
        F::HideFlag asked; // the flag aboutToHide carries, when it is emitted
    };
    // With AlwaysHide the signal still carries the specific reason, such as ClickAtTarget for a
    // press on the target, and not AlwaysHide itself.
    const Case cases[] = {
        { F::ClickAtTarget, Stimulus::PressOnTarget, true, F::ClickAtTarget },
        { F::ClickAtTarget, Stimulus::PressBeside, false, F::NotDefine },
        { F::ClickAtOther, Stimulus::PressBeside, true, F::ClickAtOther },
        { F::ClickAtOther, Stimulus::PressOnTarget, false, F::NotDefine },
        { F::ClickAtMySelf, Stimulus::PressOnSelf, true, F::ClickAtMySelf },
        { F::ClickAtMySelf, Stimulus::PressBeside, false, F::NotDefine },
        { F::TargetWindowInactive, Stimulus::TargetViewportDeactivate, true,
            F::TargetWindowInactive },
        { F::TargetWindowResize, Stimulus::TargetViewportResize, true, F::TargetWindowResize },
        { F::TargetWindowMoving, Stimulus::TargetViewportMove, true, F::TargetWindowMoving },
        { F::MySelfWindowActiveToInactive, Stimulus::SelfDeactivate, true,
            F::MySelfWindowActiveToInactive },
        { F::MySelfWindowActiveToInactive, Stimulus::TargetViewportDeactivate, false,
            F::NotDefine },
        { F::NotDefine, Stimulus::PressOnTarget, false, F::NotDefine },
        { F::NotDefine, Stimulus::TargetViewportDeactivate, false, F::NotDefine },
        { F::AlwaysHide, Stimulus::PressOnTarget, true, F::ClickAtTarget },
        { F::AlwaysHide, Stimulus::PressBeside, true, F::ClickAtOther },
        { F::AlwaysHide, Stimulus::PressOnSelf, true, F::ClickAtMySelf },
        { F::AlwaysHide, Stimulus::TargetViewportMove, true, F::TargetWindowMoving },
        { F::AlwaysHide, Stimulus::TargetViewportResize, true, F::TargetWindowResize },
        { F::AlwaysHide, Stimulus::TargetViewportDeactivate, true, F::TargetWindowInactive },
        { F::AlwaysHide, Stimulus::SelfDeactivate, true, F::MySelfWindowActiveToInactive },
        { F::AlwaysHide, Stimulus::SelfResize, false, F::NotDefine }, // no rule for that
    };
    // The checks are EXPECTs, so the loop goes on after a failure; the number tells which row
    // failed.
    int row = 0;
    for (const Case &c : cases) {
        // The window is new in each row, while the scene is shared by all of them.
        Follower f;
        f.setTarget(scene.target);
        f.listenEvent(scene.target, F::TargetViewportEvent);
        f.setHideFlags(c.flags);
        f.show();
        F::HideFlag asked = F::NotDefine;
        int askedCount = 0;
        QObject::connect(&f, &F::aboutToHide, [&](F::HideFlag flag, bool *aborted) {
            // The flag comes in as false, so a receiver that leaves it untouched lets the window
            // hide.
            EXPECT_FALSE(*aborted);
            asked = flag;
            ++askedCount;
        });
        deliver(c.stimulus, scene, f);
        // Hiding is queued: the window is still shown while the event is delivered.
        EXPECT_TRUE(f.isVisible()) << "row " << row;
        runQueued();
        EXPECT_EQ(f.isHidden(), c.hides) << "row " << row;
        EXPECT_EQ(askedCount, c.asked == F::NotDefine ? 0 : 1) << "row " << row;
        EXPECT_EQ(asked, c.asked) << "row " << row;
        ++row;
    }
}

// Accepts the press, so the count shows whether the event got through the view and the scene to
// the item.
class PressCounter : public KWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// The window may only watch the presses on the viewport. If its filter consumed them, a button
// used as target would stop working.
TEST(FollowWindow, PressedWidgetStillReceivesThePress)
{
    TargetScene scene;
    auto *pressed = new PressCounter;
    scene.window->rootWidget()->addChild(pressed);
    // This rectangle covers the point that onTarget() presses.
    pressed->setGeometry(50, 20, 60, 20);
    // The scene passes over items that do not accept the button, and then mousePressEvent() would
    // not run.
    pressed->setAcceptedMouseButtons(Qt::LeftButton);
    Follower f;
    f.setTarget(pressed);
    f.listenEvent(pressed, F::TargetViewportEvent);
    f.setHideFlags(F::ClickAtTarget);
    f.show();
    press(scene.viewport(), scene.onTarget());
    // Checked before runQueued(): the item gets the press during delivery, and the window hides
    // only afterwards.
    EXPECT_EQ(pressed->presses, 1);
    runQueued();
    EXPECT_TRUE(f.isHidden());
}

TEST(FollowWindow, AboutToHideVetoKeepsTheWindowAndAsksAgain)
{
    TargetScene scene;
    Follower f;
    f.setTarget(scene.target);
    f.listenEvent(scene.target, F::TargetViewportEvent);
    f.setHideFlags(F::ClickAtOther);
    f.show();
    int asked = 0;
    bool veto = true;
    // veto is captured by reference, so changing it later changes the answer of this same
    // connection.
    QObject::connect(&f, &F::aboutToHide, [&](F::HideFlag, bool *aborted) {
        ++asked;
        *aborted = veto;
    });
    press(scene.viewport(), scene.besideTarget());
    runQueued();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(asked, 1);

    veto = false;
    // A veto holds for one request only. The second press has to raise a new one, which brings the
    // count to 2.
    press(scene.viewport(), scene.besideTarget());
    runQueued();
    EXPECT_TRUE(f.isHidden());
    EXPECT_EQ(asked, 2);
}

// Receivers may delete the window instead of letting it hide or placing it themselves.
TEST(FollowWindow, ReceiverMayDeleteTheWindow)
{
    TargetScene scene;
    // The QPointer turns null when the window is destroyed, which is how the test sees the
    // deletion.
    QPointer<Follower> f = new Follower;
    f->setTarget(scene.target);
    f->listenEvent(scene.target, F::TargetViewportEvent);
    f->setHideFlags(F::ClickAtOther);
    f->show();
    // Deletes the sender in the middle of its own emission. Code that follows the emission in the
    // window must find out whether the object still exists before it touches a member.
    QObject::connect(f, &F::aboutToHide, [&] { delete f.data(); });
    press(scene.viewport(), scene.besideTarget());
    runQueued();
    EXPECT_TRUE(f.isNull());

    f = new Follower;
    f->setTarget(scene.target);
    // Here the signal comes straight from adjustGeometry(), so the window disappears underneath
    // the call made on the next line.
    QObject::connect(f, &F::aboutToAdjust, [&] { delete f.data(); });
    f->adjustGeometry();
    EXPECT_TRUE(f.isNull());
}

// Hiding along with the target takes both the TargetVisible listening and the HideAsTargetHidden
// flag; either one alone leaves the window shown.
TEST(FollowWindow, HiddenTargetHidesOnlyWhenListenedAndFlagged)
{
    struct Case {
        bool listen;
        F::HideFlags flags;
        bool hides;
    };
    const Case cases[] = {
        { true, F::HideAsTargetHidden, true },
        { true, F::ClickAtOther, false },
        { false, F::HideAsTargetHidden, false },
    };
    for (const Case &c : cases) {
        // Built anew for each case, since the case hides the target.
        TargetScene scene;
        Follower f;
        f.setTarget(scene.target);
        if (c.listen)
            f.listenEvent(scene.target, F::TargetVisible);
        f.setHideFlags(c.flags);
        f.show();
        int asked = 0;
        QObject::connect(&f, &F::aboutToHide, [&] { ++asked; });
        scene.target->hide();
        runQueued();
        EXPECT_EQ(f.isHidden(), c.hides) << "listen " << c.listen;
        // This kind of hiding is not announced: aboutToHide stays silent even in the row where the
        // window hides, so a receiver cannot veto it.
        EXPECT_EQ(asked, 0);
    }
}

TEST(FollowWindow, FollowsTheTargetAndTheParentWindow)
{
    TargetScene scene;
    auto *f = new Follower(scene.window.get());
    f->setTarget(scene.target);
    f->listenEvent(scene.target, F::TargetScenePosition);
    // QGraphicsItem reports changes of its scene position only while this flag is set, so
    // listening has to turn it on.
    EXPECT_TRUE(scene.target->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
    f->setWindowSize(100, 50);
    f->show();
    f->adjustGeometry();
    ASSERT_EQ(f->geometry(), QRect(180, 120, 100, 50));

    // The target moves inside its window: the notification arrives queued.
    scene.target->setPos(70, 30);
    EXPECT_EQ(f->geometry(), QRect(180, 120, 100, 50));
    runQueued();
    // The target went from (50, 20) to (70, 30), so the window shifts by the same (20, 10) from
    // (180, 120).
    EXPECT_EQ(f->geometry(), QRect(200, 130, 100, 50));

    // The window holding the target moves.
    scene.window->move(160, 90);
    runQueued();
    EXPECT_EQ(f->geometry(), QRect(210, 140, 100, 50));

    // Hidden, the window ignores both.
    f->hide();
    // These two moves put target and window back where they started. Had the hidden window
    // followed, it would be at (180, 120) again, so the unchanged (210, 140) shows that it did
    // not.
    scene.target->setPos(50, 20);
    scene.window->move(150, 80);
    runQueued();
    EXPECT_EQ(f->geometry(), QRect(210, 140, 100, 50));

    // Listening stops with the flags.
    f->listenEvent(scene.target, {});
    // An empty set of events ends the listening and takes the item flag off again.
    EXPECT_FALSE(scene.target->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
}

TEST(FollowWindow, DestroyedTargetLeavesTheWindowAlone)
{
    TargetScene scene;
    Follower f;
    f.setTarget(scene.target);
    f.listenEvent(scene.target, F::TargetViewportEvent | F::TargetVisible);
    f.setHideFlags(F::AlwaysHide);
    f.show();
    delete scene.target;
    // Keeps the scene helper from holding a pointer to the deleted item.
    scene.target = nullptr;
    // The window has to drop its target by itself, as nobody calls setTarget() again.
    EXPECT_EQ(f.target(), nullptr);
    f.setGeometry(10, 20, 100, 50);
    f.adjustGeometry();
    // This point lay inside the target's old rectangle. Even with AlwaysHide set, the press must
    // have no effect once the target is gone.
    press(scene.viewport(), QPoint(60, 30));
    runQueued();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.geometry(), QRect(10, 20, 100, 50));
}

TEST(FollowWindow, TargetOutsideEveryViewIsListenedToOnceShown)
{
    // No TargetScene is made here, so the application has to be asked for before the first widget
    // is constructed.
    followingTestApplication();
    QGraphicsScene offstage;
    auto *target = new KWidget;
    offstage.addItem(target);
    target->setGeometry(50, 20, 60, 20);

    Follower f;
    f.setTarget(target);
    // There is no viewport to watch yet, so the request has to be kept until the target appears in
    // a view.
    f.listenEvent(target, F::TargetViewportEvent);
    f.setHideFlags(F::ClickAtOther);
    f.setGeometry(10, 20, 100, 50);
    f.adjustGeometry(); // no view: no place on the screen
    EXPECT_EQ(f.geometry(), QRect(10, 20, 100, 50));

    // The target's scene gets a view; the next placement picks its viewport up.
    KWindow holder;
    holder.setGeometry(150, 80, 300, 200);
    // removeItem() hands ownership of the item back to the caller, which allows it to be added to
    // the other window.
    offstage.removeItem(target);
    holder.rootWidget()->addChild(target);
    target->setGeometry(50, 20, 60, 20);
    holder.show();
    // The screen position of the target is dependable only after the holder is really on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    f.show();
    f.adjustGeometry();
    EXPECT_EQ(f.geometry(), QRect(180, 120, 100, 50));
    // Far outside the target, which spans 50 to 110 across and 20 to 40 down, so the press counts
    // as ClickAtOther.
    press(holder.viewport(), QPoint(250, 150));
    runQueued();
    EXPECT_TRUE(f.isHidden());
}

TEST(FollowWindow, TargetsSharingAViewKeepTheirViewportFilter)
{
    TargetScene scene;
    auto *second = new KWidget;
    scene.window->rootWidget()->addChild(second);
    second->setGeometry(200, 100, 40, 40);
    Follower f;
    f.listenEvent(scene.target, F::TargetViewportEvent);
    f.listenEvent(second, F::TargetViewportEvent);
    // Both targets share one viewport, and Qt keeps an event filter only once per watched object.
    // Removing it for the second target without regard to the first would leave the first one
    // deaf.
    f.listenEvent(second, {});
    f.setTarget(scene.target);
    f.setHideFlags(F::ClickAtOther);
    f.show();
    press(scene.viewport(), scene.besideTarget());
    runQueued();
    EXPECT_TRUE(f.isHidden());
}

// The element name selects the class, and the attributes go through text conversion: flags are
// joined with a bar, and the offset is two numbers separated by a comma.
TEST(FollowWindow, CreatedByClassNameFromADescription)
{
    followingTestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("follow.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<uitree><KFollowWindow direction=\"RightCenter\" "
               "hideFlags=\"ClickAtTarget|TargetWindowResize\" offset=\"5,-3\" "
               "translucent=\"true\"/></uitree>");
    // Closing flushes the buffered text, so the loader finds the complete description.
    file.close();
    QPointer<KWindow> window = KXmlUI::windowFromFile(path);
    auto *f = qobject_cast<KFollowWindow *>(window.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->direction(), F::RightCenter);
    EXPECT_EQ(f->hideFlags(), F::ClickAtTarget | F::TargetWindowResize);
    EXPECT_EQ(f->posOffset(), QPointF(5, -3));
    EXPECT_TRUE(f->translucent());
    delete window;
}

TEST(FollowWindow, ClosingDestroysTheWindow)
{
    followingTestApplication();
    QPointer<Follower> f = new Follower;
    f->show();
    f->close();
    QCoreApplication::processEvents();
    // close() only posts the deletion, and processEvents() does not deliver DeferredDelete events
    // while no event loop is running. They have to be requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

} // namespace
