/*
 * Checks how two kinds of split container share their extent between panes and draggable bars,
 * comparing geometry with exact pixel values. The two-pane KSplitWidget stores changes and lays
 * out later from a timer event, so its tests call settle() before they read geometry, and value()
 * read earlier gives a position to which the limits have not been applied. The multi-pane
 * KSplitWidgetExt lays out at once when visible, so its tests read sizes straight after a resize
 * or a pointer move. Most expected numbers follow from one sum: panes plus bars, 3 pixels each by
 * default, equal the container's extent unless limits prevent it.
 */
#include "items_support.h"

#include "kframeitem.h"
#include "kspliter.h"
#include "ksplitwidget.h"
#include "ksplitwidgetext.h"
#include "kxmlui.h"

#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// Counts the timer events that reach the split widget.
class CountingSplit : public KSplitWidget {
public:
    int timerEvents = 0;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // The base class must still get the event, because its layout runs from there; counting
        // alone would leave the panes unplaced.
        ++timerEvents;
        KSplitWidget::timerEvent(event);
    }
};

// The bars of a multi-pane split widget (they have no meta-object of their own).
QList<KSpliter *> bars(const KSplitWidgetExt *split)
{
    // qobject_cast relies on a meta-object, hence dynamic_cast. childItems() follows stacking
    // order, not bar order, so callers pick or sort by number().
    QList<KSpliter *> found;
    for (QGraphicsItem *child : split->childItems()) {
        if (KSpliter *bar = dynamic_cast<KSpliter *>(child))
            found.append(bar);
    }
    return found;
}

KWidget *pane(qreal preferredWidth = 50, qreal preferredHeight = 50)
{
    KWidget *w = new KWidget;
    w->setPreferredSize(preferredWidth, preferredHeight);
    return w;
}

class SplitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // A split widget in the scene with two panes, at extent along its orientation.
    KSplitWidget *makeSplit(Qt::Orientation orientation, qreal extent, qreal cross = 100)
    {
        // The panes are made children of the split and then registered with addItem(). Each call
        // overwrites first and second, so they belong to the latest split.
        KSplitWidget *split = new KSplitWidget;
        scene.addItem(split);
        first = pane();
        second = pane();
        first->setParentItem(split);
        second->setParentItem(split);
        split->addItem(first);
        split->addItem(second);
        split->setOrientation(orientation);
        split->resize(
            orientation == Qt::Horizontal ? QSizeF(extent, cross) : QSizeF(cross, extent));
        return split;
    }
    // Runs the pending events, among them the timer event in which a KSplitWidget does its layout.
    static void settle() { QCoreApplication::processEvents(); }
    static qreal along(const KWidget *w, Qt::Orientation o)
    {
        return o == Qt::Horizontal ? w->size().width() : w->size().height();
    }
    static KFrameItem *bar(KSplitWidget *split)
    {
        return qobject_cast<KFrameItem *>(split->splitbar());
    }

    QGraphicsScene scene { 0, 0, 800, 600 };
    ScenePointer pointer { &scene };
    KWidget *first = nullptr;
    KWidget *second = nullptr;
};

TEST_F(SplitTest, NewSplitIsVerticalAndHalvesTheExtent)
{
    KSplitWidget *split = makeSplit(Qt::Vertical, 200, 80);
    EXPECT_EQ(split->orientation(), Qt::Vertical);
    settle();
    // With no value set, the bar goes to half of 200, and the second pane gets 200 - 100 - 3 = 97.
    // The bar's z value of 100 keeps it above panes at the default of 0.
    EXPECT_EQ(first->geometry(), QRectF(0, 0, 80, 100));
    EXPECT_EQ(bar(split)->geometry(), QRectF(0, 100, 80, 3));
    EXPECT_EQ(second->geometry(), QRectF(0, 103, 80, 97));
    EXPECT_EQ(split->value(), 100);
    EXPECT_EQ(bar(split)->zValue(), 100);
    EXPECT_EQ(bar(split)->cursor().shape(), Qt::SplitVCursor);

    // A third widget is not taken.
    KWidget *third = pane();
    split->addItem(third);
    // -1 asks for the half-way position and schedules a layout, so a third widget that had been
    // taken would disturb the numbers below. It got no parent, so the test has to delete it.
    split->setValue(-1);
    settle();
    EXPECT_EQ(third->parent(), nullptr);
    EXPECT_EQ(second->geometry(), QRectF(0, 103, 80, 97));
    delete third;
}

