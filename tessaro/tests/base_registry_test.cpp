/*
 * Checks making widgets and windows from a class name, and how long such a name stays known. The
 * by-name functions look in registries that KCreator objects fill: a creator enters its name when
 * it is built and takes it out when it is destroyed, so the tests steer the lookup with scopes and
 * reset(). An unknown, wrongly cased or null name gives a null pointer. The application object is
 * set up once, before the first test of the suite.
 */
#include "base_app.h"

#include "kcreator_p.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kwindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
};

TEST_F(RegistryTest, CreatesBuiltInClassesByName)
{
    std::unique_ptr<KWidget> widget(createWidgetByName("KWidget", nullptr));
    ASSERT_TRUE(widget);
    EXPECT_STREQ(widget->metaObject()->className(), "KWidget");
    EXPECT_EQ(widget->parentItem(), nullptr);

    std::unique_ptr<KWidget> spacer(createWidgetByName("KSpacer", widget.get()));
    ASSERT_TRUE(qobject_cast<KSpacer *>(spacer.get()));
    EXPECT_EQ(spacer->parentItem(), widget.get());
    // A parent item deletes its children, so the spacer is detached and its unique_ptr becomes the
    // only owner.
    spacer->setParentItem(nullptr);

    std::unique_ptr<KWindow> window(createWindowByName("KWindow", nullptr));
    ASSERT_TRUE(window);
    EXPECT_STREQ(window->metaObject()->className(), "KWindow");
}

TEST_F(RegistryTest, RegistriesAreSeparateAndCaseSensitive)
{
    EXPECT_EQ(createWidgetByName("KWindow", nullptr), nullptr);
    EXPECT_EQ(createWindowByName("KSpacer", nullptr), nullptr);
    EXPECT_EQ(createWidgetByName("kspacer", nullptr), nullptr);
    EXPECT_EQ(createWidgetByName("NoSuchClass", nullptr), nullptr);
    EXPECT_EQ(createWidgetByName(nullptr, nullptr), nullptr);
    EXPECT_EQ(createHelperByName("KWidget", nullptr), nullptr);

    EXPECT_EQ(metaObjectByName("KSpacer"), &KSpacer::staticMetaObject);
    EXPECT_EQ(metaObjectByName("KWindow"), &KWindow::staticMetaObject);
    EXPECT_EQ(metaObjectByName("kwindow"), nullptr);
}

class OtherSpacer : public KSpacer {
public:
    using KSpacer::KSpacer;
};

TEST_F(RegistryTest, CreatorRemovesOnlyItsOwnEntry)
{
    {
        // A later creator of the same name takes the name over...
        KCreator<KWidget, KWidget, QGraphicsItem, KWidgetCreatorBase> first("TestReplaced");
        {
            // The lookup now yields a KSpacer while first is still alive. When second goes, the
            // name is unknown; the entry of first does not come back.
            KCreator<KSpacer, KWidget, QGraphicsItem, KWidgetCreatorBase> second("TestReplaced");
            EXPECT_STREQ(second.className(), "TestReplaced");
            std::unique_ptr<KWidget> made(createWidgetByName("TestReplaced", nullptr));
            EXPECT_TRUE(qobject_cast<KSpacer *>(made.get()));
        }
        // ...and leaving removes that entry only.
        EXPECT_EQ(createWidgetByName("TestReplaced", nullptr), nullptr);
    }
    {
        KCreator<KWidget, KWidget, QGraphicsItem, KWidgetCreatorBase> first("TestKept");
        {
            // Held by pointer so that it can be destroyed before third; plain locals would go in
            // reverse order, third first.
            auto second
                = std::make_unique<KCreator<KSpacer, KWidget, QGraphicsItem, KWidgetCreatorBase>>(
                    "TestKept");
            KCreator<KWidget, KWidget, QGraphicsItem, KWidgetCreatorBase> third("TestKept");
            // The replaced creator leaving must not take the current entry with it.
            second.reset();
            std::unique_ptr<KWidget> made(createWidgetByName("TestKept", nullptr));
            ASSERT_TRUE(made);
            EXPECT_STREQ(made->metaObject()->className(), "KWidget");
        }
    }
}

} // namespace
