/*
 * Checks a widget with two pages that turns over to show one or the other. The fixture puts a
 * fresh widget in a scene and lets the event loop run once so that its state machine is in its
 * first state. Requests such as flip() and activate() take effect through that machine, so the
 * tests process events or wait before they look at the result. Progress is read from the widget's
 * animation group, its list of rotations and the visibility of its pages. Where an exact moment
 * matters, the group is paused and its time set by hand.
 */
#include "shapes_support.h"

#include "kflipwidget.h"
#include "klabel.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsTransform>
#include <QtWidgets/QGraphicsView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The hints a view is expected to have during a turn. They are compared for equality, so an extra
// or missing flag fails the test.
const QPainter::RenderHints smoothHints
    = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

class FlipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    void SetUp() override
    {
        // Owned by the scene from the next line on, so no test deletes it.
        flip = new KFlipWidget;
        scene.addItem(flip);
        flip->resize(300, 200);
        QCoreApplication::processEvents(); // the state machine enters its first state
    }

    // An index past the end gives a null pointer, because value() returns a default entry. Tests
    // that dereference the result rely on the three transformations being there.
    QGraphicsRotation *rotation(int index) const
    {
        return qobject_cast<QGraphicsRotation *>(flip->transformations().value(index));
    }
    QParallelAnimationGroup *group() const { return flip->findChild<QParallelAnimationGroup *>(); }
    // Paused does not count as settled. A turn that has been requested but not yet started does,
    // so wait for it to start before waiting for its end.
    bool settled() const { return group()->state() == QAbstractAnimation::Stopped; }
    // Both pages are checked, so a moment with both visible or both hidden counts as neither front
    // nor back.
    bool showsFront() const
    {
        return flip->frontPage()->isVisible() && !flip->backPage()->isVisible();
    }
    bool showsBack() const
    {
        return flip->backPage()->isVisible() && !flip->frontPage()->isVisible();
    }

    QGraphicsScene scene { 0, 0, 400, 300 };
    KFlipWidget *flip = nullptr;
};

// The order of the transformations is part of what is checked: two rotations about the y axis,
// then one about the x axis. Other tests read the turn's angle from the first.
TEST_F(FlipTest, ANewWidgetShowsItsFrontPage)
{
    EXPECT_TRUE(showsFront());
    ASSERT_EQ(flip->transformations().size(), 3);
    EXPECT_EQ(rotation(0)->axis(), QVector3D(0, 1, 0));
    EXPECT_EQ(rotation(1)->axis(), QVector3D(0, 1, 0));
    EXPECT_EQ(rotation(2)->axis(), QVector3D(1, 0, 0));
    EXPECT_EQ(rotation(0)->angle(), 0.0);
    EXPECT_EQ(flip->frontPage()->parentItem(), flip);
    EXPECT_EQ(flip->backPage()->parent(), flip);
}

TEST_F(FlipTest, ResizingPlacesThePagesAndTheRotationOrigins)
{
    flip->resize(300, 200);
    EXPECT_EQ(flip->frontPage()->geometry(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(flip->backPage()->geometry(), QRectF(0, 0, 300, 200));
    // The origins lie at the centre, 300 / 2 and 200 / 2, so the widget turns in place.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rotation(i)->origin(), QVector3D(150, 100, 0)) << i;
    // The back page is mirrored within its own width, so that the half turn reads it right.
    const QTransform back = flip->backPage()->transform();
    EXPECT_NEAR(back.map(QPointF(0, 0)).x(), 300, 1e-6);
    EXPECT_NEAR(back.map(QPointF(300, 50)).x(), 0, 1e-6);
    EXPECT_NEAR(back.map(QPointF(300, 50)).y(), 50, 1e-6);
}

// The group runs for 500 ms, and at 250 ms the angle is 90 degrees and the scale at its smallest,
// 0.7. The page swap is checked 10 ms to either side of that point.
TEST_F(FlipTest, PagesSwapHalfWayAndTheTurnEndsAtHalfACircleFullSize)
{
    flip->flip();
    QCoreApplication::processEvents();
    QParallelAnimationGroup *turn = group();
    ASSERT_EQ(turn->state(), QAbstractAnimation::Running);
    EXPECT_EQ(turn->duration(), 500);
    // Stops real time from moving the turn between the checks; from here only setCurrentTime()
    // does.
    turn->pause();

    turn->setCurrentTime(240);
    EXPECT_TRUE(showsFront());
    EXPECT_LT(rotation(0)->angle(), 90.0);
    turn->setCurrentTime(250);
    EXPECT_NEAR(flip->scale(), 0.7, 1e-9);
    EXPECT_NEAR(rotation(0)->angle(), 90.0, 1e-9);
    turn->setCurrentTime(260);
    EXPECT_TRUE(showsBack());
    EXPECT_GT(rotation(0)->angle(), 90.0);

    // Setting the time to the full duration ends the group even though it was paused, so it
    // reports Stopped.
    turn->setCurrentTime(500);
    EXPECT_TRUE(settled());
    EXPECT_TRUE(showsBack());
    EXPECT_EQ(rotation(0)->angle(), 180.0);
    EXPECT_EQ(flip->scale(), 1.0);

    // And back, in real time.
    flip->flip();
    // The start has to be seen first. flip() only asks for the turn, and waiting for settled()
    // straight away would succeed before anything had moved.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settled(); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 3000));
    EXPECT_TRUE(showsFront());
    EXPECT_EQ(rotation(0)->angle(), 0.0);
    EXPECT_EQ(flip->scale(), 1.0);
}

// The target of flip() depends on the page visible at the call, not on where a running turn is
// heading. At 100 of 500 ms the front still shows, so the second call emits activeBack again and
// the turn carries on to the back.
TEST_F(FlipTest, FlipDuringATurnNamesThePageVisibleThen)
{
    QSignalSpy toBack(flip, &KFlipWidget::activeBack);
    QSignalSpy toFront(flip, &KFlipWidget::activeFront);
    flip->flip();
    QCoreApplication::processEvents();
    group()->pause();
    group()->setCurrentTime(100);
    flip->flip(); // the front page is still visible: asks for the back again, which it has
    EXPECT_EQ(toBack.size(), 2);
    EXPECT_EQ(toFront.size(), 0);
    group()->resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 3000));
    EXPECT_TRUE(showsBack());
    // A signal that does not leave the present state does nothing.
    Q_EMIT flip->activeBack();
    QCoreApplication::processEvents();
    EXPECT_TRUE(settled());
}

