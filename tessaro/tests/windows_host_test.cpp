// The native parent host on a real X server: the "native" windows are made by a connection
// of the test's own, as another program would make them.
#include "qwinwidget.h"

#include "core/platform/nativewindow.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Creates the application on the first call and returns the same one afterwards. QApplication
// keeps references to argc and argv, so these are static and live as long as it does.
QApplication *hostTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_host_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Another client of the X server, owning plain native windows.
class ForeignClient {
public:
    // xcb_connect() reports failure through an error state and not through a null pointer, so ok()
    // has to be asked before the connection is used.
    ForeignClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    // Destroying an X window destroys its subwindows too. The hosts are locals of the test bodies
    // and are gone before the fixture's client gets here.
    ~ForeignClient()
    {
        for (xcb_window_t w : m_windows)
            xcb_destroy_window(m_connection, w);
        sync();
        xcb_disconnect(m_connection);
    }
    bool ok() const { return m_connection && !xcb_connection_has_error(m_connection); }

    xcb_window_t createWindow(const QRect &r)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t w = xcb_generate_id(m_connection);
        const uint32_t values[] = { 1 }; // override-redirect: placed exactly where asked
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(r.x()),
            int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, w);
        m_windows.push_back(w);
        // Requests from different connections have no fixed order. Without this wait, Qt's
        // connection could name the window before the server has created it.
        sync();
        return w;
    }

    // The window under a point of parent, one level down; 0 for none.
    xcb_window_t childAt(xcb_window_t parent, const QPoint &p)
    {
        // Source and destination are the same window, so the coordinates do not change; the call
        // is made for the child field of the reply. A failed request gives a null reply and counts
        // as no child.
        xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(m_connection,
            xcb_translate_coordinates(m_connection, parent, parent, int16_t(p.x()), int16_t(p.y())),
            nullptr);
        const xcb_window_t child = reply ? reply->child : 0;
        std::free(reply);
        return child;
    }

    // Waits until the server has handled every request of this client.
    void sync()
    {
        // The server handles the requests of a connection in order, so the answer to this one
        // means that the earlier ones are done. The focus value itself is thrown away.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
    std::vector<xcb_window_t> m_windows;
};

// Collects the warnings given while it exists.
class WarningCatcher {
public:
    WarningCatcher()
    {
        // A Qt message handler is a plain function, so the list and the previous handler are
        // static. Catchers must therefore not overlap: a second one would clear the list and
        // overwrite the saved handler.
        s_caught.clear();
        s_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(s_previous); }
    static QStringList caught() { return s_caught; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Messages of other kinds are dropped and not passed on to the previous handler.
        if (type == QtWarningMsg)
            s_caught << text;
    }
    static inline QStringList s_caught;
    static inline QtMessageHandler s_previous = nullptr;
};

// The tests look for a whole list entry, so this must equal the emitted warning character by
// character.
const QString kCentreWarning = QStringLiteral(
    "QWinWidget::center: Call this function only for QWinWidgets with toplevel children");

class HostTest : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so the bodies can rely on a working
    // connection and an existing parent.
    void SetUp() override
    {
        hostTestApplication();
        if (!NativeWindow::available() || !client.ok())
            GTEST_SKIP() << "needs an X server";
        parent = client.createWindow(QRect(100, 50, 401, 300));
    }

    // Two line edits, one above the other, in the shown host.
    static std::pair<QLineEdit *, QLineEdit *> twoFieldsIn(QWinWidget &host)
    {
        // The order of creation is the tab order: first, then last. The host owns both fields.
        auto *first = new QLineEdit(&host);
        auto *last = new QLineEdit(&host);
        host.setGeometry(0, 0, 200, 60);
        first->setGeometry(0, 0, 200, 30);
        last->setGeometry(0, 30, 200, 30);
        host.show();
        return { first, last };
    }

    ForeignClient client;
    xcb_window_t parent = 0;
};

class RefusingDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

TEST_F(HostTest, EmbedsIntoTheNativeParentAndCentres)
{
    QWinWidget host(parent);
    EXPECT_EQ(host.parentWindow(), WId(parent));
    // The line above checks what the host remembers, this one what the window system reports.
    EXPECT_EQ(NativeWindow::parentOf(host.winId()), WId(parent));

    auto *dialog = new QDialog(&host);
    dialog->resize(100, 60);
    host.center();
    // Left 100, top 50, right 501, bottom 350: the centre is (300, 200).
    EXPECT_EQ(host.geometry(), QRect(300, 200, 0, 0));
    // A dialog opened on the host is centred over the native window.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    // Qt allows for a guessed window frame: the centre lands near, not on, the point.
    const QPoint offCentre = dialog->geometry().center() - QPoint(300, 200);
    // Sums the horizontal and vertical distance, so being 30 off in each direction would still
    // pass.
    EXPECT_LE(offCentre.manhattanLength(), 60) << offCentre.x() << "," << offCentre.y();
    // Neither centring nor opening the dialog may take the host out of its native parent.
    EXPECT_EQ(NativeWindow::parentOf(host.winId()), WId(parent));
}

TEST_F(HostTest, CentringWithAChildWidgetWarnsAndMovesAllTheSame)
{
    QWinWidget host(parent);
    // A line edit is a child inside the host and not a top-level window, which is what sets off
    // the warning.
    new QLineEdit(&host);
    WarningCatcher warnings;
    host.center();
    EXPECT_TRUE(warnings.caught().contains(kCentreWarning));
    EXPECT_EQ(host.geometry(), QRect(300, 200, 0, 0));
}

TEST_F(HostTest, ModalDialogDisablesTheParentUntilItHides)
{
    const xcb_window_t previous = client.createWindow(QRect(600, 50, 50, 50));
    // Gives the focus to a third window, so that its return after the dialog hides can be told
    // apart from a focus on the parent.
    NativeWindow::setFocus(previous);
    ASSERT_EQ(NativeWindow::focusWindow(), WId(previous));

    QWinWidget host(parent);
    host.show();
    // Declared after the host and so destroyed before it; the host would otherwise delete an
    // object that lives on the stack.
    QDialog dialog(&host);
    dialog.setModal(true);
    dialog.show();
    EXPECT_FALSE(NativeWindow::isEnabled(parent));
    EXPECT_TRUE(host.isHidden());
    // The native parent owns the dialog for the window manager.
    ASSERT_NE(dialog.windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent()->winId(), WId(parent));
    // The pointer over the parent now reaches the cover, not the parent's own windows.
    client.sync();
    const xcb_window_t under = client.childAt(parent, QPoint(10, 10));
    EXPECT_NE(under, 0u);
    EXPECT_NE(WId(under), host.winId());

    dialog.hide();
    EXPECT_TRUE(NativeWindow::isEnabled(parent));
    client.sync();
    EXPECT_EQ(client.childAt(parent, QPoint(10, 10)), 0u);
    // The focus change goes through the X server, so it is waited for and not expected at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NativeWindow::focusWindow() == WId(previous); }));
}

TEST_F(HostTest, NonModalDialogLeavesTheParentEnabled)
{
    QWinWidget host(parent);
    QDialog dialog(&host);
    dialog.show();
    EXPECT_TRUE(NativeWindow::isEnabled(parent));
    dialog.hide();
    EXPECT_TRUE(NativeWindow::isEnabled(parent));
}

TEST_F(HostTest, DeleteOnCloseDialogTakesTheHostAlong)
{
    // Allocated with new because closing the dialog deletes the host as well; an object on the
    // stack could not go that way.
    QPointer<QWinWidget> host = new QWinWidget(parent);
    auto *dialog = new QDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    EXPECT_FALSE(NativeWindow::isEnabled(parent));
    dialog->close();
    // The parent is usable as soon as the dialog closes, before the posted deletion of the host is
    // carried out.
    EXPECT_TRUE(NativeWindow::isEnabled(parent));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
}

