/*
 * Checks the ui:event, ui:invoke and ui:data tags, which act on the objects a description creates.
 * Each test loads a description from memory under a fresh parent widget, finds the created objects
 * by name and compares the calls that TagReceiver noted. Together the tests fix the order of work:
 * the whole tree is built, then signals are connected, then functions are invoked in document
 * order. They also cover names that match nothing, arguments that do not convert and objects
 * deleted halfway through.
 */
#include "base_app.h"

#include "kcreator.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kxmlui.h"
#include "kxmlui_p.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

// Notes every call that the tags of a description make on it.
class TagReceiver : public KWidget {
    Q_OBJECT
public:
    using KWidget::KWidget;
    void setData(const XMLNode *node) override
    {
        // Notes the tag name and the number of child elements, so a ui:data tag with two rows
        // gives "xml:ui:data:2".
        calls << QStringLiteral("xml:%1:%2").arg(node->nameString()).arg(node->childCount());
    }
    void setData(const QVariant &value) override { received = value; }

    QStringList calls;
    QVariant received;
    // A marker address that is never dereferenced: it lets a test tell a call that passed null
    // from a call that never came.
    QObject *object = reinterpret_cast<QObject *>(1);

public Q_SLOTS:
    void take(int number, bool flag, const QString &text)
    {
        calls << QStringLiteral("take:%1:%2:%3").arg(number).arg(flag).arg(text);
    }
    void takeObject(QObject *o)
    {
        object = o;
        calls << QStringLiteral("object");
    }
    void takeSize(const QSizeF &size) { calls << QStringLiteral("size:%1").arg(size.width()); }
    void noArguments() { calls << QStringLiteral("none"); }
    void clicked() { calls << QStringLiteral("signal"); }
    // Deletes at once rather than through deleteLater, so the object is already gone when the next
    // invocation has its turn.
    void destroyObject(QObject *o) { delete o; }
};

class TagSender : public KSpacer {
    Q_OBJECT
public:
    using KSpacer::KSpacer;
Q_SIGNALS:
    // Qt can invoke a signal by name like a slot, so a ui:invoke tag can emit this one.
    void poke();
};

namespace {

// Objects at namespace scope are constructed before the tests run, so both tag names are in place
// when the first description is read.
KCreator<TagReceiver, KWidget, QGraphicsItem, KWidgetCreatorBase> receiverCreator("TagReceiver");
KCreator<TagSender, KWidget, QGraphicsItem, KWidgetCreatorBase> senderCreator("TagSender");

class DeferredTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
    void SetUp() override
    {
        parent = new KWidget;
        // The scene takes ownership of the parent, so everything a test creates under it goes away
        // with the fixture.
        scene.addItem(parent);
    }
    template <class T> T *find(const char *name)
    {
        return parent->findChild<T *>(QString::fromLatin1(name));
    }
    QGraphicsScene scene;
    KWidget *parent = nullptr;
};

TEST_F(DeferredTest, EventTagsConnectSendersNamedAnywhere)
{
    // The sender "later" stands after the receiver and one level deeper, so it can be found only
    // once the whole tree exists. The tag naming "nobody" and the tag without an object must add
    // no call, and must not make loading fail.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "<TagReceiver objectName=\"r\">"
        "  <ui:event object=\"later\" signal=\"poke()\" slot=\"clicked()\"/>"
        "  <ui:event object=\"nobody\" signal=\"poke()\" slot=\"clicked()\"/>"
        "  <ui:event signal=\"poke()\" slot=\"noArguments()\" connect=\"queue\"/>"
        "</TagReceiver>"
        "<KSpacer><TagSender objectName=\"later\" objectArgument=\"\"/></KSpacer>"
        "</uitree>",
        parent));
    auto *receiver = find<TagReceiver>("r");
    auto *sender = find<TagSender>("later");
    ASSERT_TRUE(receiver && sender);
    Q_EMIT sender->poke();
    EXPECT_EQ(receiver->calls, QStringList({ QStringLiteral("signal") }));
}

TEST_F(DeferredTest, InvokeTagsCallWithTypedArgumentsAfterTheConnections)
{
    // Arguments are written as type(value) and converted like attribute texts: "QSizeF(7)" lacks a
    // second number and becomes an invalid size of width -1, hence "size:-1" below. An empty
    // arguments attribute means a call without arguments.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "<TagReceiver objectName=\"r\">"
        "  <ui:invoke function=\"take\" arguments=\"int(5),bool(true),QString(hello)\"/>"
        "  <ui:invoke function=\"takeObject\" arguments=\"QObject*(btnOk)\"/>"
        "  <ui:invoke function=\"noArguments\" arguments=\"\"/>"
        "  <ui:invoke function=\"takeSize\" arguments=\"QSizeF(7)\"/>"
        "  <ui:event object=\"btnOk\" signal=\"poke()\" slot=\"clicked()\"/>"
        "</TagReceiver>"
        "<TagSender objectName=\"btnOk\" objectArgument=\"\">"
        "  <ui:invoke function=\"poke\"/>"
        "</TagSender>"
        "</uitree>",
        parent));
    auto *receiver = find<TagReceiver>("r");
    ASSERT_NE(receiver, nullptr);
    // In document order, depth first, and after every connection: the sender's own invoke
    // tag fires a signal that is already connected.
    EXPECT_EQ(receiver->calls,
        QStringList({ QStringLiteral("take:5:1:hello"), QStringLiteral("object"),
            QStringLiteral("none"), QStringLiteral("size:-1"), QStringLiteral("signal") }));
    // The pointer is found although btnOk stands after the receiver in the document.
    EXPECT_EQ(receiver->object, find<TagSender>("btnOk"));

    // An unknown name passes null.
    KWidget *other = new KWidget;
    // A second root keeps the names of the first description out of the lookup.
    scene.addItem(other);
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><TagReceiver objectName=\"q\">"
        "<ui:invoke function=\"takeObject\" arguments=\"QObject*(nobody)\"/>"
        "</TagReceiver></uitree>",
        other));
    EXPECT_EQ(other->findChild<TagReceiver *>(QStringLiteral("q"))->object, nullptr);
}

