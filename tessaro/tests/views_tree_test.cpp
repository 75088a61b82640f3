/*
 * Drives the tree view with synthetic mouse and wheel events in a graphics scene, then compares
 * the flat row list, the live row widgets, the selection and the emitted signals with what the
 * small sample tree must give. Node changes go to the model first, and the view catches up later,
 * so the tests call settle() between a change and the check of its rows. Geometry checks rest on
 * rows 20 high and 16 of indent per depth. The painting tests at the end compare single rows pixel
 * by pixel with images drawn by hand.
 */
#include "paint_support.h"
#include "views_support.h"

#include "kcommontreemodel.h"
#include "kcommontreewidget.h"
#include "kcommontreewidget_p.h"
#include "kscrollbar.h"
#include "ktreeitem.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Ids = QList<qint64>;

// A common tree that shows its private part to the tests.
class ProbeTree : public KCommonTreeWidget {
public:
    // The cast is unchecked and relies on kd_ptr holding a KTreeWidgetPrivate.
    KTreeWidgetPrivate *d() const { return static_cast<KTreeWidgetPrivate *>(kd_ptr); }
    // Gives null for an id without a live row widget, whether the node is hidden, scrolled out of
    // view or not in the model at all.
    KTreeItem *live(qint64 id) const { return d()->items.value(id); }
    // Also unchecked: usable only while the tree's model is a KCommonTreeModel.
    KCommonTreeModel *common() const { return static_cast<KCommonTreeModel *>(model()); }
};

// Counts the row widgets that are child items of the tree, in use or kept as spares, so the result
// can exceed the size of the items map. Children of other kinds, such as the scroll bar, fail the
// cast and add nothing.
int rowWidgets(const KTreeWidget *tree)
{
    int n = 0;
    for (QGraphicsItem *child : tree->childItems())
        n += qobject_cast<KTreeItem *>(child->toGraphicsObject()) ? 1 : 0;
    return n;
}

// A branched tree of 100 by 100 in a scene of its own: X holds X1 (holding X2) and X3; Y
// follows X at the top level.
class TreeTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, and so before its scene member is
    // constructed.
    static void SetUpTestSuite() { viewsTestApplication(); }

    void SetUp() override
    {
        tree = new ProbeTree;
        scene.addItem(tree);
        tree->resize(100, 100);
        tree->setTreeStyle(KTreeWidget::HasBranch);
        x = tree->addChild(tree->nodeRoot(), QStringLiteral("X"));
        x1 = tree->addChild(x, QStringLiteral("X1"));
        x2 = tree->addChild(x1, QStringLiteral("X2"));
        x3 = tree->addChild(x, QStringLiteral("X3"));
        y = tree->addChild(tree->nodeRoot(), QStringLiteral("Y"));
        settle();
    }
    // The scene owns the tree once it is added; deleting the tree first takes it out of the scene,
    // so the scene's own destructor doesn't delete it again.
    void TearDown() override { delete tree; }

    // The rows in display order, including those scrolled out of view; children of collapsed nodes
    // are absent.
    Ids rows() const { return tree->d()->nodeList; }
    // Rows are 20 high; the branch mark column of a row at depth d spans 16 (d - 1) .. 16 d.
    QPointF branchOf(int row, int depth) const { return { 16.0 * depth - 8, 20.0 * row + 10 }; }
    // x = 90 is right of every mark column used here, as the deepest one, at depth 3, ends at 48.
    // Row 1 gives y = 30, the middle of 20 .. 40.
    QPointF textOf(int row) const { return { 90, 20.0 * row + 10 }; }

    QGraphicsScene scene;
    ProbeTree *tree = nullptr;
    qint64 x = 0, x1 = 0, x2 = 0, x3 = 0, y = 0;
};