// Sizes run along the orientation, and a maximum of -1 means no limit. value is the expected bar
// position, secondExtent what is left for the second pane.
struct LimitCase {
    const char *name;
    int extent, leftTopMin, leftTopMax, rightBotMin, rightBotMax;
    int value, secondExtent;
};

// GoogleTest finds this overload by argument-dependent look-up and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitLimitTest : public SplitTest, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(SplitLimitTest, SettlesTheBar)
{
    const LimitCase c = GetParam();
    for (Qt::Orientation o : { Qt::Horizontal, Qt::Vertical }) {
        KSplitWidget *split = makeSplit(o, c.extent);
        split->setLeftTopMinSize(c.leftTopMin);
        split->setLeftTopMaxSize(c.leftTopMax);
        split->setRightBotMinSize(c.rightBotMin);
        split->setRightBotMaxSize(c.rightBotMax);
        settle();
        EXPECT_EQ(split->value(), c.value) << c.name;
        // The first pane ends where the bar starts, so its extent equals the value.
        EXPECT_EQ(along(first, o), qMax(c.value, 0)) << c.name;
        EXPECT_EQ(along(second, o), c.secondExtent) << c.name;
        delete split;
    }
}

// The bar starts at half and is then limited. A right/bottom maximum of 60 gives 200 - 60 - 3 =
// 137, and a minimum of 120 gives 200 - 120 - 3 = 77. When limits conflict the first pane's win:
// with extent 20 it keeps its 15, and the second gets 20 - 15 - 3 = 2 despite its minimum of 10.
// With extent 10 the remainder would be -8, which becomes 0. Tests are named by index because the
// case names contain spaces and slashes, which test names may not.
INSTANTIATE_TEST_SUITE_P(Limits, SplitLimitTest,
    ::testing::Values(LimitCase { "no limits", 200, 0, -1, 0, -1, 100, 97 },
        LimitCase { "left/top maximum", 200, 0, 50, 0, -1, 50, 147 },
        LimitCase { "left/top maximum wins over right/bottom", 200, 0, 50, 0, 60, 50, 147 },
        LimitCase { "right/bottom maximum", 200, 0, -1, 0, 60, 137, 60 },
        LimitCase { "right/bottom minimum", 200, 0, -1, 120, -1, 77, 120 },
        LimitCase { "too little room", 20, 15, -1, 10, -1, 15, 2 },
        // The second pane would be negative; it is clamped to nothing.
        LimitCase { "extent below the first minimum", 10, 15, -1, 0, -1, 15, 0 }),
    [](const ::testing::TestParamInfo<LimitCase> &info) { return std::to_string(info.index); });

TEST_F(SplitTest, ChangesBeforeTheEventLoopCauseOneLayout)
{
    CountingSplit *split = new CountingSplit;
    scene.addItem(split);
    split->resize(100, 200);
    QCoreApplication::processEvents();
    // The layouts caused by the set-up have run by now, so the counter covers only the changes
    // that follow.
    split->timerEvents = 0;

    split->setValue(40);
    split->setSplitBarSize(5);
    split->setOrientation(Qt::Horizontal);
    // The new value can be read at once, before the layout that moves the bar.
    EXPECT_EQ(split->value(), 40);
    settle();
    EXPECT_EQ(split->timerEvents, 1);
    EXPECT_EQ(bar(split)->geometry(), QRectF(40, 0, 5, 200));
    EXPECT_EQ(bar(split)->cursor().shape(), Qt::SplitHCursor);

    // Limits alone move nothing until something schedules a layout.
    split->setLeftTopMinSize(60);
    settle();
    EXPECT_EQ(split->value(), 40);
    // One pixel more is enough to schedule the layout, which raises 40 to the minimum of 60.
    split->resize(101, 200);
    settle();
    EXPECT_EQ(split->value(), 60);
}

