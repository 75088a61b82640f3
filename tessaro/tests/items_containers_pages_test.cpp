/*
 * Drives a stacked page widget and a tab bar in a live graphics scene and checks which pages show,
 * which tabs are checked and which signals come out. PagesTest owns the scene and the pointer that
 * clicks in it, and TabTest derives from it to reuse both. The first test joins the parts: a click
 * on a tab emits indexSelected, a connection made by the XML description passes it to
 * setCurrentIndex, and a timed slide swaps the pages. Slides and automatic switching take real
 * time, so those tests let the event loop run between a call and its check.
 */
#include "items_support.h"

#include "kstackedwidget.h"
#include "ktabitem.h"
#include "ktabwidget.h"
#include "kxmlui.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

class PagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // A stacked widget of n pages named page0.., 200 x 100, in the scene, constructed.
    KStackedWidget *makeStack(int n, int index = -1)
    {
        KStackedWidget *stack = new KStackedWidget;
        scene.addItem(stack);
        for (int i = 0; i < n; ++i) {
            KWidget *page = new KWidget;
            page->setObjectName(QStringLiteral("page%1").arg(i));
            stack->addItem(page);
        }
        stack->resize(200, 100);
        // The index is set before construct(), which has to settle on a page. With the default of
        // -1 the stack comes up on page 0, and several tests rely on that.
        stack->setCurrentIndex(index);
        stack->construct();
        return stack;
    }
    // The indices of the visible pages.
    static std::string visiblePages(const KStackedWidget *stack)
    {
        // Gives one digit per visible page in list order, so pages 0 and 2 give "02"; this reads
        // well up to ten pages. A page of a hidden stack counts as hidden too.
        std::string shown;
        for (int i = 0; i < stack->count(); ++i) {
            if (stack->widgetAt(i)->isVisible())
                shown += char('0' + i);
        }
        return shown;
    }

    QGraphicsScene scene { 0, 0, 800, 600 };
    ScenePointer pointer { &scene };
};

