// Translucent menus and popup windows on an X server without a compositing manager, read back
// from the screen: their transparent margins must show what lies beneath, not black.
#include "kbubbletip.h"
#include "kmenu.h"
#include "kpopupwindow.h"
#include "ktooltip.h"
#include "kwidget.h"
#include "kwindow.h"
#include "platform/compositor.h"
#include "windows_support.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QColor kBeneath(40, 160, 90);

// A plain window of one colour that the windows under test are opened over.
class Backdrop : public QWidget {
public:
    Backdrop()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(0, 0, 700, 600);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kBeneath); }
};

// Polls condition while events run, up to a generous deadline for a busy machine.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
        && qAbs(a.blue() - b.blue()) <= 8;
}

// The screen pixel at a global point, as another program would see it.
QColor screenPixel(const QPoint &global)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return shot.pixelColor(global);
}

// A stand-in compositing manager: another client that owns the screen's compositing selection
// while it lives.
class CompositingOwner {
public:
    CompositingOwner()
    {
        int screen = 0;
        m_connection = xcb_connect(nullptr, &screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1,
            0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~CompositingOwner() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
};

class TranslucentWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowsTestApplication();
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            GTEST_SKIP() << "needs an X server";
        ASSERT_FALSE(Compositor::translucencyAvailable()) << "a compositing manager runs";
        m_backdrop = std::make_unique<Backdrop>();
        m_backdrop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_backdrop.get()));
        ASSERT_TRUE(waitFor([&] { return near(screenPixel(QPoint(5, 5)), kBeneath); }));
    }

    void TearDown() override
    {
        m_backdrop.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A menu of the framework's own look, open over the backdrop.
    static KMenu *openMenu(const QPoint &at)
    {
        KMenu *menu = KMenu::createPopupMenu(0);
        menu->addAction(QStringLiteral("Play"));
        menu->addAction(QStringLiteral("Record"));
        menu->addAction(QStringLiteral("Settings"));
        menu->popup(at);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return menu;
    }

    static std::unique_ptr<KPopupWindow> openPopup(const QPoint &at)
    {
        auto window = std::make_unique<KPopupWindow>();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setTranslucent(true);
        window->resize(240, 160);
        window->construct();
        window->move(at);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    std::unique_ptr<Backdrop> m_backdrop;
};

TEST_F(TranslucentWindowsTest, MenuCornersShowWhatLiesBeneath)
{
    KMenu *menu = openMenu(QPoint(100, 100));
    const QRect frame = menu->geometry();
    const QPoint corners[] = { frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
        frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1) };
    // The body is there, so the margins are read from a painted menu.
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(frame.center()), kBeneath); }));
    for (const QPoint &corner : corners)
        EXPECT_TRUE(near(screenPixel(corner), kBeneath))
            << corner.x() << "," << corner.y() << " shows "
            << screenPixel(corner).name().toStdString();
    menu->close();
}

TEST_F(TranslucentWindowsTest, PopupWindowMarginsShowWhatLiesBeneath)
{
    auto window = openPopup(QPoint(150, 120));
    const QRect frame = window->geometry();
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(frame.center()), kBeneath); }));
    const QPoint margins[] = { QPoint(frame.left() + 1, frame.center().y()),
        QPoint(frame.center().x(), frame.top() + 1), QPoint(frame.right() - 1, frame.center().y()),
        QPoint(frame.center().x(), frame.bottom() - 1), frame.topLeft() + QPoint(1, 1) };
    for (const QPoint &point : margins)
        EXPECT_TRUE(near(screenPixel(point), kBeneath))
            << point.x() << "," << point.y() << " shows "
            << screenPixel(point).name().toStdString();
}

TEST_F(TranslucentWindowsTest, BubbleTipMarginsShowWhatLiesBeneath)
{
    // A small window holding the target, so that the bubble lies partly over it.
    KWindow holder;
    holder.setWindowFlags(Qt::FramelessWindowHint);
    holder.setGeometry(100, 300, 120, 40);
    auto *target = new KWidget;
    holder.rootWidget()->addChild(target);
    target->setGeometry(QRectF(30, 10, 60, 20));
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(QPoint(110, 310)), kBeneath); }));
    QCoreApplication::processEvents();
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();

    KBubbleTip bubble;
    bubble.setTarget(target);
    bubble.setDirection(KFollowWindow::BottomCenter);
    bubble.setWindowSize(160, 80);
    bubble.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bubble));
    ASSERT_FALSE(bubble.bubblePath().isEmpty());
    // The shadow cannot blend here: the bubble draws without it, and gets it back as asked
    // once a compositing manager runs.
    EXPECT_TRUE(bubble.shadowEnabled());
    EXPECT_FALSE(bubble.graphicsEffect()->isEnabled());
    const QRect frame = bubble.geometry();
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(frame.center()), kBeneath); }));
    // The margins, and the bubble's own light face right of its arrow's base.
    const QPoint margins[] = { frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
        frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1),
        QPoint(frame.left() + 2, frame.center().y()) };
    const QPoint face = frame.topLeft() + QPoint(frame.width() - 20, frame.height() - 20);
    EXPECT_TRUE(near(screenPixel(face), bubble.backgroundColor()))
        << screenPixel(face).name().toStdString();
    for (const QPoint &point : margins)
        EXPECT_TRUE(near(screenPixel(point), before.pixelColor(point)))
            << point.x() << "," << point.y() << " shows "
            << screenPixel(point).name().toStdString();
}

