// Windows under a real window manager, read back from the X server: a modal box stays above
// the window it blocks and keeps the keyboard when that window is raised, clicked or activated;
// a fixed-size window offers no maximize; a box names its window after its title.
#include "kmenu.h"
#include "kmessagebox.h"
#include "kpushbutton.h"
#include "kwidget.h"
#include "kwindow.h"
#include "platform/nativewindow.h"
#include "windows_support.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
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

xcb_atom_t atomNamed(const char *name)
{
    xcb_connection_t *c = x11();
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The raw value of a property as the X server holds it; empty when it is not set.
QByteArray property(xcb_window_t window, const char *name, xcb_atom_t type = XCB_ATOM_ANY)
{
    xcb_connection_t *c = x11();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atomNamed(name), type, 0, 1024), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The window the window manager names as active (_NET_ACTIVE_WINDOW); 0 for none.
WId activeWindow()
{
    const QByteArray value = property(rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (value.size() < 4)
        return 0;
    quint32 window = 0;
    std::memcpy(&window, value.constData(), 4);
    return WId(window);
}

// The window the X server sends keys to now. The window manager moves it before it answers
// anything asked after the click, whereas it names the active window, and Qt learns of the
// change, only some time later.
WId inputFocus()
{
    xcb_connection_t *c = x11();
    xcb_get_input_focus_reply_t *reply
        = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const WId focus = reply ? WId(reply->focus) : 0;
    std::free(reply);
    return focus;
}

bool isViewable(WId window)
{
    xcb_connection_t *c = x11();
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// Input as a user gives it, through the X server's test extension.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Waits until the window manager has handled everything the X server gave it before this call:
// it answers a frame-extents request for a window of ours only once it reaches that request.
bool windowManagerCaughtUp()
{
    xcb_connection_t *c = x11();
    const xcb_window_t root = rootWindow();
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof(request));
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atomNamed("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&request));
    xcb_flush(c);
    const bool answered
        = QTest::qWaitFor([&] { return !property(probe, "_NET_FRAME_EXTENTS").isEmpty(); }, 20000);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}

// What xprop reads of a window's property, decoded in a UTF-8 locale (WM_NAME may be held as
// compound text): the text after " = ", or the whole answer when the property is not set.
QString xprop(WId window, const char *name)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name) });
    process.waitForFinished(20000);
    const QString answer = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    const qsizetype at = answer.indexOf(QLatin1String(" = "));
    return at < 0 ? answer : answer.mid(at + 3);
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

    // Asked again until it takes: a window manager on a busy machine may pass over the first
    // request while it is still placing the window.
    static bool activate(KWindow &window)
    {
        return QTest::qWaitFor(
            [&] {
                window.activateWindow();
                return QTest::qWaitForWindowActive(&window, 500);
            },
            30000);
    }

    static QProcess *s_manager;
};

QProcess *ModalOwnerTest::s_manager = nullptr;

TEST_F(ModalOwnerTest, BoxStaysAboveTheWindowItBlocksWhenThatWindowIsRaised)
{
    for (const bool withParent : { true, false }) {
        SCOPED_TRACE(withParent ? "parent given" : "no parent");
        auto owner = openWindow(QRect(60, 60, 420, 300));
        ASSERT_TRUE(activate(*owner));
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
                // The window manager restacks the box in the same step, or soon after; the
                // indices read below tell whether it did.
                static_cast<void>(QTest::qWaitFor(
                    [&] { return stackingIndex(box->winId()) > stackingIndex(owner->winId()); },
                    5000));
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

TEST_F(ModalOwnerTest, BoxKeepsTheKeyboardWhenTheWindowItBlocksIsActivated)
{
    const struct {
        const char *how;
        const char *key;
        int answer;
    } cases[] = {
        { "click", "Escape", 2 },
        { "click", "Return", 1 },
        { "activate", "Escape", 2 },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(std::string(each.how) + " then " + each.key);
        auto owner = openWindow(QRect(60, 60, 420, 300));
        ASSERT_TRUE(activate(*owner));
        ModalGuard<KDialogBase> guard(60000);
        bool boxHadTheKeyboard = false;
        bool closedByTheKey = false;
        whenShown<KMessageBox>(
            [&](KMessageBox *box) {
                const QPointer<KMessageBox> alive(box);
                const WId boxWindow = box->winId();
                const auto boxHasTheKeyboard = [&] {
                    return alive && inputFocus() == boxWindow && activeWindow() == boxWindow
                        && QGuiApplication::focusWindow() == box->windowHandle();
                };
                ASSERT_TRUE(QTest::qWaitFor(boxHasTheKeyboard, 20000));
                if (std::strcmp(each.how, "click") == 0) {
                    // The owner's body, away from the box centred on it.
                    const QPoint at = owner->mapToGlobal(QPoint(12, owner->height() - 12));
                    xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") });
                } else {
                    xdotool({ QStringLiteral("windowactivate"), QString::number(owner->winId()) });
                }
                ASSERT_TRUE(windowManagerCaughtUp());
                boxHadTheKeyboard = QTest::qWaitFor(boxHasTheKeyboard, 10000);
                xdotool({ QStringLiteral("key"), QString::fromLatin1(each.key) });
                closedByTheKey = QTest::qWaitFor([&] { return !isViewable(boxWindow); }, 10000);
                // A box the key did not reach is answered here, so the next case starts clean.
                if (alive && !closedByTheKey)
                    box->done(-1);
            },
            30000);
        const int answer = KMessageBox::information(
            owner->rootWidget(), "提示", "当前模式无法录音", "确定", "取消");
        EXPECT_TRUE(boxHadTheKeyboard);
        EXPECT_TRUE(closedByTheKey);
        EXPECT_EQ(answer, each.answer);
    }
}

TEST_F(ModalOwnerTest, FixedSizeWindowOffersNoMaximize)
{
    enum {
        FunctionsGiven = 1,
        DecorationsGiven = 2,
        All = 1,
        MaximizeFunction = 16,
        MaximizeDecoration = 64
    };
    for (const bool fixed : { true, false }) {
        SCOPED_TRACE(fixed ? "fixed size" : "resizable");
        auto window = std::make_unique<KWindow>();
        if (fixed) {
            window->setMinimumSize(380, 180);
            window->setMaximumSize(380, 180);
        }
        window->setGeometry(QRect(60, 60, 380, 180));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
        const QByteArray raw = property(xcb_window_t(window->winId()), "_MOTIF_WM_HINTS");
        ASSERT_GE(raw.size(), 3 * 4);
        quint32 hints[3];
        std::memcpy(hints, raw.constData(), sizeof(hints));
        // A set "all" bit turns the list into the things withheld.
        const auto offers
            = [](quint32 set, quint32 bit) { return (set & All) ? !(set & bit) : bool(set & bit); };
        const bool maximizeFunction
            = !(hints[0] & FunctionsGiven) || offers(hints[1], MaximizeFunction);
        const bool maximizeButton
            = !(hints[0] & DecorationsGiven) || offers(hints[2], MaximizeDecoration);
        EXPECT_EQ(maximizeFunction, !fixed) << QByteArray::number(hints[1], 16).constData();
        EXPECT_EQ(maximizeButton, !fixed) << QByteArray::number(hints[2], 16).constData();
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), !fixed);
        // What the window manager makes of it, once it has said anything; the checks below
        // read what it said.
        QString actions;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                actions = xprop(window->winId(), "_NET_WM_ALLOWED_ACTIONS");
                return actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE"));
            },
            20000));
        EXPECT_EQ(actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE_VERT")), !fixed)
            << actions.toStdString();
        // The window's own fixed size still holds.
        EXPECT_EQ(window->size(), QSize(380, 180));
    }
}

