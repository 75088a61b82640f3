#include "base_app.h"

#include "kcreator.h"
#include "kframeitem.h"
#include "kpushbutton.h"
#include "kresource.h"
#include "kspacer.h"
#include "ktextitem.h"
#include "ktheme.h"
#include "ktoolbar.h"
#include "kwidget.h"
#include "kwindow.h"
#include "kxmlui.h"
#include "kxmlui_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QGraphicsLinearLayout>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>

// Stand-ins for the classes of the message box description that are not built yet, with the
// parts of their interface that the description uses. Each goes once its class exists; the
// frame item and the push button are the real ones.

// Stands in for KTitlebar until it exists.
class StandInTitlebar : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString iconPath MEMBER iconPath)
public:
    using KWidget::KWidget;
    // Starts with a text of its own, so a test can tell an attribute that was applied, even an
    // empty one, from one that never arrived.
    QString iconPath = QStringLiteral("unset");
};

// Stands in for KMessageBox until it exists.
class StandInMessageBox : public KWindow {
    Q_OBJECT
    Q_PROPERTY(QObject *titlebar READ titlebar)
    Q_PROPERTY(WindowStyles windowStyle READ windowStyle WRITE setWindowStyle)
public:
    // The values are separate bits so that they can be combined. Q_FLAG makes their names known to
    // the meta-object, which lets a property of this type be set from text.
    enum WindowStyle { Normal = 0, Dialog = 1, Tool = 2 };
    Q_DECLARE_FLAGS(WindowStyles, WindowStyle)
    Q_FLAG(WindowStyles)

    explicit StandInMessageBox(QWidget *parent)
        : KWindow(parent)
    {
        m_titlebar = new StandInTitlebar;
        // The call names KWindow explicitly because rootWidget() is overridden below to return
        // m_content, which is not set yet at this point. The title bar and the content box both go
        // under the window's real root, as siblings.
        KWindow::rootWidget()->addItem(m_titlebar);
        m_content = new KSpacer;
        m_content->setObjectName(QStringLiteral("content"));
        m_content->setLayoutType(KWidget::VBox);
        KWindow::rootWidget()->addItem(m_content);
    }
    // Returned as a QObject pointer so that a dotted name such as titlebar.iconPath can step
    // through this property to the title bar.
    QObject *titlebar() const { return m_titlebar; }
    WindowStyles windowStyle() const { return m_style; }
    void setWindowStyle(WindowStyles style) { m_style = style; }
    // Widgets of the description land in the content box and not beside the title bar, because the
    // loader asks for the root through this virtual method.
    KWidget *rootWidget() override { return m_content; }
    void construct() override
    {
        // Counted so that a test can check that a load calls this exactly once; the base call must
        // stay, as it does the actual work.
        ++constructed;
        KWindow::construct();
    }
    int constructed = 0;

private:
    StandInTitlebar *m_titlebar;
    KSpacer *m_content;
    WindowStyles m_style = Normal;
};

namespace {

// The template arguments are the class to make, its base, the parent type its constructor takes
// and the kind of creator. A window takes a QWidget parent, a widget a QGraphicsItem parent.
KCreator<StandInMessageBox, KWindow, QWidget, KWindowCreatorBase> messageBoxCreator("KMessageBox");
KCreator<StandInTitlebar, KWidget, QGraphicsItem, KWidgetCreatorBase> titlebarCreator("KTitlebar");

const QString fixtures = QStringLiteral(BASE_FIXTURE_DIR);

// Searches the whole tree below root and returns null when no object has both the name and the
// type T, so callers check the result before they use it.
template <class T> T *named(QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

class LoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }

    // The scene owns the returned widget and deletes it with the fixture. The VBox layout lets a
    // test count the children the loader added through layout()->count().
    KWidget *freshParent()
    {
        KWidget *parent = new KWidget;
        parent->setLayoutType(KWidget::VBox);
        scene.addItem(parent);
        return parent;
    }
    // Returns the full path, or an empty string if the file can't be opened. The file is closed
    // when the function returns, so the text is on disk before a load reads it.
    static QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text);
        return path;
    }

    QGraphicsScene scene;
};

