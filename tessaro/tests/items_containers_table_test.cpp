/*
 * Checks two containers: a table that places its children in wrapping rows, and a placeholder that
 * hands its children to its own parent as stacked layers of its size. TableTest supplies the scene
 * and a builder for tables with given item sizes; the wrapping rules run as a parameter table and
 * the other behaviour as single tests. LayerTest extends it with a parent, a placeholder and n
 * children, calling construct() once the children are added and before the layers are looked at.
 * Ownership matters throughout: the tests delete widgets by hand and then look at what the
 * survivors still report.
 */
#include "items_support.h"

#include "klayerwidget.h"
#include "ktablewidget.h"
#include "kxmlui.h"

#include <QtCore/QPointer>

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

// Gives the widget a preferred size and leaves its actual geometry alone, so the positions seen
// later come from the table's use of that preference.
KWidget *sized(qreal width, qreal height)
{
    KWidget *w = new KWidget;
    w->setPreferredSize(width, height);
    return w;
}

class TableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    // The width decides where rows wrap; the height of 200 is arbitrary. No layout pass is asked
    // for here, so callers can still change margins and spacing before updateLayout().
    KTableWidget *makeTable(qreal width, const std::vector<QSizeF> &sizes)
    {
        KTableWidget *table = new KTableWidget;
        scene.addItem(table);
        table->resize(width, 200);
        for (const QSizeF &s : sizes)
            table->addItem(sized(s.width(), s.height()));
        return table;
    }
    // Reads the positions in child order, which for these siblings is the order they were added
    // in. Expected lists must follow the same order.
    static std::vector<QPointF> positions(const KTableWidget *table)
    {
        std::vector<QPointF> found;
        for (QGraphicsItem *child : table->childItems())
            found.push_back(child->pos());
        return found;
    }

    // The scene owns what is added to it, so tables that a test does not delete go away with the
    // fixture.
    QGraphicsScene scene { 0, 0, 800, 600 };
};

struct WrapCase {
    const char *name;
    QMargins margins;
    QSizeF spacing;
    std::vector<QSizeF> sizes;
    std::vector<QPointF> placed;
    int contentHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WrapCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WrapCase &c, std::ostream *os)
{
    *os << c.name;
}

class TableWrapTest : public TableTest, public ::testing::WithParamInterface<WrapCase> { };

TEST_P(TableWrapTest, RowsWrapBeforeTheRightEdge)
{
    const WrapCase c = GetParam();
    KTableWidget *table = makeTable(100, c.sizes);
    table->setMargins(c.margins);
    table->setSpacing(c.spacing);
    // The height is asked for before any layout pass. It must come from the sizes, margins and
    // spacing alone, and the loop below checks that asking did not move a child.
    EXPECT_EQ(table->calcMinimumHeight(false), c.contentHeight) << c.name;
    for (QGraphicsItem *child : table->childItems())
        EXPECT_EQ(child->pos(), QPointF(0, 0)) << c.name;
    table->updateLayout();
    EXPECT_EQ(positions(table), c.placed) << c.name;
}