// Three turns with one view: settings changed and restored, settings left alone because full
// updates were already on, and the view destroyed midway. The turns go to the back, to the front
// and to the back again, which is why the last check expects the back page.
TEST_F(FlipTest, TheViewRunsFullUpdatesWhileTurningAndGetsItsSettingsBack)
{
    // Held by a unique_ptr so that it can be destroyed in the middle of a turn while the scene
    // lives on.
    auto view = std::make_unique<QGraphicsView>(&scene);
    view->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    view->setRenderHints(QPainter::TextAntialiasing);
    flip->flip();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    EXPECT_EQ(view->renderHints(), smoothHints);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 3000));
    EXPECT_EQ(view->viewportUpdateMode(), QGraphicsView::MinimalViewportUpdate);
    EXPECT_EQ(view->renderHints(), QPainter::TextAntialiasing);

    // A view already in full update mode keeps its settings.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view->setRenderHints(QPainter::Antialiasing);
    flip->flip();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->renderHints(), QPainter::Antialiasing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 3000));
    EXPECT_EQ(view->renderHints(), QPainter::Antialiasing);
    EXPECT_EQ(view->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);

    // A view that goes away during a turn is not touched afterwards.
    view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    flip->flip();
    QCoreApplication::processEvents();
    view.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 3000));
    EXPECT_TRUE(showsBack());
}

// This widget is in no scene, so there is no view whose settings could be changed; the turn must
// still start and finish. Its own group is looked up, since group() belongs to the fixture's
// widget.
TEST_F(FlipTest, WithoutAViewTheTurnStillRuns)
{
    KFlipWidget lone;
    QCoreApplication::processEvents();
    lone.flip();
    QCoreApplication::processEvents();
    auto *turn = lone.findChild<QParallelAnimationGroup *>();
    ASSERT_EQ(turn->state(), QAbstractAnimation::Running);
    turn->setCurrentTime(500);
    EXPECT_TRUE(lone.backPage()->isVisible());
    EXPECT_FALSE(lone.frontPage()->isVisible());
}

// The page changes without an animation: the group is at rest as soon as the back shows, with the
// angle already at its end value. The request still goes through the event loop, hence the waits.
TEST_F(FlipTest, ActivateShowsAPageAtOnce)
{
    flip->activate(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsBack(); }, 1000));
    EXPECT_TRUE(settled());
    EXPECT_EQ(rotation(0)->angle(), 180.0);
    flip->activate(true);
    flip->activate(true); // a second call while the first waits changes nothing
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsFront(); }, 1000));
    EXPECT_EQ(rotation(0)->angle(), 0.0);
}

// Writing the property adds a label to both pages whatever the value, and it reads back as false.
// One call with true and one with false therefore leave two labels on each page.
TEST_F(FlipTest, EachExampleCallAddsALabelToEachPage)
{
    flip->setProperty("example", true);
    EXPECT_FALSE(flip->property("example").toBool());
    EXPECT_EQ(flip->frontPage()->layoutType(), KWidget::VBox);
    EXPECT_EQ(flip->frontPage()->margins(), QMargins(15, 15, 15, 15));
    flip->setUseExample(false);
    // Looks at direct child items and skips those that are not labels, so the count is not
    // disturbed by other children.
    const auto labelsOf = [](KWidget *page) {
        QList<KLabel *> labels;
        for (QGraphicsItem *child : page->childItems()) {
            if (auto *label = qobject_cast<KLabel *>(child->toGraphicsObject()))
                labels.append(label);
        }
        return labels;
    };
    const QList<KLabel *> front = labelsOf(flip->frontPage());
    const QList<KLabel *> back = labelsOf(flip->backPage());
    ASSERT_EQ(front.size(), 2);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(front.first()->text(), QStringLiteral("front-front-front"));
    EXPECT_EQ(back.first()->text(), QStringLiteral("back-back-back"));
    EXPECT_EQ(front.first()->backgroundColor(), QColor(255, 0, 0, 50));
    EXPECT_EQ(back.first()->backgroundColor(), QColor(255, 0, 255, 50));
}

} // namespace