TEST_F(LoaderTest, MessageBoxDescriptionBuildsTheWholeTree)
{
    // The window gets no parent widget, so the unique_ptr is its only owner.
    std::unique_ptr<KWindow> window(KXmlUI::windowFromFile(fixtures + "/msgbox.xml", nullptr));
    auto *box = qobject_cast<StandInMessageBox *>(window.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("topLevelWindow"));
    EXPECT_EQ(box->windowStyle(), StandInMessageBox::Dialog);
    EXPECT_EQ(box->constructed, 1);

    // Dotted attributes reach the title bar through the window's QObject* property.
    auto *titlebar = static_cast<StandInTitlebar *>(box->titlebar());
    EXPECT_EQ(titlebar->iconPath, QString());
    EXPECT_EQ(titlebar->margins(), QMargins()); // it has no layout: margins have no effect
    EXPECT_EQ(titlebar->fixHeight(), 20);

    // Nesting: the outer box under the window's content box, and so on down.
    KWidget *content = box->rootWidget();
    // childItems() gives direct children only, so a size of one means that the description has a
    // single outermost box.
    const QList<QGraphicsItem *> top = content->childItems();
    ASSERT_EQ(top.size(), 1);
    auto *outer = static_cast<KWidget *>(top.first()->toGraphicsObject());
    EXPECT_EQ(outer->layoutType(), KWidget::VBox);
    EXPECT_EQ(outer->margins(), QMargins(10, 5, 10, 10));
    EXPECT_EQ(outer->parent(), content);

    KSpacer *measure = named<KSpacer>(box, "objMeasure");
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->parentItem(), outer);
    EXPECT_EQ(measure->layoutType(), KWidget::HBox);

    auto *icon = named<KFrameItem>(box, "iconShower");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->parentItem(), measure);
    EXPECT_EQ(icon->fixSize(), QSizeF(45, 45));
    EXPECT_EQ(icon->frameType(), KFrameItem::OneHCenter);

    auto *text = named<KTextItem>(box, "textShower");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toText(), QStringLiteral("MyTest"));
    // Names that are no properties of the class become dynamic properties holding the text.
    EXPECT_EQ(text->property("readOnly").toString(), QStringLiteral("true"));
    // A name that is no property becomes a dynamic property holding the text.
    EXPECT_EQ(text->property("note").toString(), QString::fromUtf8("提示"));

    auto *toolbar = named<KToolBar>(box, "buttonToolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->sizeToChild());
    auto *layout = dynamic_cast<QGraphicsLinearLayout *>(toolbar->layout());
    ASSERT_NE(layout, nullptr);
    // The layout holds the buttons in document order, which the loop below checks by index.
    ASSERT_EQ(layout->count(), 3);
    const char *buttons[] = { "button0", "button1", "button2" };
    const char *texts[] = { "OK", "Cancel", "Abort" };
    for (int i = 0; i < 3; ++i) {
        auto *button = named<KPushButton>(box, buttons[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(layout->itemAt(i), button);
        EXPECT_EQ(button->text(), QString::fromLatin1(texts[i]));
        EXPECT_EQ(button->fixWidth(), 60);
    }
    EXPECT_EQ(named<KPushButton>(box, "button0")->itemSpacing(), 10);
    // The last button adds no space after itself, so three buttons have only two gaps between
    // them.
    EXPECT_EQ(named<KPushButton>(box, "button2")->itemSpacing(), 0);
    // construct() ran once all buttons were built with their attributes: it recorded their
    // widths, which a hidden button gets back.
    toolbar->hideButton(QStringLiteral("button1"));
    EXPECT_EQ(named<KPushButton>(box, "button1")->fixWidth(), 0);
    toolbar->showButton(QStringLiteral("button1"));
    EXPECT_EQ(named<KPushButton>(box, "button1")->fixWidth(), 60);

    // Geometry once the window has a size.
    box->setSceneMargins(QMargins(0, 0, 0, 0));
    box->show();
    box->resize(320, 160);
    // Resizing and laying out post further events, so one round may not be enough to settle the
    // geometry.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(icon->size(), QSizeF(45, 45));
    // Three buttons of 60 and two gaps of 10 make 200.
    EXPECT_EQ(toolbar->size(), QSizeF(200, 25));
    const QRectF toolbarRect = toolbar->mapRectToScene(toolbar->rect());
    EXPECT_NEAR(toolbarRect.center().x(), outer->mapRectToScene(outer->rect()).center().x(), 1);
    for (int i = 0; i < 3; ++i) {
        auto *button = named<KPushButton>(box, buttons[i]);
        // Each button starts 60 + 10 = 70 after the one before it: at 0, 70 and 140.
        EXPECT_EQ(button->geometry(), QRectF(70 * i, 0, 60, 25)) << buttons[i];
    }
    EXPECT_EQ(outer->geometry().width(), 320);
    // The left and top offsets are the outer box's margins of 10 and 5.
    EXPECT_EQ(measure->geometry().left(), 10);
    EXPECT_EQ(measure->geometry().top(), 5);
}

TEST_F(LoaderTest, WindowLoadsNeedAWindowClassFirst)
{
    // The first element under uitree has to be a window class; a window that follows a widget does
    // not count. An unknown class and a different root tag give null as well.
    EXPECT_EQ(KXmlUI::windowFromMemory("<uitree><KSpacer/><KWindow/></uitree>"), nullptr);
    EXPECT_EQ(KXmlUI::windowFromMemory("<uitree><KNoSuchWindow/></uitree>"), nullptr);
    EXPECT_EQ(KXmlUI::windowFromMemory("<other><KWindow/></other>"), nullptr);
    EXPECT_EQ(KXmlUI::windowFromMemory("<uitree><KWindow>"), nullptr); // broken text

    // The data and event tags carry different prefixes here, and neither becomes a widget. The
    // second window element at the top is ignored, since a window load returns one window.
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(
        "<uitree><KWindow objectName=\"first\" sceneMargins=\"1,2,3,4\" fontSize=\"15\">"
        "  <KSpacer objectName=\"a\"/><KWindow objectName=\"notAWidget\"/>"
        "  <x:data/><y:event/><KSpacer objectName=\"b\"/>"
        "</KWindow><KWindow objectName=\"second\"/></uitree>"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("first"));
    EXPECT_EQ(window->sceneMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(window->fontSize(), 15);
    // Tags inside the window element are widget elements: only a and b exist.
    QStringList names;
    // Children come back in the order they were added, so this checks both which widgets exist and
    // their order.
    for (QGraphicsItem *item : window->rootWidget()->childItems())
        names << static_cast<KWidget *>(item->toGraphicsObject())->objectName();
    EXPECT_EQ(names, QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
}

TEST_F(LoaderTest, WidgetLoadsSkipUnknownClassesAndKeepSiblings)
{
    KWidget *parent = freshParent();
    // An unknown class takes its whole subtree with it, so lost is never built, but loading goes
    // on with the next sibling, inner. A window class inside a widget load is skipped in the same
    // way.
    EXPECT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree>"
        "  <KSpacer objectName=\"one\"><KNoSuchClass><KSpacer objectName=\"lost\"/></KNoSuchClass>"
        "    <ui:data/><ui:event/><ui:invoke/><ui:other/><KSpacer objectName=\"inner\"/></KSpacer>"
        "  <KWindow objectName=\"window\"/>"
        "  <KSpacer objectName=\"two\"/>"
        "</uitree>",
        parent));
    EXPECT_NE(named<KSpacer>(parent, "one"), nullptr);
    EXPECT_NE(named<KSpacer>(parent, "two"), nullptr);
    EXPECT_EQ(named<KSpacer>(parent, "inner")->parentItem(), named<KSpacer>(parent, "one"));
    EXPECT_EQ(named<QObject>(parent, "lost"), nullptr);
    EXPECT_EQ(named<QObject>(parent, "window"), nullptr);
    // Only one and two are direct children; inner belongs to one.
    EXPECT_EQ(parent->layout()->count(), 2);

    // A widget load needs a parent to build into, and a uitree root; without either it reports
    // failure.
    EXPECT_FALSE(KXmlUI::widgetFromMemory("<uitree><KSpacer/></uitree>", nullptr));
    EXPECT_FALSE(KXmlUI::widgetFromMemory("<nothing/>", parent));
    EXPECT_FALSE(KXmlUI::widgetFromFile(fixtures + "/widgets_bom_crlf.xml", nullptr));

    // A UTF-8 file with a byte order mark and CRLF line ends.
    KWidget *other = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(fixtures + "/widgets_bom_crlf.xml", other));
    ASSERT_NE(named<KSpacer>(other, "fromFile"), nullptr);
    EXPECT_EQ(named<KSpacer>(other, "fromFile")->layoutType(), KWidget::HBox);
    EXPECT_NE(named<KSpacer>(other, "second"), nullptr);
}

TEST_F(LoaderTest, AttributeForms)
{
    KWidget *parent = freshParent();
    // One element covers the forms an attribute can take: an enumerator name, a number that does
    // not parse, dotted names that lead nowhere, a boolean, flags joined by a bar, and a name the
    // class does not declare.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KSpacer objectName=\"w\" layout=\"Anchor\" fixWidth=\"many\""
        " layout.gone=\"1\" missing.deep=\"2\" objectName.other=\"3\" acceptClick=\"true\""
        " widgetFlags=\"Moveable|ClipsToShape\" extra=\"plain text\"/></uitree>",
        parent));
    KSpacer *w = named<KSpacer>(parent, "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->layoutType(), KWidget::Anchor);
    EXPECT_TRUE(w->acceptClick());
    EXPECT_EQ(w->widgetFlags(), KWidget::Moveable | KWidget::ClipsToShape);
    // Text that does not convert leaves the property as it was.
    EXPECT_EQ(w->maximumWidth(), KTheme::virtualScreenSize().width() * 3.0);
    EXPECT_EQ(w->property("extra").toString(), QStringLiteral("plain text"));
    // Dotted names whose steps are no QObject* properties are skipped.
    EXPECT_FALSE(w->property("gone").isValid());
    EXPECT_FALSE(w->property("other").isValid());
    EXPECT_FALSE(w->property("deep").isValid());

    // setPropertyEx: dotted paths, text and ready values.
    StandInMessageBox box(nullptr);
    EXPECT_TRUE(KXmlUI::setPropertyEx(&box, "titlebar.iconPath", "a.png"));
    EXPECT_EQ(static_cast<StandInTitlebar *>(box.titlebar())->iconPath, QStringLiteral("a.png"));
    // A ready QVariant is passed on with its type, without a detour through text.
    EXPECT_TRUE(KXmlUI::setPropertyEx(&box, "titlebar.fixSize", QVariant(QSizeF(5, 6))));
    EXPECT_EQ(static_cast<KWidget *>(box.titlebar())->fixSize(), QSizeF(5, 6));
    // fontSize exists but is a number, not an object, so the path can't go on from it; nothing
    // does not exist at all.
    EXPECT_FALSE(KXmlUI::setPropertyEx(&box, "fontSize.x", "1"));
    EXPECT_FALSE(KXmlUI::setPropertyEx(&box, "nothing.x", QVariant(1)));
    // Only the last step may be a new name: it becomes a dynamic property of the title bar, and
    // the call succeeds.
    EXPECT_TRUE(KXmlUI::setPropertyEx(&box, "titlebar.newName", "made"));
    EXPECT_EQ(box.titlebar()->property("newName").toString(), QStringLiteral("made"));
    // An invalid QVariant is refused, as is a null object on the next line.
    EXPECT_FALSE(KXmlUI::setPropertyEx(&box, "sceneMargins", QVariant()));
    EXPECT_FALSE(KXmlUI::setPropertyEx(nullptr, "x", "y"));
    EXPECT_TRUE(w->setPropertyEx("spacing", "4"));
}