TEST_F(SplitTest, DraggingClampsToTheEndsAndThenToTheLimits)
{
    KSplitWidget *split = makeSplit(Qt::Horizontal, 300, 100);
    split->setPos(10, 10);
    split->setLeftTopMinSize(20);
    split->setRightBotMinSize(30);
    settle();
    ASSERT_EQ(split->value(), 150);

    // Grabbed off the leading edge: the edge jumps to the pointer.
    pointer.press(QPointF(10 + 151, 50));
    // The press is at local x 151, one pixel into the bar, which covers 150 to 153. The split
    // widget itself grabs the mouse, not its bar.
    EXPECT_EQ(scene.mouseGrabberItem(), split);
    pointer.move(QPointF(10 + 200, 50), Qt::LeftButton);
    settle();
    // 200 and not 199: the one pixel between the bar's edge and the point of the press is not
    // kept.
    EXPECT_EQ(split->value(), 200);
    EXPECT_EQ(first->size().width(), 200);
    EXPECT_EQ(second->size().width(), 97);

    pointer.move(QPointF(0, 50), Qt::LeftButton);
    // Scene x 0 is local -10. The move itself clamps to the range 0 to 300, and the pane limits
    // follow in the next layout, which lifts 0 to 20.
    EXPECT_EQ(split->value(), 0);
    settle();
    EXPECT_EQ(split->value(), 20);

    pointer.move(QPointF(700, 50), Qt::LeftButton);
    // Local 690 is clamped to 300, and the layout then makes room for the second pane's 30 and the
    // bar's 3, giving 267.
    EXPECT_EQ(split->value(), 300);
    settle();
    EXPECT_EQ(split->value(), 300 - 30 - 3);
    pointer.release(QPointF(700, 50));

    // A press beside the bar is not taken.
    pointer.press(QPointF(10 + 5, 50));
    EXPECT_NE(scene.mouseGrabberItem(), split);
    pointer.release(QPointF(10 + 5, 50));
}

TEST_F(SplitTest, DestroyedPaneIsSkipped)
{
    KSplitWidget *split = makeSplit(Qt::Horizontal, 200);
    delete first;
    // The fixture's first pointer dangles from here on, so the test looks at the bar and second
    // alone. Their places do not depend on the missing pane: 50 + 3 = 53, and 200 - 53 = 147.
    split->setValue(50);
    settle();
    EXPECT_EQ(bar(split)->geometry(), QRectF(50, 0, 3, 100));
    EXPECT_EQ(second->geometry(), QRectF(53, 0, 147, 100));
    // The container still owns the other pane and the bar; deleting it is clean.
    delete split;
}

TEST_F(SplitTest, DescriptionStylesTheBarThroughItsProperty)
{
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    // The dotted attribute splitbar.frameType goes through the splitbar property to the bar object
    // and sets frameType there.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KSplitWidget objectName=\"split\" orientation=\"Horizontal\" value=\"30\" "
        "splitbarSize=\"6\" splitbar.frameType=\"StretchH\">"
        "<KWidget objectName=\"a\"/><KWidget objectName=\"b\"/></KSplitWidget></uitree>",
        holder));
    KSplitWidget *split = holder->findChild<KSplitWidget *>(QStringLiteral("split"));
    ASSERT_NE(split, nullptr);
    split->resize(120, 40);
    settle();
    EXPECT_EQ(bar(split)->frameType(), KFrameItem::StretchH);
    EXPECT_EQ(split->findChild<KWidget *>(QStringLiteral("a"))->geometry(), QRectF(0, 0, 30, 40));
    // The bar takes 30 to 36, which leaves 120 - 36 = 84 for the second pane.
    EXPECT_EQ(split->findChild<KWidget *>(QStringLiteral("b"))->geometry(), QRectF(36, 0, 84, 40));
    EXPECT_EQ(split->layoutType(), KWidget::None);
}

// --- Multi-pane split widget

class SplitExtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // Panes are also collected in the fixture, across calls: after a split with two, the next
    // one's panes start at index 2. A width of 0 skips the resize, so that a test can set limits
    // first.
    KSplitWidgetExt *makeSplit(std::initializer_list<qreal> widths, qreal width = 0)
    {
        KSplitWidgetExt *split = new KSplitWidgetExt;
        scene.addItem(split);
        for (qreal w : widths) {
            panes.append(pane(w, 30));
            split->addItem(panes.last());
        }
        if (width > 0)
            split->resize(width, 40);
        return split;
    }
    // Lists the panes in the order they were made, which need not be their order in the split. A
    // deleted pane has to be taken out of the list before this is called.
    QList<qreal> widths() const
    {
        QList<qreal> result;
        for (const KWidget *w : panes)
            result.append(w->geometry().width());
        return result;
    }

    QGraphicsScene scene { 0, 0, 800, 600 };
    ScenePointer pointer { &scene };
    QList<KWidget *> panes;
};