TEST_F(PagesTest, TabBarInADescriptionSlidesThePageIn)
{
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "<KTabWidget objectName=\"tabs\" objectArgument=\"\" layout=\"HBox\">"
        "  <KTabItem fixSize=\"60,20\"/><KTabItem fixSize=\"60,20\"/><KTabItem fixSize=\"60,20\"/>"
        "</KTabWidget>"
        "<KStackedWidget objectName=\"pages\" effect=\"SlideInOut\">"
        "  <ui:event object=\"tabs\" signal=\"indexSelected(int)\" slot=\"setCurrentIndex(int)\"/>"
        "  <KWidget/><KWidget/><KWidget/>"
        "</KStackedWidget>"
        "</uitree>",
        holder));
    KTabWidget *tabs = holder->findChild<KTabWidget *>(QStringLiteral("tabs"));
    KStackedWidget *pages = holder->findChild<KStackedWidget *>(QStringLiteral("pages"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(tabs->itemCount(), 3);
    ASSERT_EQ(pages->count(), 3);
    // The tabs are 60 wide in a row, so the third covers 120 to 180 and the click at x 150 hits
    // it. The pages start at y 30, below the 20 high bar, and so do not cover the tabs.
    tabs->resize(180, 20);
    tabs->activateLayout();
    pages->setPos(0, 30);
    pages->resize(200, 100);
    EXPECT_EQ(visiblePages(pages), "0");

    QElapsedTimer clock;
    pointer.click(QPointF(150, 10));
    clock.start();
    EXPECT_EQ(tabs->selectIndex(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);
    KWidget *incoming = pages->widgetAt(2);
    KWidget *outgoing = pages->widgetAt(0);

    // Half-way: both pages show, the new one coming in from the right.
    QTest::qWait(150);
    // A slow machine may sleep past the end of the slide, so the mid-way checks run only while
    // less than 280 ms have gone by.
    if (clock.elapsed() < 280) {
        EXPECT_EQ(visiblePages(pages), "02");
        EXPECT_GT(incoming->x(), 0);
        EXPECT_LT(incoming->x(), 200);
        EXPECT_LT(outgoing->x(), 0);
        EXPECT_GT(outgoing->x(), -200);
        // The two pages move as one strip: with the outgoing page at -80, its right edge and the
        // incoming page's left edge are both at 120.
        EXPECT_EQ(outgoing->x() + 200, incoming->x());
    }
    QTRY_VERIFY_WITH_TIMEOUT(visiblePages(pages) == "2", 2000);
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_EQ(incoming->pos(), QPointF(0, 0));
    EXPECT_EQ(outgoing->pos(), QPointF(0, 0));

    // Back to the first tab: the first page comes in from the left.
    pointer.click(QPointF(30, 10));
    QTest::qWait(100);
    // The names date from the first slide. Here outgoing is page 0, which enters from negative x,
    // and incoming is page 2, which leaves to the right.
    EXPECT_LT(outgoing->x(), 0);
    EXPECT_GT(incoming->x(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(visiblePages(pages) == "0", 2000);
    delete holder;
}

TEST_F(PagesTest, DescriptionIndexChoosesTheFirstPage)
{
    // The attribute text starts with a space because it is pasted straight after the closing quote
    // of objectName. An empty one leaves the index out, and page 0 shows.
    struct Case {
        const char *attribute;
        int index;
        std::string shown;
    };
    // An index past the last page is bounded to it.
    for (const Case &c :
        { Case { "", 0, "0" }, Case { " index=\"1\"", 1, "1" }, Case { " index=\"7\"", 2, "2" } }) {
        KWidget *holder = new KWidget;
        scene.addItem(holder);
        const QByteArray xml = QByteArray("<uitree><KStackedWidget objectName=\"s\"") + c.attribute
            + "><KWidget/><KWidget/><KWidget/></KStackedWidget></uitree>";
        ASSERT_TRUE(KXmlUI::widgetFromMemory(xml, holder));
        KStackedWidget *stack = holder->findChild<KStackedWidget *>(QStringLiteral("s"));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->currentIndex(), c.index) << c.attribute;
        EXPECT_EQ(visiblePages(stack), c.shown) << c.attribute;
        delete holder;
    }
}

TEST_F(PagesTest, IndexThatNamesNoPageIsOnlyStored)
{
    KStackedWidget *stack = makeStack(3, 1);
    EXPECT_EQ(visiblePages(stack), "1");
    // Set at run time, an index past the end is kept as given, unlike in a description, where 7
    // becomes 2. So currentIndex() can say 5 while page 1 is still the visible one.
    stack->setCurrentIndex(5);
    EXPECT_EQ(stack->currentIndex(), 5);
    EXPECT_EQ(visiblePages(stack), "1");
    stack->setCurrentIndex(-1);
    EXPECT_EQ(visiblePages(stack), "1");
    // Without a slide the swap is immediate.
    stack->setCurrentIndex(2);
    EXPECT_EQ(visiblePages(stack), "2");
    stack->setCurrentWidget(stack->widgetAtByName(QStringLiteral("page0")));
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_EQ(stack->widgetAtByName(QStringLiteral("none")), nullptr);
    EXPECT_EQ(stack->widgetAt(3), nullptr);
    EXPECT_EQ(stack->layout(), nullptr);
}

TEST_F(PagesTest, PagesAreInsertedResizedAndDropped)
{
    KStackedWidget *stack = makeStack(2);
    KWidget *last = new KWidget;
    // A negative index appends, and the return value is the position taken: 2, behind the two
    // existing pages. The stack becomes both item parent and QObject parent of the page.
    EXPECT_EQ(stack->insertWidget(-7, last), 2);
    EXPECT_EQ(last->parentItem(), stack);
    EXPECT_EQ(last->parent(), stack);
    KWidget *front = new KWidget;
    EXPECT_EQ(stack->insertWidget(0, front), 0);
    // The index does not follow the page it named: it stays 0, which is now front, while page0 has
    // moved to 1.
    EXPECT_EQ(stack->currentIndex(), 0);

    stack->resize(150, 80);
    for (int i = 0; i < stack->count(); ++i) {
        EXPECT_EQ(stack->widgetAt(i)->geometry(), QRectF(0, 0, 150, 80)) << i;
        EXPECT_EQ(stack->widgetAt(i)->fixSize(), QSizeF(150, 80)) << i;
    }

    // Removal leaves parentage and visibility alone; a deleted page leaves the list.
    stack->removeItem(front);
    EXPECT_EQ(stack->count(), 3);
    EXPECT_EQ(front->parentItem(), stack);
    stack->removeItem(9);
    EXPECT_EQ(stack->count(), 3);
    // The list is now page0, page1, last. Deleting page1 moves last from 2 to 1 without a call to
    // removeItem().
    delete stack->widgetAt(1);
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->widgetAt(1), last);
}

TEST_F(PagesTest, AutoSwitchKeepsOneSwitchPending)
{
    KStackedWidget *stack = makeStack(3);
    stack->hide();
    stack->setInterval(300);
    stack->setAutoSwitch(true);
    // Hidden, it schedules nothing.
    QTest::qWait(450);
    EXPECT_EQ(stack->currentIndex(), 0);

    QElapsedTimer clock;
    clock.start();
    // Showing and turning on are both chances to schedule a switch. If they added up, several
    // would come due together and the index would run past 1 within the wait.
    for (int i = 0; i < 4; ++i) {
        stack->show();
        stack->setAutoSwitch(true);
        stack->hide();
    }
    stack->show();
    QTest::qWait(450);
    // One switch, however often it was turned on and shown.
    if (clock.elapsed() < 580) {
        // With an interval of 300 ms one switch falls inside the 450 ms wait and the next is due
        // near 600. After 580 the second may have happened already, so the check is skipped.
        EXPECT_EQ(stack->currentIndex(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 2, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 0, 2000);
    EXPECT_EQ(visiblePages(stack), "0");

    // A switch already scheduled still happens once hidden, and then no further one.
    stack->hide();
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 1, 2000);
    // Longer than the interval, so a further switch would have come due by the end of this wait.
    QTest::qWait(450);
    EXPECT_EQ(stack->currentIndex(), 1);
}

TEST_F(PagesTest, DestroyingDuringASlideIsClean)
{
    KStackedWidget *stack = makeStack(3);
    stack->setEffectType(KStackedWidget::SlideInOut);
    stack->setCurrentIndex(1);
    EXPECT_EQ(visiblePages(stack), "01");
    // A QPointer goes null when its object is destroyed, which shows that the stack takes its
    // pages with it.
    QPointer<KWidget> page = stack->widgetAt(1);
    QTest::qWait(50);
    delete stack;
    EXPECT_TRUE(page.isNull());
    // Lets the event loop run after the deletion, so a slide step still aimed at the stack would
    // surface here and not in a later test.
    QTest::qWait(20);
}

// --- Tab bar

class TabTest : public PagesTest {
protected:
    KTabWidget *makeBar(int n)
    {
        KTabWidget *bar = new KTabWidget;
        scene.addItem(bar);
        for (int i = 0; i < n; ++i) {
            KTabItem *tab = new KTabItem;
            // Tabs are placed by hand, tab i covering 60 * i to 60 * i + 60, so a click at x 150
            // finds tab 2 without a layout pass. Calling construct() is left to the tests.
            tab->setGeometry(60 * i, 0, 60, 20);
            bar->addItem(tab);
        }
        return bar;
    }
    static std::string checkedTabs(const KTabWidget *bar)
    {
        std::string checked;
        for (int i = 0; i < bar->itemCount(); ++i) {
            if (bar->itemOfIndex(i)->hasChecked())
                checked += char('0' + i);
        }
        return checked;
    }
};

TEST_F(TabTest, StoredIndexIsCheckedAtConstructionWithoutSignals)
{
    KTabWidget *bar = new KTabWidget;
    scene.addItem(bar);
    // There are no tabs yet, so 1 can only be stored. The spy is attached after this call and
    // therefore counts what construct() emits.
    bar->setSelectIndex(1);
    QSignalSpy indices(bar, &KTabWidget::indexSelected);
    // Children that reach the bar without addItem are picked up too.
    for (int i = 0; i < 3; ++i)
        new KTabItem(bar);
    bar->construct();
    EXPECT_EQ(bar->itemCount(), 3);
    EXPECT_EQ(checkedTabs(bar), "1");
    EXPECT_EQ(indices.count(), 0);
}

TEST_F(TabTest, ClickSelectsAndAnnounces)
{
    KTabWidget *bar = makeBar(3);
    bar->construct();
    std::string order;
    // Both slots append to one string, which records the order of the signals as well as their
    // arguments: the tab is announced before its index.
    QObject::connect(bar, &KTabWidget::tabSelected,
        [&](KTabItem *tab) { order += "tab" + std::to_string(bar->indexOfItem(tab)); });
    QObject::connect(bar, &KTabWidget::indexSelected,
        [&](int index) { order += " index" + std::to_string(index); });
    pointer.click(QPointF(150, 10));
    EXPECT_EQ(order, "tab2 index2");
    EXPECT_EQ(checkedTabs(bar), "2");
    EXPECT_EQ(bar->selectIndex(), 2);

    order.clear();
    bar->setSelectIndex(0);
    EXPECT_EQ(order, "tab0 index0");
    EXPECT_EQ(checkedTabs(bar), "0");
    bar->setSelectIndex(0);
    EXPECT_EQ(order, "tab0 index0");

    // Off the end: stored only. Negative: all unchecked, silently.
    bar->setSelectIndex(7);
    EXPECT_EQ(bar->selectIndex(), 7);
    EXPECT_EQ(checkedTabs(bar), "0");
    bar->setSelectIndex(-1);
    EXPECT_EQ(checkedTabs(bar), "");
    EXPECT_EQ(order, "tab0 index0");
}

TEST_F(TabTest, RemovedOrDeletedTabsLeaveTheList)
{
    KTabWidget *bar = makeBar(3);
    bar->setSelectIndex(2);
    KTabItem *first = bar->itemOfIndex(0);
    bar->removeItem(first);
    EXPECT_EQ(bar->itemCount(), 2);
    EXPECT_EQ(bar->indexOfItem(first), -1);
    // Removal does not adjust the selected index. It stays 2 although the two remaining tabs are
    // at 0 and 1, so itemOfIndex(2) is null.
    EXPECT_EQ(bar->selectIndex(), 2);
    EXPECT_EQ(bar->itemOfIndex(2), nullptr);
    delete bar->itemOfIndex(1);
    EXPECT_EQ(bar->itemCount(), 1);

    // A tab that is not the bar's child leaves the list when it is deleted.
    KTabItem *loose = new KTabItem;
    bar->addTabItem(loose);
    EXPECT_EQ(bar->itemCount(), 2);
    delete loose;
    EXPECT_EQ(bar->itemCount(), 1);
    // Clicking a removed tab changes nothing.
    first->setGeometry(0, 100, 60, 20);
    pointer.click(QPointF(30, 110));
    EXPECT_EQ(bar->selectIndex(), 2);
    // Deleted before the bar, so this holds whether or not the bar is still its parent.
    delete first;
    delete bar;
}

TEST_F(TabTest, ShortImageListsExpandToEightStates)
{
    struct Case {
        QString given;
        QString expanded;
    };
    // Two names give four copies of each. Three put the first at places 1 and 4, the second at 2
    // and 3, and the third in the last four. Six double the third and the sixth. The other lengths
    // here stay as given. An empty name counts as a name, so "|b" becomes four empty names and
    // four b.
    const Case cases[] = {
        { "a|b", "a|a|a|a|b|b|b|b" },
        { "a|b|c", "a|b|b|a|c|c|c|c" },
        { "a|b|c|d|e|f", "a|b|c|c|d|e|f|f" },
        { "a", "a" },
        { "a|b|c|d", "a|b|c|d" },
        { "a|b|c|d|e", "a|b|c|d|e" },
        { "a|b|c|d|e|f|g", "a|b|c|d|e|f|g" },
        { "a|b|c|d|e|f|g|h", "a|b|c|d|e|f|g|h" },
        { "|b", "||||b|b|b|b" },
    };
    KTabItem tab;
    for (const Case &c : cases) {
        tab.setProperty("imagePath", c.given);
        EXPECT_EQ(tab.property("imagePath").toString(), c.expanded) << c.given.toStdString();
    }

    KTabItem fresh;
    EXPECT_EQ(fresh.frameType(), KFrameItem::GridFour);
    EXPECT_TRUE(fresh.acceptHover());
    EXPECT_TRUE(fresh.acceptClick());
    EXPECT_EQ(fresh.frameCount(), 9);
    EXPECT_FALSE(fresh.currentPixmap().isNull());
}

} // namespace
