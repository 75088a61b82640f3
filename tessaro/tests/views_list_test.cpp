/*
 * Exercises a scrolling list that keeps widgets only for the rows in view, covering layout, scroll
 * range, selection, mouse and wheel input, model changes and creation from XML. The fixture's list
 * is 200 high with 20 pixel rows, and most expected numbers follow from that. Tests change the
 * list or its model, call settle(), then read live rows, the scroll bar or the list's private
 * data; where settle() is left out, the effect must be immediate. Events go through the scene, so
 * hit testing and mouse grabbing take part.
 */
#include "views_support.h"

#include "kcommonlistmodel.h"
#include "kscrollbar.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list of width 100 and height 200 in a scene of its own, rows of 20 pixels by default.
class ListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewsTestApplication(); }

    void SetUp() override
    {
        list = new ProbeList;
        scene.addItem(list);
        list->resize(100, 200);
        settle();
    }
    void TearDown() override { delete list; }

    void fill(int rows)
    {
        list->setItemsText(rowTexts(rows));
        settle();
    }
    void scrollTo(qreal value)
    {
        // Needs a scroll bar, so fill the list beyond its height first: bar() can be null on a
        // list that never overflowed.
        bar()->setValue(value);
        settle();
    }
    KScrollBar *bar() const { return qobject_cast<KScrollBar *>(list->verticalScrollBar()); }
    // The row must be live, since the widget is used without a null check.
    QString liveText(int row) const { return list->live(row)->itemText(); }
    // Both ends are included, so range(0, 2) gives 0, 1, 2.
    QList<int> range(int from, int to) const
    {
        QList<int> rows;
        for (int i = from; i <= to; ++i)
            rows.append(i);
        return rows;
    }
    // Counts pooled, hidden widgets as well as live ones, which is why it can exceed the size of
    // liveRows().
    int rowWidgets() const { return int(rowWidgetsOf(list).size()); }

    QGraphicsScene scene;
    ProbeList *list = nullptr;
};

TEST_F(ListTest, LiveRowsFollowTheScrollPosition)
{
    fill(100);
    ASSERT_NE(bar(), nullptr);
    // 100 rows of 20 make 2000 pixels; taking off the 200 visible ones and adding 10 of slack
    // gives 1810.
    EXPECT_EQ(bar()->maximum(), 2000 - 200 + 10);

    struct Case {
        qreal scroll;
        int first;
        qreal firstTop;
    };
    // At 1000 row 49 ends exactly at the top edge and row 60 starts exactly at the bottom one.
    for (const Case &c : { Case { 1000, 50, 0 }, Case { 1010, 50, -10 }, Case { 0, 0, 0 },
             Case { 1810, 90, -10 } }) {
        scrollTo(c.scroll);
        // A row starting exactly at the bottom edge counts as live, hence eleven rows. At 1010 the
        // view spans 1010 to 1210, so row 50 sits at -10 and row 60, starting at 1200, is the
        // last. At 1810 the sum would be 100, so it is capped at row 99.
        const int last = qMin(c.first + 10, 99);
        EXPECT_EQ(list->liveRows(), range(c.first, last)) << c.scroll;
        EXPECT_EQ(list->d()->firstIndex, c.first) << c.scroll;
        EXPECT_EQ(list->live(c.first)->geometry().top(), c.firstTop) << c.scroll;
        EXPECT_EQ(liveText(c.first), QString::number(c.first)) << c.scroll;
        EXPECT_EQ(liveText(last), QString::number(last)) << c.scroll;
    }
}

TEST_F(ListTest, ScrollBarAppearsOnlyWhenRowsOverflow)
{
    fill(10);
    // Ten rows fill the 200 pixels exactly, which is not yet an overflow. The bar may be absent or
    // merely hidden.
    EXPECT_TRUE(bar() == nullptr || !bar()->isVisible());
    EXPECT_EQ(list->d()->contentRect.width(), 100);
    EXPECT_EQ(list->live(0)->geometry().width(), 100);

    fill(11);
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    // Once the bar shows, rows give up 18 of their 100 pixels.
    EXPECT_EQ(list->live(0)->geometry().width(), 82);
    EXPECT_EQ(bar()->minimum(), 0);
    // Eleven rows make 220 pixels, minus 200 visible, plus the slack of 10.
    EXPECT_EQ(bar()->maximum(), 30);
    EXPECT_EQ(
        bar()->geometry(), QRectF(100 - bar()->frameThickness(), 0, bar()->frameThickness(), 200));

    // Back to a list that fits: the bar hides and its value returns with the rows to the top.
    scrollTo(30);
    fill(5);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(list->live(0)->geometry().top(), 0);
}