TEST_F(LoaderTest, NamedObjectsOfTheLastLoadStay)
{
    KWidget *parent = freshParent();
    ASSERT_TRUE(
        KXmlUI::widgetFromMemory("<uitree><KSpacer objectArgument=\"\" objectName=\"early\"/>"
                                 "<KSpacer objectName=\"twice\" objectArgument=\"\"/>"
                                 "<KSpacer objectName=\"twice\" objectArgument=\"\"/></uitree>",
            parent));
    // This local hides the named() template for the rest of the test, which is why the widgets are
    // reached through childItems(). It is a reference into the shared state and not a copy.
    const auto &named = KXmlUIPrivate::state().namedObjects;
    // objectArgument before objectName registers the earlier, empty name.
    EXPECT_TRUE(named.contains(QString()));
    EXPECT_FALSE(named.contains(QStringLiteral("early")));
    const QList<QGraphicsItem *> children = parent->childItems();
    ASSERT_EQ(children.size(), 3);
    // When two objects register the same name, the later one replaces the earlier, so the entry is
    // the third child.
    EXPECT_EQ(named.value(QStringLiteral("twice")), children.at(2)->toGraphicsObject());

    // A load that cannot read its description leaves them in place.
    EXPECT_EQ(KXmlUI::windowFromMemory("<uitree"), nullptr);
    EXPECT_FALSE(KXmlUI::widgetFromFile(QStringLiteral("/no/such/file.xml"), parent));
    EXPECT_TRUE(KXmlUIPrivate::state().namedObjects.contains(QStringLiteral("twice")));

    // Objects are held by guarded pointers.
    delete children.at(2)->toGraphicsObject();
    // Deleting the object leaves its entry in the table, but the pointer in it is null.
    EXPECT_TRUE(KXmlUIPrivate::state().namedObjects.value(QStringLiteral("twice")).isNull());
}

