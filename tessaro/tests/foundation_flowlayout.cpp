/*
 * Tests a layout that places items from left to right and starts a new line when the next one
 * would not fit. Most cases use place(), which adds the items, gives the layout a width and
 * returns the resulting positions. The others look at the item list, the size hints, and the
 * reflow after a host widget is resized. Items are made as children of the fixture's owner widget,
 * not of a layout.
 */
#include "foundation_support.h"

#include <tessaro/qgraphicsflowlayout.h>

#include <gtest/gtest.h>

#include <QtWidgets/QGraphicsWidget>

#include <vector>

namespace {

class FlowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { foundationApp(); }

    // An item of a fixed current size; its minimum size is separate.
    QGraphicsWidget *item(qreal w, qreal h, QSizeF minimum = QSizeF(0, 0))
    {
        auto *widget = new QGraphicsWidget(&owner);
        // The limits come first because resize() is held within them.
        widget->setMinimumSize(minimum);
        widget->setMaximumSize(1000, 1000);
        widget->resize(w, h);
        return widget;
    }

    std::vector<QPointF> place(
        QGraphicsFlowLayout &flow, const std::vector<QGraphicsWidget *> &items, qreal width)
    {
        for (QGraphicsWidget *i : items)
            flow.addItem(i);
        // The height of 500 is more than the lines in these tests need, so only the width decides
        // the result.
        flow.setGeometry(QRectF(0, 0, width, 500));
        flow.updateGeometry();
        std::vector<QPointF> positions;
        for (QGraphicsWidget *i : items)
            positions.push_back(i->pos());
        return positions;
    }

    // Lives longer than the layouts that are local to a test body, and deletes the items that are
    // still its children at the end.
    QGraphicsWidget owner;
};

TEST_F(FlowLayoutTest, WrapsWhenAnItemWouldPassTheRightEdge)
{
    QGraphicsFlowLayout flow;
    flow.setSpacing(false, 5);
    const auto items = std::vector { item(40, 20), item(40, 20), item(40, 20) };
    const auto at = place(flow, items, 100);
    // Two items end at 40 + 5 + 40 = 85; a third would run from 90 to 130, past 100, so it opens a
    // line at y 20.
    EXPECT_EQ(at, (std::vector<QPointF> { { 0, 0 }, { 45, 0 }, { 0, 20 } }));
    EXPECT_EQ(flow.heightForWidth(100), 40);
    // Items keep their own sizes.
    for (QGraphicsWidget *i : items)
        EXPECT_EQ(i->size(), QSizeF(40, 20));
    // Measuring moves nothing.
    EXPECT_EQ(flow.heightForWidth(300), 20);
    // At width 300 the three items need 130 and fit on one line, hence the height of 20, yet the
    // third stays where the width of 100 put it.
    EXPECT_EQ(items[2]->pos(), QPointF(0, 20));
}

TEST_F(FlowLayoutTest, MarginsAndSpacingsShapeTheLines)
{
    QGraphicsFlowLayout flow;
    flow.setContentsMargins(QMargins(10, 5, 0, 4));
    flow.setSpacing(false, 2);
    flow.setSpacing(true, 3.9); // stored as 3
    EXPECT_EQ(flow.spacing(true), 3);
    const auto items = std::vector { item(40, 20), item(40, 10), item(40, 20) };
    const auto at = place(flow, items, 100);
    // The second item starts at 10 + 40 + 2 = 52. The next line starts at 5 + 20 + 3 = 28, below
    // the taller item of the first line.
    EXPECT_EQ(at, (std::vector<QPointF> { { 10, 5 }, { 52, 5 }, { 10, 28 } }));
    EXPECT_EQ(flow.heightForWidth(100), 28 + 20 + 4);
}

TEST_F(FlowLayoutTest, FirstItemOfALineNeverWraps)
{
    QGraphicsFlowLayout flow;
    const auto items = std::vector { item(150, 10), item(20, 15), item(130, 5) };
    const auto at = place(flow, items, 100);
    // The first item is wider than the layout but stays at the top, with no empty line before it.
    // Line tops then follow the heights: 0, 10, 10 + 15 = 25.
    EXPECT_EQ(at, (std::vector<QPointF> { { 0, 0 }, { 0, 10 }, { 0, 25 } }));
}

TEST_F(FlowLayoutTest, PositionsStepByWholePixels)
{
    QGraphicsFlowLayout flow;
    const auto items = std::vector { item(40.7, 10), item(10, 10) };
    const auto at = place(flow, items, 100);
    // The width of 40.7 advances the next item by 40.
    EXPECT_EQ(at[1], QPointF(40, 0));
}

