/*
 * Checks KMenu popups and their style handler by running real menus in a Qt application and
 * looking at geometry, painted pixels, return values and object lifetime. Tests that need no event
 * loop lay a menu out, or show it with popup(), and read its state or a grabbed image. Where
 * exec() blocks, the test first queues a step with whenMenuOpens, which runs inside the menu's own
 * loop and ends it with key presses. A closed popup is removed by a deferred delete, so it
 * normally stays readable after exec() until flushDeletes runs, in the test or at teardown. The
 * style registry, the cursor position and the active popup are shared by the whole process, so
 * tests that compare with the cursor position set it first.
 */
#include "base_app.h"

#include "kaction.h"
#include "kmenu.h"
#include "kmenu_p.h"
#include "kmenustylehandler.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kwindow.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Base fixture. Teardown serves the pending deletes, so a popup closed by one test cannot still be
// waiting when the next one starts.
class MenuTest : public ::testing::Test {
protected:
    // GoogleTest calls this once per test suite. AnchoredMenuTest inherits it, so it runs for both
    // suites in one process and the call has to bear repeating.
    static void SetUpTestSuite() { baseTestApplication(); }
    void TearDown() override { flushDeletes(); }

    static void flushDeletes()
    {
        // A null receiver means the events of all objects. Naming the DeferredDelete type delivers
        // deletions posted by deleteLater() at once, without going back to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

KMenu *openPopup()
{
    // Qt reports the topmost popup, so with a submenu open this is the submenu and not its parent.
    // The cast gives null when nothing is open or the popup is not a KMenu.
    return qobject_cast<KMenu *>(QApplication::activePopupWidget());
}

// Runs the step once the modal menu loop is running; the step drives the open menu.
void whenMenuOpens(std::function<void(KMenu *)> step)
{
    // The zero timer only fires once an event loop runs, so this has to be called before exec().
    // The step is captured by value because this function returns first; what the step itself
    // captures by reference stays valid as exec() blocks in the caller's frame. The step must
    // close the menu, or exec() does not return.
    QTimer::singleShot(0, [step] {
        KMenu *menu = openPopup();
        if (!menu) {
            ADD_FAILURE() << "no menu is open";
            return;
        }
        step(menu);
    });
}

// Picks an entry the way the keyboard does: a path of entries, submenus opened with Right.
void choose(KMenu *menu, const QList<QAction *> &path)
{
    // For a path of a submenu entry and a player, the first pass activates the entry, presses
    // Right and takes the newly opened popup as the menu; the second activates the player there
    // and presses Return. A path of one entry goes straight to Return, and an empty path presses
    // nothing.
    for (int i = 0; i < path.size(); ++i) {
        menu->setActiveAction(path[i]);
        if (i + 1 == path.size()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        menu = openPopup();
        // The assertion leaves only this function, not the calling test, and stops the next pass
        // from using a null menu.
        ASSERT_NE(menu, nullptr);
    }
}

// The code is stored as the action's data, where the tests read it back. The entry is made
// checkable before it is checked, since only a checkable action can be checked.
QAction *addEntry(
    QMenu *menu, const QString &text, int code, bool checkable = false, bool checked = false)
{
    QAction *action = menu->addAction(text);
    action->setData(code);
    action->setCheckable(checkable);
    action->setChecked(checked);
    return action;
}

QImage grabShown(KMenu *menu)
{
    // The fixed format keeps the alpha channel, which the corner and ink checks read. The tests
    // use widget coordinates as pixel coordinates, which holds only at a device pixel ratio of 1.
    return menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The item row as the style paints it: the menu less its transparent margins and the insets.
QRect itemRow(KMenu *menu, QAction *action)
{
    // The horizontal extent comes from the menu's rectangle and the vertical one from Qt's action
    // geometry. With margins of 8 and insets adding up to 3, a menu 200 wide has rows 200 - 16 - 3
    // = 181 wide. The built-in data is used whatever style the menu has, so this fits only menus
    // created with style 0.
    const MenuStyleData data = KMenuStyleHandler::builtInData();
    const QRect row = menu->rect()
                          .marginsRemoved(data.margins)
                          .adjusted(data.itemLeftInset, 0, -data.itemRightInset, 0);
    const QRect geometry = menu->actionGeometry(action);
    return QRect(row.left(), geometry.top(), row.width(), geometry.height());
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int count = 0;
    // Clipping keeps pixelColor inside the image. An area wholly outside gives an empty rectangle,
    // the loops do not run and the count is 0, so an expected 0 means something only for an area
    // within the image.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Counts whatever is opaque and not pure white, blended glyph edges and a hover fill included. It
// therefore suits only rows on a white background that are not the active one.
bool isInk(QColor c)
{
    return c.alpha() == 255 && c != QColor(Qt::white);
}

// --- Creation and the style registry

TEST_F(MenuTest, PopupMenuIsFramelessTranslucentAndDeletesItselfOnClose)
{
    // A QPointer turns null when its object is destroyed, which is how the last check sees that
    // the menu is gone.
    QPointer<KMenu> menu = KMenu::createPopupMenu(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parent(), nullptr);
    EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    auto *style = dynamic_cast<KMenuStyleHandler *>(menu->style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(menu->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(style->styleData().itemHeight, 25);

    menu->addAction(QStringLiteral("one"));
    menu->popup(QPoint(30, 30));
    ASSERT_TRUE(menu->isVisible());
    // With WA_DeleteOnClose, close() only posts the deletion; the object lives on until the flush
    // on the next line.
    menu->close();
    flushDeletes();
    EXPECT_FALSE(menu);
}

TEST_F(MenuTest, StylesAreSharedRegisteredOnceAndUnknownIdsGetTheBuiltInLook)
{
    // These menus are never shown, so they never close and delete themselves; the unique_ptr is
    // their only owner.
    std::unique_ptr<KMenu> builtIn(KMenu::createPopupMenu(0));
    std::unique_ptr<KMenu> unknown(KMenu::createPopupMenu(4711));
    // Comparing the pointers shows that both menus use one handler object, not two with equal
    // data.
    EXPECT_EQ(unknown->style(), builtIn->style());

    MenuStyleData first;
    first.backgroundColor = Qt::red;
    first.margins = QMargins(1, 2, 3, 4);
    MenuStyleData second;
    second.backgroundColor = Qt::green;
    // The first registration of an id wins: the second returns false and the handler below still
    // has the red background. Nothing here removes the entry again, so another test in this
    // process must not register id 5.
    EXPECT_TRUE(KMenu::addMenuStyle(5, first));
    EXPECT_FALSE(KMenu::addMenuStyle(5, second));

    std::unique_ptr<KMenu> styled(KMenu::createPopupMenu(5));
    std::unique_ptr<KMenu> again(KMenu::createPopupMenu(5));
    auto *style = dynamic_cast<KMenuStyleHandler *>(styled->style());
    ASSERT_NE(style, nullptr);
    EXPECT_NE(style, builtIn->style());
    EXPECT_EQ(again->style(), style);
    EXPECT_EQ(style->styleData().backgroundColor, QColor(Qt::red));
    EXPECT_EQ(styled->contentsMargins(), QMargins(1, 2, 3, 4));
}

TEST_F(MenuTest, MetricsOfTheBuiltInStyle)
{
    std::unique_ptr<KMenu> menu(KMenu::createPopupMenu(0));
    QStyle *style = menu->style();
    // The panel width of 1 and the vertical margin of 8 add to the contents margin of 8, so the
    // first item starts at y = 17, as the item geometry test expects.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu.get()), 1);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuVMargin, nullptr, menu.get()), 8);
    // Negative, so Qt pulls a submenu 10 pixels back over its parent. Both submenu placement tests
    // have this 10 in their arithmetic.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, menu.get()), -10);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuHMargin, nullptr, menu.get()), 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuScrollerHeight, nullptr, menu.get()), 0);
}

// A widget that is not a KMenu has no menu state to read: the style answers as plain Windows.
TEST_F(MenuTest, OtherWidgetsGetTheBaseStyle)
{
    std::unique_ptr<KMenu> kmenu(KMenu::createPopupMenu(0));
    QStyle *style = kmenu->style();
    // The factory hands over ownership of the style it creates. It serves as the reference for the
    // handler's answers.
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));

    QMenu plain;
    QAction *entry = plain.addAction(QStringLiteral("entry"));
    plain.addSeparator();
    QStyleOptionMenuItem option;
    option.initFrom(&plain);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("entry");
    for (auto metric : { QStyle::PM_MenuVMargin, QStyle::PM_SubMenuOverlap,
             QStyle::PM_MenuPanelWidth, QStyle::PM_SmallIconSize }) {
        EXPECT_EQ(style->pixelMetric(metric, nullptr, &plain),
            windows->pixelMetric(metric, nullptr, &plain))
            << metric;
    }
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(40, 12), &plain),
        windows->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(40, 12), &plain));
    // Without a widget there is no menu to ask either, so the handler must cope with null and give
    // the base value.
    EXPECT_EQ(
        style->pixelMetric(QStyle::PM_MenuVMargin), windows->pixelMetric(QStyle::PM_MenuVMargin));

    // A plain menu painted and laid out by the handler.
    plain.setStyle(style);
    // An active entry makes the grab go through the selected state as well, next to the separator.
    // The handler has to paint and lay these out without the column data that only a KMenu has.
    plain.setActiveAction(entry);
    EXPECT_FALSE(plain.grab().isNull());
    EXPECT_GT(plain.actionGeometry(entry).height(), 0);
}

// --- Item layout

TEST_F(MenuTest, ItemGeometryFollowsTheStyle)
{
    std::unique_ptr<KMenu> menu(KMenu::createPopupMenu(0));
    QAction *plain = menu->addAction(QStringLiteral("ab"));
    QAction *separator = menu->addSeparator();
    QAction *checked = addEntry(menu.get(), QStringLiteral("cd"), 1, true, true);
    // Polishing and adjusting the size make Qt lay the items out without showing the menu, so both
    // the geometry and the column widths can be read afterwards.
    menu->ensurePolished();
    menu->adjustSize();

    EXPECT_EQ(menu->actionGeometry(plain).height(), 25);
    EXPECT_EQ(menu->actionGeometry(separator).height(), 5);
    EXPECT_EQ(menu->actionGeometry(checked).height(), 25);
    // Short texts give the least width; the rows sit inside margin, panel and vertical margin.
    EXPECT_EQ(menu->actionGeometry(plain).width(), 100);
    EXPECT_EQ(menu->actionGeometry(plain).top(), 8 + 1 + 8);
    // The separator follows the first item without a gap: 17 + 25 = 42.
    EXPECT_EQ(menu->actionGeometry(separator).top(), 8 + 1 + 8 + 25);
    const KMenuPrivate *d = KMenuPrivate::get(menu.get());
    // One checkable entry is enough to reserve the 16 pixel column for the whole menu. With no
    // submenu entry the arrow column stays 0.
    EXPECT_EQ(d->iconColumnWidth, 16);
    EXPECT_EQ(d->arrowColumnWidth, 0);
    EXPECT_FALSE(d->hasShortcut);
}

TEST_F(MenuTest, ShortcutColumnWidensTheItems)
{
    std::unique_ptr<KMenu> menu(KMenu::createPopupMenu(0));
    // Long enough to exceed the least width of 100; otherwise the minimum would hide the sum that
    // is being checked.
    const QString longText = QStringLiteral("A rather long entry for measuring");
    QAction *first = menu->addAction(longText);
    QAction *withShortcut = menu->addAction(QStringLiteral("Open\tCtrl+Shift+O"));
    menu->adjustSize();

    const KMenuPrivate *d = KMenuPrivate::get(menu.get());
    EXPECT_TRUE(d->hasShortcut);
    const QFontMetrics metrics(menu->font());
    // The text column must be as wide as the longest text, measured with the same flags, so that a
    // mnemonic's ampersand is not counted as a character.
    const int textWidth = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, longText).width();
    EXPECT_EQ(d->textColumnWidth, textWidth);
    // Qt takes the part after the tab as the shortcut and measures it apart from the text, so it
    // does not enter the text column.
    const int tabWidth = menu->fontMetrics().horizontalAdvance(QStringLiteral("Ctrl+Shift+O"));
    // Insets 2 + 1, the horizontal margins 2 x 8, the gap 20; Qt adds the shortcut column.
    const int expected = qMax(100, 2 + 1 + 16 + textWidth + 20) + tabWidth;
    // For a text 200 wide and a shortcut 80 wide this is 3 + 16 + 200 + 20 = 239, plus 80, so 319.
    // Both rows get it, though only one has a shortcut, because the columns belong to the menu.
    EXPECT_EQ(menu->actionGeometry(first).width(), expected);
    EXPECT_EQ(menu->actionGeometry(withShortcut).width(), expected);
}

TEST_F(MenuTest, SubmenuEntryReservesTheArrowColumn)
{
    std::unique_ptr<KMenu> menu(KMenu::createPopupMenu(0));
    KMenu *sub = KMenu::createPopupMenu(0);
    sub->setTitle(QStringLiteral("more"));
    sub->addAction(QStringLiteral("inner"));
    // Adding the submenu makes it a child of the menu, so the unique_ptr on the outer menu frees
    // both.
    menu->addMenu(sub);
    menu->adjustSize();
    EXPECT_EQ(KMenuPrivate::get(menu.get())->arrowColumnWidth,
        KMenuStyleHandler::builtInData().arrowImage.width() + 4);
}

// --- Background shape

TEST_F(MenuTest, BackgroundShapeFollowsTheMask)
{
    // Default style data has no mask, so the shape is the plain rectangle, with no margins taken
    // off.
    KMenuStyleHandler noMask { MenuStyleData() };
    EXPECT_EQ(noMask.backgroundShape(QRect(0, 0, 50, 40)), QRegion(0, 0, 50, 40));

    KMenuStyleHandler builtIn(KMenuStyleHandler::builtInData());
    // Taller than the mask, and lower than it (the corners then overlap).
    for (const QSize size : { QSize(160, 200), QSize(130, 59) }) {
        const QRegion shape = builtIn.backgroundShape(QRect(QPoint(0, 0), size));
        const QRect body = QRect(QPoint(0, 0), size).marginsRemoved(QMargins(8, 8, 8, 8));
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << size.height();
        EXPECT_FALSE(shape.contains(body.topLeft())) << "corner is cut";
        EXPECT_FALSE(shape.contains(QPoint(size.width() - 1, size.height() - 1)));
        EXPECT_TRUE(shape.contains(body.center()));
        // The middle of each side has to be inside, so the rounding may take away only the corners
        // and the stretched shape must reach the full body.
        for (const QPoint edge :
            { QPoint(body.center().x(), body.top()), QPoint(body.center().x(), body.bottom()),
                QPoint(body.left(), body.center().y()), QPoint(body.right(), body.center().y()) }) {
            EXPECT_TRUE(shape.contains(edge))
                << size.height() << " " << edge.x() << "," << edge.y();
        }
        EXPECT_FALSE(shape.contains(QPoint(body.center().x(), body.top() - 1)));
        EXPECT_TRUE(shape.boundingRect() == body) << size.height();
    }
}

// --- Painting

TEST_F(MenuTest, GrabShowsCornersBodyHoverCheckMarkAndArrow)
{
    // A raw pointer is enough: close() at the end posts the deletion and the fixture's teardown
    // carries it out.
    KMenu *menu = KMenu::createPopupMenu(0);
    QAction *hovered = menu->addAction(QStringLiteral("hover"));
    QAction *checked = addEntry(menu, QStringLiteral("checked"), 1, true, true);
    QAction *unchecked = addEntry(menu, QStringLiteral("unchecked"), 2, true, false);
    KMenu *sub = KMenu::createPopupMenu(0);
    sub->setTitle(QStringLiteral("more"));
    sub->addAction(QStringLiteral("inner"));
    QAction *subEntry = menu->addMenu(sub);
    menu->popup(QPoint(40, 40));
    menu->setActiveAction(hovered);
    const QImage image = grabShown(menu);
    const MenuStyleData data = KMenuStyleHandler::builtInData();

    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
    // The body starts at y = 8 and the first item at y = 17, so y = 12 shows bare background.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 12), QColor(Qt::white));

    const QRect hoverRow = itemRow(menu, hovered);
    // The expected colour is read from the hover image itself, so the test does not depend on its
    // value. A point 4 pixels into the row lies in the horizontal margin of 8, clear of icon and
    // text.
    const QColor hoverFill = data.hoverImage.toImage().pixelColor(4, 4);
    EXPECT_EQ(image.pixelColor(hoverRow.left() + 4, hoverRow.center().y()), hoverFill);
    const QRect checkedRow = itemRow(menu, checked);
    EXPECT_EQ(image.pixelColor(checkedRow.left() + 4, checkedRow.center().y()), QColor(Qt::white));

    // The check mark sits in the icon column at the row's left, after the horizontal margin.
    const KMenuPrivate *d = KMenuPrivate::get(menu);
    const auto iconCell = [&](QAction *action) {
        const QRect row = itemRow(menu, action);
        return QRect(row.left() + data.hMargin, row.top(), d->iconColumnWidth, row.height());
    };
    // A grey or white pixel has equal red and blue and does not count, while (40, 120, 220)
    // differs by 180 and does. This separates the mark from black text and its grey edges.
    const auto bluish = [](QColor c) { return c.alpha() == 255 && c.blue() - c.red() > 30; };
    EXPECT_GT(countPixels(image, iconCell(checked), bluish), 5);
    EXPECT_EQ(countPixels(image, iconCell(unchecked), bluish), 0);

    // The arrow is right of the text column, in the submenu entry only.
    const auto afterText = [&](QAction *action) {
        const QRect row = itemRow(menu, action).adjusted(data.hMargin, 0, -data.hMargin, 0);
        // The three columns are centred as one block. In a row 165 wide after its margins, with
        // columns of 16, 60 and 12, the content is 88, the block starts (165 - 88) / 2 = 38 in,
        // and the text ends at 38 + 76 = 114.
        const int content = d->iconColumnWidth + d->textColumnWidth + d->arrowColumnWidth;
        const int startX = row.left() + (row.width() - content) / 2;
        const int textEnd = startX + d->iconColumnWidth + d->textColumnWidth;
        return QRect(textEnd, row.top(), row.right() - textEnd, row.height());
    };
    EXPECT_GT(countPixels(image, afterText(subEntry), isInk), 5);
    // This row shares the column widths but has no submenu, so its arrow column has to stay blank.
    EXPECT_EQ(countPixels(image, afterText(unchecked), isInk), 0);
    menu->close();
}

// Text blocks are centred in the row; with icons alone they keep a quarter of the free space.
TEST_F(MenuTest, TextBlockStartsByTheColumnsInUse)
{
    QPixmap iconImage(16, 16);
    // Red on purpose: the dark check below asks for a red value under 128, so the icon's own
    // pixels do not count as text.
    iconImage.fill(Qt::red);
    struct Case {
        const char *name;
        bool icon;
        int divisor;
    };
    // The divisor says how much of the free space lies before the text: a half without icons, a
    // quarter with them.
    for (const Case &c : { Case { "plain", false, 2 }, Case { "icons", true, 4 } }) {
        KMenu *menu = KMenu::createPopupMenu(0);
        QAction *entry = menu->addAction(QStringLiteral("Iiiiii"));
        if (c.icon)
            entry->setIcon(QIcon(iconImage));
        // The width leaves enough free space for a half and a quarter to differ clearly. The row
        // is 260 - 16 - 3 - 16 = 225 wide; with an icon column of 16 and a text of 40, 169 pixels
        // are free and the text starts 16 + 42 = 58 in.
        menu->setMinimumWidth(260);
        menu->popup(QPoint(10, 10));
        const QImage image = grabShown(menu);
        const KMenuPrivate *d = KMenuPrivate::get(menu);
        const MenuStyleData data = KMenuStyleHandler::builtInData();
        const QRect row = itemRow(menu, entry).adjusted(data.hMargin, 0, -data.hMargin, 0);
        const int free = row.width() - d->iconColumnWidth - d->textColumnWidth;
        const int textX = row.left() + free / c.divisor + d->iconColumnWidth;
        const auto dark = [](QColor color) { return color.alpha() == 255 && color.red() < 128; };
        // Nothing dark between the icon column and the text start, ink right after it.
        const QRect before(row.left() + d->iconColumnWidth, row.top(),
            textX - row.left() - d->iconColumnWidth - 1, row.height());
        // The strip leaves out the column just before the text start, so a glyph edge blended into
        // it does not count. A block placed too far left would put ink in here.
        EXPECT_EQ(countPixels(image, before, dark), 0) << c.name;
        EXPECT_GT(countPixels(image, QRect(textX, row.top(), 6, row.height()), dark), 0) << c.name;
        menu->close();
    }
}

// An action that measures and paints its own item.
class BadgeAction : public KAction {
public:
    using KAction::KAction;
    // Higher than the normal 25 and wider than the least width of 100, so both numbers can be seen
    // to reach the layout.
    QSize itemSize() override { return QSize(150, 40); }
    void paintItem(QPainter *painter, QRectF &itemRect, int, int, int gap, int) override
    {
        // Recorded on every call, as the menu may paint itself when shown and again for the grab;
        // the test checks each rectangle.
        painted.append(itemRect);
        lastGap = gap;
        painter->fillRect(itemRect, Qt::red);
    }
    QList<QRectF> painted;
    int lastGap = 0;
};

// Each item is measured and painted through its own action, whatever the texts.
TEST_F(MenuTest, SelfDrawingActionsPaintOnlyTheirOwnItem)
{
    KMenu *menu = KMenu::createPopupMenu(0);
    auto *badge = new BadgeAction(menu);
    badge->setText(QStringLiteral("Same"));
    // Both twins show the same text as the badge, so a style that looked its action up by text
    // would paint or measure the wrong row.
    QAction *plainTwin = menu->addAction(QStringLiteral("Same"));
    QAction *shortcutTwin = menu->addAction(QStringLiteral("Same\tCtrl+S"));
    // Having the menu as parent does not put an action into it; this inserts the badge before its
    // twin.
    menu->insertAction(plainTwin, badge);
    // A KAction that does not override the size or the painting has to get the normal height and
    // normal text.
    auto *sizeless = new KAction(menu);
    sizeless->setText(QStringLiteral("no size"));
    menu->addAction(sizeless);
    menu->popup(QPoint(10, 10));
    const QImage image = grabShown(menu);

    EXPECT_EQ(menu->actionGeometry(badge).height(), 40);
    EXPECT_EQ(menu->actionGeometry(plainTwin).height(), 25);
    EXPECT_EQ(menu->actionGeometry(shortcutTwin).height(), 25);
    EXPECT_EQ(menu->actionGeometry(sizeless).height(), 25);
    // The action's own 150 is content width: two margins of 8 and the insets come on top, so at
    // least 169.
    EXPECT_GE(menu->actionGeometry(badge).width(), 150 + 2 * 8 + 2 + 1);
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(badge->painted.isEmpty());
    for (const QRectF &rect : badge->painted)
        EXPECT_EQ(rect.toRect(), itemRow(menu, badge));
    EXPECT_EQ(badge->lastGap, 20);
    const auto red = [](QColor c) { return c == QColor(Qt::red); };
    EXPECT_GT(countPixels(image, itemRow(menu, badge), red), 100);
    for (QAction *other : { plainTwin, shortcutTwin, static_cast<QAction *>(sizeless) }) {
        EXPECT_EQ(countPixels(image, itemRow(menu, other), red), 0) << other->text().toStdString();
        EXPECT_GT(countPixels(image, itemRow(menu, other), isInk), 0)
            << other->text().toStdString();
    }
    menu->close();
}

TEST_F(MenuTest, MenuColoursReplaceTheStyles)
{
    KMenu *menu = KMenu::createPopupMenu(0);
    menu->addAction(QStringLiteral("WWWW"));
    QAction *off = menu->addAction(QStringLiteral("WWWW"));
    off->setEnabled(false);
    menu->setBackgroundColor(QColor(10, 200, 30));
    menu->setTextColor(QColor(250, 0, 0));
    menu->setTextDisableColor(QColor(0, 0, 250));
    menu->popup(QPoint(10, 10));
    const QImage image = grabShown(menu);
    EXPECT_EQ(image.pixelColor(image.width() / 2, 12), QColor(10, 200, 30));
    // The exact colour is asked for, so blended edges do not count: at least one pixel must be
    // fully covered by a glyph.
    const auto pureRed = [](QColor c) { return c == QColor(250, 0, 0); };
    const auto pureBlue = [](QColor c) { return c == QColor(0, 0, 250); };
    EXPECT_GT(countPixels(image, itemRow(menu, menu->actions().first()), pureRed), 0);
    EXPECT_GT(countPixels(image, itemRow(menu, off), pureBlue), 0);
    // The disabled row must not fall back to the normal text colour.
    EXPECT_EQ(countPixels(image, itemRow(menu, off), pureRed), 0);
    menu->close();
}

// --- Running and placement

TEST_F(MenuTest, ExecAtTheCursorReturnsTheChosenActionAndForgetsTheAnchor)
{
    KWindow window;
    window.show();
    // A usable anchor in a shown window, so it is the direction UnderCursor that makes the menu
    // ignore it, not a missing anchor.
    auto *anchor = new KSpacer(window.rootWidget());
    window.rootWidget()->addItem(anchor);

    QPointer<KMenu> menu = KMenu::createPopupMenu(0);
    menu->addAction(QStringLiteral("first"));
    QAction *second = menu->addAction(QStringLiteral("second"));
    QCursor::setPos(QPoint(300, 200));
    QPoint shownAt;
    whenMenuOpens([&](KMenu *open) {
        shownAt = open->pos();
        EXPECT_EQ(open->anchor(), nullptr);
        choose(open, { second });
    });
    // The offset of (40, 40) must have no effect either: the menu is expected exactly at the
    // cursor and its offset is empty afterwards.
    EXPECT_EQ(menu->exec(anchor, KMenu::UnderCursor, QPoint(40, 40)), second);
    EXPECT_EQ(shownAt, QCursor::pos());
    // The run has closed the menu, but its deletion is still pending, so its state can be read
    // until the flush.
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->anchor(), nullptr);
    EXPECT_EQ(menu->offset(), QPoint());
    flushDeletes();
    EXPECT_FALSE(menu);
}