// A widget wraps when its right end reaches the inner right edge, not just when it passes it: 50 +
// 50 = 100 in a table 100 wide already wraps. With margins of 10 on both sides the edge is 90, so
// the third 30-wide widget, which would span 70 to 100, goes to the next row at y = 5 + 20 = 25.
// The content height leaves the margins out (40 there) but counts the spacing between rows: 20 + 4
// + 30 = 54. Tests are named by index because the case names contain spaces, which GoogleTest
// rejects.
INSTANTIATE_TEST_SUITE_P(Wrapping, TableWrapTest,
    ::testing::Values(WrapCase { "two rows of two", {}, { 0, 0 },
                          { { 40, 20 }, { 40, 20 }, { 40, 20 }, { 40, 20 } },
                          { { 0, 0 }, { 40, 0 }, { 0, 20 }, { 40, 20 } }, 40 },
        WrapCase { "ending exactly at the edge wraps", {}, { 0, 0 }, { { 50, 20 }, { 50, 20 } },
            { { 0, 0 }, { 0, 20 } }, 40 },
        WrapCase { "horizontal spacing", {}, { 10, 0 }, { { 30, 20 }, { 30, 20 }, { 30, 20 } },
            { { 0, 0 }, { 40, 0 }, { 0, 20 } }, 40 },
        WrapCase { "margins", { 10, 5, 10, 10 }, { 0, 0 }, { { 30, 20 }, { 30, 20 }, { 30, 20 } },
            { { 10, 5 }, { 40, 5 }, { 10, 25 } }, 40 },
        WrapCase { "vertical spacing and row heights", {}, { 0, 4 }, { { 60, 20 }, { 60, 30 } },
            { { 0, 0 }, { 0, 24 } }, 54 },
        WrapCase { "the first widget never wraps", {}, { 0, 0 }, { { 150, 10 }, { 10, 10 } },
            { { 0, 0 }, { 0, 10 } }, 20 }),
    [](const ::testing::TestParamInfo<WrapCase> &info) { return std::to_string(info.index); });

// Setters and addItem() leave the children where they are; the resize brings the next pass. In
// that pass the first widget spans 1 to 41, the second would span 71 to 111 and wraps to y = 2 +
// 20 + 3 = 25, and the 10-wide one then fits at x = 1 + 40 + 30 = 71.
TEST_F(TableTest, ChangesWaitForTheNextPass)
{
    KTableWidget *table = makeTable(100, { { 40, 20 }, { 40, 20 } });
    table->updateLayout();
    table->setHSpacing(30);
    table->setVSpacing(3);
    table->setMargins(QMargins(1, 2, 0, 0));
    KWidget *added = sized(10, 10);
    table->addItem(added);
    // Adding the same widget again must not count it twice, hence three items and not four.
    table->addItem(added);
    EXPECT_EQ(table->itemCount(), 3);
    EXPECT_EQ(positions(table), std::vector<QPointF>({ { 0, 0 }, { 40, 0 }, { 0, 0 } }));
    table->resize(100, 150);
    EXPECT_EQ(positions(table), std::vector<QPointF>({ { 1, 2 }, { 1, 25 }, { 71, 25 } }));
    EXPECT_EQ(table->spacing(), QSizeF(30, 3));
    EXPECT_EQ(table->layoutType(), KWidget::None);
}

// Three ways out of the table: removeItem() gives the widget back alive with no parent, so the
// caller has to delete it; deleting a child drops it from the count; removeAll() destroys what is
// left.
TEST_F(TableTest, RemovalDetachesDeletionDrops)
{
    KTableWidget *table = makeTable(100, { { 40, 20 }, { 40, 20 }, { 40, 20 } });
    // A copy taken before any removal, so the indices stay put while the table shrinks. Entries
    // already deleted must not be dereferenced.
    QList<QGraphicsItem *> children = table->childItems();
    KWidget *detached = static_cast<KWidget *>(children.at(0)->toGraphicsObject());
    table->removeItem(detached);
    EXPECT_EQ(table->itemCount(), 2);
    EXPECT_EQ(detached->parentItem(), nullptr);
    EXPECT_EQ(detached->parent(), nullptr);
    delete detached;

    delete children.at(1);
    EXPECT_EQ(table->itemCount(), 1);
    table->updateLayout();
    // With the first two gone, the third child takes the first place in the row.
    EXPECT_EQ(children.at(2)->pos(), QPointF(0, 0));

    // A QPointer turns null when its object is destroyed, which is how removeAll() is seen to
    // delete and not just detach.
    QPointer<QObject> last = children.at(2)->toGraphicsObject();
    table->removeAll();
    EXPECT_EQ(table->itemCount(), 0);
    EXPECT_TRUE(last.isNull());
}

