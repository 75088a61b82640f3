/*
 * Checks skins: named sets of attributes, read from XML by KXmlUI::initSkin(), that setSkinName()
 * writes to an item as properties. A skin belongs to the class its element names and also works on
 * subclasses. The loaded set is shared state and a successful initSkin() replaces it, so each test
 * first loads its own. SkinnedItem records property writes in order, which lets the tests tell how
 * often, and in which sequence, a skin was applied.
 */
#include "base_app.h"

#include "kcreator.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

// Notes the order in which its properties are set.
class SkinnedItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QObject *part READ part)
public:
    explicit SkinnedItem(QGraphicsItem *parent = nullptr)
        : KWidget(parent)
        , m_part(new KSpacer(this))
    {
        m_part->setParent(this);
    }
    QString text() const { return m_text; }
    // Logs each call, also one with an unchanged text, so the number of "text" entries is the
    // number of times it was written.
    void setText(const QString &text)
    {
        m_text = text;
        order << QStringLiteral("text");
    }
    QObject *part() const { return m_part; }
    QStringList order;

protected:
    bool event(QEvent *event) override
    {
        // Qt sends this event from setProperty() when the name is not a declared property, so here
        // it marks an attribute such as "extra".
        if (event->type() == QEvent::DynamicPropertyChange)
            order << QStringLiteral("dynamic");
        return KWidget::event(event);
    }

private:
    QString m_text;
    KSpacer *m_part;
};

class SkinnedSubItem : public SkinnedItem {
    Q_OBJECT
public:
    using SkinnedItem::SkinnedItem;
};

namespace {

KCreator<SkinnedItem, KWidget, QGraphicsItem, KWidgetCreatorBase> itemCreator("SkinnedItem");
KCreator<SkinnedSubItem, KWidget, QGraphicsItem, KWidgetCreatorBase> subCreator("SkinnedSubItem");

class SkinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
};

TEST_F(SkinTest, SkinsApplyToTheirClassAndSubclassesInNameOrder)
{
    // The load succeeds although one entry has no name and one names an unknown class. In "blue",
    // part.fixHeight goes through the part property to the spacer's own fixHeight, while
    // nothing.deep starts at a property that does not exist and leaves no trace in the order log.
    ASSERT_TRUE(KXmlUI::initSkin(QByteArray(
        "<uiskin>"
        "<SkinnedItem name=\"blue\" text=\"skinned\" objectName=\"fromSkin\" part.fixHeight=\"12\""
        " nothing.deep=\"1\" extra=\"x\"/>"
        "<SkinnedItem text=\"no name, no skin\"/>"
        "<NoSuchClass name=\"ghost\" text=\"g\"/>"
        "<KWindow name=\"windowSkin\" fontSize=\"17\"/>"
        "</uiskin>")));

    SkinnedSubItem sub;
    sub.setSkinName(QStringLiteral("blue"));
    EXPECT_EQ(sub.text(), QStringLiteral("skinned"));
    EXPECT_EQ(sub.objectName(), QStringLiteral("fromSkin"));
    EXPECT_EQ(static_cast<KWidget *>(sub.part())->fixHeight(), 12);
    EXPECT_EQ(sub.property("extra").toString(), QStringLiteral("x"));
    // Names in byte order: "extra", "objectName", "part.fixHeight", "text".
    EXPECT_EQ(sub.order, QStringList({ QStringLiteral("dynamic"), QStringLiteral("text") }));
    EXPECT_EQ(sub.skinName(), QString());

    // The second application sets the stored values again.
    SkinnedItem item;
    item.setProperty("skinName", QStringLiteral("blue"));
    EXPECT_EQ(item.text(), QStringLiteral("skinned"));
    EXPECT_EQ(static_cast<KWidget *>(item.part())->fixHeight(), 12);

    // Another class, or an unknown skin, is left alone.
    KSpacer spacer;
    spacer.setSkinName(QStringLiteral("blue"));
    EXPECT_EQ(spacer.objectName(), QString());
    // The skin ghost was given for NoSuchClass and windowSkin for KWindow, so neither changes the
    // text left by blue.
    item.setSkinName(QStringLiteral("ghost"));
    item.setSkinName(QStringLiteral("windowSkin"));
    EXPECT_EQ(item.text(), QStringLiteral("skinned"));

    KWindow window;
    window.setSkinName(QStringLiteral("windowSkin"));
    EXPECT_EQ(window.fontSize(), 17);
}