TEST_F(TreeTest, BranchClicksAndDoubleClicksExpandAndCollapse)
{
    // Nodes start collapsed, so only the top level has rows.
    EXPECT_EQ(rows(), (Ids { x, y }));
    QSignalSpy expanded(tree, &KTreeWidget::itemExpanded);
    QSignalSpy collapsed(tree, &KTreeWidget::itemCollapsed);
    QSignalSpy changed(tree, &KTreeWidget::indexChanged);

    // Hits (8, 10), the middle of the mark column of X in row 0.
    sceneClick(&scene, branchOf(0, 1));
    settle();
    EXPECT_EQ(rows(), (Ids { x, x1, x3, y }));
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_EQ(expanded.at(0).at(0).value<qint64>(), x);
    // A click on the mark toggles the node without selecting it; -1 stands for no selection.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tree->selectNode(), -1);

    // A double click on the row's text toggles too.
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, textOf(1));
    settle();
    EXPECT_EQ(rows(), (Ids { x, x1, x2, x3, y }));
    // X2 is row 2, so its top is 2 * 20 = 40; at depth 3 its left margin is 3 * 16 = 48.
    EXPECT_EQ(tree->live(x2)->geometry().top(), 40);
    EXPECT_EQ(tree->live(x2)->margins().left(), 48);

    // A leaf's mark column adds it to the set; its rows stay.
    sceneClick(&scene, branchOf(2, 3));
    settle();
    EXPECT_TRUE(tree->hasExpanded(x2));
    EXPECT_EQ(rows(), (Ids { x, x1, x2, x3, y }));

    // Closing X takes out the rows of its whole subtree, including X2 under the still expanded X1,
    // yet only one collapse is reported.
    sceneClick(&scene, branchOf(0, 1));
    settle();
    EXPECT_EQ(rows(), (Ids { x, y }));
    EXPECT_EQ(collapsed.count(), 1);
    // Y moves up from row 4 to row 1.
    EXPECT_EQ(tree->live(y)->geometry().top(), 20);

    QSignalSpy dbl(tree, &KTreeWidget::itemDbClicked);
    tree->setDoubleClickedAsCollapsedOrExpanded(false);
    // Row 1 is Y by now, since the rows between X and Y are gone.
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, textOf(1));
    settle();
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).value<qint64>(), y);
    EXPECT_EQ(rows(), (Ids { x, y }));
}