TEST_F(LoaderTest, DescriptionsComeOnlyFromPermittedPlaces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = "<uitree><KSpacer objectName=\"loaded\"/></uitree>";
    writeFile(dir, "desc.xml", text);

    // The current folder is never searched, neither for relative names nor for prefixes
    // nobody registered.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_FALSE(KXmlUI::widgetFromFile(QStringLiteral("desc.xml"), freshParent()));
    EXPECT_FALSE(KXmlUI::widgetFromFile(QStringLiteral("unregistered:desc.xml"), freshParent()));
    // The dots climb from the current folder towards the root and then down into the temporary
    // folder. A relative name is refused even when it would lead to an existing file.
    EXPECT_FALSE(KXmlUI::widgetFromFile(
        QStringLiteral("../../../../../../../../../") + dir.path() + QStringLiteral("/desc.xml"),
        freshParent()));
    QDir::setCurrent(previous);

    // A prefix the program registered, and a path the caller names, load.
    QDir::addSearchPath(QStringLiteral("basetest"), dir.path());
    KWidget *viaPrefix = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile("basetest:desc.xml", viaPrefix));
    EXPECT_NE(named<KSpacer>(viaPrefix, "loaded"), nullptr);
    KWidget *viaPath = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(dir.filePath(QStringLiteral("desc.xml")), viaPath));
    EXPECT_NE(named<KSpacer>(viaPath, "loaded"), nullptr);
}