TEST_F(MenuTest, EscapeDismissesTheMenuWithoutAction)
{
    KMenu *menu = KMenu::createPopupMenu(0);
    QAction *entry = menu->addAction(QStringLiteral("entry"));
    // Dismissal must show in both ways: a null result and no triggered signal.
    QSignalSpy triggered(entry, &QAction::triggered);
    whenMenuOpens([](KMenu *open) { QTest::keyClick(open, Qt::Key_Escape); });
    EXPECT_EQ(menu->exec(), nullptr);
    EXPECT_EQ(triggered.count(), 0);
}

TEST_F(MenuTest, AModalLoopInTheChosenSlotMayDeleteTheMenuWhileItRuns)
{
    // As when the chosen entry shows a message box: its loop serves the closed menu's
    // deferred delete before exec returns.
    for (const bool anchored : { false, true }) {
        KWindow window;
        window.show();
        auto *anchor = new KSpacer(window.rootWidget());
        window.rootWidget()->addItem(anchor);
        QPointer<KMenu> menu = KMenu::createPopupMenu(0);
        QAction *entry = menu->addAction(QStringLiteral("entry"));
        // The nested loop runs for 20 ms inside the slot, while exec() is still on the stack
        // beneath it.
        QObject::connect(entry, &QAction::triggered, [] {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        });
        whenMenuOpens([&](KMenu *open) { choose(open, { entry }); });
        // Both overloads are covered, because the anchored one also has placement to clear after
        // the run and must not touch a menu that is gone by then.
        QAction *chosen = anchored ? menu->exec(anchor, KMenu::BottomLeft, QPoint()) : menu->exec();
        // The entry is a child of the menu and dies with it, so a deleted menu must give null and
        // not a dangling action. If the menu outlived the nested loop, the result is left open and
        // the flush below removes it.
        if (!menu) {
            EXPECT_EQ(chosen, nullptr) << anchored;
        }
        flushDeletes();
        EXPECT_FALSE(menu) << anchored;
    }
}

