/*
 * Checks how a list's row widgets show their data, take state colours and get reused. The fixture
 * gives each test a fresh 100 by 200 list in a graphics scene, with a creator whose rows expose
 * their protected setters. A test typically fills the list, calls settle(), then fetches live rows
 * and inspects their children, colours or data. Widgets of vanished rows go into the creator's
 * pool, so the reuse tests compare pointers rather than contents.
 */
#include "views_support.h"

#include "kcommonlistmodel.h"
#include "kimageitem.h"
#include "klabel.h"
#include "klistitemcreator.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsLayout>
#include <QtWidgets/QGraphicsSceneHoverEvent>

#include <gtest/gtest.h>

namespace {

const char *const iconPath = ":/image/theme/checkbox_default_normal.png";

// A row class of the tests' own that opens its protected hooks.
class OpenRow : public KListItem {
public:
    explicit OpenRow(KListWidget *list)
        : KListItem(list)
    {
    }
    using KListItem::setHovered;
    using KListItem::setSelected;
    // Adds the action number to the input, so the result proves that both arguments arrived:
    // action 5 with input 10 gives 15.
    bool setAction(int action, const QVariant &in, QVariant &out) override
    {
        out = QVariant(in.toInt() + action);
        return true;
    }
};

class ItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewsTestApplication(); }

    void SetUp() override
    {
        list = new ProbeList;
        // Installed before any row exists, because row() casts live widgets to OpenRow without a
        // check.
        list->setItemCreator(new KListItemCreatorT<OpenRow>);
        scene.addItem(list);
        list->resize(100, 200);
    }
    // Runs before the scene member is destroyed, so the list leaves the scene first and the scene
    // does not delete it again.
    void TearDown() override { delete list; }

    OpenRow *row(int index) const { return static_cast<OpenRow *>(list->live(index)); }

    QGraphicsScene scene;
    ProbeList *list = nullptr;
};

TEST_F(ItemTest, ContentFollowsTheBoundRow)
{
    list->addItem(QStringLiteral("abc"));
    settle();
    OpenRow *item = row(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->findChildren<KImageItem *>().size(), 0);
    ASSERT_EQ(item->findChildren<KLabel *>().size(), 1);
    EXPECT_EQ(item->findChildren<KLabel *>().first()->text(), QStringLiteral("abc"));

    // The same widget rebound to a row with an icon gains an image before its label.
    list->setItemsText(QString());
    list->removeAll();
    list->addItem(QString::fromLatin1(iconPath), QStringLiteral("icon"), QVariant(7));
    settle();
    // Pointer equality shows that the pooled widget was bound again, so the image found next was
    // added to an existing row.
    ASSERT_EQ(row(0), item);
    ASSERT_EQ(item->findChildren<KImageItem *>().size(), 1);
    KImageItem *image = item->findChildren<KImageItem *>().first();
    EXPECT_EQ(item->layout()->itemAt(0), image);
    EXPECT_GT(image->fixWidth(), 0);
    EXPECT_EQ(item->itemIcon(), QString::fromLatin1(iconPath));
    EXPECT_EQ(item->itemData(Qt::ItemDataRole(Qt::UserRole + 1)), QVariant(QStringLiteral("7")));
    EXPECT_EQ(item->itemData(Qt::ToolTipRole), QVariant(QString()));

    // And back to a row without one: the image stays, empty and without width.
    list->removeAll();
    list->addItem(QStringLiteral("plain"));
    settle();
    ASSERT_EQ(row(0), item);
    EXPECT_EQ(item->findChildren<KImageItem *>().first(), image);
    EXPECT_TRUE(image->imagePath().isEmpty());
    EXPECT_EQ(image->fixWidth(), 0);
    EXPECT_EQ(item->findChildren<KLabel *>().first()->text(), QStringLiteral("plain"));
}