TEST_F(LoaderTest, DescriptionsThatLoadThemselvesStop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString self = dir.filePath(QStringLiteral("self.xml"));
    // The file contains its own path, so loading the widget it describes would start the same load
    // again without end.
    writeFile(dir, "self.xml",
        "<uitree><KWidget objectName=\"level\" xmlPath=\"" + self.toUtf8() + "\"/></uitree>");
    KWidget *parent = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(self, parent));
    // The outer load built one widget, whose own xmlPath was refused.
    EXPECT_EQ(parent->findChildren<KWidget *>(QStringLiteral("level")).size(), 1);

    // Two descriptions that load each other.
    const QString a = dir.filePath(QStringLiteral("a.xml"));
    const QString b = dir.filePath(QStringLiteral("b.xml"));
    writeFile(dir, "a.xml",
        "<uitree><KWidget objectName=\"a\" xmlPath=\"" + b.toUtf8() + "\"/></uitree>");
    writeFile(dir, "b.xml",
        "<uitree><KWidget objectName=\"b\" xmlPath=\"" + a.toUtf8() + "\"/></uitree>");
    KWidget *pair = freshParent();
    // Loading a builds a widget that loads b, and the widget in b asks for a again. That request
    // is refused because a is still being loaded, which leaves one widget of each name.
    EXPECT_TRUE(KXmlUI::widgetFromFile(a, pair));
    EXPECT_EQ(pair->findChildren<KWidget *>(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(pair->findChildren<KWidget *>(QStringLiteral("b")).size(), 1);

    // A description may be used again once its load is over.
    EXPECT_TRUE(KXmlUI::widgetFromFile(b, freshParent()));
}

TEST_F(LoaderTest, NestedLoadsKeepTheirOwnRecords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The inner description registers a name too, so the test can see whether it leaks into the
    // outer load's record.
    const QString inner = writeFile(
        dir, "inner.xml", "<uitree><KSpacer objectName=\"inner\" objectArgument=\"\"/></uitree>");
    KWidget *parent = freshParent();
    ASSERT_TRUE(
        KXmlUI::widgetFromMemory("<uitree><KSpacer objectName=\"before\" objectArgument=\"\"/>"
                                 "<KWidget xmlPath=\""
                + inner.toUtf8()
                + "\"/>"
                  "<KSpacer objectName=\"after\" objectArgument=\"\"/></uitree>",
            parent));
    EXPECT_NE(named<KSpacer>(parent, "inner"), nullptr);
    const auto &names = KXmlUIPrivate::state().namedObjects;
    // The first name was registered before the nested load and the second after it. Both must be
    // there, so the nested load may neither clear the outer record nor leave its own in its place.
    EXPECT_TRUE(names.contains(QStringLiteral("before")));
    EXPECT_TRUE(names.contains(QStringLiteral("after")));
    EXPECT_FALSE(names.contains(QStringLiteral("inner")));
}

// --- Hostile descriptions: each is refused or built within seconds, without a crash.

QByteArray nested(const char *open, const char *close, int levels)
{
    QByteArray text;
    text.reserve(int(levels * (std::strlen(open) + std::strlen(close))));
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

TEST_F(LoaderTest, NestingBeyondTheLimitBuildsNothing)
{
    // uitree, the window and 254 boxes are 256 levels: the most a description may have.
    const QByteArray box = "<KSpacer objectName=\"box\">";
    // Builds a description with boxes + 2 levels, counting uitree and the window, so 254 gives
    // exactly 256 and 255 gives one too many.
    const auto window = [&](int boxes) {
        return "<uitree><KWindow>" + nested(box, "</KSpacer>", boxes) + "</KWindow></uitree>";
    };
    std::unique_ptr<KWindow> deepest(KXmlUI::windowFromMemory(window(254)));
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->findChildren<KSpacer *>(QStringLiteral("box")).size(), 254);
    EXPECT_EQ(KXmlUI::windowFromMemory(window(255)), nullptr);

    struct Deep {
        const char *what;
        QByteArray text;
    };
    // Far more levels than code that calls itself once per level could handle on an ordinary
    // stack, so the refusal has to come before such code runs.
    const int levels = 100000;
    // The depth sits in the widget tree, in a data element and in the helper section in turn. In
    // the last case uitree itself is shallow, yet the whole description is refused.
    const Deep cases[] = {
        { "widgets",
            "<uitree><KWindow>" + nested(box, "</KSpacer>", levels) + "</KWindow></uitree>" },
        { "data",
            "<uitree><KWindow><KSpacer><x:data>" + nested("<a>", "</a>", levels)
                + "</x:data></KSpacer></KWindow></uitree>" },
        { "helpers",
            "<uitree><KWindow/></uitree><uihelper>" + nested("<KHelper>", "</KHelper>", levels)
                + "</uihelper>" },
    };
    for (const Deep &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KXmlUI::windowFromMemory(c.text), nullptr);
        KWidget *parent = freshParent();
        EXPECT_FALSE(KXmlUI::widgetFromMemory(c.text, parent));
        // A refused description leaves nothing half built below the parent.
        EXPECT_TRUE(parent->childItems().isEmpty());
    }

    // Nested descriptions share the limit: a description of 200 levels fits once, but not
    // inside another 200 levels deep.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The 199 boxes and uitree make the 200 levels.
    const QString inner = writeFile(dir, "inner.xml",
        "<uitree>" + nested("<KSpacer objectName=\"inner\">", "</KSpacer>", 199) + "</uitree>");
    KWidget *single = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(inner, single));
    EXPECT_EQ(single->findChildren<KSpacer *>(QStringLiteral("inner")).size(), 199);
    KWidget *outer = freshParent();
    // The outer description is already 200 levels deep where the widget with the xmlPath begins,
    // so adding the 200 of the inner one passes 256. Only the inclusion is dropped; the outer load
    // still succeeds with all its boxes.
    EXPECT_TRUE(KXmlUI::widgetFromMemory("<uitree>" + box.repeated(199) + "<KWidget xmlPath=\""
            + inner.toUtf8() + "\"/>" + QByteArray("</KSpacer>").repeated(199) + "</uitree>",
        outer));
    EXPECT_EQ(outer->findChildren<KSpacer *>(QStringLiteral("box")).size(), 199);
    EXPECT_TRUE(outer->findChildren<KSpacer *>(QStringLiteral("inner")).isEmpty());
}