TEST_F(TranslucentWindowsTest, ToolTipCornersShowWhatLiesBeneath)
{
    KWindow holder;
    holder.setWindowFlags(Qt::FramelessWindowHint);
    holder.setGeometry(100, 300, 160, 40);
    auto *target = new KWidget;
    holder.rootWidget()->addChild(target);
    target->setGeometry(QRectF(20, 5, 120, 30));
    target->setAcceptHoverEvents(true);
    target->setToolTip(QStringLiteral("关闭 close"));
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QCursor::setPos(20, 20);
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(QPoint(110, 310)), kBeneath); }));

    KToolTip tip;
    tip.setTrigger(KToolTip::ShowOnHover);
    tip.addTarget(target);
    QCursor::setPos(holder.mapToGlobal(QPoint(80, 20)));
    ASSERT_TRUE(waitFor([&] { return tip.isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    // The tip hangs below the holder, over the backdrop alone.
    const QRect frame = tip.geometry();
    ASSERT_GT(frame.top(), holder.geometry().bottom());
    ASSERT_TRUE(waitFor([&] { return !near(screenPixel(frame.center()), kBeneath); }));
    const QPoint corners[]
        = { frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight() };
    for (const QPoint &corner : corners)
        EXPECT_TRUE(near(screenPixel(corner), kBeneath))
            << corner.x() << "," << corner.y() << " shows "
            << screenPixel(corner).name().toStdString();
    // Around the box every pixel is what lies beneath or no darker than the box's own border
    // line: no pixel half blended with black.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto checkEdge = [&](const QPoint &point) {
        const QColor seen = shot.pixelColor(point);
        EXPECT_TRUE(near(seen, kBeneath) || qGray(seen.rgb()) >= 150)
            << point.x() << "," << point.y() << " shows " << seen.name().toStdString();
    };
    for (int x = frame.left(); x <= frame.right(); ++x) {
        for (int y : { frame.top(), frame.top() + 1, frame.bottom() - 1, frame.bottom() })
            checkEdge(QPoint(x, y));
    }
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        for (int x : { frame.left(), frame.left() + 1, frame.right() - 1, frame.right() })
            checkEdge(QPoint(x, y));
    }
    QCursor::setPos(20, 20);
}

TEST_F(TranslucentWindowsTest, ShapesFollowTheCompositingManager)
{
    // The menu last: a window shown later would close it.
    auto window = openPopup(QPoint(300, 120));
    QPointer<KMenu> menu = openMenu(QPoint(100, 100));
    KBubbleTip tip;
    ASSERT_FALSE(tip.graphicsEffect()->isEnabled());
    const QRegion menuShape = menu->mask();
    const QRegion windowShape = window->mask();
    ASSERT_FALSE(menuShape.isEmpty());
    ASSERT_FALSE(windowShape.isEmpty());

    {
        // A compositing manager blends the margins: both windows stay translucent, unshaped.
        CompositingOwner compositor;
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitFor([&] { return Compositor::translucencyAvailable(); }));
        ASSERT_TRUE(waitFor([&] { return menu->mask().isEmpty(); }));
        ASSERT_TRUE(waitFor([&] { return window->mask().isEmpty(); }));
        EXPECT_TRUE(menu->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(window->translucent());
        EXPECT_TRUE(waitFor([&] { return tip.graphicsEffect()->isEnabled(); }));
        // A window opened while it runs starts unshaped.
        KPopupWindow later;
        later.resize(100, 80);
        later.setTranslucent(true);
        later.construct();
        EXPECT_TRUE(later.mask().isEmpty());
    }

    // It quit: the shapes come back.
    ASSERT_TRUE(waitFor([&] { return !Compositor::translucencyAvailable(); }));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(waitFor([&] { return menu->mask() == menuShape; }));
    EXPECT_TRUE(waitFor([&] { return window->mask() == windowShape; }));
    EXPECT_TRUE(waitFor([&] { return !tip.graphicsEffect()->isEnabled(); }));
    menu->close();
}

} // namespace