// Gives each test a shown window with one laid-out anchor of 80 x 30. The menus are flushed in
// TearDown, which runs before the fixture's members are destroyed, so they go before the window.
class AnchoredMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        window = std::make_unique<KWindow>();
        window->setSceneMargins(QMargins(0, 0, 0, 0));
        window->resize(400, 300);
        window->move(200, 150);
        anchor = new KSpacer(window->rootWidget());
        anchor->setFixSize(80, 30);
        window->rootWidget()->addItem(anchor);
        window->show();
        // Lets the show and layout events through, so that the anchor has its final screen
        // rectangle before a test reads it.
        QCoreApplication::processEvents();
    }

    // Runs a menu of fixed size around the anchor and reports where it was shown.
    QPoint shownPosition(
        KMenu::Direction direction, QPoint offset, const std::function<void(KMenu *)> &prepare = {})
    {
        KMenu *menu = KMenu::createPopupMenu(0);
        menu->addAction(QStringLiteral("entry"));
        // A fixed size keeps the expected positions independent of the font.
        menu->setFixedSize(120, 200);
        // The default argument is an empty std::function, and calling that would throw.
        // Preparation comes before exec() so that its connections are in place when the menu is
        // positioned.
        if (prepare)
            prepare(menu);
        // Keeps (-1, -1) if the step never runs, so that the position checks do not pass by
        // chance.
        QPoint at(-1, -1);
        whenMenuOpens([&](KMenu *open) {
            at = open->pos();
            EXPECT_EQ(open->anchor(), anchor);
            EXPECT_EQ(open->direction(), direction);
            QTest::keyClick(open, Qt::Key_Escape);
        });
        // Blocks until the queued step has pressed Escape. The menu is still valid afterwards
        // because its deletion waits for the teardown.
        menu->exec(anchor, direction, offset);
        // The placement is cleared, so a later plain run opens at the cursor.
        EXPECT_EQ(menu->anchor(), nullptr);
        EXPECT_EQ(menu->direction(), KMenu::UnderCursor);
        return at;
    }

    std::unique_ptr<KWindow> window;
    KSpacer *anchor = nullptr;
};