TEST_F(LoaderTest, IncludedDescriptionsShareOneBudgetOfWidgets)
{
    // Five descriptions, each naming the next 64 times: 64^4 loads without a bound.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString next;
    // Runs from the innermost file to the outermost because each file has to contain the path of
    // the next one. On the first pass next is empty, which makes level5.xml the file of plain
    // leaves; after the loop next is the path of level1.xml.
    for (int level = 5; level >= 1; --level) {
        const QByteArray element = next.isEmpty()
            ? QByteArray("<KWidget objectName=\"leaf\"/>")
            : "<KWidget objectName=\"part\" xmlPath=\"" + next.toUtf8() + "\"/>";
        const QByteArray name = "level" + QByteArray::number(level) + ".xml";
        next = writeFile(dir, name.constData(), "<uitree>" + element.repeated(64) + "</uitree>");
        ASSERT_FALSE(next.isEmpty());
    }
    KWidget *parent = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(next, parent));
    // Parts and leaves are all KWidget objects, so this counts everything that was built. The load
    // stops at exactly the budget and still reports success.
    EXPECT_EQ(parent->findChildren<KWidget *>().size(), KXmlUIPrivate::MaxElements);

    // The next load has a budget of its own, and one within it builds whole.
    KWidget *whole = freshParent();
    EXPECT_TRUE(KXmlUI::widgetFromFile(dir.filePath(QStringLiteral("level4.xml")), whole));
    // Each of the 64 parts in level4.xml loads the 64 leaves of level5.xml: 4096 leaves and 64
    // parts, 4160 widgets in all, which must stay within the budget.
    EXPECT_EQ(whole->findChildren<KWidget *>(QStringLiteral("leaf")).size(), 64 * 64);
}