TEST_F(DeferredTest, InvocationsThatCannotBeMadeAsWrittenAreRefused)
{
    // The refused tags hold, in turn, a word that is no int, an unknown type, a missing bracket, a
    // void pointer, eleven arguments and an object type other than QObject*. Loading still
    // succeeds, and the plain call at the end shows that a refusal does not stop the tags after
    // it.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><TagReceiver objectName=\"r\">"
        "  <ui:invoke function=\"take\" arguments=\"int(five),bool(true),QString(x)\"/>"
        "  <ui:invoke function=\"take\" arguments=\"int(1),NoSuchType(2),QString(x)\"/>"
        "  <ui:invoke function=\"take\" arguments=\"int 1\"/>"
        "  <ui:invoke function=\"take\" arguments=\"void*(1)\"/>"
        "  <ui:invoke function=\"noArguments\" arguments=\"int(1),int(2),int(3),int(4),"
        "int(5),int(6),int(7),int(8),int(9),int(10),int(11)\"/>"
        "  <ui:invoke function=\"takeObject\" arguments=\"TagReceiver*(r)\"/>"
        "  <ui:invoke function=\"noArguments\"/>"
        "</TagReceiver></uitree>",
        parent));
    auto *receiver = find<TagReceiver>("r");
    ASSERT_NE(receiver, nullptr);
    // Only the well-formed calls happen; no call is made with a shortened argument list.
    EXPECT_EQ(receiver->calls, QStringList({ QStringLiteral("none") }));
}

TEST_F(DeferredTest, ObjectsGoneBeforeTheirTurnAreSkipped)
{
    // The killer's tag runs first and deletes the victim, whose own tag is still waiting. That tag
    // must be skipped, and the witness, which names the victim later, must get null.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "<TagReceiver objectName=\"killer\">"
        "  <ui:invoke function=\"destroyObject\" arguments=\"QObject*(victim)\"/>"
        "</TagReceiver>"
        "<TagReceiver objectName=\"victim\" objectArgument=\"\">"
        "  <ui:invoke function=\"noArguments\"/>"
        "</TagReceiver>"
        "<TagReceiver objectName=\"witness\">"
        "  <ui:invoke function=\"takeObject\" arguments=\"QObject*(victim)\"/>"
        "</TagReceiver>"
        "</uitree>",
        parent));
    EXPECT_EQ(find<TagReceiver>("victim"), nullptr);
    auto *witness = find<TagReceiver>("witness");
    ASSERT_NE(witness, nullptr);
    // Null rather than the marker address shows that takeObject was called after the victim had
    // gone.
    EXPECT_EQ(witness->object, nullptr);
}

TEST_F(DeferredTest, DataTagsReachTheHolderInBothModels)
{
    ASSERT_TRUE(
        KXmlUI::widgetFromMemory("<uitree><TagReceiver objectName=\"r\">"
                                 "  <ui:data><row a=\"1\"/><row a=\"2\"/></ui:data>"
                                 "  <ui:data model=\"variant\" ignored=\"yes\">"
                                 "    <item text=\"one\"><sub n=\"1\"/><sub n=\"2\"/></item>"
                                 "    <item text=\"two\"/>"
                                 "  </ui:data>"
                                 "  <ui:data model=\"json\"><row/></ui:data>"
                                 "</TagReceiver></uitree>",
            parent));
    auto *receiver = find<TagReceiver>("r");
    ASSERT_NE(receiver, nullptr);
    // The tag without a model arrives as an XML node and the variant one through the other
    // overload, which notes no call; the unknown model "json" reaches neither.
    EXPECT_EQ(receiver->calls, QStringList({ QStringLiteral("xml:ui:data:2") }));

    const QVariantList list = receiver->received.toList();
    ASSERT_EQ(list.size(), 2);
    // Each element is a map with its tag name as the single key. Under it lie the attributes and,
    // for nested elements, a "children" list of the same form: the first item holds text "one" and
    // two "sub" maps with n 1 and 2.
    const QVariantMap first = list.at(0).toMap().value(QStringLiteral("item")).toMap();
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(), QStringLiteral("one"));
    const QVariantList children = first.value(QStringLiteral("children")).toList();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.at(1)
                  .toMap()
                  .value(QStringLiteral("sub"))
                  .toMap()
                  .value(QStringLiteral("n"))
                  .toString(),
        QStringLiteral("2"));
    const QVariantMap second = list.at(1).toMap().value(QStringLiteral("item")).toMap();
    // An element without nested elements has no "children" key at all, rather than an empty list.
    EXPECT_FALSE(second.contains(QStringLiteral("children")));
}

} // namespace

#include "base_deferred_test.moc"