TEST_F(AnchoredMenuTest, DirectionsPlaceTheFrameAgainstTheAnchor)
{
    const QRectF r = anchor->rectToScreen();
    ASSERT_FALSE(r.isEmpty());
    // Menu 120 x 200 with margins 8 on every side.
    const qreal w = 120, h = 200, m = 8;
    // The margins lie outside the visible frame, so the menu overlaps the anchor by 8 and the
    // frame touches it. For an anchor at (100, 50, 80, 30), above is 50 - 200 + 8 = -142 and
    // rightOf is 180 - 8 = 172; TopCenter gives (80, -142) and RightTop gives (172, 42).
    const qreal above = r.top() - h + m, below = r.bottom() - m;
    const qreal leftOf = r.left() - w + m, rightOf = r.right() - m;
    struct Case {
        KMenu::Direction direction;
        QPointF topLeft;
    };
    // The first word of a direction is the side the menu lies on, the second the edge it lines up
    // with. Centred positions need no margin term along that axis, because equal margins cancel
    // out.
    const Case cases[] = {
        { KMenu::TopLeft, { r.left() - m, above } },
        { KMenu::TopCenter, { r.center().x() - w / 2, above } },
        { KMenu::TopRight, { r.right() - w + m, above } },
        { KMenu::BottomLeft, { r.left() - m, below } },
        { KMenu::BottomCenter, { r.center().x() - w / 2, below } },
        { KMenu::BottomRight, { r.right() - w + m, below } },
        { KMenu::LeftTop, { leftOf, r.top() - m } },
        { KMenu::LeftCenter, { leftOf, r.center().y() - h / 2 } },
        { KMenu::LeftBottom, { leftOf, r.bottom() - h + m } },
        { KMenu::RightTop, { rightOf, r.top() - m } },
        { KMenu::RightCenter, { rightOf, r.center().y() - h / 2 } },
        { KMenu::RightBottom, { rightOf, r.bottom() - h + m } },
    };
    // Different amounts and signs on the two axes show up a swapped or negated offset. It is added
    // before rounding, so a fractional anchor position is rounded only once.
    const QPoint offset(3, -5);
    for (const Case &c : cases)
        EXPECT_EQ(shownPosition(c.direction, offset), (c.topLeft + offset).toPoint())
            << c.direction;
}