TEST_F(ItemTest, StatesApplyOnlyColours)
{
    list->setItemsText(QStringLiteral("a|b"));
    list->setItemCustomVariant(QVariant(42));
    settle();
    OpenRow *item = row(0);
    const QColor before = item->backgroundColor();
    // Text naming a colour must leave the background alone, even though Qt can convert such text
    // to a QColor. The variant that really holds a QColor is applied.
    item->setHovered(QVariant(QStringLiteral("red")));
    EXPECT_EQ(item->backgroundColor(), before);
    item->setHovered(QVariant(QColor(1, 2, 3)));
    EXPECT_EQ(item->backgroundColor(), QColor(1, 2, 3));
    EXPECT_EQ(item->customVariant(), QVariant(42));
    EXPECT_EQ(item->listView(), list);

    QVariant out;
    EXPECT_TRUE(list->tryToSetAction(1, 5, QVariant(10), out));
    EXPECT_EQ(out, QVariant(15));
}

TEST_F(ItemTest, HoverTintsOnlyUnselectedRows)
{
    list->setItemsText(QStringLiteral("a|b|c"));
    list->setSelectIndex(1);
    settle();
    // With no button held and no mouse grabber, the scene turns a mouse move into hover events for
    // the item below. Rows are 20 high, so y 5, 25 and 45 hit rows 0, 1 and 2.
    auto hover = [&](QPointF pos) {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
        event.setScenePos(pos);
        event.setButtons(Qt::NoButton);
        QCoreApplication::sendEvent(&scene, &event);
    };
    const QColor plain(255, 255, 255), selected(250, 250, 176), hovered(250, 250, 206);
    hover(QPointF(10, 5));
    EXPECT_EQ(row(0)->backgroundColor(), hovered);
    hover(QPointF(10, 25));
    EXPECT_EQ(row(0)->backgroundColor(), plain);
    // The pointer is over row 1 here, yet the selection colour wins; it must also survive the
    // pointer leaving.
    EXPECT_EQ(row(1)->backgroundColor(), selected);
    hover(QPointF(10, 45));
    EXPECT_EQ(row(1)->backgroundColor(), selected);
    EXPECT_EQ(row(2)->backgroundColor(), hovered);
    EXPECT_TRUE(row(1)->itemSelected());
    EXPECT_FALSE(row(2)->itemSelected());
}

TEST_F(ItemTest, CreatorHandsOutPooledWidgetsOldestFirst)
{
    KListItemCreatorT<KListItem> creator;
    KListItem *a = creator.create(list);
    KListItem *b = creator.create(list);
    KListItem *gone = creator.create(list);
    creator.release(a);
    creator.release(gone);
    creator.release(b);
    // Deleted while still in the pool, between a and b. The next two calls must skip its entry and
    // give a, then b.
    delete gone;
    EXPECT_EQ(creator.create(list), a);
    EXPECT_EQ(creator.create(list), b);
    // The pool is used up, so this one is new. It is not compared with gone, whose freed address
    // may be handed out again.
    KListItem *fresh = creator.create(list);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(fresh->parentItem(), list);
}

TEST_F(ItemTest, ReplacedCreatorLeavesItsPoolAlone)
{
    // Eight rows take 160 of the 200 pixels, so all are live, and emptying the list leaves more
    // widgets than the three that stay pooled.
    list->setItemsText(rowTexts(8));
    settle();
    list->removeAll();
    settle();
    QList<QPointer<KListItem>> pooled;
    for (KListItem *item : rowWidgetsOf(list))
        pooled.append(item);
    ASSERT_EQ(pooled.size(), 3);

    // From here rows are plain KListItem objects, so the test uses live() instead of row(), whose
    // cast would no longer hold.
    list->setItemCreator(new KListItemCreatorT<KListItem>);
    list->setItemsText(QStringLiteral("x|y"));
    settle();
    for (const auto &item : pooled) {
        ASSERT_FALSE(item.isNull());
        EXPECT_FALSE(item->isVisible());
        EXPECT_NE(item, list->live(0));
        EXPECT_NE(item, list->live(1));
    }
}

} // namespace