TEST_F(ListTest, LongListsUseAboutAScreenfulOfRowWidgets)
{
    auto *model = static_cast<KCommonListModel *>(list->model());
    QSignalSpy inserts(model, &KAbstractListModel::itemsInserted);
    // Collects the insertions so that the commit reports them all in a single itemsInserted signal
    // instead of 10000.
    model->batchInsert();
    for (int i = 0; i < 10000; ++i)
        list->addItem(QString::number(i));
    EXPECT_EQ(model->batchCommit(), 10000);
    EXPECT_EQ(inserts.count(), 1);
    settle();

    int most = 0;
    // Mixes small steps, jumps in both directions and the far end, 10000 * 20 - 200 + 10 = 199810,
    // so that recycling is tested where no old row stays in view.
    for (qreal value : { 0.0, 7.0, 99999.0, 50000.0, 123456.0, 199810.0, 20.0 }) {
        scrollTo(value);
        EXPECT_LE(list->liveRows().size(), 11) << value;
        most = qMax(most, rowWidgets());
        const int first = list->d()->firstIndex;
        // Integer division gives the row under the top edge: 99999 / 20 is 4999, partly scrolled
        // out.
        EXPECT_EQ(first, int(value) / 20) << value;
        EXPECT_EQ(liveText(first), QString::number(first)) << value;
    }
    // Eleven live rows plus at most three pooled widgets, measured as the peak over all the jumps.
    EXPECT_LE(most, 11 + 3);
}

TEST_F(ListTest, EmptiedModelPoolsThreeWidgetsAndDeletesTheRest)
{
    fill(50);
    scrollTo(300);
    // QPointer becomes null when its widget is deleted, so the survivors can be counted later
    // without touching freed memory.
    std::vector<QPointer<KListItem>> widgets;
    for (KListItem *item : rowWidgetsOf(list))
        widgets.emplace_back(item);
    // At 300 the live rows are 15 to 25, and the widgets from the first screen were reused for
    // them rather than added to.
    ASSERT_EQ(widgets.size(), 11u);

    list->removeAll();
    settle();
    EXPECT_TRUE(list->d()->items.isEmpty());
    EXPECT_EQ(list->d()->firstIndex, 0);
    int alive = 0;
    for (const auto &item : widgets) {
        if (item) {
            ++alive;
            EXPECT_FALSE(item->isVisible());
        }
    }
    EXPECT_EQ(alive, 3);

    // The pooled widgets come back first.
    fill(3);
    // Three rows need exactly the three survivors. A new widget could not match, because the
    // entries of deleted ones are null.
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(std::find(widgets.begin(), widgets.end(), list->live(row)), widgets.end());
}

TEST_F(ListTest, PressesReportInOrder)
{
    fill(11);
    std::vector<std::string> log;
    QObject::connect(list, &KListWidget::indexChanged,
        [&](int i) { log.push_back("indexChanged " + std::to_string(i)); });
    QObject::connect(list, &KListWidget::itemClicked, [&](int i, Qt::MouseButton b) {
        log.push_back("itemClicked " + std::to_string(i) + " " + std::to_string(int(b)));
    });
    QObject::connect(list, &KListWidget::clicked,
        [&](Qt::MouseButton b) { log.push_back("clicked " + std::to_string(int(b))); });
    QObject::connect(list, &KListWidget::itemDbClicked, [&](int i, Qt::MouseButton b) {
        log.push_back("itemDbClicked " + std::to_string(i) + " " + std::to_string(int(b)));
    });

    sceneClick(&scene, QPointF(10, 45));
    EXPECT_EQ(list->live(2)->backgroundColor(), QColor(250, 250, 176));
    // Row 2 is already selected, so only itemClicked is logged. The right button on row 0 then
    // shows that any row press, not just a left one, moves the selection here.
    sceneClick(&scene, QPointF(10, 45), Qt::RightButton);
    sceneClick(&scene, QPointF(10, 5), Qt::RightButton);
    EXPECT_EQ(list->live(2)->backgroundColor(), QColor(255, 255, 255));
    EXPECT_EQ(list->live(0)->backgroundColor(), QColor(250, 250, 176));
    // The strip between the rows and the narrower bar belongs to no row.
    sceneClick(&scene, QPointF(83, 45));
    // Sent without a press before it, so it adds only itemDbClicked for row 3 and leaves row 0
    // selected.
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(10, 65));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 65));

    // The trailing numbers are Qt button values, 1 for left and 2 for right. A selection change is
    // reported before the click that caused it, and a press outside the rows gives clicked instead
    // of itemClicked.
    const std::vector<std::string> expected { "indexChanged 2", "itemClicked 2 1",
        "itemClicked 2 2", "indexChanged 0", "itemClicked 0 2", "clicked 1", "itemDbClicked 3 1" };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(list->selectIndex(), 0);

    // Below the last row of a short list.
    log.clear();
    fill(3);
    // Three rows end at 60, so y 150 hits none. The press still reports clicked, while the double
    // click reports nothing.
    sceneClick(&scene, QPointF(10, 150));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(10, 150));
    EXPECT_EQ(log, std::vector<std::string> { "clicked 1" });
}