TEST_F(HostTest, RefusedCloseChangesNothing)
{
    QPointer<QWinWidget> host = new QWinWidget(parent);
    // Ignoring the close event leaves the dialog open, so neither WA_DeleteOnClose nor the closing
    // of the host may take effect.
    auto *dialog = new RefusingDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    dialog->close();
    // Gives a wrongly posted deletion the chance to run, as the checks below would otherwise pass
    // too early.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(host.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(NativeWindow::isEnabled(parent));
    delete host.data(); // takes the dialog along; the parent is enabled again
    EXPECT_TRUE(NativeWindow::isEnabled(parent));
}

TEST_F(HostTest, TabLeavesForTheNativeParentAtEitherEnd)
{
    QWinWidget host(parent);
    const auto fields = twoFieldsIn(host);
    QLineEdit *const first = fields.first;
    QLineEdit *const last = fields.second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.isVisible(); }));
    client.sync();

    struct Case {
        QLineEdit *from;
        Qt::KeyboardModifiers modifiers;
    };
    // Tab from the last field and Shift+Tab from the first are the two steps that leave the host.
    for (const Case &c : { Case { last, Qt::NoModifier }, Case { first, Qt::ShiftModifier } }) {
        // Needed in each round, since the round before ended with the focus on the native parent.
        NativeWindow::setFocus(host.winId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.isActiveWindow(); }));
        c.from->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.from->hasFocus(); }));
        // Qt reports Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab.
        QTest::keyClick(c.from, c.modifiers ? Qt::Key_Backtab : Qt::Key_Tab, c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return NativeWindow::focusWindow() == WId(parent); }));
    }
}

TEST_F(HostTest, NativeFocusEntersAtTheFirstTabStop)
{
    QWinWidget host(parent);
    const auto fields = twoFieldsIn(host);
    QLineEdit *const first = fields.first;
    QLineEdit *const last = fields.second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.isVisible(); }));
    client.sync();
    NativeWindow::setFocus(host.winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    // Marks the focus as gained by keyboard, so entering from the native side looks the same as
    // tabbing within Qt.
    EXPECT_TRUE(first->testAttribute(Qt::WA_KeyboardFocusChange));

    // Shift+Tab from the native side: the last tab stop.
    QFocusEvent backtab(QEvent::FocusIn, Qt::BacktabFocusReason);
    // Sent by hand, so that the host sees the backward reason; the setFocus() call above covers
    // entry at the first field.
    QCoreApplication::sendEvent(&host, &backtab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->hasFocus(); }));
}

// Runs through showing, a modal dialog, Tab and centring with a parent of 0, where there is no
// native window to disable or to hand the focus to.
TEST(HostWithoutParent, SkipsEmbeddingAndNativeFocus)
{
    hostTestApplication();
    QWinWidget host(0);
    EXPECT_EQ(host.parentWindow(), WId(0));
    auto *edit = new QLineEdit(&host);
    new QLineEdit(&host);
    host.show();
    QDialog dialog(&host);
    dialog.setModal(true);
    dialog.show();
    dialog.hide();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab); // plain Qt focus handling
    WarningCatcher warnings;
    host.center();
    EXPECT_TRUE(warnings.caught().contains(kCentreWarning));
    EXPECT_EQ(host.pos(), QPoint(0, 0));
}

TEST_F(HostTest, UnknownParentIsNotEmbedded)
{
    // A nonzero id that belongs to no window: the constructor has to cope with it and leave the
    // host outside.
    QWinWidget host(WId(0x7ffffff0));
    EXPECT_NE(NativeWindow::parentOf(host.winId()), WId(0x7ffffff0));
    EXPECT_FALSE(NativeWindow::exists(0x7ffffff0));
}

} // namespace