TEST_F(TreeTest, PressesSelectAndRemovalClearsTheSelection)
{
    QSignalSpy changed(tree, &KTreeWidget::indexChanged);
    QSignalSpy clicked(tree, &KTreeWidget::itemClicked);
    // Separate spies can't tell which signal came first, so both handlers append to one list.
    QStringList order;
    QObject::connect(tree, &KTreeWidget::indexChanged, [&] { order << QStringLiteral("index"); });
    QObject::connect(tree, &KTreeWidget::itemClicked, [&] { order << QStringLiteral("click"); });
    sceneClick(&scene, textOf(1));
    EXPECT_EQ(order, (QStringList { QStringLiteral("index"), QStringLiteral("click") }));
    EXPECT_EQ(tree->selectNode(), y);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    // Pressing the selected row again is still a click, but no change of index.
    sceneClick(&scene, textOf(1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 2);

    QSignalSpy empty(tree, &KTreeWidget::clicked);
    // The two rows end at y = 40, so this point is inside the tree but on no row.
    sceneClick(&scene, { 50, 90 });
    EXPECT_EQ(empty.count(), 1);

    // A collapsed child is no row and cannot be selected.
    tree->setSelectNode(x1);
    EXPECT_EQ(tree->selectNode(), y);
    tree->setSelectNode(x);
    EXPECT_EQ(tree->selectNode(), x);
    // The changes are to Y and to X; the refused selection of X1 adds none.
    EXPECT_EQ(changed.count(), 2);

    // X holds the selection, so removing it leaves none rather than moving the selection to Y.
    tree->removeNode(x);
    settle();
    EXPECT_EQ(tree->selectNode(), -1);
    EXPECT_EQ(rows(), Ids { y });
}

TEST_F(TreeTest, CollapsingKeepsAHiddenSelectionAndWheelScrolls)
{
    tree->setExpandedNode(x);
    settle();
    tree->setSelectNode(x3);
    settle();
    tree->setCollapsedNode(x);
    settle();
    EXPECT_EQ(rows(), (Ids { x, y }));
    // A node without a row can't be newly selected, but one that was selected while visible stays
    // so when its parent closes.
    EXPECT_EQ(tree->selectNode(), x3);

    tree->setExpandedNode(x);
    tree->setExpandedNode(x1);
    for (int i = 0; i < 10; ++i)
        tree->addChild(y, QString::number(i));
    tree->setExpandedNode(y);
    settle();
    // X, X1, X2, X3 and Y plus the ten children of Y: 300 of height in a tree 100 high, so there
    // is something to scroll.
    ASSERT_EQ(rows().size(), 15);
    // Built by hand and sent to the scene, which looks for the item under the scene position; the
    // point must therefore lie inside the tree. The negative delta scrolls towards the end.
    QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
    wheel.setScenePos({ 50, 50 });
    wheel.setDelta(-120);
    wheel.setOrientation(Qt::Vertical);
    QCoreApplication::sendEvent(&scene, &wheel);
    settle();
    // The distance of one wheel step is left open. The check below holds for any distance: with a
    // scroll of 30 and first row 1, that row's top would be 20 - 30 = -10.
    EXPECT_GT(tree->d()->scrollValue, 0);
    const int first = tree->d()->firstIndex;
    EXPECT_EQ(tree->live(rows().at(first))->geometry().top(), 20 * first - tree->d()->scrollValue);
}

TEST_F(TreeTest, LiveRowsAreVirtualisedAndSparesPoolAtMostFour)
{
    // Batching makes the model report the 40 nodes once, at the commit, rather than one by one.
    tree->common()->batchInsert();
    for (int i = 0; i < 40; ++i)
        tree->addChild(0, QString::number(i));
    tree->common()->batchCommit();
    settle();
    // The 40 new nodes plus X and Y, whose children stay hidden.
    ASSERT_EQ(rows().size(), 42);
    auto *bar = qobject_cast<KScrollBar *>(tree->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Row 4 ends on the bottom edge; row 5 starts there and is laid out as well.
    EXPECT_EQ(tree->d()->items.size(), 6);
    // Equal to the live count, so no spare row widget exists yet.
    EXPECT_EQ(rowWidgets(tree), 6);

    // The fraction is dropped, giving 205. The first row is 205 / 20 = 10, and its top is 10 * 20
    // - 205 = -5, partly above the edge.
    bar->setValue(205.5);
    settle();
    EXPECT_EQ(tree->d()->scrollValue, 205);
    EXPECT_EQ(tree->d()->firstIndex, 10);
    EXPECT_EQ(tree->live(rows().at(10))->geometry().top(), -5);

    // A row widget deleted elsewhere is replaced at the next layout.
    delete tree->live(rows().at(11));
    // At 200 row 11 is still in view, with its top at 220 - 200 = 20, so it needs a widget again.
    bar->setValue(200);
    settle();
    ASSERT_NE(tree->live(rows().at(11)), nullptr);
    // X and Y are rows 0 and 1, so row n shows the text n - 2.
    EXPECT_EQ(tree->live(rows().at(11))->itemText(), QStringLiteral("9"));

    tree->removeAll();
    settle();
    EXPECT_TRUE(tree->d()->items.isEmpty());
    // Four row widgets stay as children of the tree for reuse although the items map is empty; the
    // rest are gone.
    EXPECT_EQ(rowWidgets(tree), 4);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(tree->d()->scrollValue, 0);
}

TEST_F(TreeTest, InsertUnderACollapsedNodeLeavesTheRows)
{
    QSignalSpy expanded(tree, &KTreeWidget::itemExpanded);
    const qint64 yChild = tree->addChild(y, QStringLiteral("Y1"));
    // The new node has no row, so no rebuild of the list is scheduled. This has to be read before
    // settle(), which gives a running timer the chance to finish.
    EXPECT_FALSE(tree->d()->listTimer.isActive());
    tree->setExpandedNode(y);
    settle();
    EXPECT_EQ(rows(), (Ids { x, y, yChild }));
    EXPECT_EQ(tree->live(yChild)->itemText(), QStringLiteral("Y1"));
    EXPECT_EQ(tree->live(yChild)->itemData(Qt::DisplayRole).toString(), QStringLiteral("Y1"));
}

TEST_F(TreeTest, SetModelShowsTheRowsOfAFilledModelAtOnce)
{
    KCommonTreeModel other;
    const qint64 a = other.addChild(0, QStringLiteral("A"));
    other.addChild(a, QStringLiteral("A1"));
    const qint64 b = other.addChild(0, QStringLiteral("B"));

    // The call returns the model used until now and leaves it alive, so it can be put back below.
    KAbstractTreeModel *own = tree->setModel(&other);
    // There is no settle() here on purpose: the rows and their widgets must exist as soon as
    // setModel() returns.
    EXPECT_EQ(rows(), (Ids { a, b }));
    ASSERT_NE(tree->live(b), nullptr);
    EXPECT_EQ(tree->live(b)->pos().y(), 20);
    EXPECT_EQ(tree->live(x), nullptr);

    // Puts the first model back before the local one is destroyed. Its nodes kept their ids, so
    // the old row list returns.
    EXPECT_EQ(tree->setModel(own), &other);
    EXPECT_EQ(rows(), (Ids { x, y }));
    EXPECT_EQ(rowWidgets(tree), 2);
}

// A tree whose own mouse handlers record what reaches them.
using HandlerTree = MouseRecordingView<ProbeTree>;

// Uses its own scene instead of the fixture because the tree must be of the recording type.
TEST(TreeMouse, WidgetHandlersSeePressesAndTheTreeStillGrabsTheMouse)
{
    viewsTestApplication();
    QGraphicsScene scene;
    auto *tree = new HandlerTree;
    scene.addItem(tree);
    tree->resize(100, 100);
    const qint64 x = tree->addChild(tree->nodeRoot(), QStringLiteral("X"));
    tree->addChild(x, QStringLiteral("X1"));
    settle();
    QSignalSpy changed(tree, &KTreeWidget::indexChanged);
    QSignalSpy expanded(tree, &KTreeWidget::itemExpanded);

    const QPointF onX(90, 10);
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, onX);
    // The scene sends the release to the item that grabbed the mouse, so the tree must hold the
    // grab after a press that its handler also saw.
    EXPECT_EQ(scene.mouseGrabberItem(), tree);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, onX);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, onX);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, onX);

    EXPECT_EQ(tree->seen,
        QStringList({ QStringLiteral("press"), QStringLiteral("release"), QStringLiteral("double"),
            QStringLiteral("release") }));
    // The press selects X; the double click that follows expands it without a second change of
    // index.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tree->selectNode(), x);
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_EQ(expanded.at(0).at(0).value<qint64>(), x);
    delete tree;
}