// The layout attribute has no effect on a table: layout() stays null while margins and spacing are
// taken over. At width 40 the right edge is 36; the second widget would span 26 to 46, so it wraps
// to y = 4 + 10 + 6 = 20.
TEST_F(TableTest, DescriptionSetsSpacingAndMargins)
{
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KTableWidget objectName=\"t\" layout=\"VBox\" margins=\"4,4,4,4\" "
        "hspacing=\"2\" vspacing=\"6\"><KWidget fixSize=\"20,10\"/><KWidget fixSize=\"20,10\"/>"
        "</KTableWidget></uitree>",
        holder));
    KTableWidget *table = holder->findChild<KTableWidget *>(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->layout(), nullptr);
    EXPECT_EQ(table->margins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(table->spacing(), QSizeF(2, 6));
    table->resize(40, 100);
    EXPECT_EQ(positions(table), std::vector<QPointF>({ { 4, 4 }, { 4, 20 } }));
    delete holder;
}

// --- Layer placeholder

class LayerTest : public TableTest {
protected:
    // A parent holding a placeholder at (10, 20), 100 x 50, with n widget children.
    KLayerWidget *makeLayers(int n)
    {
        parent = new KWidget;
        scene.addItem(parent);
        KLayerWidget *layer = new KLayerWidget(parent);
        parent->addItem(layer);
        layer->setGeometry(10, 20, 100, 50);
        for (int i = 0; i < n; ++i) {
            KWidget *child = new KWidget(layer);
            child->setObjectName(QStringLiteral("layer%1").arg(i));
            layer->addItem(child);
        }
        // Has to follow the loop: the tests expect the children added so far to be layers once
        // this returns.
        layer->construct();
        return layer;
    }

    // Set by makeLayers(), and null in tests that build their own tree. Deleting it also ends the
    // layers that sit beside the placeholder.
    KWidget *parent = nullptr;
};

// Layers keep their order, get the placeholder's geometry in the parent's coordinates, and have
// the parent as both graphics and object parent.
TEST_F(LayerTest, ChildrenBecomeLayersBesideThePlaceholder)
{
    KLayerWidget *layer = makeLayers(3);
    const QList<KWidget *> layers = layer->layers();
    ASSERT_EQ(layers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layers.at(i)->objectName(), QStringLiteral("layer%1").arg(i));
        EXPECT_EQ(layers.at(i)->parentItem(), parent);
        EXPECT_EQ(layers.at(i)->parent(), parent);
        EXPECT_EQ(layers.at(i)->geometry(), QRectF(10, 20, 100, 50));
    }
    EXPECT_TRUE(layer->childItems().isEmpty());
    // The last is on top.
    EXPECT_EQ(scene.itemAt(QPointF(50, 40), QTransform()), layers.at(2));

    // Moving alone does not carry the layers along. They pick up the new position together with
    // the size at the next resize, which also sets their fixed size.
    layer->setPos(30, 30);
    EXPECT_EQ(layers.at(0)->pos(), QPointF(10, 20));
    layer->resize(120, 60);
    for (KWidget *l : layers) {
        EXPECT_EQ(l->geometry(), QRectF(30, 30, 120, 60));
        EXPECT_EQ(l->fixSize(), QSizeF(120, 60));
    }

    // Only deleting one of its layers changes the list.
    delete new KWidget(parent);
    EXPECT_EQ(layer->layers().size(), 3);
    delete layers.at(1);
    EXPECT_EQ(layer->layers(), QList<KWidget *>({ layers.at(0), layers.at(2) }));
    // Takes the layer off the list without destroying it, so the test deletes it itself.
    layer->removeItem(layers.at(0));
    EXPECT_EQ(layer->layers(), QList<KWidget *>({ layers.at(2) }));
    delete layers.at(0);
    delete parent;
}

