/*
 * Checks a list model that holds a row as a map from item role to value, and the signals it sends
 * when rows change. The tests build fresh models, change them through the public calls and compare
 * the stored rows or the joined text. Where signals matter, a spy is attached after the setup
 * rows, so it records only the calls under test. Insert and remove signals carry the first row and
 * the number of rows, while replacing or clearing the whole content shows up as a reset.
 */
#include "kcommonlistmodel.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Row = QMap<Qt::ItemDataRole, QVariant>;
const Qt::ItemDataRole userRole = Qt::ItemDataRole(Qt::UserRole + 1);

// Copies the recorded calls into a plain list, so one comparison covers their number, order and
// arguments. It serves removal spies as well.
QList<QVariantList> inserted(const QSignalSpy &spy)
{
    QList<QVariantList> calls;
    for (const QVariantList &args : spy)
        calls.append(args);
    return calls;
}

TEST(CommonListModel, RowsStoreOnlyTheGivenRoles)
{
    KCommonListModel model;
    model.addItem(QString(), QStringLiteral("plain"), QVariant());
    model.addItem(QStringLiteral(":/icon.png"), QStringLiteral("full"), QVariant(7));
    model.addItem(QStringLiteral("text only"), QVariant());
    // Inserting at 0 moves the earlier rows down by one, so "full" is read at row 2 below.
    model.insertItem(0, QString(), QString(), QVariant());

    EXPECT_EQ(model.count(), 4);
    // An empty text is still stored under the display role, while an empty icon and an invalid
    // value leave no key.
    EXPECT_EQ(model.data(0), (Row { { Qt::DisplayRole, QString() } }));
    EXPECT_EQ(model.data(1).keys(), QList<Qt::ItemDataRole> { Qt::DisplayRole });
    EXPECT_EQ(model.data(2),
        (Row { { Qt::DisplayRole, QStringLiteral("full") },
            { Qt::DecorationRole, QStringLiteral(":/icon.png") }, { userRole, 7 } }));
    EXPECT_EQ(model.data(3).keys(), QList<Qt::ItemDataRole> { Qt::DisplayRole });
    EXPECT_TRUE(model.data(5).isEmpty());
    EXPECT_TRUE(model.data(-1).isEmpty());

    Row out;
    QVariant result;
    EXPECT_FALSE(model.setData(0, out));
    EXPECT_FALSE(model.setAction(1, QVariant(2), result));
    EXPECT_FALSE(result.isValid());
}

TEST(CommonListModel, AddsReportOneByOneOrAsOneBatch)
{
    KCommonListModel model;
    QSignalSpy spy(&model, &KAbstractListModel::itemsInserted);
    for (const char *text : { "a", "b", "c" })
        model.addItem(QString::fromLatin1(text));
    EXPECT_EQ(inserted(spy), (QList<QVariantList> { { 0, 1 }, { 1, 1 }, { 2, 1 } }));

    spy.clear();
    // From here until the commit the model holds its signals back. Three rows added after the
    // first three give one signal, { 3, 3 }.
    model.batchInsert();
    for (const char *text : { "d", "e", "f" })
        model.addItem(QString::fromLatin1(text));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(model.batchCommit(), 3);
    EXPECT_EQ(inserted(spy), (QList<QVariantList> { { 3, 3 } }));

    // A second commit of the same batch reports nothing more.
    spy.clear();
    EXPECT_EQ(model.batchCommit(), 0);
    model.batchInsert();
    EXPECT_EQ(model.batchCommit(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST(CommonListModel, InsertOutsideTheRowsIsReportedWhereItLands)
{
    KCommonListModel model;
    model.setItemsText(QStringLiteral("a|b"));
    QSignalSpy spy(&model, &KAbstractListModel::itemsInserted);
    // With two rows, index 9 lands at 2 and -4 at 0; the signal names the landing row, not the
    // requested one.
    model.insertItem(9, QString(), QStringLiteral("end"), QVariant());
    model.insertItem(-4, QString(), QStringLiteral("start"), QVariant());
    EXPECT_EQ(model.itemsText(), QStringLiteral("start|a|b|end"));
    EXPECT_EQ(inserted(spy), (QList<QVariantList> { { 2, 1 }, { 0, 1 } }));
}

TEST(CommonListModel, RemovalsMatchExactlyAndReportOnce)
{
    KCommonListModel model;
    model.setItemsText(QStringLiteral("x|y|x"));
    QSignalSpy removed(&model, &KAbstractListModel::itemsRemoved);
    QSignalSpy reset(&model, &KAbstractListModel::modelReset);

    model.removeItem(QStringLiteral("X"));
    model.removeItem(-1);
    model.removeItem(3);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.count(), 3);

    // Only the first match goes: "x|y|x" becomes "y|x".
    model.removeItem(QStringLiteral("x"));
    EXPECT_EQ(model.itemsText(), QStringLiteral("y|x"));
    EXPECT_EQ(inserted(removed), (QList<QVariantList> { { 0, 1 } }));

    model.removeAll();
    // Clearing an already empty model still sends a reset, hence two in total.
    model.removeAll();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(reset.count(), 2);
}

TEST(CommonListModel, ItemsTextRoundTrips)
{
    struct Case {
        const char *text;
        int rows;
    };
    // Empty parts count as rows: "a||c" gives three, "|" two and "" one.
    for (const Case &c : { Case { "a|b|c", 3 }, Case { "a||c", 3 }, Case { "", 1 }, Case { "|", 2 },
             Case { "one", 1 } }) {
        KCommonListModel model;
        model.addItem(QStringLiteral(":/old.png"), QStringLiteral("old"), QVariant(1));
        QSignalSpy reset(&model, &KAbstractListModel::modelReset);
        QSignalSpy inserts(&model, &KAbstractListModel::itemsInserted);
        // Even with a batch open, setting the text reports a reset and no insertion.
        model.batchInsert();
        model.setItemsText(QString::fromLatin1(c.text));
        EXPECT_EQ(model.count(), c.rows) << c.text;
        EXPECT_EQ(model.itemsText(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(reset.count(), 1) << c.text;
        EXPECT_EQ(inserts.count(), 0) << c.text;
        for (int i = 0; i < model.count(); ++i)
            EXPECT_EQ(model.data(i).keys(), QList<Qt::ItemDataRole> { Qt::DisplayRole });
    }
    // No rows and one empty row give the same text, so only count() tells them apart.
    EXPECT_EQ(KCommonListModel().itemsText(), QString());
}

} // namespace