TEST_F(LoaderTest, ManyAttributesOnOneElementLoad)
{
    QByteArray text = "<uitree><KSpacer objectName=\"crowded\"";
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    // The declared property comes after all the others on purpose, so it is reached only when the
    // limit on dynamic properties has long been hit.
    text += " fixWidth=\"33\"/></uitree>";
    KWidget *parent = freshParent();
    ASSERT_TRUE(KXmlUI::widgetFromMemory(text, parent));
    KSpacer *crowded = named<KSpacer>(parent, "crowded");
    ASSERT_NE(crowded, nullptr);
    // The first thousand names that are no property become dynamic properties; Qt would
    // search all of them on every further one, so the rest are skipped.
    EXPECT_EQ(crowded->property("a0").toString(), QStringLiteral("0"));
    EXPECT_EQ(crowded->property("a1022").toString(), QStringLiteral("1022"));
    EXPECT_FALSE(crowded->property("a49999").isValid());
    // The number of dynamic properties stops at 1024, although 50000 names were given.
    EXPECT_EQ(crowded->dynamicPropertyNames().size(), 1024);
    EXPECT_EQ(crowded->fixWidth(), 33); // declared properties are still set
}

TEST_F(LoaderTest, OnlyRegularFilesOfModestSizeAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    // Opening a named pipe for reading normally waits until something opens it for writing, so a
    // loader that simply opened this path would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A description padded past the size limit; the file is sparse, so this is quick.
    const QString huge = writeFile(dir, "huge.xml", "<uitree><KSpacer objectName=\"huge\"/>");
    QFile padded(huge);
    // Append mode keeps the text already written, which opening for writing alone would cut off.
    // The resize then stretches the file to 8388608 bytes.
    ASSERT_TRUE(padded.open(QIODevice::Append));
    ASSERT_TRUE(padded.resize(8 * 1024 * 1024));
    padded.close();

    // A device that never runs out of data, a pipe, a folder and a file that is too large, each
    // tried through every entry point below.
    for (const QString &name : { QStringLiteral("/dev/zero"), fifo, dir.path(), huge }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(KXmlUI::windowFromFile(name, nullptr), nullptr);
        EXPECT_FALSE(KXmlUI::widgetFromFile(name, freshParent()));
        EXPECT_FALSE(KXmlUI::initSkin(QFile::encodeName(name).constData()));
        XMLNode node;
        EXPECT_FALSE(KResource::loadXml(name, node));
        // The same through a widget's xmlPath, inside a load.
        KWidget *parent = freshParent();
        // The outer load succeeds and builds the holder; only the inclusion is refused, which
        // leaves the holder without children.
        EXPECT_TRUE(KXmlUI::widgetFromMemory(
            "<uitree><KWidget objectName=\"holder\" xmlPath=\"" + name.toUtf8() + "\"/></uitree>",
            parent));
        KWidget *holder = named<KWidget>(parent, "holder");
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(holder->childItems().isEmpty());
    }
}