// A list whose own mouse handlers record what reaches them.
using HandlerList = MouseRecordingView<ProbeList>;

TEST(ListMouse, WidgetHandlersSeePressesAndTheListStillGrabsTheMouse)
{
    // This test does not use the fixture, so it must create the application itself before any
    // graphics item and delete the list at the end.
    viewsTestApplication();
    QGraphicsScene scene;
    auto *list = new HandlerList;
    scene.addItem(list);
    list->resize(100, 200);
    list->setItemsText(rowTexts(5));
    settle();
    QSignalSpy changed(list, &KListWidget::indexChanged);
    QSignalSpy doubled(list, &KListWidget::itemDbClicked);

    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(10, 45));
    // The scene sends a release to the mouse grabber, so without the grab the list would never
    // record it.
    EXPECT_EQ(scene.mouseGrabberItem(), list);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 45));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(10, 45));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 45));

    EXPECT_EQ(list->seen,
        QStringList({ QStringLiteral("press"), QStringLiteral("release"), QStringLiteral("double"),
            QStringLiteral("release") }));
    // The single press selected row 2, since 45 / 20 is 2. The double click lands on the same row
    // and must not report a change again.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list->selectIndex(), 2);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).toInt(), 2);
    delete list;
}

TEST_F(ListTest, SelectionSettersIgnoreWhatChangesNothing)
{
    fill(5);
    QSignalSpy changed(list, &KListWidget::indexChanged);
    // Valid rows are 0 to 4, so these lie just below, just above and far beyond the range.
    for (int index : { -1, 5, 99 })
        list->setSelectIndex(index);
    EXPECT_EQ(changed.count(), 0);
    list->setSelectIndex(4);
    list->setSelectIndex(4);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list->property("index").toInt(), 4);
    settle();
    EXPECT_EQ(list->live(4)->backgroundColor(), QColor(250, 250, 176));

    list->clearSelected();
    EXPECT_EQ(list->selectIndex(), -1);
    list->setSelectIndex(1);
    list->setItemsText(QStringLiteral("a|b"));
    EXPECT_EQ(list->selectIndex(), -1);
    // The two signals belong to selecting 4 and then 1. Neither clearSelected() nor replacing the
    // texts emits one, although both reset the index to -1.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ListTest, SelectionAndRowsFollowModelChanges)
{
    fill(5);
    list->setSelectIndex(2);
    settle();
    QSignalSpy changed(list, &KListWidget::indexChanged);

    // The selection belongs to the row, not to its number: inserting above moves it from 2 to 3,
    // and removing row 1 brings it back to 2.
    list->insertItem(0, QString(), QStringLiteral("new"), QVariant());
    settle();
    EXPECT_EQ(list->selectIndex(), 3);
    EXPECT_EQ(liveText(0), QStringLiteral("new"));
    EXPECT_EQ(liveText(3), QStringLiteral("2"));
    EXPECT_EQ(list->live(3)->backgroundColor(), QColor(250, 250, 176));

    list->removeItem(1);
    settle();
    EXPECT_EQ(list->selectIndex(), 2);
    EXPECT_EQ(liveText(1), QStringLiteral("1"));

    // Removes the selected row itself, which leaves nothing selected instead of passing the
    // selection to a neighbour.
    list->removeItem(QStringLiteral("2"));
    settle();
    EXPECT_EQ(list->selectIndex(), -1);
    EXPECT_EQ(list->itemsText(), QStringLiteral("new|1|3|4"));
    EXPECT_EQ(liveText(2), QStringLiteral("3"));
    EXPECT_EQ(list->liveRows(), range(0, 3));
    // Index shifts and the loss of the selected row are both silent, so code that stores the index
    // cannot rely on this signal for model changes.
    EXPECT_EQ(changed.count(), 0);
}

