/*
 * Exercises the common tree model without any view: queries, insertion, batches, removal, moves
 * and the walk over the tree. Node 0 is the root and holds the top level. Where a call can't be
 * carried out, insertions answer 0, neighbour queries -1 and moves false. Signal spies check what
 * is reported, and how often. The last test builds a very deep chain on a thread with a small
 * stack to show that no operation recurses per level.
 */
#include "kcommontreemodel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Ids = QList<qint64>;

// Top level X, Y, Z; X holds X1, which holds X2.
class TreeModelTest : public ::testing::Test {
protected:
    // The top level is filled before the lower levels, so the ids of X1 and X2 are above that of
    // Z.
    void SetUp() override
    {
        x = model.addChild(0, QStringLiteral("X"));
        y = model.addChild(0, QStringLiteral("Y"));
        z = model.addChild(0, QStringLiteral("Z"));
        x1 = model.addChild(x, QStringLiteral("X1"));
        x2 = model.addChild(x1, QStringLiteral("X2"));
    }
    // The first argument of the signal is the list of removed ids; i picks the emission.
    Ids removedIn(const QSignalSpy &spy, int i = 0) const { return spy.at(i).at(0).value<Ids>(); }

    KCommonTreeModel model;
    qint64 x = 0, y = 0, z = 0, x1 = 0, x2 = 0;
};

TEST(TreeModelFresh, IsEmpty)
{
    KCommonTreeModel model;
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.childCount(0), 0);
    EXPECT_TRUE(model.isEmpty());
    // -1 means no such node, since 0 is a valid answer: the root.
    EXPECT_EQ(model.firstChild(0), -1);
    EXPECT_TRUE(model.childs(0).isEmpty());
    EXPECT_EQ(model.nodeRoot(), 0);
}

TEST_F(TreeModelTest, QueriesFollowTheShape)
{
    EXPECT_LT(x, y);
    EXPECT_LT(y, z);
    EXPECT_EQ(model.count(), 5);
    EXPECT_EQ(model.childCount(0), 3);
    // For the root this list is empty although childCount(0) is 3, so the top level has to be
    // reached through firstChild() and nextSibling().
    EXPECT_TRUE(model.childs(0).isEmpty());
    EXPECT_EQ(model.childs(x), Ids { x1 });
    EXPECT_EQ(model.parent(x), 0);
    EXPECT_EQ(model.parent(x2), x1);
    EXPECT_EQ(model.nodeDepth(x), 1);
    // Depth counts the steps up to the root: X2, X1, X makes 3.
    EXPECT_EQ(model.nodeDepth(x2), 3);
    EXPECT_EQ(model.nodeDepth(0), 0);
    EXPECT_EQ(model.nextSibling(z), -1);
    EXPECT_EQ(model.previousSibling(x), -1);
    EXPECT_EQ(model.nextSibling(x), y);
    EXPECT_EQ(model.previousSibling(z), y);
    EXPECT_TRUE(model.hasNextSibling(y));
    EXPECT_TRUE(model.hasPreviousSibling(y));
    EXPECT_EQ(model.firstChild(x), x1);
    EXPECT_EQ(model.firstChild(x2), -1);
    EXPECT_EQ(model.data(x).value(Qt::DisplayRole).toString(), QStringLiteral("X"));
}