TEST_F(AnchoredMenuTest, WorkedExampleUnderTheAnchor)
{
    const QRectF r = anchor->rectToScreen();
    // An anchor at (100, 50, 80, 30) puts a BottomLeft menu at (92, 72).
    EXPECT_EQ(
        shownPosition(KMenu::BottomLeft, QPoint(100, 50) - r.topLeft().toPoint()), QPoint(92, 72));
}

TEST_F(AnchoredMenuTest, AboutToAdjustCanTakePlacementOver)
{
    // The receiver moves the menu itself and sets the flag, after which the menu must not apply
    // its own BottomLeft position.
    const QPoint at = shownPosition(KMenu::BottomLeft, QPoint(), [](KMenu *menu) {
        QObject::connect(menu, &KMenu::aboutToAdjust, menu, [](QWidget *w, bool *handled) {
            w->move(17, 23);
            *handled = true;
        });
    });
    EXPECT_EQ(at, QPoint(17, 23));

    // A receiver that leaves the flag alone lets the menu place itself.
    const QRectF r = anchor->rectToScreen();
    int calls = 0;
    const QPoint placed = shownPosition(KMenu::BottomLeft, QPoint(), [&](KMenu *menu) {
        QObject::connect(
            menu, &KMenu::aboutToAdjust, menu, [&calls](QWidget *, bool *) { ++calls; });
    });
    // One run emits the signal once; a second emission would let a receiver's placement happen
    // twice.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(placed, QPointF(r.left() - 8, r.bottom() - 8).toPoint());
}