TEST_F(FlowLayoutTest, NegativeSpacingsReadAsZero)
{
    QGraphicsFlowLayout flow;
    flow.setSpacing(false, -5);
    flow.setSpacing(true, -7);
    EXPECT_EQ(flow.spacing(false), 0);
    EXPECT_EQ(flow.spacing(true), 0);
    const auto at = place(flow, std::vector { item(60, 20), item(40, 20), item(10, 20) }, 100);
    // 60 + 40 fills the width exactly and still fits. If -5 and -7 were used, the second item
    // would be at x 55 and the third at y 13.
    EXPECT_EQ(at, (std::vector<QPointF> { { 0, 0 }, { 60, 0 }, { 0, 20 } }));
}

TEST_F(FlowLayoutTest, ItemList)
{
    QGraphicsFlowLayout flow;
    QGraphicsWidget *a = item(10, 10), *b = item(10, 10);
    flow.addItem(a);
    flow.addItem(b);
    flow.addItem(a);
    flow.addItem(nullptr);
    // Adding the same item twice or adding null changes nothing, so four calls leave two items.
    EXPECT_EQ(flow.count(), 2);
    EXPECT_EQ(flow.itemAt(1), b);
    EXPECT_EQ(flow.itemAt(2), nullptr);
    EXPECT_EQ(flow.itemAt(-1), nullptr);
    flow.removeAt(5);
    flow.removeAt(-1);
    EXPECT_EQ(flow.count(), 2);
    flow.removeItem(a);
    EXPECT_EQ(flow.count(), 1);
    EXPECT_EQ(flow.itemAt(0), b);
    // A destroyed item leaves the layout instead of dangling in it.
    delete b;
    EXPECT_EQ(flow.count(), 0);
    // Removed items are not deleted.
    EXPECT_EQ(a->size(), QSizeF(10, 10));
}

TEST_F(FlowLayoutTest, SizeHintIsTheLargestMinimumPlusMargins)
{
    QGraphicsFlowLayout empty;
    empty.setContentsMargins(QMargins(1, 2, 3, 4));
    // With no items the base is the invalid size (-1, -1), and the margins are added to it.
    EXPECT_EQ(empty.sizeHint(Qt::MinimumSize), QSizeF(-1 + 1 + 3, -1 + 2 + 4));
    EXPECT_EQ(empty.sizeHint(Qt::PreferredSize), QSizeF(3, 5));

    QGraphicsFlowLayout flow;
    flow.setContentsMargins(QMargins(1, 2, 3, 4));
    flow.addItem(item(100, 100, QSizeF(30, 10)));
    flow.addItem(item(100, 100, QSizeF(20, 40)));
    // Width and height may come from different items: 30 + 1 + 3 = 34 and 40 + 2 + 4 = 46. Neither
    // the current size of 100 nor the constraint of 500 has a say.
    EXPECT_EQ(flow.sizeHint(Qt::MinimumSize, QSizeF(500, 500)), QSizeF(34, 46));
    EXPECT_EQ(flow.sizeHint(Qt::PreferredSize), QSizeF(34, 46));
    qreal l, t, r, b;
    flow.getContentsMargins(&l, &t, &r, &b);
    EXPECT_EQ(QMarginsF(l, t, r, b), QMarginsF(1, 2, 3, 4));
}

TEST_F(FlowLayoutTest, ReflowsWhenItsWidgetIsResized)
{
    QGraphicsWidget host;
    host.setMaximumSize(10000, 10000);
    // Made with new because setLayout() hands it to the host, which deletes it.
    auto *flow = new QGraphicsFlowLayout;
    flow->setSpacing(false, 5);
    std::vector<QGraphicsWidget *> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(item(40, 20));
        flow->addItem(items.back());
    }
    host.setLayout(flow);
    host.resize(100, 100);
    // Applies the pending layout at once, without waiting for the event loop.
    flow->activate();
    EXPECT_EQ(items[1]->pos(), QPointF(45, 0));
    EXPECT_EQ(items[2]->pos(), QPointF(0, 20));
    host.resize(200, 100);
    flow->activate();
    // At width 200 the third item starts at 2 * (40 + 5) = 90 and ends at 130, so it moves up to
    // the first line.
    EXPECT_EQ(items[2]->pos(), QPointF(90, 0));
}

} // namespace