TEST_F(TreeModelTest, MissingIdsAnswerNothing)
{
    // Ids come from a rising counter, and X1 and X2 were created right after Z, so an offset of
    // 1000 is clear of them.
    const qint64 missing = z + 1000;
    EXPECT_EQ(model.childCount(missing), 0);
    EXPECT_FALSE(model.hasChildren(missing));
    EXPECT_EQ(model.nodeDepth(missing), 0);
    EXPECT_TRUE(model.data(missing).isEmpty());
    // The root exists but carries no data, so it answers like a missing node.
    EXPECT_TRUE(model.data(0).isEmpty());
    EXPECT_EQ(model.parent(missing), -1);
    EXPECT_TRUE(model.childs(missing).isEmpty());
    EXPECT_EQ(model.firstChild(missing), -1);
    EXPECT_EQ(model.nextSibling(missing), -1);
    EXPECT_EQ(model.previousSibling(missing), -1);
    EXPECT_FALSE(model.hasNextSibling(missing));
    EXPECT_FALSE(model.hasPreviousSibling(missing));

    QSignalSpy inserted(&model, &KAbstractTreeModel::itemsInserted);
    QSignalSpy removed(&model, &KAbstractTreeModel::itemsRemoved);
    QSignalSpy reset(&model, &KAbstractTreeModel::modelReset);
    EXPECT_EQ(model.addChild(missing, QStringLiteral("a")), 0);
    // The root has no siblings, so nothing can be placed beside it.
    EXPECT_EQ(model.insertAfter(0, QStringLiteral("a")), 0);
    EXPECT_EQ(model.insertBefore(missing, QStringLiteral("a")), 0);
    model.removeNode(missing);
    // Does not empty the tree: the count below is still 5. Clearing everything takes removeAll().
    model.removeChilds(0);
    // Every move is carried out while the list is built, before the first result is checked. The
    // last two have a valid node but a target that is missing or the root.
    for (bool moved : { model.moveToLast(missing), model.moveToNext(missing),
             model.moveToFront(missing), model.moveToBack(missing), model.moveToParent(missing),
             model.moveToChild(missing), model.moveToChild(y, missing), model.moveToChild(y, 0) })
        EXPECT_FALSE(moved);
    EXPECT_EQ(model.count(), 5);
    // Counts can't be negative, so a sum of 0 means that none of the three signals was emitted.
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
}

TEST_F(TreeModelTest, InsertsPlaceNodesAndStoreEveryValue)
{
    QSignalSpy inserted(&model, &KAbstractTreeModel::itemsInserted);
    const qint64 after = model.insertAfter(x1, QString(), QString(), QVariant());
    const qint64 before = model.insertBefore(x, QStringLiteral("i"), QStringLiteral("t"), 7);
    const qint64 withData = model.addChild(y, QStringLiteral("d"), 5);
    // Outside a batch each insertion is reported by a signal of its own.
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(inserted.at(0).at(0).value<Ids>(), Ids { after });
    EXPECT_EQ(model.childs(x), (Ids { x1, after }));
    EXPECT_EQ(model.parent(after), x);
    EXPECT_EQ(model.previousSibling(x), before);
    EXPECT_EQ(model.parent(before), 0);
    const auto empty = model.data(after);
    // Even empty values are stored, so a node has three entries. The size matters because value()
    // also returns an invalid variant for a role that is absent.
    EXPECT_EQ(empty.size(), 3);
    EXPECT_TRUE(empty.contains(Qt::DecorationRole));
    EXPECT_FALSE(empty.value(Qt::ItemDataRole(Qt::UserRole + 1)).isValid());
    EXPECT_EQ(model.data(before).value(Qt::DecorationRole).toString(), QStringLiteral("i"));
    // The shorter overload takes a text and a data value, here 5, which is found under the role
    // after Qt::UserRole.
    EXPECT_EQ(model.data(withData).value(Qt::ItemDataRole(Qt::UserRole + 1)).toInt(), 5);
}

TEST_F(TreeModelTest, BatchReportsOnceAtTheCommit)
{
    QSignalSpy inserted(&model, &KAbstractTreeModel::itemsInserted);
    model.batchInsert();
    // Elements of a braced list are evaluated from left to right, so ids holds the nodes in the
    // order of creation, which the commit must repeat even across different parents.
    const Ids ids { model.addChild(z, QStringLiteral("a")), model.addChild(z, QStringLiteral("b")),
        model.addChild(0, QStringLiteral("c")) };
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.batchCommit(), ids);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).value<Ids>(), ids);
    // A batch without insertions commits to an empty list and emits nothing.
    model.batchInsert();
    EXPECT_TRUE(model.batchCommit().isEmpty());
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(TreeModelTest, RemovalsReportTheSubtreeInPreOrder)
{
    QSignalSpy removed(&model, &KAbstractTreeModel::itemsRemoved);
    // Removing the children of an existing leaf is still reported, with an empty list.
    model.removeChilds(x2);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_TRUE(removedIn(removed, 0).isEmpty());
    model.removeChilds(x);
    EXPECT_EQ(removedIn(removed, 1), (Ids { x1, x2 }));
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.childCount(x), 0);
    // The inner call creates a child of X and its id becomes the parent of the second node, giving
    // X a chain of two below it.
    model.addChild(model.addChild(x, QStringLiteral("a")), QStringLiteral("b"));
    // Collected before the removal, because the links can't be followed once the nodes are gone.
    const Ids sub { x, model.firstChild(x), model.firstChild(model.firstChild(x)) };
    model.removeNode(x);
    EXPECT_EQ(removedIn(removed, 2), sub);
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.childs(0).size(), 0);
    // With X removed, Y becomes the first node of the top level.
    EXPECT_EQ(model.previousSibling(y), -1);

    QSignalSpy reset(&model, &KAbstractTreeModel::modelReset);
    // Clearing the model is announced by one reset.
    model.removeAll();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.childCount(0), 0);
}

