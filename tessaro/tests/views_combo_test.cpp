/*
 * Tests a combo box widget and its text, colour and font variants together with the separate
 * window that holds the drop-down list. ComboScene shows one box at a known place and sends clicks
 * through view coordinates, as a user's mouse would; the free helpers reach into the box's content
 * area for the label or swatch that mirrors the selection. A selection is followed through
 * selectIndex(), the indexChanged signal and the content shown. Opening and placing the list
 * depend on window events, so the helpers call settle() after a click.
 */
#include "views_support.h"

#include "kcolorcombobox.h"
#include "kcolorcomboboxitem.h"
#include "kcomboboxwidget.h"
#include "kcommoncombobox.h"
#include "kcommoncomboboxitem.h"
#include "kfontcombobox.h"
#include "kfontcomboboxitem.h"
#include "kframeitem.h"
#include "klabel.h"
#include "kpopuplistwindow.h"
#include "kscrollbar.h"
#include "kshapeitem.h"
#include "kspacer.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown frameless window at (150, 80), 400 x 300, holding one combo box at window point
// (20, 200): the box's screen rectangle starts at (170, 280).
template <class Box> class ComboScene {
public:
    // The order matters: the application must exist before the window, and the window must be
    // exposed before screen positions mean anything. EXPECT stands in for ASSERT, which cannot be
    // used in a constructor.
    explicit ComboScene(qreal width = 120)
    {
        viewsTestApplication();
        window = std::make_unique<KWindow>();
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->setGeometry(150, 80, 400, 300);
        box = new Box(window->rootWidget());
        box->setGeometry(QRectF(20, 200, width, 24));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    // The window's meta-object bears the name KFollowWindow, so the checked cast can go no further
    // than that base. The static_cast for the last step relies on the box making no other kind of
    // follow window.
    KPopupListWindow *dropDown() const
    {
        return static_cast<KPopupListWindow *>(qobject_cast<KFollowWindow *>(box->dropListView()));
    }
    KCommonListWidget *list() const { return qobject_cast<KCommonListWidget *>(box->dropList()); }
    KFrameItem *button() const { return qobject_cast<KFrameItem *>(box->dropButton()); }
    QRect boxOnScreen() const { return box->rectToScreen().toRect(); }

    // A press and release through the box's own view, as a user's click arrives.
    void clickInView(const QPointF &scenePos)
    {
        QTest::mouseClick(
            window->viewport(), Qt::LeftButton, Qt::NoModifier, window->mapFromScene(scenePos));
        settle();
    }
    void clickButton() { clickInView(button()->mapToScene(button()->rect().center())); }
    // Clicks the button, which toggles: on an open list this would close it, so the list must be
    // closed before the call.
    void open()
    {
        clickButton();
        settle();
    }
    // A click on row `row` of the open list, through the drop-down window's viewport.
    void clickRow(int row)
    {
        KPopupListWindow *down = dropDown();
        // Rows are 20 high and the click goes to the middle of one, so row 2 is hit at y = 2 * 20
        // + 10 = 50. This holds while the list is not scrolled and the row is in sight.
        const QPointF inList(10, row * 20 + 10);
        const QPoint at = down->mapFromScene(list()->mapToScene(inList));
        QTest::mouseClick(down->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // The text of every row widget the open list shows, top to bottom.
    QList<KListItem *> shownRows() const
    {
        QList<KListItem *> rows;
        // Hidden row widgets are left out, and the order in which the widgets come is not relied
        // on: the visible ones are sorted by row index.
        for (KListItem *row : rowWidgetsOf(list())) {
            if (row->isVisible())
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end(),
            [](KListItem *a, KListItem *b) { return a->index() < b->index(); });
        return rows;
    }

    std::unique_ptr<KWindow> window;
    // Borrowed: the window's root widget is the parent and deletes the box. A test that deletes
    // the box itself sets this to null.
    Box *box = nullptr;
};

// The content area is the box's KSpacer child; its label shows the selected row.
KSpacer *contentArea(KComboBoxWidget *box)
{
    // Only direct children are searched. An item that is no QObject gives a null
    // toGraphicsObject(), which qobject_cast passes on as null.
    for (QGraphicsItem *child : box->childItems()) {
        if (auto *content = qobject_cast<KSpacer *>(child->toGraphicsObject()))
            return content;
    }
    return nullptr;
}

KLabel *contentLabel(KComboBoxWidget *box)
{
    KSpacer *content = contentArea(box);
    return content ? content->findChild<KLabel *>() : nullptr;
}

QString contentText(KComboBoxWidget *box)
{
    KLabel *label = contentLabel(box);
    // A missing label gives a marker text, not an empty one, so a check for an empty selection
    // cannot pass just because there is no label.
    return label ? label->text() : QStringLiteral("<no label>");
}

KShapeItem *contentSwatch(KComboBoxWidget *box)
{
    KSpacer *content = contentArea(box);
    return content ? content->findChild<KShapeItem *>() : nullptr;
}

// --- The base combo box and its drop-down window

TEST(ComboBox, NewBoxDefaultsAndGeometry)
{
    ComboScene<KComboBoxWidget> s;
    KComboBoxWidget *box = s.box;
    EXPECT_EQ(box->selectIndex(), -1);
    EXPECT_EQ(box->itemsText(), QString());
    EXPECT_EQ(box->listCount(), 0);
    EXPECT_EQ(box->dropListMaxHeight(), 80);
    EXPECT_EQ(box->dropListMinWidth(), 0);
    EXPECT_FALSE(box->dropListShowUp());
    EXPECT_EQ(box->contentMargins(), QMargins());
    box->setContentMargins(QMargins(3, 3, 3, 3)); // no layout in a plain box's content
    EXPECT_EQ(box->contentMargins(), QMargins());

    const int imageWidth
        = QPixmap(QStringLiteral(":/image/theme/comboboxbutton_normal.png")).width();
    // A pixmap that failed to load has width 0, so this guards the comparisons below against a
    // missing resource.
    ASSERT_GT(imageWidth, 0);
    EXPECT_EQ(box->buttonWidth(), imageWidth);
    // Frame behind everything over the whole box; content then button inside margins 0,1,0,1.
    KFrameItem *frame = nullptr;
    for (QGraphicsItem *child : box->childItems()) {
        auto *item = qobject_cast<KFrameItem *>(child->toGraphicsObject());
        if (item && item != s.button())
            frame = item;
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRectF(0, 0, 120, 24));
    // The top and bottom margins of 1 leave 24 - 2 = 22 for the height, and the button sits flush
    // with the right edge at x = 120 - imageWidth.
    EXPECT_EQ(s.button()->geometry(), QRectF(120 - imageWidth, 1, imageWidth, 22));
    EXPECT_LT(frame->zValue(), s.button()->zValue());

    // The window belongs to the box's view and has the list of rows inside a one-pixel border.
    KPopupListWindow *down = s.dropDown();
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->parentWidget(), s.window.get());
    EXPECT_EQ(down->target(), box);
    EXPECT_EQ(s.list(), down->listWidget());
    EXPECT_FALSE(down->isVisible());
    EXPECT_STREQ(down->metaObject()->className(), "KFollowWindow");
}

TEST(ComboBox, DropDownSizeAndPlacement)
{
    // size is the whole window, border included: rows * 20 + 2, so 2 rows give 42 and 3 give 62.
    // Ten rows would need 202 and are cut to maxHeight 80. Forty would need 802, which a maxHeight
    // of 900 allows, but the window itself stops at 500. scrolls tells whether the rows outgrow
    // the window.
    struct Case {
        const char *name;
        int rows;
        qreal boxWidth;
        int minWidth;
        int maxHeight;
        bool up;
        QSize size;
        bool scrolls;
    };
    const Case cases[] = {
        { "two rows", 2, 120, 0, 80, false, { 120, 42 }, false },
        { "two rows above", 2, 120, 0, 80, true, { 120, 42 }, false },
        { "three rows fit", 3, 120, 0, 80, false, { 120, 62 }, false },
        { "ten rows cap", 10, 120, 0, 80, false, { 120, 80 }, true },
        { "min width wins", 2, 120, 200, 80, false, { 200, 42 }, false },
        { "wider box wins, truncated", 2, 250.7, 200, 80, false, { 250, 42 }, false },
        { "window limit, still touching above", 40, 120, 0, 900, true, { 120, 500 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComboScene<KComboBoxWidget> s(c.boxWidth);
        s.box->setItemsText(rowTexts(c.rows));
        s.box->setDropListMinWidth(c.minWidth);
        s.box->setDropListMaxHeight(c.maxHeight);
        s.box->setDropListShowUp(c.up);
        EXPECT_EQ(s.box->dropListShowUp(), c.up);
        s.open();
        KPopupListWindow *down = s.dropDown();
        ASSERT_TRUE(down->isVisible());
        const QRect box = s.boxOnScreen();
        // Above, the window's lower edge meets the box's top: 280 - 42 = 238. Below, QRect's
        // bottom is the last pixel row inside, 280 + 24 - 1 = 303, so one more gives 304, the
        // first one under the box.
        const QPoint topLeft = c.up ? QPoint(box.left(), box.top() - c.size.height())
                                    : box.bottomLeft() + QPoint(0, 1);
        EXPECT_EQ(down->geometry(), QRect(topLeft, c.size));
        // The list fills the window less the frame's border.
        EXPECT_EQ(s.list()->size(), QSizeF(c.size.width() - 2, c.size.height() - 2));
        auto *bar = qobject_cast<KScrollBar *>(s.list()->verticalScrollBar());
        EXPECT_EQ(bar && bar->isVisible(), c.scrolls);
    }
}

TEST(ComboBox, ButtonTogglesTheListAndShowsItsState)
{
    ComboScene<KComboBoxWidget> s;
    // No rows: nothing opens.
    s.clickButton();
    EXPECT_FALSE(s.dropDown()->isVisible());
    EXPECT_FALSE(s.button()->hasChecked());

    s.box->setItemsText(QStringLiteral("a|b"));
    s.clickButton();
    EXPECT_TRUE(s.dropDown()->isVisible());
    EXPECT_TRUE(s.button()->hasChecked());
    // Frames of the checked state start at CheckNormal and the unchecked ones lie below it. The
    // exact frame is left open; what counts is the side of that border.
    EXPECT_GE(s.button()->frameIndex(), int(KFrameItem::CheckNormal));

    s.clickButton();
    EXPECT_FALSE(s.dropDown()->isVisible());
    EXPECT_FALSE(s.button()->hasChecked());
    EXPECT_LT(s.button()->frameIndex(), int(KFrameItem::CheckNormal));
}

TEST(ComboBox, HideRulesOfTheOpenList)
{
    ComboScene<KComboBoxWidget> s;
    s.box->setItemsText(QStringLiteral("a|b|c"));
    KPopupListWindow *down = s.dropDown();
    const KFollowWindow::HideFlags flags = down->hideFlags();
    // Sends the event straight to the viewport, so the box's view reports a deactivation without
    // any window really losing its place as the active one.
    const auto deactivateBoxView = [&] {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(s.window->viewport(), &event);
        settle();
    };

    // The list window taking the activation (this platform activates shown windows) keeps
    // it open; the box's window taking it back closes it.
    s.open();
    // The checks that follow mean something only if the platform activated the list window when it
    // was shown, so this stops the test otherwise.
    ASSERT_EQ(QApplication::activeWindow(), down);
    EXPECT_TRUE(down->isVisible());
    s.window->activateWindow();
    settle();
    EXPECT_FALSE(down->isVisible());

    // With the box's window active: a deactivation reported by its view while the mouse is
    // over the list does not close the list, elsewhere it does.
    s.open();
    // Taking the activation back would close the list, as just seen. The flag for that is lifted
    // while the box's window is activated and put back afterwards, which gives an open list beside
    // an active box window.
    down->setHideFlags(
        flags & ~KFollowWindow::HideFlags(KFollowWindow::MySelfWindowActiveToInactive));
    s.window->activateWindow();
    settle();
    down->setHideFlags(flags);
    ASSERT_TRUE(down->isVisible());
    // The event is the same both times; the place of the cursor decides. The later point (5, 5)
    // lies outside the window, which starts at (150, 80).
    QCursor::setPos(s.list()->rectToScreen().center().toPoint());
    deactivateBoxView();
    EXPECT_TRUE(down->isVisible());
    QCursor::setPos(QPoint(5, 5));
    deactivateBoxView();
    EXPECT_FALSE(down->isVisible());

    // A press elsewhere in the box's view closes it; a press on the list window's border does
    // not.
    s.open();
    // Viewport point (0, 0) lies on the one-pixel frame and so just outside the list of rows.
    QMouseEvent onBorder(QEvent::MouseButtonPress, QPointF(0, 0),
        down->viewport()->mapToGlobal(QPointF(0, 0)), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(down->viewport(), &onBorder);
    settle();
    EXPECT_TRUE(down->isVisible());
    // The box covers x 20 to 140 and y 200 to 224 of the window, so this point misses it.
    s.clickInView(QPointF(300, 20));
    EXPECT_FALSE(down->isVisible());

    // As an installed event filter, the box closes the list on presses outside itself only.
    // The window itself is watched here, which the list window does not watch.
    s.open();
    QWidget *watched = s.window.get();
    watched->installEventFilter(s.box);
    // Both events carry the same local position (0, 0), so the differing result comes from the
    // global one: the middle of the box here, and 5 pixels up and left of its corner in the next
    // event.
    QMouseEvent onBox(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(s.boxOnScreen().center()),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(watched, &onBox);
    settle();
    EXPECT_TRUE(down->isVisible());
    QMouseEvent beside(QEvent::MouseButtonPress, QPointF(0, 0),
        QPointF(s.boxOnScreen().topLeft() - QPoint(5, 5)), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(watched, &beside);
    EXPECT_FALSE(down->isVisible());
    watched->removeEventFilter(s.box);
}

TEST(ComboBox, ChoosingARowAnnouncesEachRealChangeOnce)
{
    ComboScene<KCommonComboBox> s;
    s.box->setItemsText(QStringLiteral("one|two|three"));
    QSignalSpy changed(s.box, &KComboBoxWidget::indexChanged);

    s.open();
    s.clickRow(1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(s.box->selectIndex(), 1);
    EXPECT_EQ(contentText(s.box), QStringLiteral("two"));
    EXPECT_FALSE(s.dropDown()->isVisible());

    // The selected row again: the list closes, nothing is announced.
    s.open();
    s.clickRow(1);
    // Closing is tied to the click and the signal to a real change of index, so the count stays at
    // 1 while the list still goes away.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(s.dropDown()->isVisible());

    s.open();
    s.clickRow(2);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 2);
    EXPECT_EQ(contentText(s.box), QStringLiteral("three"));
}

TEST(ComboBox, SetSelectIndexIgnoresWhatIsNoChange)
{
    ComboScene<KCommonComboBox> s;
    s.box->setItemsText(QStringLiteral("one|two|three"));
    s.box->setSelectIndex(0);
    QSignalSpy changed(s.box, &KComboBoxWidget::indexChanged);
    // -1 is no way to clear the selection, 3 is one past the last of three rows, 99 is far
    // outside, and 0 is the row already selected.
    for (int ignored : { -1, 3, 99, 0 }) {
        s.box->setSelectIndex(ignored);
        EXPECT_EQ(s.box->selectIndex(), 0) << ignored;
        EXPECT_EQ(contentText(s.box), QStringLiteral("one")) << ignored;
    }
    EXPECT_EQ(changed.size(), 0);

    // A real change while the list is open updates it and leaves it open.
    s.open();
    s.box->setSelectIndex(2);
    settle();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(contentText(s.box), QStringLiteral("three"));
    // A choice made in code does not close the list, unlike a click on a row.
    EXPECT_TRUE(s.dropDown()->isVisible());

    s.box->clearSelection();
    EXPECT_EQ(s.box->selectIndex(), -1);
    EXPECT_EQ(contentText(s.box), QString());
    // Clearing sends no signal, so code that follows indexChanged alone does not learn of it.
    EXPECT_EQ(changed.size(), 1);
}

TEST(ComboBox, RowOperationsReachTheList)
{
    KComboBoxWidget box;
    box.addItem(QStringLiteral("plain"));
    box.addItem(QStringLiteral("valued"), 42);
    box.addItem(QStringLiteral(":/icon.png"), QStringLiteral("iconic"), QStringLiteral("x"));
    // Inserting at 0 moves the others up, which gives first 0, plain 1, valued 2 and iconic 3 for
    // the lookups below.
    box.insertItem(0, QString(), QStringLiteral("first"), QVariant());
    EXPECT_EQ(box.listCount(), 4);
    EXPECT_EQ(box.itemsText(), QStringLiteral("first|plain|valued|iconic"));
    EXPECT_EQ(box.indexOfText(QStringLiteral("valued")), 2);
    EXPECT_EQ(box.indexOfText(QStringLiteral("none")), -1);
    EXPECT_EQ(box.itemOther(2), QVariant(42));
    EXPECT_EQ(box.itemIcon(3), QStringLiteral(":/icon.png"));
    EXPECT_EQ(box.itemText(3), QStringLiteral("iconic"));
    // Index 4 is one past the end and reads as an empty text and an invalid value instead of
    // failing.
    EXPECT_EQ(box.itemText(4), QString());
    EXPECT_FALSE(box.itemOther(4).isValid());

    box.removeItem(QStringLiteral("plain"));
    box.removeItem(0);
    EXPECT_EQ(box.itemsText(), QStringLiteral("valued|iconic"));
    box.setItemMargins(QMargins(1, 2, 3, 4));
    EXPECT_EQ(box.itemMargins(), QMargins(1, 2, 3, 4));
    box.removeAll();
    EXPECT_EQ(box.listCount(), 0);
}

TEST(ComboBox, DropDownWindowGoesWithTheBox)
{
    // Outside any view the window has no parent, so only the box can delete it.
    auto *box = new KComboBoxWidget;
    QPointer<QObject> down = box->dropListView();
    ASSERT_TRUE(down);
    EXPECT_EQ(qobject_cast<QWidget *>(down.data())->parentWidget(), nullptr);
    delete box;
    EXPECT_TRUE(down.isNull());

    // Deleted by a receiver of the row it announces, while the list still handles the press.
    ComboScene<KCommonComboBox> s;
    s.box->setItemsText(QStringLiteral("a|b"));
    QPointer<QObject> shown = s.box->dropListView();
    QObject::connect(s.box, &KComboBoxWidget::indexChanged, s.box, [&s] {
        // The sender is deleted inside its own signal, so the code that emits it must not touch
        // the box afterwards. Setting s.box to null lets the test see that this ran.
        delete s.box;
        s.box = nullptr;
    });
    s.open();
    // Both lookups go through s.box, which is null after the click, so the window and the point
    // are worked out beforehand. y = 30 is the middle of row 1, and a change from no selection to
    // it sends the signal.
    KPopupListWindow *window = s.dropDown();
    const QPoint at = window->mapFromScene(s.list()->mapToScene(QPointF(10, 30)));
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(s.box, nullptr);
    // A window still handling the press cannot be deleted on the spot; this runs deletions put off
    // with deleteLater() before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    // The window's own view going first leaves the box nothing to delete.
    ComboScene<KComboBoxWidget> t;
    QPointer<QObject> owned = t.box->dropListView();
    // Deletes the view together with the box and the list window, which must be deleted exactly
    // once whichever of its two owners goes first.
    t.window.reset();
    EXPECT_TRUE(owned.isNull());
}

// --- Text combo box

TEST(CommonComboBox, ContentFollowsTheSelection)
{
    ComboScene<KCommonComboBox> s;
    EXPECT_EQ(contentText(s.box), QString());
    EXPECT_EQ(s.box->textAlignment(), Qt::Alignment(Qt::AlignCenter));
    s.box->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(s.box->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // Another kind of value stored under the key reads converted, or as nothing.
    s.list()->setData(1000, QStringLiteral("1"));
    // The string 1 converts to the number 1, the value of Qt::AlignLeft. The word left converts to
    // no number and so leaves no alignment flag set.
    EXPECT_EQ(s.box->textAlignment(), Qt::Alignment(Qt::AlignLeft));
    s.list()->setData(1000, QStringLiteral("left"));
    EXPECT_EQ(s.box->textAlignment(), Qt::Alignment());

    QSignalSpy changed(s.box, &KComboBoxWidget::indexChanged);
    s.box->setItemsText(QStringLiteral("alpha|beta|gamma"));
    s.box->setProperty("index", 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(contentText(s.box), QStringLiteral("beta"));
    s.box->clearSelection();
    EXPECT_EQ(contentText(s.box), QString());
    EXPECT_EQ(s.box->selectIndex(), -1);
}

// The list drops its selection without a signal when the selected row goes; the content must
// not keep showing that row.
TEST(CommonComboBox, ContentFollowsTheListWhenRowsGo)
{
    ComboScene<KCommonComboBox> s;
    const auto select = [&s](int index) {
        // Setting the texts anew drops any earlier selection, so the index that follows is a real
        // change even if it was selected before.
        s.box->setItemsText(QStringLiteral("alpha|beta|gamma"));
        s.box->setSelectIndex(index);
        EXPECT_EQ(s.box->selectIndex(), index);
    };

    select(2);
    // Row 0 stands before the selected row, so gamma stays selected and its index falls from 2 to
    // 1. Removing index 1 next removes the selected row itself and leaves -1.
    s.box->removeItem(0);
    EXPECT_EQ(s.box->selectIndex(), 1);
    EXPECT_EQ(contentText(s.box), QStringLiteral("gamma"));
    s.box->removeItem(1);
    EXPECT_EQ(s.box->selectIndex(), -1);
    EXPECT_EQ(contentText(s.box), QString());

    select(1);
    // The new list has a row 1 as well, yet the selection is not carried over to it.
    s.box->setItemsText(QStringLiteral("one|two"));
    EXPECT_EQ(s.box->selectIndex(), -1);
    EXPECT_EQ(contentText(s.box), QString());

    select(0);
    s.box->removeAll();
    EXPECT_EQ(contentText(s.box), QString());
}

TEST(CommonComboBox, LongTextIsElidedWithinTheContentArea)
{
    ComboScene<KCommonComboBox> s;
    const QString longText = QStringLiteral("a row text far wider than the box can show");
    s.box->setItemsText(QStringLiteral("short|") + longText);
    s.box->setSelectIndex(1);
    settle();
    KLabel *label = contentLabel(s.box);
    ASSERT_NE(label, nullptr);
    // text() keeps the full row text, while displayText() is what fits and ends in the ellipsis
    // character U+2026 when cut.
    EXPECT_EQ(label->text(), longText);
    EXPECT_LE(label->geometry().right(), contentArea(s.box)->geometry().width() + 0.5);
    EXPECT_TRUE(label->displayText().endsWith(QChar(0x2026))) << label->displayText().toStdString();
    s.box->setSelectIndex(0);
    settle();
    EXPECT_EQ(label->displayText(), QStringLiteral("short"));
}

TEST(CommonComboBox, RowsShowIconAndText)
{
    ComboScene<KCommonComboBox> s;
    s.box->addItem(QStringLiteral("plain"));
    s.box->addItem(QStringLiteral(":/image/theme/comboboxbutton_icon.png"),
        QStringLiteral("with icon"), QVariant());
    s.open();
    const QList<KListItem *> rows = s.shownRows();
    ASSERT_EQ(rows.size(), 2);
    for (KListItem *row : rows) {
        SCOPED_TRACE(row->itemText().toStdString());
        EXPECT_NE(qobject_cast<KCommonComboBoxItem *>(row), nullptr);
        // The text label gets the row's width but for the icon: the row's own empty label
        // takes none of it.
        KLabel *text = nullptr;
        for (KLabel *label : row->findChildren<KLabel *>()) {
            if (label->text() == row->itemText())
                text = label;
        }
        ASSERT_NE(text, nullptr);
        // Row 1 alone has an icon, which takes 9 of the row's width; row 0 gives its label the
        // full width.
        const qreal iconWidth = row->index() == 1 ? 9 : 0;
        EXPECT_NEAR(text->size().width(), row->size().width() - iconWidth, 1.0);
    }
}

// --- Colour combo box

TEST(ColorComboBox, ListsTheGlobalColoursOnceEach)
{
    // Qt has 20 global colours; three of them repeat an earlier name, which leaves 17 rows.
    ComboScene<KColorComboBox> s;
    // color0/white, color1/black/transparent share names: the first place keeps each.
    EXPECT_EQ(s.box->itemsText(),
        QStringLiteral("#ffffff|#000000|#808080|#a0a0a4|#c0c0c0|#ff0000|#00ff00|#0000ff|#00ffff|"
                       "#ff00ff|#ffff00|#800000|#008000|#000080|#008080|#800080|#808000"));
    EXPECT_EQ(s.box->selectIndex(), -1);
    EXPECT_EQ(s.box->itemMargins(), QMargins(2, 1, 2, 1));
    KShapeItem *swatch = contentSwatch(s.box);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->brushColor(), QColor(Qt::blue));
    EXPECT_EQ(swatch->brush().style(), Qt::SolidPattern);

    s.open();
    const QList<KListItem *> rows = s.shownRows();
    ASSERT_FALSE(rows.isEmpty());
    for (KListItem *row : rows) {
        auto *item = qobject_cast<KColorComboBoxItem *>(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->swatch()->brushColor(), QColor(item->itemText()));
        // darker(200) halves the brightness, so the outline of #ff0000 is (127, 0, 0).
        EXPECT_EQ(item->swatch()->penColor(), QColor(item->itemText()).darker(200));
        EXPECT_TRUE(row->findChildren<KLabel *>().isEmpty());
    }
}

TEST(ColorComboBox, ChoosingByColour)
{
    ComboScene<KColorComboBox> s;
    QSignalSpy changed(s.box, &KComboBoxWidget::indexChanged);
    s.box->setIndexByColor(QColor(Qt::red));
    const int red = s.box->indexOfText(QStringLiteral("#ff0000"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), red);
    EXPECT_EQ(s.box->selectIndex(), red);
    EXPECT_EQ(s.box->itemColor(red), QColor(Qt::red));
    KShapeItem *swatch = contentSwatch(s.box);
    EXPECT_EQ(swatch->brushColor(), QColor(Qt::red));
    EXPECT_EQ(swatch->penColor().rgb(), qRgb(127, 0, 0));

    // No row of that name: nothing happens.
    s.box->setIndexByColor(QColor(1, 2, 3));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(s.box->selectIndex(), red);
    EXPECT_FALSE(s.box->itemColor(99).isValid());
    s.box->addItem(QStringLiteral("not a colour"));
    // The last row's text is no colour name, so it reads as an invalid colour, just as an index
    // out of range does.
    EXPECT_FALSE(s.box->itemColor(s.box->listCount() - 1).isValid());

    s.box->clearSelection();
    EXPECT_FALSE(swatch->brushColor().isValid());
    // Clearing empties the fill but leaves the outline in the colour of the last selection.
    EXPECT_EQ(swatch->penColor().rgb(), qRgb(127, 0, 0));

    EXPECT_FALSE(s.box->hasBorder());
    s.box->setHasBorder(true);
    EXPECT_TRUE(s.box->hasBorder());
    s.box->setHasBorder(false);
    EXPECT_FALSE(s.box->hasBorder());
}

// --- Font family combo box

TEST(FontComboBox, ListsTheInstalledFamilies)
{
    ComboScene<KFontComboBox> s(60);
    QStringList families;
    int widest = 0;
    // Works out the expected width on its own: the family name plus the sample text, set in that
    // family at 12 points, over every family with a name. The largest value must be the box's
    // minimum list width.
    for (const QString &family : QFontDatabase::families()) {
        if (family.isEmpty())
            continue;
        families.append(family);
        widest = qMax(widest,
            QFontMetrics(QFont(family, 12))
                .horizontalAdvance(family + KFontComboBox::sampleText()));
    }
    ASSERT_FALSE(families.isEmpty()) << "the test needs at least one font family";
    EXPECT_EQ(s.box->itemsText(), families.join(QLatin1Char('|')));
    EXPECT_EQ(s.box->selectIndex(), -1);
    EXPECT_EQ(contentText(s.box), QString());
    EXPECT_EQ(s.box->dropListMinWidth(), widest);

    // A narrow box opens a window as wide as the widest row, within the window's limit.
    s.open();
    // The box is just 60 wide, so the minimum list width decides, up to the 500 at which the
    // window stops.
    EXPECT_EQ(s.dropDown()->width(), qMin(widest, 500));
    for (KListItem *row : s.shownRows()) {
        auto *item = qobject_cast<KFontComboBoxItem *>(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->nameLabel()->text(), item->itemText());
        EXPECT_EQ(item->sampleLabel()->text(), QStringLiteral("  ABC-范例"));
        EXPECT_EQ(item->sampleLabel()->font().family(), item->itemText());
        EXPECT_EQ(item->sampleLabel()->font().pointSize(), 12);
    }

    QSignalSpy changed(s.box, &KComboBoxWidget::indexChanged);
    const int last = families.size() - 1;
    s.box->setSelectIndex(s.box->indexOfText(families.last()));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), last);
    EXPECT_EQ(contentText(s.box), families.last());
    EXPECT_EQ(s.box->itemText(s.box->selectIndex()), families.last());
}

// --- Descriptions

TEST(ComboDescription, BuildsEveryComboBoxByClassName)
{
    viewsTestApplication();
    // An index outside the list is ignored, so the text box needs its rows from itemsText for
    // index to pick one; the colour box fills itself and needs index alone. The base box gets rows
    // twice, and the dotted attribute must win over a|b.
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<uitree>\n"
          "<KWindow objectName=\"w\">\n"
          "<KComboBoxWidget objectName=\"base\" dropListMaxHeight=\"60\" dropListMinWidth=\"150\" "
          "dropListShowUp=\"true\" itemsText=\"a|b\" itemMargins=\"1,2,3,4\" buttonWidth=\"30\" "
          "dropList.itemsText=\"x|y|z\"/>\n"
          "<KCommonComboBox objectName=\"text\" itemsText=\"one|two|three\" index=\"2\" "
          "textAlignment=\"AlignLeft|AlignVCenter\"/>\n"
          "<KColorComboBox objectName=\"colour\" hasBorder=\"true\" index=\"5\"/>\n"
          "<KFontComboBox objectName=\"font\"/>\n"
          "</KWindow>\n</uitree>\n";
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(xml, nullptr));
    ASSERT_TRUE(window);
    KWidget *root = window->rootWidget();
    auto *base = root->findChild<KComboBoxWidget *>(QStringLiteral("base"));
    auto *text = root->findChild<KCommonComboBox *>(QStringLiteral("text"));
    auto *colour = root->findChild<KColorComboBox *>(QStringLiteral("colour"));
    auto *font = root->findChild<KFontComboBox *>(QStringLiteral("font"));
    ASSERT_TRUE(base && text && colour && font);
    settle();

    EXPECT_EQ(base->dropListMaxHeight(), 60);
    EXPECT_EQ(base->dropListMinWidth(), 150);
    EXPECT_TRUE(base->dropListShowUp());
    EXPECT_EQ(base->itemMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(base->buttonWidth(), 30);
    // A dotted attribute reaches the drop list itself.
    EXPECT_EQ(base->itemsText(), QStringLiteral("x|y|z"));

    EXPECT_EQ(text->selectIndex(), 2);
    EXPECT_EQ(contentText(text), QStringLiteral("three"));
    EXPECT_EQ(text->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_TRUE(colour->hasBorder());
    // White, black and three greys fill rows 0 to 4, so index 5 is red.
    EXPECT_EQ(colour->itemColor(colour->selectIndex()), QColor(Qt::red));
    EXPECT_EQ(font->listCount(), int(QFontDatabase::families().size()));

    for (KComboBoxWidget *box : { base, static_cast<KComboBoxWidget *>(text),
             static_cast<KComboBoxWidget *>(colour), static_cast<KComboBoxWidget *>(font) }) {
        auto *down = qobject_cast<QWidget *>(box->dropListView());
        ASSERT_NE(down, nullptr);
        // A drop-down window belongs to the window that shows its box, which also holds for boxes
        // built from a description.
        EXPECT_EQ(down->parentWidget(), window.get()) << box->objectName().toStdString();
    }
}

} // namespace