TEST_F(SkinTest, RereadingReplacesTheSkinsAndLaterNamesWin)
{
    ASSERT_TRUE(KXmlUI::initSkin(QByteArray("<uiskin>"
                                            "<SkinnedItem name=\"a\" text=\"first\"/>"
                                            "<SkinnedSubItem name=\"a\" text=\"second\"/>"
                                            "<SkinnedItem name=\"b\" text=\"bee\"/>"
                                            "</uiskin>")));
    SkinnedItem item;
    item.setSkinName(QStringLiteral("a")); // the later definition is for the subclass only
    EXPECT_EQ(item.text(), QString());
    SkinnedSubItem sub;
    sub.setSkinName(QStringLiteral("a"));
    EXPECT_EQ(sub.text(), QStringLiteral("second"));

    // A wrong root element and an unclosed one both fail, and a failed load leaves the earlier
    // skins in place, so b still works.
    EXPECT_FALSE(KXmlUI::initSkin(QByteArray("<uitree/>")));
    EXPECT_FALSE(KXmlUI::initSkin(QByteArray("<uiskin>")));
    item.setSkinName(QStringLiteral("b")); // kept
    EXPECT_EQ(item.text(), QStringLiteral("bee"));

    ASSERT_TRUE(
        KXmlUI::initSkin(QByteArray("<uiskin><SkinnedItem name=\"c\" text=\"c\"/></uiskin>")));
    SkinnedItem other;
    other.setSkinName(QStringLiteral("b")); // gone
    EXPECT_EQ(other.text(), QString());
}

TEST_F(SkinTest, ASkinThatAppliesItselfStops)
{
    // skinName sorts before text, so the nested skin comes first. Take ping: it applies pong,
    // whose skinName asks for ping again; that is ignored because ping is still being applied, and
    // pong then sets its text.
    ASSERT_TRUE(
        KXmlUI::initSkin(QByteArray("<uiskin>"
                                    "<SkinnedItem name=\"loop\" skinName=\"loop\" text=\"once\"/>"
                                    "<SkinnedItem name=\"ping\" skinName=\"pong\"/>"
                                    "<SkinnedItem name=\"pong\" skinName=\"ping\" text=\"pong\"/>"
                                    "</uiskin>")));
    SkinnedItem item;
    item.setSkinName(QStringLiteral("loop"));
    EXPECT_EQ(item.text(), QStringLiteral("once"));
    item.setSkinName(QStringLiteral("loop"));
    // One write for each of the two calls: the stop holds only during a call, not for later ones.
    EXPECT_EQ(item.order.count(QStringLiteral("text")), 2);
    SkinnedItem other;
    other.setSkinName(QStringLiteral("ping"));
    EXPECT_EQ(other.text(), QStringLiteral("pong"));
}

TEST_F(SkinTest, AChainOfSkinsStopsAfterThirtyTwo)
{
    // Each skin names the next; a long chain would recurse once per skin.
    QByteArray text = "<uiskin>";
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        text += "<SkinnedItem name=\"s" + QByteArray::number(i) + "\" skinName=\"s"
            + QByteArray::number(i + 1) + "\" text=\"" + QByteArray::number(i) + "\"/>";
    text += "</uiskin>";
    ASSERT_TRUE(KXmlUI::initSkin(text));
    SkinnedItem item;
    item.setSkinName(QStringLiteral("s0"));
    // s0 to s31 are applied and s32 is not. Each skin applies the next before it writes its text,
    // so the texts arrive as 31, 30 and so on down to 0, and the outermost one stays.
    EXPECT_EQ(item.order.count(QStringLiteral("text")), 32);
    EXPECT_EQ(item.text(), QStringLiteral("0"));
}

TEST_F(SkinTest, DescriptionsApplySkinsByAttribute)
{
    ASSERT_TRUE(KXmlUI::initSkin(
        QByteArray("<uiskin><SkinnedItem name=\"s\" text=\"via attribute\"/></uiskin>")));
    QGraphicsScene scene;
    KWidget *parent = new KWidget;
    scene.addItem(parent);
    // The skin is applied by the skinName attribute while the item is built; the test itself does
    // not call setSkinName().
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><SkinnedItem objectName=\"i\" skinName=\"s\"/></uitree>", parent));
    auto *item = parent->findChild<SkinnedItem *>(QStringLiteral("i"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("via attribute"));
}

} // namespace

#include "base_skin_test.moc"