TEST_F(TreeModelTest, MovesKeepIdsAndReportAReset)
{
    QSignalSpy reset(&model, &KAbstractTreeModel::modelReset);
    // X is already first and stays there, yet the call succeeds and reports a reset.
    EXPECT_TRUE(model.moveToLast(x));
    EXPECT_EQ(model.previousSibling(x), -1);
    EXPECT_EQ(model.nextSibling(x), y);
    EXPECT_EQ(reset.count(), 1);
    // Without a target the node goes under its previous sibling; X has none, so the move fails and
    // no reset is reported.
    EXPECT_FALSE(model.moveToChild(x));
    EXPECT_EQ(reset.count(), 1);
    // The top level goes from X, Y, Z to Y, X, Z, and moving Y to the back then gives X, Z, Y.
    EXPECT_TRUE(model.moveToNext(x));
    EXPECT_EQ(model.previousSibling(x), y);
    EXPECT_TRUE(model.moveToBack(y));
    EXPECT_EQ(model.nextSibling(x), z);
    EXPECT_EQ(model.nextSibling(z), y);
    EXPECT_TRUE(model.moveToFront(x));
    EXPECT_EQ(model.previousSibling(x), -1);
    // Y is already last: as at the front, the move succeeds and the order stays.
    EXPECT_TRUE(model.moveToNext(y));
    EXPECT_EQ(model.nextSibling(y), -1);
    // A top-level node has no higher level to move to.
    EXPECT_FALSE(model.moveToParent(x));

    // X, Z, Y at the top level now.
    EXPECT_TRUE(model.moveToParent(x1));
    // X1 lands right after its former parent and takes X2 along, whose depth drops from 3 to 2.
    EXPECT_EQ(model.nextSibling(x), x1);
    EXPECT_EQ(model.parent(x1), 0);
    EXPECT_EQ(model.nodeDepth(x1), 1);
    EXPECT_EQ(model.nodeDepth(x2), 2);

    // Y leaves the top level, which now holds X, X1 and Z.
    EXPECT_TRUE(model.moveToChild(y, x));
    EXPECT_EQ(model.childCount(0), 3);
    EXPECT_EQ(model.firstChild(x), y);
    EXPECT_EQ(model.parent(y), x);

    // The previous sibling of X1 is X, so X1 goes under it, ahead of Y.
    EXPECT_TRUE(model.moveToChild(x1));
    EXPECT_EQ(model.parent(x1), x);
    EXPECT_EQ(model.childs(x), (Ids { x1, y }));
    EXPECT_EQ(model.count(), 5);
    EXPECT_EQ(model.data(x1).value(Qt::DisplayRole).toString(), QStringLiteral("X1"));
}

// A node placed below itself would form a loop cut off from the root, so the node itself, its
// child and its grandchild are all refused as targets.
TEST_F(TreeModelTest, MovingUnderItselfIsRefused)
{
    QSignalSpy reset(&model, &KAbstractTreeModel::modelReset);
    EXPECT_FALSE(model.moveToChild(x, x));
    EXPECT_FALSE(model.moveToChild(x, x1));
    EXPECT_FALSE(model.moveToChild(x, x2));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.parent(x), 0);
    // The full walk in pre-order shows that the refused moves left the shape as it was. The root
    // itself is not visited.
    ItemCall all;
    model.enumTree(0, &all);
    EXPECT_EQ(all.ids, (Ids { x, x1, x2, y, z }));
}