// A model whose rows change in place and move, reported the way such models report it.
class EditableModel : public KAbstractListModel {
public:
    QStringList texts;
    int count() const override { return int(texts.size()); }
    QMap<Qt::ItemDataRole, QVariant> data(int index) const override
    {
        return { { Qt::DisplayRole, texts.value(index) } };
    }
    // The index must exist. The text is stored before the signal goes out, so a receiver that
    // reads the row back gets the new value.
    void change(int index, const QString &text)
    {
        texts[index] = text;
        emit itemsChanged(index, 1, { Qt::DisplayRole });
    }
    // The target is the row's final position, as in QList::move: moving 0 to 2 turns a, B, c into
    // B, c, a.
    void move(int from, int to)
    {
        texts.move(from, to);
        emit itemsMoved(from, to, 1);
    }
};

TEST_F(ListTest, SetModelLaysOutAtOnceAndKeepsTheCallersModel)
{
    auto *own = static_cast<KCommonListModel *>(list->model());
    EditableModel editable;
    editable.texts = QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };

    // Returns the model that was in use before, and the rows are checked without settle() because
    // the new model must be laid out at once.
    EXPECT_EQ(list->setModel(&editable), own);
    EXPECT_EQ(list->liveRows(), range(0, 2));
    EXPECT_EQ(liveText(1), QStringLiteral("b"));

    list->setSelectIndex(0);
    // An in-place change must reach the live widget during the signal, so again there is no
    // settle() before the check.
    editable.change(1, QStringLiteral("B"));
    EXPECT_EQ(liveText(1), QStringLiteral("B"));
    editable.move(0, 2);
    settle();
    EXPECT_EQ(list->selectIndex(), 2);
    EXPECT_EQ(liveText(0), QStringLiteral("B"));
    EXPECT_EQ(liveText(2), QStringLiteral("a"));

    // The forwarding operations still address the list's own model.
    list->addItem(QStringLiteral("own"));
    EXPECT_EQ(own->count(), 1);
    // The added text went into the list's own model, so the view still counts the three rows of
    // the model on show.
    EXPECT_EQ(list->count(), 3);

    QPointer<KCommonListModel> ownGuard(own);
    // Must happen while editable still exists. The list takes its own model down with it but
    // leaves the caller's alone. Resetting the pointer makes the delete in TearDown harmless.
    delete list;
    list = nullptr;
    EXPECT_TRUE(ownGuard.isNull());
    EXPECT_EQ(editable.count(), 3);
}

TEST_F(ListTest, ListWithoutModelActsEmpty)
{
    KListWidget plain;
    plain.resize(100, 200);
    settle();
    EXPECT_EQ(plain.count(), 0);
    EXPECT_EQ(plain.findOneIndexByText(QString()), -1);
    plain.setSelectIndex(0);
    EXPECT_EQ(plain.selectIndex(), -1);

    auto *model = new KCommonListModel;
    model->setItemsText(QStringLiteral("x|y|x"));
    plain.setModel(model);
    EXPECT_EQ(plain.findAllIndexByText(QStringLiteral("x")), (QList<int> { 0, 2 }));
    EXPECT_EQ(plain.indexOfText(QStringLiteral("y")), 1);
    QVariant out;
    // Row 1 exists and row 7 does not, yet both answer false: this list has no row class that
    // handles actions.
    EXPECT_FALSE(plain.tryToSetAction(1, 0, QVariant(), out));
    EXPECT_FALSE(plain.tryToSetAction(7, 0, QVariant(), out));

    // A model deleted under the view leaves it empty.
    delete model;
    settle();
    EXPECT_EQ(plain.count(), 0);
    // Only pooled widgets may remain once the model is gone, and the pool holds three at most.
    EXPECT_TRUE(rowWidgetsOf(&plain).size() <= 3);
}