// Both parents of the placeholder are changed, and both parents of the layers must follow.
TEST_F(LayerTest, LayersFollowThePlaceholderToANewParent)
{
    KLayerWidget *layer = makeLayers(2);
    const QList<KWidget *> layers = layer->layers();
    KWidget *other = new KWidget;
    scene.addItem(other);
    layer->setParentItem(other);
    layer->setParent(other);
    for (KWidget *l : layers) {
        EXPECT_EQ(l->parentItem(), other);
        EXPECT_EQ(l->parent(), other);
    }
    // Now the new parent is watched, not the old one.
    delete layers.at(0);
    EXPECT_EQ(layer->layers().size(), 1);
    // The remaining layer has already moved to the new parent, so the old one's destruction must
    // not shorten the list.
    delete parent;
    EXPECT_EQ(layer->layers().size(), 1);

    // Taken out of every parent, the layers stay with the placeholder instead of being orphaned.
    layer->setParentItem(nullptr);
    layer->setParent(nullptr);
    EXPECT_EQ(layers.at(1)->parentItem(), layer);
    EXPECT_EQ(layers.at(1)->parent(), layer);
    // Back inside the placeholder, positions are relative to it, so the layer sits at (0, 0) and
    // not at (10, 20).
    EXPECT_EQ(layers.at(1)->geometry(), QRectF(0, 0, 100, 50));
    QPointer<KWidget> kept = layers.at(1);
    delete layer;
    EXPECT_TRUE(kept.isNull());
    delete other;
}

// With no parent to move to, the layers stay children and use the placeholder's own coordinates.
// Once it gets a parent, the same rectangle is given in the parent's coordinates, at (5, 5).
TEST_F(LayerTest, PlaceholderWithoutParentKeepsItsLayers)
{
    KLayerWidget *layer = new KLayerWidget;
    scene.addItem(layer);
    layer->setGeometry(5, 5, 80, 40);
    KWidget *child = new KWidget(layer);
    layer->addItem(child);
    layer->construct();
    EXPECT_EQ(layer->layers(), QList<KWidget *>({ child }));
    EXPECT_EQ(child->parentItem(), layer);
    EXPECT_EQ(child->geometry(), QRectF(0, 0, 80, 40));
    layer->resize(90, 45);
    EXPECT_EQ(child->geometry(), QRectF(0, 0, 90, 45));

    // Given a parent later, they move out beside it.
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    layer->setParentItem(holder);
    EXPECT_EQ(child->parentItem(), holder);
    EXPECT_EQ(child->geometry(), QRectF(5, 5, 90, 45));
    delete holder;
}

// The same element behaves in two ways. Under a parent with a layout, it reports bylayout(), keeps
// its child and lists no layers; under a parent without one, its children are lifted out to that
// parent.
TEST_F(LayerTest, InsideALayoutThePlaceholderIsAPlainContainer)
{
    KWidget *holder = new KWidget;
    scene.addItem(holder);
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KWidget objectName=\"box\" layout=\"VBox\">"
        "<KLayerWidget objectName=\"inside\"><KWidget objectName=\"a\"/></KLayerWidget>"
        "</KWidget>"
        "<KWidget objectName=\"free\">"
        "<KLayerWidget objectName=\"lifted\"><KWidget objectName=\"b\"/><KWidget objectName=\"c\"/>"
        "</KLayerWidget></KWidget></uitree>",
        holder));
    KLayerWidget *inside = holder->findChild<KLayerWidget *>(QStringLiteral("inside"));
    KLayerWidget *lifted = holder->findChild<KLayerWidget *>(QStringLiteral("lifted"));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(lifted, nullptr);
    EXPECT_TRUE(inside->bylayout());
    EXPECT_TRUE(inside->layers().isEmpty());
    EXPECT_EQ(holder->findChild<KWidget *>(QStringLiteral("a"))->parentItem(), inside);

    KWidget *free = holder->findChild<KWidget *>(QStringLiteral("free"));
    EXPECT_EQ(lifted->layers().size(), 2);
    EXPECT_EQ(free->findChild<KWidget *>(QStringLiteral("b"))->parentItem(), free);
    EXPECT_EQ(free->findChild<KWidget *>(QStringLiteral("c"))->parentItem(), free);
    // Destroying the shared parent with placeholder and layers alive is clean.
    delete holder;
}

} // namespace