TEST_F(TreeModelTest, WalkSkipsChildrenTheVisitorDeclines)
{
    struct SkipX : ItemCall {
        qint64 skip = 0;
        bool visit(qint64 id, int childCount) override
        {
            // The base visitor records the id; its own return value is ignored here.
            ItemCall::visit(id, childCount);
            // True tells the walk to leave out the children of this node, so X is recorded but X1
            // and X2 are not.
            return id == skip;
        }
    } call;
    call.skip = x;
    model.enumTree(0, &call);
    EXPECT_EQ(call.ids, (Ids { x, y, z }));
    ItemCall sub;
    // Unlike a walk from the root, one from an ordinary node visits the starting node as well.
    model.enumTree(x1, &sub);
    EXPECT_EQ(sub.ids, (Ids { x1, x2 }));
}

TEST(TreeModelIds, NeverRepeatAcrossModels)
{
    KCommonTreeModel a;
    KCommonTreeModel b;
    QSet<qint64> seen;
    qint64 last = 0;
    for (int i = 0; i < 2000; ++i) {
        // Alternates between the two models; ids that keep rising across both need one source
        // shared by them.
        const qint64 id = (i % 2 ? a : b).addChild(0, QString());
        EXPECT_GT(id, last);
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
        last = id;
    }
}

// A chain far deeper than a stack could follow call by call: walking it, removing a part of it
// and destroying the model with the rest must all work. It runs on a thread with a small stack,
// so that anything recursing once per level would overflow there at this depth.
TEST(TreeModelDeep, ChainFiftyThousandNodesDeep)
{
    const int depth = 50000;
    const auto run = [depth] {
        // Created inside the thread function, so the model is used and destroyed on the thread
        // with the small stack.
        auto model = std::make_unique<KCommonTreeModel>();
        qint64 top = 0;
        qint64 middle = 0;
        qint64 last = 0;
        // Each node goes under the one before it, the first under the root. The middle one is
        // created at i = 25000 and thus has depth 25001.
        for (int i = 0; i < depth; ++i) {
            last = model->addChild(last, QString());
            if (i == 0)
                top = last;
            if (i == depth / 2)
                middle = last;
        }
        ASSERT_EQ(model->count(), depth);
        EXPECT_EQ(model->nodeDepth(last), depth);

        ItemCall all;
        model->enumTree(0, &all);
        ASSERT_EQ(all.ids.size(), depth);
        EXPECT_EQ(all.ids.first(), top);
        EXPECT_EQ(all.ids.last(), last);

        QSignalSpy removed(model.get(), &KAbstractTreeModel::itemsRemoved);
        model->removeNode(middle);
        ASSERT_EQ(removed.count(), 1);
        const Ids gone = removed.at(0).at(0).value<Ids>();
        // 50000 - 25000 = 25000 nodes go, from the middle one down to the last, and as many stay
        // above it.
        EXPECT_EQ(gone.size(), depth - depth / 2);
        EXPECT_EQ(gone.first(), middle);
        EXPECT_EQ(model->count(), depth / 2);
        EXPECT_EQ(model->parent(last), -1);

        model->removeChilds(top);
        EXPECT_EQ(model->count(), 1);
        last = top;
        // Starts at 1 because the top node, still there, is the first level of the rebuilt chain.
        for (int i = 1; i < depth; ++i)
            last = model->addChild(last, QString());
        EXPECT_EQ(model->nodeDepth(last), depth);
        // Destroying the model with a chain of full depth is a step of the test too.
        model.reset();
    };
    std::unique_ptr<QThread> thread(QThread::create(run));
    // Has to be set before start(). One mebibyte over 50000 levels leaves about 21 bytes for each,
    // less than a call per level would need.
    thread->setStackSize(1024 * 1024);
    thread->start();
    // The wait also keeps the QThread object from being destroyed while its thread still runs.
    ASSERT_TRUE(thread->wait());
}

} // namespace