TEST_F(AnchoredMenuTest, MissingOrHiddenAnchorRunsAtTheCursor)
{
    KSpacer unshown;
    // Two ways of having no usable anchor: a null pointer, and a widget that was never put into a
    // window.
    for (KWidget *missing : { static_cast<KWidget *>(nullptr), static_cast<KWidget *>(&unshown) }) {
        KMenu *menu = KMenu::createPopupMenu(0);
        menu->addAction(QStringLiteral("entry"));
        QCursor::setPos(QPoint(310, 220));
        QPoint at;
        whenMenuOpens([&](KMenu *open) {
            at = open->pos();
            QTest::keyClick(open, Qt::Key_Escape);
        });
        // Direction and offset are dropped together with the anchor, so the menu opens at the
        // cursor itself and not 5 pixels beside it.
        menu->exec(missing, KMenu::BottomLeft, QPoint(5, 5));
        EXPECT_EQ(at, QCursor::pos());
    }
}

TEST_F(AnchoredMenuTest, AnchorDeletedBeforeShowingLeavesTheMenuWhereQtPutIt)
{
    KMenu *menu = KMenu::createPopupMenu(0);
    menu->addAction(QStringLiteral("entry"));
    KSpacer *gone = new KSpacer(window->rootWidget());
    // aboutToShow comes while the menu is being opened, after exec() has accepted the anchor.
    // Deleting it here means the later placement has no anchor to measure.
    QObject::connect(menu, &QMenu::aboutToShow, gone, [gone] { delete gone; });
    whenMenuOpens([](KMenu *open) { QTest::keyClick(open, Qt::Key_Escape); });
    EXPECT_EQ(menu->exec(gone, KMenu::RightCenter, QPoint()), nullptr);
}

