// Modal boxes under a real window manager: the box stays above the window it blocks when that
// window is raised, as the window manager's stacking order on the X server shows.
#include "kmessagebox.h"
#include "kwidget.h"
#include "kwindow.h"
#include "platform/nativewindow.h"
#include "windows_support.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t *x11()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
}

// Whether a window manager has finished starting: it names its check window on the root
// (_NET_SUPPORTING_WM_CHECK) once it manages windows, after taking the manager selection.
bool windowManagerRuns()
{
    xcb_connection_t *c = x11();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(sizeof(name) - 1), name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool named = property && xcb_get_property_value_length(property) >= 4;
    std::free(property);
    std::free(atom);
    return named;
}

// The place of the root's child that holds window (its frame, under a reparenting window
// manager) in the stacking order, bottom first; -1 when it is not found.
int stackingIndex(WId window)
{
    xcb_connection_t *c = x11();
    const xcb_window_t root = rootWindow();
    xcb_window_t top = xcb_window_t(window);
    for (int depth = 0; depth < 32; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return -1;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root)
            break;
        top = parent;
    }
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return -1;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    int index = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (children[i] == top)
            index = i;
    }
    std::free(tree);
    return index;
}

class ModalOwnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        windowsTestApplication();
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return;
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty() || windowManagerRuns())
            return;
        s_manager = new QProcess;
        s_manager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_manager->start(program, { QStringLiteral("--sm-disable") });
        if (!s_manager->waitForStarted(20000)
            || !QTest::qWaitFor([] { return windowManagerRuns(); }, 20000)) {
            delete s_manager;
            s_manager = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        if (!s_manager)
            return;
        s_manager->terminate();
        if (!s_manager->waitForFinished(10000))
            s_manager->kill();
        s_manager->waitForFinished(10000);
        delete s_manager;
        s_manager = nullptr;
    }

    void SetUp() override
    {
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            GTEST_SKIP() << "needs an X server";
        if (!s_manager)
            GTEST_SKIP() << "needs openbox (scripts/install-deps.sh installs it)";
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static std::unique_ptr<KWindow> openWindow(const QRect &geometry)
    {
        auto window = std::make_unique<KWindow>();
        window->setGeometry(geometry);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), 10000)) {
            // A window manager that is still settling in can pass over a window mapped
            // meanwhile (seen on a cold, busy machine): map it again.
            window->hide();
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
        }
        return window;
    }

    static QProcess *s_manager;
};

QProcess *ModalOwnerTest::s_manager = nullptr;

TEST_F(ModalOwnerTest, BoxStaysAboveTheWindowItBlocksWhenThatWindowIsRaised)
{
    for (const bool withParent : { true, false }) {
        SCOPED_TRACE(withParent ? "parent given" : "no parent");
        auto owner = openWindow(QRect(60, 60, 420, 300));
        // Asked again until it takes: a window manager on a busy machine may pass over the
        // first request while it is still placing the window.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                owner->activateWindow();
                return QTest::qWaitForWindowActive(owner.get(), 500);
            },
            30000));
        ModalGuard<KDialogBase> guard(60000);
        WId nativeOwner = 0;
        int boxIndex = -1, ownerIndex = -1;
        bool ownerRaised = false;
        whenShown<KMessageBox>(
            [&](KMessageBox *box) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 20000));
                nativeOwner = NativeWindow::transientFor(box->winId());
                // Another window over the owner, then the owner raised as a click on its
                // title bar does: it must come above that window, and the box with it.
                auto other = openWindow(QRect(100, 100, 420, 300));
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return stackingIndex(other->winId()) > stackingIndex(owner->winId()); },
                    20000));
                owner->raise();
                ownerRaised = QTest::qWaitFor(
                    [&] { return stackingIndex(owner->winId()) > stackingIndex(other->winId()); },
                    20000);
                // The window manager restacks the box in the same step, or soon after.
                QTest::qWaitFor(
                    [&] { return stackingIndex(box->winId()) > stackingIndex(owner->winId()); },
                    5000);
                boxIndex = stackingIndex(box->winId());
                ownerIndex = stackingIndex(owner->winId());
                box->done(1);
            },
            30000);
        KWidget *parent = withParent ? owner->rootWidget() : nullptr;
        EXPECT_EQ(KMessageBox::information(parent, "提示", "当前模式无法录音", "确定"), 1);
        EXPECT_EQ(nativeOwner, owner->winId());
        EXPECT_TRUE(ownerRaised);
        EXPECT_GE(ownerIndex, 0);
        EXPECT_GT(boxIndex, ownerIndex);
    }
}

} // namespace