TEST(CommonTree, DescriptionsCreateBothTreesByName)
{
    viewsTestApplication();
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<uitree>\n"
                           "<KWindow objectName=\"w\">\n"
                           "<KTreeWidget objectName=\"plain\" style=\"HasBranch\"/>\n"
                           "<KCommonTreeWidget objectName=\"common\"/>\n"
                           "</KWindow>\n</uitree>\n";
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(xml, nullptr));
    ASSERT_TRUE(window);
    auto *plain = window->rootWidget()->findChild<KTreeWidget *>(QStringLiteral("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->treeStyle(), KTreeWidget::TreeStyles(KTreeWidget::HasBranch));
    // A plain tree waits for a model from outside, whereas the common tree below brings its own.
    EXPECT_EQ(plain->model(), nullptr);
    auto *common = window->rootWidget()->findChild<KCommonTreeWidget *>(QStringLiteral("common"));
    ASSERT_NE(common, nullptr);
    EXPECT_NE(common->model(), nullptr);
}

TEST(CommonTree, ForwardsToItsOwnModelAndDeletesIt)
{
    viewsTestApplication();
    auto *tree = new KCommonTreeWidget;
    const qint64 top = tree->addChild(tree->nodeRoot(), QStringLiteral("a"));
    EXPECT_NE(tree->addChild(top, QStringLiteral("b")), 0);
    EXPECT_EQ(tree->count(), 2);
    EXPECT_EQ(tree->childCount(tree->nodeRoot()), 1);
    // An unknown neighbour makes the insertion fail with 0, which no inserted node has as its id.
    EXPECT_EQ(tree->insertAfter(12345, QStringLiteral("c")), 0);
    EXPECT_NE(tree->insertBefore(top, QStringLiteral("i"), QStringLiteral("c"), 1), 0);
    tree->removeAll();
    EXPECT_EQ(tree->count(), 0);
    // A QPointer turns null when its object is destroyed, which shows that the tree deletes its
    // model.
    QPointer<KAbstractTreeModel> model = tree->model();
    ASSERT_NE(model, nullptr);
    delete tree;
    EXPECT_TRUE(model.isNull());
}

// Rows painted alone into an image, against the lines they must consist of.
class BranchPaintTest : public TreeTest {
protected:
    // Draws the wanted picture in the row's own coordinates, at the row's size, and hands the
    // drawing code the dotted black brush for the branch lines.
    static QImage expected(
        KTreeItem *row, const std::function<void(QPainter &, const QBrush &)> &draw)
    {
        return paintedImage(row->size().toSize(),
            [&draw](QPainter &p) { draw(p, QBrush(Qt::black, Qt::Dense4Pattern)); });
    }
};

TEST_F(BranchPaintTest, LeafWithANextSibling)
{
    // Put before X at the top level, the leaf has depth 1, hence the margin of 16, and a next
    // sibling.
    const qint64 leaf = tree->insertBefore(x, QStringLiteral("L"));
    settle();
    KTreeItem *row = tree->live(leaf);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->margins().left(), 16);
    EXPECT_TRUE(row->hasNextSibling(-7));
    // The line comes down to the middle of the row, runs 8 to the right towards the text, and goes
    // on to the bottom because X follows. A leaf gets no box.
    const QImage want = expected(row, [](QPainter &p, const QBrush &b) {
        p.fillRect(4, 0, 1, 10, b);
        p.fillRect(4, 10, 8, 1, b);
        p.fillRect(4, 10, 1, 10, b);
    });
    EXPECT_EQ(paintedItem(*row), want);

    tree->setTreeStyle(KTreeWidget::None);
    // With the style off the row paints nothing of its own.
    const QImage blank = expected(row, [](QPainter &, const QBrush &) {});
    EXPECT_EQ(paintedItem(*row), blank);
}