TEST_F(ListTest, ShrinkingRangeClampsTheScrollPosition)
{
    fill(100);
    scrollTo(1810);
    auto *model = static_cast<KCommonListModel *>(list->model());
    // Each removal takes the first row away while the view rests at the far end. The 50 rows left
    // give 1000 - 200 + 10 = 810, so the value must come down from 1810; row 40 starts at 800 and
    // shows at -10.
    for (int i = 0; i < 50; ++i)
        model->removeItem(0);
    settle();
    EXPECT_EQ(bar()->maximum(), 810);
    EXPECT_EQ(bar()->value(), 810);
    EXPECT_EQ(list->d()->firstIndex, 40);
    EXPECT_EQ(list->live(40)->geometry().top(), -10);
}

TEST_F(ListTest, TallSelectedRowPushesTheRowsBelow)
{
    list->setItemHeight(20, 40);
    fill(100);
    list->setSelectIndex(50);
    settle();
    // 99 rows of 20 plus the selected one of 40.
    EXPECT_EQ(list->itemsHeight(), 2020);
    scrollTo(1000);
    EXPECT_EQ(list->d()->firstIndex, 50);
    EXPECT_EQ(list->live(50)->geometry(), QRectF(0, 0, 82, 40));
    EXPECT_EQ(list->live(51)->geometry().top(), 40);
    // The tall row uses the space of two, so row 59 starts at 40 + 8 * 20 = 200, right on the
    // bottom edge, and is the last live one.
    EXPECT_EQ(list->liveRows(), range(50, 59));

    // Pressing another row moves the extra height with the selection.
    sceneClick(&scene, QPointF(10, 45));
    // The press at y 45 hit row 51, which spanned 40 to 60. Row 50 shrinks to 20, so row 51 moves
    // up to 20 while growing to 40.
    settle();
    EXPECT_EQ(list->live(50)->geometry().height(), 20);
    EXPECT_EQ(list->live(51)->geometry(), QRectF(0, 20, 82, 40));
}

TEST_F(ListTest, WheelScrollsOnlyAListThatOverflows)
{
    auto wheel = [&](int delta) {
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setScenePos(QPointF(10, 10));
        event.setDelta(delta);
        QCoreApplication::sendEvent(&scene, &event);
        settle();
    };
    fill(100);
    // One wheel step of -120 then scrolls down by 40 pixels, which is two rows.
    bar()->setDeltaFactor(40);
    wheel(-120);
    EXPECT_EQ(list->d()->scrollValue, 40);
    EXPECT_EQ(list->d()->firstIndex, 2);

    fill(3);
    // The same step on three rows must do nothing, as they fit and there is no range to move in.
    wheel(-120);
    EXPECT_EQ(list->d()->scrollValue, 0);
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(ListTest, DescriptionBuildsACommonList)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<uitree>\n"
                           "<KWindow objectName=\"w\">\n"
                           "<KCommonListWidget objectName=\"list\" fixSize=\"120,100\" "
                           "itemsText=\"one|two|three\" index=\"1\" itemMargins=\"2,1,2,1\"/>\n"
                           "</KWindow>\n</uitree>\n";
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(xml, nullptr));
    ASSERT_TRUE(window);
    // The window owns this widget, so the pointer is good only as long as the window lives.
    auto *common = window->rootWidget()->findChild<KCommonListWidget *>(QStringLiteral("list"));
    ASSERT_NE(common, nullptr);
    settle();
    EXPECT_EQ(common->property("itemsText").toString(), QStringLiteral("one|two|three"));
    EXPECT_EQ(common->selectIndex(), 1);
    EXPECT_EQ(common->itemMargins(), QMargins(2, 1, 2, 1));
    QList<KListItem *> rows;
    // Skips hidden widgets, which may be pooled and bound to no row.
    for (KListItem *item : rowWidgetsOf(common)) {
        if (item->isVisible())
            rows.append(item);
    }
    // The child order need not match the row order, so the widgets are sorted by index before
    // their texts are compared.
    std::sort(rows.begin(), rows.end(),
        [](KListItem *a, KListItem *b) { return a->index() < b->index(); });
    QStringList shown;
    for (KListItem *item : rows) {
        shown.append(item->itemText());
        EXPECT_EQ(item->geometry().top(), item->index() * 20);
    }
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }));

    // Setting a null text still leaves one row; removeAll() is what really empties the list.
    common->setItemsText(QString());
    EXPECT_EQ(common->count(), 1);
    common->removeAll();
    EXPECT_EQ(common->itemsText(), QString());
}

} // namespace