// A menu placed around the anchor without being run, as its show handling places it.
class PlacedMenu : public KMenu {
public:
    void placeAround(KWidget *anchor)
    {
        // Sets the state an anchored run would have and calls the placement directly, so no modal
        // loop is involved.
        kd_ptr->anchor = anchor;
        kd_ptr->direction = BottomLeft;
        resetGeometry();
    }
};

TEST_F(AnchoredMenuTest, AboutToAdjustMayDeleteTheMenu)
{
    QPointer<PlacedMenu> menu = new PlacedMenu;
    menu->addAction(QStringLiteral("entry"));
    // A direct delete, not a deferred one: the menu is destroyed while resetGeometry is still
    // emitting from it. After the signal the placement must find out that the menu is gone before
    // it touches a member.
    QObject::connect(menu, &KMenu::aboutToAdjust, [&] { delete menu.data(); });
    menu->placeAround(anchor);
    EXPECT_TRUE(menu.isNull());
}

// --- Submenus and the accompaniment menu

// The program's accompaniment menu: a source submenu with separators and checkable player
// entries, then the checkable modes; every entry carries its code as data.
class AccompanimentMenu {
public:
    AccompanimentMenu()
    {
        menu = KMenu::createPopupMenu(0);
        source = KMenu::createPopupMenu(0);
        source->setTitle(QStringLiteral("伴奏来源"));
        system = addEntry(source, QStringLiteral("系统声音"), 996);
        source->addSeparator();
        for (const QString &name : { QStringLiteral("酷狗音乐"), QStringLiteral("QQ音乐") }) {
            // Both players carry the code 997, so the property set next is what tells them apart.
            QAction *player = addEntry(source, name, 997, true, name == QStringLiteral("QQ音乐"));
            player->setProperty("player", name);
            players.append(player);
        }
        source->addSeparator();
        addPlayer = addEntry(source, QStringLiteral("添加其它播放器..."), 998);
        searchAgain = addEntry(source, QStringLiteral("重新查找播放器..."), 999);
        // The submenu becomes a child of the main menu here; from now on the main menu's deletion
        // takes it along.
        menu->addMenu(source);
        microphone = addEntry(menu, QStringLiteral("仅播放麦克风"), 1000, true, true);
        accompaniment = addEntry(menu, QStringLiteral("仅播放伴奏"), 1001, true);
        karaoke = addEntry(menu, QStringLiteral("播放卡拉OK"), 1002, true);
        for (QAction *action : menu->actions() + source->actions()) {
            // Separators and the entry that opens the submenu are left out, so chosen holds only
            // real choices. The lambda keeps this object's address, so the object must stay in
            // place while the menus can still fire.
            if (!action->isSeparator() && !action->menu())
                QObject::connect(action, &QAction::triggered, action,
                    [this, action](bool) { chosen.append(action); });
        }
    }

    // Nothing in this class deletes the menus: they go after a run, and these pointers then read
    // as null.
    QPointer<KMenu> menu;
    QPointer<KMenu> source;
    // Plain pointers to children of the menus, valid only until the menus are deleted; compare or
    // read them before flushDeletes.
    QAction *system, *addPlayer, *searchAgain, *microphone, *accompaniment, *karaoke;
    QList<QAction *> players;
    QList<QAction *> chosen;
};

TEST_F(MenuTest, AccompanimentMenuFiresTriggeredForTheChosenEntry)
{
    struct Case {
        const char *name;
        // The path is a function because the actions exist only once the case has built its own
        // menu.
        std::function<QList<QAction *>(AccompanimentMenu &)> path;
        int code;
    };
    const Case cases[] = {
        { "player in submenu",
            [](AccompanimentMenu &m) {
                return QList<QAction *> { m.source->menuAction(), m.players[0] };
            },
            997 },
        { "last submenu entry",
            [](AccompanimentMenu &m) {
                return QList<QAction *> { m.source->menuAction(), m.searchAgain };
            },
            999 },
        { "mode in main menu", [](AccompanimentMenu &m) { return QList<QAction *> { m.karaoke }; },
            1002 },
    };
    for (const Case &c : cases) {
        AccompanimentMenu m;
        const QList<QAction *> path = c.path(m);
        whenMenuOpens([&](KMenu *open) { choose(open, path); });
        QAction *result = m.menu->exec(nullptr, KMenu::UnderCursor, QPoint());
        // Exactly one signal: choosing in a submenu must neither fire twice nor fire another
        // connected entry.
        ASSERT_EQ(m.chosen.size(), 1) << c.name;
        EXPECT_EQ(m.chosen.first(), path.last()) << c.name;
        // The outer menu's exec() has to return the action even when it was picked in the submenu.
        EXPECT_EQ(result, path.last()) << c.name;
        EXPECT_EQ(m.chosen.first()->data().toInt(), c.code) << c.name;
        if (c.code == 997) {
            EXPECT_EQ(m.chosen.first()->property("player").toString(), QStringLiteral("酷狗音乐"));
        }
        // Both menus go once the run is over; the program keeps no reference to them.
        flushDeletes();
        EXPECT_FALSE(m.menu) << c.name;
        EXPECT_FALSE(m.source) << c.name;
    }
}