TEST_F(ModalOwnerTest, BoxNamesItsWindowAfterItsTitle)
{
    auto owner = openWindow(QRect(60, 60, 420, 300));
    for (const QString &title : { QStringLiteral("错误"), QStringLiteral("设置错误") }) {
        SCOPED_TRACE(title.toStdString());
        ModalGuard<KDialogBase> guard(60000);
        QString name, netName;
        whenShown<KMessageBox>(
            [&](KMessageBox *box) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 20000));
                name = xprop(box->winId(), "WM_NAME");
                netName = xprop(box->winId(), "_NET_WM_NAME");
                box->done(1);
            },
            30000);
        KMessageBox::critical(owner->rootWidget(), title, "当前模式无法录音", "确定");
        const QString quoted = u'"' + title + u'"';
        EXPECT_EQ(name, quoted);
        EXPECT_EQ(netName, quoted);
    }
}

TEST_F(ModalOwnerTest, ButtonThatOpenedAMenuLooksNormalOnceTheMenuCloses)
{
    // The menu opens at the cursor over the button; the chosen entry lies over the window's body,
    // or below the window.
    const struct {
        const char *where;
        int entry;
    } cases[] = { { "over the window", 2 }, { "outside the window", 9 } };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.where);
        auto window = openWindow(QRect(60, 60, 380, 180));
        auto *button = new KPushButton(window->rootWidget());
        button->setText(QStringLiteral("伴奏"));
        button->setFixSize(88, 30);
        window->rootWidget()->addItem(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->size() == QSizeF(88, 30); }, 10000));
        const QPoint centre = window->viewport()->mapToGlobal(
            window->mapFromScene(button->mapToScene(button->rect().center())));

        QPointer<KMenu> menu = KMenu::createPopupMenu(0);
        QList<QAction *> entries;
        for (int i = 0; i < 10; ++i)
            entries << menu->addAction(QStringLiteral("伴奏来源 %1").arg(i));
        QAction *chosen = nullptr;
        bool menuDone = false;
        QObject::connect(button, &KPushButton::clicked, menu, [&] {
            chosen = menu->exec(button, KMenu::UnderCursor);
            menuDone = true;
        });
        whenShown<KMenu>(
            [&](KMenu *shown) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, 20000));
                const QPoint at
                    = shown->mapToGlobal(shown->actionGeometry(entries[each.entry]).center());
                xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") });
            },
            30000);

        xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()),
            QString::number(centre.y()) });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return button->buttonState() == KAbstractButton::StateHover; }, 20000));
        xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuDone; }, 30000));
        EXPECT_EQ(chosen, entries[each.entry]);
        const QPoint pointer = QCursor::pos();
        EXPECT_EQ(window->frameGeometry().contains(pointer), each.entry < 5)
            << pointer.x() << "," << pointer.y();
        // Whatever the window system still delivers after the menu has gone is handled first.
        ASSERT_TRUE(windowManagerCaughtUp());
        EXPECT_EQ(button->buttonState(), KAbstractButton::StateNormal);
        delete menu;
    }
}

} // namespace
