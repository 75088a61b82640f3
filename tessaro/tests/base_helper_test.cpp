/*
 * Exercises helpers, the objects that a description's uihelper section creates to find a target
 * object and run. NotingHelper is registered through a static creator, so a load can build it from
 * its tag; each run appends the target it found to a shared static list, and static counters
 * follow creation and deletion. The fixture resets that shared state before each test, so the
 * counts belong to one test. The first test runs helpers directly on a plain object tree, the
 * other two through widget and window loads.
 */
#include "base_app.h"

#include "kcreator.h"
#include "kfindchild.h"
#include "khelper.h"
#include "kmethodinvoker.h"
#include "ksignalconnector.h"
#include "kspacer.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

// Notes what each run found; a test helper, created by name like the built-in ones.
class NotingHelper : public KHelper {
    Q_OBJECT
public:
    explicit NotingHelper(QObject *parent = nullptr)
        : KHelper(parent)
    {
        ++made;
    }
    ~NotingHelper() override { ++deleted; }
    static inline int made = 0;
    static inline int deleted = 0;
    // Guarded pointers, because the entries stay in this static list after a test's objects are
    // gone, until the next SetUp() clears it.
    static inline QList<QPointer<QObject>> roots;

protected:
    // The base lookup runs first because targetObject() holds its result. A run is noted even when
    // the lookup fails, so the list length equals the number of runs.
    bool doExecute() override
    {
        const bool found = KHelper::doExecute();
        roots << targetObject();
        return found;
    }
};

namespace {

KCreator<NotingHelper, KHelper, QObject, KHelperCreatorBase> notingCreator("NotingHelper");

class HelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
    void SetUp() override
    {
        NotingHelper::made = NotingHelper::deleted = 0;
        NotingHelper::roots.clear();
    }
};

const char tree[] = "<uitree><KSpacer objectName=\"a\"><KSpacer objectName=\"x\">"
                    "<KSpacer objectName=\"b\"/></KSpacer></KSpacer>"
                    "<KSpacer objectName=\"b\"/></uitree>";

TEST_F(HelperTest, FindChildFollowsItsPathOneNameAtATime)
{
    QObject root;
    QObject *a = new QObject(&root);
    a->setObjectName(QStringLiteral("a"));
    // This object has no name, so the path a/b has to match b below a without naming the level
    // between them.
    QObject *middle = new QObject(a);
    QObject *b = new QObject(middle);
    b->setObjectName(QStringLiteral("b"));
    QObject *otherB = new QObject(&root);
    otherB->setObjectName(QStringLiteral("b"));

    for (const char *path : { "a/b", "a\\b", "a / b", "./a/b" }) {
        KFindChild finder;
        finder.setRootObject(&root);
        finder.setProperty("targetPath", QString::fromLatin1(path));
        EXPECT_TRUE(finder.execute()) << path;
        EXPECT_EQ(finder.targetObject(), b) << path;
        EXPECT_EQ(finder.targetPath(), QStringLiteral("a/b")) << path; // cleaned in place
        EXPECT_EQ(finder.KHelper::targetPath(), QString()); // the base field is separate
    }

    KFindChild nowhere;
    nowhere.setRootObject(&root);
    // The first name matches and the second does not; the target must end up null and not stay at
    // a.
    nowhere.setTargetPath(QStringLiteral("a/missing"));
    EXPECT_FALSE(nowhere.execute());
    EXPECT_EQ(nowhere.targetObject(), nullptr);
    KFindChild noRoot;
    noRoot.setTargetPath(QStringLiteral("a"));
    EXPECT_FALSE(noRoot.execute());

    // The base helper goes through the path lookup of the utilities.
    KHelper base;
    base.setRootObject(&root);
    base.setTargetPath(QStringLiteral("a/b"));
    EXPECT_TRUE(base.execute());
    EXPECT_EQ(base.targetObject(), b);
    // This also takes b out of the tree, so the connector's search for b below can only find
    // otherB.
    delete b;
    EXPECT_EQ(base.targetObject(), nullptr); // guarded

    // A signal connector only locates its target.
    KSignalConnector connector;
    connector.setRootObject(&root);
    connector.setProperty("targetPath", QStringLiteral("b"));
    connector.setProperty("signal", QStringLiteral("destroyed()"));
    connector.setProperty("slot", QStringLiteral("deleteLater()"));
    connector.setProperty("receiver", QStringLiteral("a"));
    EXPECT_TRUE(connector.execute());
    EXPECT_EQ(connector.targetObject(), otherB);
    EXPECT_EQ(connector.signal(), QStringLiteral("destroyed()"));

    KMethodInvoker invoker;
    invoker.setRootObject(&root);
    invoker.setTargetPath(QStringLiteral("a"));
    EXPECT_TRUE(invoker.execute());
    EXPECT_EQ(invoker.targetObject(), a);
}

TEST_F(HelperTest, LoadsRunTheirHelpersAndDeleteThem)
{
    QGraphicsScene scene;
    KWidget *parent = new KWidget;
    scene.addItem(parent);
    // A nested helper starts from what the enclosing one found, so x/b is searched below a. The
    // last helper starts at parent and must get the direct child b, although a deeper b comes
    // earlier in the tree.
    const QByteArray description = QByteArray(tree)
        + "<uihelper>"
          "  <KFindChild targetPath=\"a\">"
          "    <NotingHelper targetPath=\"x/b\"/>"
          "  </KFindChild>"
          "  <KFindChild targetPath=\"missing\"><NotingHelper targetPath=\"b\"/></KFindChild>"
          "  <NoSuchHelper><NotingHelper/></NoSuchHelper>"
          "  <NotingHelper targetPath=\"b\" objectName=\"h\" objectArgument=\"\"/>"
          "</uihelper>";
    ASSERT_TRUE(KXmlUI::widgetFromMemory(description, parent));
    // One below "a", one at the top; none below a helper that found nothing or does not exist.
    EXPECT_EQ(NotingHelper::made, 2);
    // The load deletes the helpers it made before it returns, so both counters agree here.
    EXPECT_EQ(NotingHelper::deleted, 2);
    ASSERT_EQ(NotingHelper::roots.size(), 2);
    QObject *a = parent->findChild<QObject *>(QStringLiteral("a"));
    EXPECT_EQ(NotingHelper::roots.at(0), a->findChild<QObject *>(QStringLiteral("b")));
    EXPECT_EQ(NotingHelper::roots.at(1)->parent(), parent);
    EXPECT_TRUE(parent->findChildren<KHelper *>().isEmpty());
}

TEST_F(HelperTest, WindowLoadsRunHelpersBelowTheWindow)
{
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(
        "<uitree><KWindow><KSpacer objectName=\"panel\"><KSpacer objectName=\"ok\"/></KSpacer>"
        "</KWindow></uitree>"
        "<uihelper><NotingHelper targetPath=\"panel/ok\"/></uihelper>"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(NotingHelper::roots.size(), 1);
    EXPECT_EQ(NotingHelper::roots.at(0)->objectName(), QStringLiteral("ok"));

    KHelper helper;
    helper.setRootObject(window.get());
    EXPECT_EQ(helper.viewObject(), window.get());
    // The window itself and its root widget both lead to the same window; a plain object leads to
    // none.
    helper.setRootObject(window->rootWidget());
    EXPECT_EQ(helper.viewObject(), window.get());
    QObject plain;
    helper.setRootObject(&plain);
    EXPECT_EQ(helper.viewObject(), nullptr);
}

} // namespace

#include "base_helper_test.moc"