TEST_F(BranchPaintTest, CollapsedAndExpandedNodeAtDepthTwo)
{
    tree->setExpandedNode(x);
    settle();
    KTreeItem *row = tree->live(x1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->margins().left(), 32);
    // Returns a drawing function for either state. The flag is captured by value because the inner
    // lambda outlives the outer call.
    auto draw = [](bool collapsed) {
        return [collapsed](QPainter &p, const QBrush &b) {
            // Depth 2 shifts the column by 16, so its line is at 4 + 16 = 20; it stops at the box,
            // which starts at y = 6.
            p.fillRect(20, 0, 1, 6, b);
            const QPen pen = p.pen();
            p.setPen(QColor(Qt::black));
            // The horizontal stroke is common to both states; the vertical one turns the minus
            // into a plus. They are drawn in black, and the pen is then put back for the box.
            p.drawLine(18, 10, 22, 10);
            if (collapsed)
                p.drawLine(20, 8, 20, 12);
            p.setPen(pen);
            // An outline drawn with a pen one pixel wide covers 16 .. 24 by 6 .. 14, centred on
            // (20, 10), so the lines below start on its border.
            p.drawRect(QRect(16, 6, 8, 8));
            p.fillRect(24, 10, 8, 1, b);
            // Leads on to X3, the next sibling of X1.
            p.fillRect(20, 14, 1, 6, b);
            // The full-height line in the first column belongs to X, which has Y after it.
            p.fillRect(4, 0, 1, 20, b);
        };
    };
    EXPECT_EQ(paintedItem(*row), expected(row, draw(true)));
    tree->setExpandedNode(x1);
    settle();
    EXPECT_EQ(paintedItem(*row), expected(row, draw(false)));
    // Makes sure the comparison can tell the two signs apart.
    EXPECT_NE(paintedItem(*row), expected(row, draw(true)));
}

} // namespace