// Qt closes a submenu whenever the pointer or the keyboard leaves it; it must survive that.
TEST_F(MenuTest, SubmenuSurvivesBeingOpenedAndLeft)
{
    AccompanimentMenu m;
    EXPECT_EQ(m.source->parent(), m.menu);
    // A popup is created with this attribute set, so adding it as a submenu has to clear it;
    // otherwise the first close would delete it.
    EXPECT_FALSE(m.source->testAttribute(Qt::WA_DeleteOnClose));
    whenMenuOpens([&](KMenu *open) {
        open->setActiveAction(m.source->menuAction());
        QTest::keyClick(open, Qt::Key_Right);
        KMenu *sub = openPopup();
        ASSERT_EQ(sub, m.source);
        // Left closes the submenu only; the main menu and its loop go on.
        QTest::keyClick(sub, Qt::Key_Left);
        EXPECT_FALSE(m.source->isVisible());
        // Flushing inside the running loop would carry out any deletion that the close had posted,
        // so the next check is decisive.
        flushDeletes();
        ASSERT_TRUE(m.source);
        // Opens the same submenu a second time and chooses from it, which shows that it still
        // works and not just that it exists.
        choose(open, { m.source->menuAction(), m.system });
    });
    m.menu->exec();
    ASSERT_EQ(m.chosen.size(), 1);
    EXPECT_EQ(m.chosen.first(), m.system);
}

TEST_F(MenuTest, UnopenedSubmenuIsFreedWithItsParent)
{
    AccompanimentMenu m;
    whenMenuOpens([&](KMenu *open) { choose(open, { m.microphone }); });
    m.menu->exec();
    EXPECT_EQ(m.chosen.size(), 1);
    // The submenu was never shown or closed, so only its parent's deletion can free it.
    flushDeletes();
    EXPECT_FALSE(m.menu);
    EXPECT_FALSE(m.source);
}

TEST_F(MenuTest, SubmenuOpensBesideItsEntryPulledOverTheParent)
{
    AccompanimentMenu m;
    QRect parentGeometry, subGeometry;
    whenMenuOpens([&](KMenu *open) {
        open->setActiveAction(m.source->menuAction());
        QTest::keyClick(open, Qt::Key_Right);
        // Both rectangles are taken while the menus are still open and in place.
        parentGeometry = open->geometry();
        subGeometry = m.source->geometry();
        // Each Escape closes one level, the submenu first; the second one ends the run.
        QTest::keyClick(m.source, Qt::Key_Escape);
        QTest::keyClick(open, Qt::Key_Escape);
    });
    // Away from the right edge, so that the submenu has room on that side.
    QCursor::setPos(QPoint(100, 100));
    m.menu->exec();
    ASSERT_TRUE(subGeometry.isValid());
    // The menu is closed but not yet deleted, so its layout can still be read. The entry's
    // rectangle is relative to the menu, which is why the parent's left edge is added below.
    const QRect entry = m.menu ? m.menu->actionGeometry(m.source->menuAction()) : QRect();
    // QRect::right() is the last pixel inside, hence the + 1. With the parent at 100 and an entry
    // ending at 108, the submenu starts at 100 + 108 + 1 - 10 = 199.
    EXPECT_EQ(subGeometry.left(), parentGeometry.left() + entry.right() + 1 - 10);
}

// Near the screen's right edge the submenu turns to the left: it touches its menu there as it
// does on the right, and its entry's arrow points that way.
TEST_F(MenuTest, SubmenuTurnedLeftTouchesItsMenuAndPointsLeft)
{
    AccompanimentMenu m;
    QRect parentGeometry, subGeometry, entry;
    QImage parentImage;
    whenMenuOpens([&](KMenu *open) {
        open->setActiveAction(m.source->menuAction());
        QTest::keyClick(open, Qt::Key_Right);
        // The check needs the submenu on the screen, so this waits up to 5 seconds for it; the
        // call after it lets pending repaints through.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.source->isVisible(); }, 5000));
        QCoreApplication::processEvents();
        parentGeometry = open->geometry();
        subGeometry = m.source->geometry();
        entry = open->actionGeometry(m.source->menuAction());
        // Grabbed before the submenu closes, so that the arrow is seen as it is drawn for the
        // turned submenu.
        parentImage = open->grab().toImage();
        QTest::keyClick(m.source, Qt::Key_Escape);
        QTest::keyClick(open, Qt::Key_Escape);
    });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only 40 pixels remain to the right, less than the least item width of 100, so the submenu
    // cannot open on that side.
    QCursor::setPos(QPoint(screen.right() - 40, 100));
    m.menu->exec();
    ASSERT_TRUE(subGeometry.isValid());
    ASSERT_LT(subGeometry.center().x(), parentGeometry.center().x());

    // The same overlap as to the right, mirrored: the bodies inside the margins meet.
    const int rightOverlap = parentGeometry.width() - (entry.right() + 1 - 10);
    // In a menu 168 wide with an entry ending at 158, the right-hand overlap is 168 - 149 = 19, so
    // the turned submenu must reach 19 pixels past its parent's left edge.
    EXPECT_EQ(subGeometry.left() + subGeometry.width() - parentGeometry.left(), rightOverlap);
    const QMargins margins = KMenuStyleHandler::builtInData().margins;
    // This holds when the overlap is at least the two margins of 8; with 19 the visible bodies
    // overlap by 3 pixels.
    EXPECT_LE(parentGeometry.left() + margins.left(),
        subGeometry.left() + subGeometry.width() - margins.right());

    // ◂: the arrow's long side is on its right. Its ink is darker than the hover fill.
    const auto dark = [](QColor c) { return c.alpha() == 255 && qGray(c.rgb()) < 150; };
    const QRect arrowArea(entry.right() - 30, entry.top(), 30, entry.height());
    QList<int> columns;
    // Counts dark pixels column by column and skips blank columns, so the first value belongs to
    // the arrow's left end and the last to its right end.
    for (int x = arrowArea.left(); x <= arrowArea.right(); ++x) {
        const int ink
            = countPixels(parentImage, QRect(x, arrowArea.top(), 1, arrowArea.height()), dark);
        if (ink > 0)
            columns.append(ink);
    }
    // With fewer than two inked columns there would be no shape to compare, and first() on an
    // empty list is not allowed.
    ASSERT_GE(columns.size(), 2);
    EXPECT_LT(columns.first(), columns.last());
}

} // namespace