TEST_F(LoaderTest, OutOfRangeNumbersAreHeldOrRefused)
{
    // Each of these once overflowed an int or stored an enumerator that does not exist.
    KWidget *parent = freshParent();
    // The values are a double close to the largest possible, a margin beyond the range of int, the
    // lowest int, which has no positive counterpart, and a layout number that matches no
    // enumerator.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KSpacer objectName=\"w\" layout=\"HBox\" minimumSize=\"-1e308,1\""
        " margins=\"1e10,0,0,0\"><KPushButton objectName=\"b\" text=\"OK\""
        " textMargins=\"0,0,-2147483648,0\"/></KSpacer>"
        "<KSpacer objectName=\"v\" layout=\"8\"/></uitree>",
        parent));
    KSpacer *w = named<KSpacer>(parent, "w");
    ASSERT_NE(w, nullptr);
    // Margins are held at 16777215 in either direction: 1e10 comes down to it, and the text margin
    // below comes up to its negative.
    EXPECT_EQ(w->margins(), QMargins(16777215, 0, 0, 0));
    EXPECT_EQ(named<KPushButton>(parent, "b")->textMargins(), QMargins(0, 0, -16777215, 0));
    // The unknown layout number is refused, not adjusted, so the widget keeps having no layout.
    EXPECT_EQ(named<KSpacer>(parent, "v")->layoutType(), KWidget::None);
    // Laying the items out with these values stays within range as well.
    parent->resize(300, 100);
    w->resize(300, 100);
    QCoreApplication::processEvents();
    w->layout()->activate();
}

} // namespace

#include "base_loader_test.moc"