TEST_F(SplitExtTest, SpreadsResizesInProportion)
{
    KSplitWidgetExt *split = makeSplit({ 100, 50 }, 303);
    // 201 + 3 + 99 = 303, so the second widget starts at 204. Two widgets have a single bar, and
    // the size query for bar 1 therefore returns false.
    EXPECT_EQ(widths(), QList<qreal>({ 201, 99 }));
    int w = 0, h = 0;
    ASSERT_TRUE(split->getSpliterPreferredSize(0, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_FALSE(split->getSpliterPreferredSize(1, w, h));
    EXPECT_EQ(split->itemByIndex(1)->geometry().x(), 204);

    // Shares of 21 (20.1 rounded away from zero), then the 9 that remain.
    split->resize(333, 40);
    // The 30 new pixels are shared by present width: 30 * 201 / 300 = 20.1 for the first widget.
    EXPECT_EQ(widths(), QList<qreal>({ 222, 108 }));
    EXPECT_EQ(panes.at(1)->geometry(), QRectF(225, 0, 108, 40));
}

TEST_F(SplitExtTest, WidgetsAtTheirLimitsTakeNoPart)
{
    // The first is at its maximum already: the second takes all of it.
    KSplitWidgetExt *split = makeSplit({ 100, 50 });
    panes.at(0)->setMaximumWidth(100);
    split->resize(303, 40);
    // 303 less the bar and the first widget's 100 leaves 200.
    EXPECT_EQ(widths(), QList<qreal>({ 100, 200 }));

    // All at their maximum: the rest of the row stays empty.
    panes.at(1)->setMaximumWidth(200);
    split->resize(400, 40);
    // 100 + 3 + 200 uses 303 of the 400, and the other 97 go to nobody.
    EXPECT_EQ(widths(), QList<qreal>({ 100, 200 }));

    // No size to share in proportion: nothing grows.
    KSplitWidgetExt *empty = makeSplit({ 0, 0 }, 200);
    EXPECT_EQ(panes.at(2)->geometry().width(), 0);
    EXPECT_EQ(panes.at(3)->geometry().width(), 0);
    delete empty;
    delete split;
}

TEST_F(SplitExtTest, InsertionAndRemovalKeepBarsBetweenWidgets)
{
    KSplitWidgetExt *split = makeSplit({ 50, 50 }, 200);
    KWidget *extra = pane(50, 30);
    split->insertItem(extra, 2); // past the last widget
    // The insertion was refused: the last widget is at 1, so index 2 leaves the count at 2 and
    // extra without a parent.
    EXPECT_EQ(split->itemCount(), 2);
    EXPECT_EQ(extra->parentItem(), nullptr);
    split->insertItem(extra, 0);
    EXPECT_EQ(split->itemIndex(extra), 0);
    EXPECT_EQ(split->itemIndex(panes.at(0)), 1);
    // The split itself and a widget it already holds are both turned down, which keeps the count
    // at 3.
    split->insertItem(split, -1);
    split->insertItem(extra, -1);
    EXPECT_EQ(split->itemCount(), 3);

    ASSERT_EQ(bars(split).size(), 2);
    // Removing the first widget deletes the bar after it, the one made for it.
    KSpliter *barAfterFirst = nullptr;
    for (KSpliter *b : bars(split)) {
        if (b->number() == 1)
            barAfterFirst = b;
    }
    ASSERT_NE(barAfterFirst, nullptr);
    EXPECT_EQ(barAfterFirst->geometry().left(), extra->geometry().right());
    // No events run between the removal and the check, so a null pointer shows that the bar is
    // deleted within removeItem() and not later.
    const QPointer<KFrameItem> watched(barAfterFirst);
    split->removeItem(extra);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(split->itemCount(), 2);
    // A removed widget stays a visible child of the split, though it is no longer laid out. The
    // remaining two move up to x 0 and fill the 200 again.
    EXPECT_EQ(extra->parentItem(), split);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_EQ(panes.at(0)->geometry().x(), 0);
    EXPECT_EQ(panes.at(0)->geometry().width() + 3 + panes.at(1)->geometry().width(), 200);

    // Removing a later widget deletes the bar before it; a deleted widget goes the same way.
    delete panes.takeLast();
    EXPECT_EQ(split->itemCount(), 1);
    EXPECT_TRUE(bars(split).isEmpty());
    EXPECT_EQ(panes.at(0)->geometry().width(), 200);
    split->removeItem(5);
    EXPECT_EQ(split->itemCount(), 1);
    delete extra;
}

TEST_F(SplitExtTest, BarSettingsApplyToLaterBars)
{
    KSplitWidgetExt *split = makeSplit({ 50, 50 });
    // The first bar was made in makeSplit() and keeps its size of 3, its lack of an image and its
    // horizontal cursor and frame type. The bar made by the addItem() below takes the new
    // settings.
    split->setSplitBarSize(6);
    split->setSplitBarImage(QStringLiteral(":/image/theme/hslider_bkg.png"));
    split->setOrientation(Qt::Vertical);
    split->addItem(pane(50, 30));
    QList<KSpliter *> made = bars(split);
    ASSERT_EQ(made.size(), 2);
    // Child order does not tell which bar came first, so the bars are sorted by number before they
    // are told apart by position.
    std::sort(made.begin(), made.end(),
        [](const KSpliter *a, const KSpliter *b) { return a->number() < b->number(); });

    EXPECT_EQ(made.at(0)->preferredSize(), QSizeF(3, 3));
    EXPECT_EQ(made.at(0)->frameCount(), 0);
    EXPECT_EQ(made.at(0)->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(made.at(0)->frameType(), KFrameItem::StretchHMiddle);
    EXPECT_EQ(made.at(1)->preferredSize(), QSizeF(6, 6));
    EXPECT_EQ(made.at(1)->frameCount(), 1);
    EXPECT_EQ(made.at(1)->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(made.at(1)->frameType(), KFrameItem::StretchVMiddle);

    // Without images: light, dark and light lines along the bar.
    made.at(0)->setGeometry(0, 0, 3, 10);
    QImage image(3, 10, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled before painting. The bar is 3 pixels
    // wide, which makes each line exactly one column.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    made.at(0)->paint(&painter, nullptr);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(0, 5)), QColor(200, 200, 200));
    EXPECT_EQ(QColor(image.pixel(1, 5)), QColor(100, 100, 100));
    EXPECT_EQ(QColor(image.pixel(2, 5)), QColor(200, 200, 200));
}

TEST_F(SplitExtTest, DraggingABarTakesFromTheNearestWidgetsWithinTheirLimits)
{
    KSplitWidgetExt *split = makeSplit({ 100, 100, 100 }, 306);
    ASSERT_EQ(widths(), QList<qreal>({ 100, 100, 100 }));
    // The row is 3 * 100 + 2 * 3 = 306, with the second bar at 203 to 206. These maxima let the
    // first widget grow by 20 and the second by 4.
    panes.at(0)->setMaximumWidth(120);
    panes.at(1)->setMaximumWidth(104);
    QSignalSpy splits(split, &KSplitWidgetExt::splited);

    // Right by 10: the widget just left of the bar grows by 4, the one before it by 6.
    pointer.press(QPointF(204.5, 20));
    pointer.move(QPointF(214.5, 20), Qt::LeftButton);
    EXPECT_EQ(widths(), QList<qreal>({ 106, 104, 90 }));
    ASSERT_EQ(splits.count(), 1);
    // The second bar is reported as 3, while the first bar of a row has number 1, so this is not a
    // plain count of bars.
    EXPECT_EQ(splits.at(0).at(0).toInt(), 3);
    EXPECT_EQ(splits.at(0).at(1).toPointF(), QPointF(214.5, 20));

    // Past the limit the bar stops, and coming back it waits until the pointer crosses it.
    pointer.move(QPointF(300, 20), Qt::LeftButton);
    // Growth ends at 20 + 4 = 24, so the bar rests at 227 however far the pointer goes, and the
    // third widget keeps 100 - 24 = 76.
    EXPECT_EQ(widths(), QList<qreal>({ 120, 104, 76 }));
    pointer.move(QPointF(280, 20), Qt::LeftButton);
    EXPECT_EQ(widths(), QList<qreal>({ 120, 104, 76 }));
    // The move to 280 changed no width but was announced all the same: three moves, three signals.
    EXPECT_EQ(splits.count(), 3);
    pointer.move(QPointF(200, 20), Qt::LeftButton);
    // The step from 280 to 200 crosses the bar, and its full 80 is applied: 104 - 80 = 24 and 76 +
    // 80 = 156. The nearest widget can give it all, so the first stays at 120.
    EXPECT_EQ(widths(), QList<qreal>({ 120, 24, 156 }));
    pointer.release(QPointF(200, 20));

    // After the release moves drag nothing.
    pointer.move(QPointF(100, 20));
    EXPECT_EQ(widths(), QList<qreal>({ 120, 24, 156 }));
    EXPECT_EQ(splits.count(), 4);
}

TEST_F(SplitExtTest, SettingOneWidgetsExtentTakesFromItsNeighbours)
{
    KSplitWidgetExt *split = makeSplit({ 100, 100, 100 }, 306);
    panes.at(2)->setMinimumWidth(80);
    // The widget after it gives 20, the one before it the other 10.
    EXPECT_TRUE(split->setItemPrefferredSize(panes.at(1), 130));
    EXPECT_EQ(widths(), QList<qreal>({ 90, 130, 80 }));
    // The 10 that come free go to the widget after it, 80 to 90. The first widget does not get
    // back the 10 it gave before.
    EXPECT_TRUE(split->setItemPrefferredSize(panes.at(1), 120));
    EXPECT_EQ(widths(), QList<qreal>({ 90, 120, 90 }));
    // False says that nothing changed: here the extent is 120 already, and below the widget is not
    // part of the split.
    EXPECT_FALSE(split->setItemPrefferredSize(panes.at(1), 120));
    KWidget stranger;
    EXPECT_FALSE(split->setItemPrefferredSize(&stranger, 10));
}

TEST_F(SplitExtTest, ColumnsAndHiddenInsertion)
{
    KSplitWidgetExt *split = new KSplitWidgetExt(Qt::Vertical);
    scene.addItem(split);
    EXPECT_TRUE(split->hasContent());
    split->resize(60, 103);
    split->hide();
    split->addItem(pane(10, 50));
    split->addItem(pane(10, 50));
    // Laid out only once shown.
    EXPECT_EQ(split->itemByIndex(1)->geometry(), QRectF(0, 0, 10, 50));
    split->show();
    // 50 + 3 + 50 = 103 fills the height exactly, so the layout on showing leaves the heights
    // alone, widens both from 10 to 60 and moves the second below the bar.
    EXPECT_EQ(split->itemByIndex(0)->geometry(), QRectF(0, 0, 60, 50));
    EXPECT_EQ(split->itemByIndex(1)->geometry(), QRectF(0, 53, 60, 50));
}

TEST_F(SplitExtTest, DestroyingTheContainerWithLiveWidgetsIsClean)
{
    // Widgets that are its children and one that lives elsewhere.
    KSplitWidgetExt *split = makeSplit({ 40, 40 }, 100);
    KWidget *outside = new KWidget;
    scene.addItem(outside);
    split->addItem(outside);
    // Both parents are cleared without telling the split through removeItem(), so the split no
    // longer owns this widget when it is deleted. The widget must survive that, and its own
    // deletion afterwards must not reach back to the split.
    outside->setParentItem(nullptr);
    outside->setParent(nullptr);
    delete split;
    // These widgets were children of the split and died with it, so their pointers are dropped.
    panes.clear();
    delete outside;

    KSplitWidgetExt *loaded = nullptr;
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    ASSERT_TRUE(
        KXmlUI::widgetFromMemory("<uitree><KSplitWidgetExt objectName=\"ext\">"
                                 "<KWidget/><KWidget/><KWidget/></KSplitWidgetExt></uitree>",
            holder));
    loaded = holder->findChild<KSplitWidgetExt *>(QStringLiteral("ext"));
    ASSERT_NE(loaded, nullptr);
    // itemCount() counts the widgets, not the bars made between them.
    EXPECT_EQ(loaded->itemCount(), 3);
    delete holder;
}

} // namespace
