/*
 * Checks a popup window twice over: first its geometry arithmetic through static functions fed
 * from tables, then real windows driven by synthetic Qt events. The table tests need no
 * application object, while the window tests share one QApplication that their fixture creates
 * before the first widget. Windows are resized, shown and sent key, close or mouse events, and the
 * results are read back as geometry, mask, cursor shape or visibility. The pointer tests build on
 * the same fixture and send their mouse events straight to the viewport, with hand-made screen
 * positions. Deletions that a test leaves pending are carried out after it, so that no window
 * lives on into the next one.
 */
#include "kpopupwindow.h"
#include "kpopupwindow_p.h"

#include "kspacer.h"
#include "ktheme.h"
#include "kthemechangeevent.h"
#include "kwidget.h"
#include "kxmlui.h"
#include "paint_support.h"
#include "platform/compositor.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using P = KPopupWindowPrivate;

// Handler that was in force before the filter went in. It stays null until
// qInstallMessageHandler() has returned, so a message arriving in that gap is dropped rather than
// passed through a null pointer.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform says for every shaped window that it keeps no native mask.
void quietMaskWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The match is on a piece of the text and ignores type and category, so any message containing
    // these words is swallowed, whatever its source.
    if (text.contains(QLatin1String("does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

// Returns the one application of the process, building it on the first call. Later calls are
// cheap, so each suite can call it again; Qt allows just one application object at a time.
QApplication *popupTestApplication()
{
    // QApplication keeps a reference to argc and the argv pointers for its whole life, so these
    // must be static. As plain locals they would dangle once this function returned.
    static int argc = 1;
    static char name[] = "tessaro_windows_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = [] {
        // Installed before the application is constructed, so that messages from platform start-up
        // pass through the filter as well.
        previousHandler = qInstallMessageHandler(quietMaskWarnings);
        return new QApplication(argc, argv);
    }();
    return app;
}

// ---------------------------------------------------------------------------------------------
// Pure geometry

TEST(PopupGeometry, FrameHitTestTable)
{
    // Bands of 3 on every side. For the 100 x 80 rectangle that makes x 0..2 the left band, x
    // 97..99 the right one, y 0..2 the top and y 77..79 the bottom.
    const QMargins bands(3, 3, 3, 3);
    struct Case {
        QRect rect;
        QPoint point;
        int caption;
        bool maximized;
        int code;
    };
    const QRect r(0, 0, 100, 80);
    // A rectangle left of and above the origin, as on a secondary monitor.
    const QRect neg(-300, -200, 100, 80);
    // The corner squares measure 2 * 3 = 6 pixels a side: (5, 5) is still a corner, while (6, 0)
    // has left it and is plain top. On the right the square starts at x = 100 - 6 = 94. Corners
    // are decided before edges and edges before the caption, and a point outside the rectangle
    // counts as client area.
    const Case cases[] = {
        { r, { 50, 40 }, 0, false, P::HitClient },
        { r, { 0, 0 }, 0, false, P::HitTopLeft },
        { r, { 5, 5 }, 0, false, P::HitTopLeft }, // corner squares are twice as deep
        { r, { 6, 0 }, 0, false, P::HitTop },
        { r, { 99, 0 }, 0, false, P::HitTopRight },
        { r, { 94, 5 }, 0, false, P::HitTopRight },
        { r, { 0, 79 }, 0, false, P::HitBottomLeft },
        { r, { 99, 79 }, 0, false, P::HitBottomRight },
        { r, { 50, 0 }, 0, false, P::HitTop },
        { r, { 50, 2 }, 0, false, P::HitTop },
        { r, { 50, 3 }, 0, false, P::HitClient },
        { r, { 0, 40 }, 0, false, P::HitLeft },
        { r, { 2, 40 }, 0, false, P::HitLeft },
        { r, { 3, 40 }, 0, false, P::HitClient },
        { r, { 99, 40 }, 0, false, P::HitRight },
        { r, { 97, 40 }, 0, false, P::HitRight },
        { r, { 96, 40 }, 0, false, P::HitClient },
        { r, { 50, 79 }, 0, false, P::HitBottom },
        { r, { 50, 77 }, 0, false, P::HitBottom },
        { r, { 50, 76 }, 0, false, P::HitClient },
        { r, { 100, 40 }, 0, false, P::HitClient }, // outside
        { r, { -1, 40 }, 0, false, P::HitClient },
        { r, { 50, 5 }, 20, false, P::HitCaption },
        { r, { 50, 2 }, 20, false, P::HitTop }, // the caption starts below the top band
        { r, { 0, 0 }, 0, true, P::HitClient }, // maximised: no bands
        { r, { 99, 40 }, 0, true, P::HitClient },
        { r, { 50, 5 }, 20, true, P::HitCaption },
        { neg, { -300, -200 }, 0, false, P::HitTopLeft },
        { neg, { -201, -150 }, 0, false, P::HitRight },
        { neg, { -250, -121 }, 0, false, P::HitBottom },
        { neg, { -250, -150 }, 0, false, P::HitClient },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(P::hitTestFrame(c.point, c.rect, bands, c.caption, c.maximized), c.code)
            << "point " << c.point.x() << "," << c.point.y() << " caption " << c.caption
            << " maximized " << c.maximized;
    }
}

// Ties the two lookups together, so that the cursor shown over a band agrees with the edges a drag
// there would move. Client and caption codes give the arrow and an empty edge set, which
// resizedGeometry() answers by leaving the rectangle unchanged.
TEST(PopupGeometry, CursorsAndEdgesOfHitCodes)
{
    struct Case {
        int code;
        Qt::CursorShape cursor;
        Qt::Edges edges;
    };
    const Case cases[] = {
        { P::HitClient, Qt::ArrowCursor, {} },
        { P::HitCaption, Qt::ArrowCursor, {} },
        { P::HitTop, Qt::SizeVerCursor, Qt::TopEdge },
        { P::HitBottom, Qt::SizeVerCursor, Qt::BottomEdge },
        { P::HitLeft, Qt::SizeHorCursor, Qt::LeftEdge },
        { P::HitRight, Qt::SizeHorCursor, Qt::RightEdge },
        { P::HitTopLeft, Qt::SizeFDiagCursor, Qt::TopEdge | Qt::LeftEdge },
        { P::HitBottomRight, Qt::SizeFDiagCursor, Qt::BottomEdge | Qt::RightEdge },
        { P::HitTopRight, Qt::SizeBDiagCursor, Qt::TopEdge | Qt::RightEdge },
        { P::HitBottomLeft, Qt::SizeBDiagCursor, Qt::BottomEdge | Qt::LeftEdge },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(P::cursorForHit(c.code), c.cursor) << c.code;
        EXPECT_EQ(P::edgesForHit(c.code), c.edges) << c.code;
    }
}

// The floor is five times the horizontal and three times the vertical frame margins: margins of 8
// give 5 * 16 = 80 by 3 * 16 = 48, and (1, 2, 3, 4) gives 5 * 4 = 20 by 3 * 6 = 18. Each dimension
// then takes the larger of that floor and the stored minimum, so (200, 10) becomes (200, 48). A
// stored -1 means unset and loses to any floor, even 0.
TEST(PopupGeometry, MinimumTrackSizeTable)
{
    struct Case {
        QMargins frame;
        QSize stored;
        QSize expected;
    };
    const Case cases[] = {
        { QMargins(8, 8, 8, 8), QSize(-1, -1), QSize(80, 48) },
        { QMargins(8, 8, 8, 8), QSize(200, 10), QSize(200, 48) },
        { QMargins(8, 8, 8, 8), QSize(0, 100), QSize(80, 100) },
        { QMargins(0, 0, 0, 0), QSize(-1, -1), QSize(0, 0) },
        { QMargins(1, 2, 3, 4), QSize(-1, -1), QSize(20, 18) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::minimumTrackSize(c.frame, c.stored), c.expected);
}

// A maximised window overshoots the work area by its frame margin plus its border, so that the
// visible body fills the area exactly. With 8 + 3 = 11 a side, 1280 x 1000 becomes 1302 x 1022 at
// (-11, -11). The maximum caps each dimension separately and leaves the position alone: -1 sets no
// cap, and 5000 does not enlarge the 1302.
TEST(PopupGeometry, MaximizedGeometryTable)
{
    struct Case {
        QRect work;
        QMargins frame;
        int border;
        QSize maximum;
        QRect expected;
    };
    const QMargins m8(8, 8, 8, 8);
    const Case cases[] = {
        { QRect(0, 0, 1280, 1000), m8, 3, QSize(-1, -1), QRect(-11, -11, 1302, 1022) },
        { QRect(0, 30, 1280, 970), m8, 3, QSize(-1, -1), QRect(-11, 19, 1302, 992) },
        { QRect(-1024, 0, 1024, 768), m8, 3, QSize(-1, -1), QRect(-1035, -11, 1046, 790) },
        { QRect(0, 0, 1280, 1000), m8, 3, QSize(800, -1), QRect(-11, -11, 800, 1022) },
        { QRect(0, 0, 1280, 1000), m8, 3, QSize(5000, 600), QRect(-11, -11, 1302, 600) },
        { QRect(0, 0, 1280, 1000), QMargins(), 0, QSize(-1, -1), QRect(0, 0, 1280, 1000) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::maximizedGeometry(c.work, c.frame, c.border, c.maximum), c.expected);
}

TEST(PopupGeometry, ManualResizeKeepsTheOppositeEdgeAndTheLimits)
{
    const QRect start(100, 100, 300, 200);
    // The minimum is what minimumTrackSize() gives for margins of 8; the size of -1 stands for no
    // maximum.
    const QSize min(80, 48), none(-1, -1);
    struct Case {
        Qt::Edges edges;
        QPoint delta;
        QSize maximum;
        QRect expected;
    };
    // The size is limited first and the position then follows from the edge that stays put.
    // Dragging the left edge by 290 would leave a width of 10, so it is held at 80, and with the
    // right side fixed at 100 + 300 = 400 the x becomes 320. Likewise the top edge pulled up by
    // 900 stops at a height of 350, and with the bottom at 300 the y becomes -50. Movement across
    // an edge's own direction is ignored, as the 99 in the first case shows.
    const Case cases[] = {
        { Qt::RightEdge, { 30, 99 }, none, QRect(100, 100, 330, 200) },
        { Qt::LeftEdge, { -30, 0 }, none, QRect(70, 100, 330, 200) },
        { Qt::LeftEdge, { 290, 0 }, none, QRect(320, 100, 80, 200) },
        { Qt::TopEdge | Qt::LeftEdge, { 10, 10 }, none, QRect(110, 110, 290, 190) },
        { Qt::BottomEdge, { 0, -500 }, none, QRect(100, 100, 300, 48) },
        { Qt::BottomEdge | Qt::RightEdge, { 900, 900 }, QSize(500, 350),
            QRect(100, 100, 500, 350) },
        { Qt::TopEdge, { 0, -900 }, QSize(500, 350), QRect(100, -50, 300, 350) },
        { {}, { 50, 50 }, none, start },
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::resizedGeometry(start, c.edges, c.delta, min, c.maximum), c.expected);
}

TEST(PopupGeometry, WindowRegionWithoutCornersIsTheInsetRectangle)
{
    const QRect r(0, 0, 100, 80);
    const QMargins m(8, 8, 8, 8);
    // With the frame switched off, the mask size and the margins have no effect: the whole
    // rectangle comes back, not one inset by 8.
    EXPECT_EQ(P::windowRegionFor(r, false, QSize(32, 72), m, {}), QRegion(r));
    // Without the mask's corners: the inset rectangle less its four corner squares.
    const QRegion cornerless = P::windowRegionFor(r, true, QSize(32, 72), m, {});
    // Insetting by 8 a side leaves 100 - 16 = 84 by 80 - 16 = 64. The middles of the top and left
    // sides survive the corner cuts, so the bounding rectangle stays that large although the
    // corner pixels are gone. The last column and row are 8 + 84 - 1 = 91 and 8 + 64 - 1 = 71.
    EXPECT_EQ(cornerless.boundingRect(), QRect(8, 8, 84, 64));
    EXPECT_TRUE(cornerless.contains(QPoint(50, 8)));
    EXPECT_TRUE(cornerless.contains(QPoint(8, 40)));
    EXPECT_FALSE(cornerless.contains(QPoint(8, 8)));
    EXPECT_FALSE(cornerless.contains(QPoint(91, 71)));
    // A mask that did not load (no size) leaves the plain rectangle.
    EXPECT_EQ(P::windowRegionFor(r, true, QSize(), m, {}), QRegion(r));
    // An odd mask gives its extra pixel to the right and bottom.
    const QRegion odd = P::windowRegionFor(r, true, QSize(33, 73), QMargins(), {});
    EXPECT_EQ(odd.boundingRect(), r);
}

// ---------------------------------------------------------------------------------------------
// The window

class TestWindow : public KPopupWindow {
public:
    using KPopupWindow::drawForeground;
    using KPopupWindow::KPopupWindow;
    // Gives the tests access to the private half. The cast is unchecked and relies on kd_ptr
    // pointing to a KPopupWindowPrivate, so a private object of another type behind it would make
    // every use undefined.
    KPopupWindowPrivate *priv() { return static_cast<KPopupWindowPrivate *>(kd_ptr); }
};

// Base for all tests that create widgets. The application must exist before the first widget is
// constructed, hence the suite-wide setup rather than a call in each test.
class PopupWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { popupTestApplication(); }
    void TearDown() override
    {
        // There is no running event loop here, and processEvents() on its own does not carry out a
        // deleteLater() posted outside one. Sending DeferredDelete events explicitly destroys
        // closed windows now instead of leaving them to later tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A shown window at a known place; not deleted on close, so the test owns it.
    static std::unique_ptr<TestWindow> shownWindow(QSize size = QSize(300, 200))
    {
        auto window = std::make_unique<TestWindow>();
        // The attribute is on by default for this class. Left on, a close() would schedule the
        // deletion of an object that the unique_ptr also deletes; turned off, a test can also
        // close and show the same window repeatedly.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(size);
        window->construct();
        window->move(100, 100);
        window->show();
        // An EXPECT and not an ASSERT, because the fatal macros return without a value and so
        // compile only in void functions. A window that never gets exposed is reported, yet the
        // test goes on with it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // A close request as the window system delivers it: to the native window, outside any
    // close() of the program's own.
    static void systemClose(QWidget *window)
    {
        QCloseEvent event;
        // The event goes to the QWindow and not to the widget, so the widget must already have its
        // native window; call this only after show().
        QCoreApplication::sendEvent(window->windowHandle(), &event);
        QCoreApplication::processEvents();
    }
};

TEST_F(PopupWindowTest, FreshWindowIsAFramelessDeleteOnCloseWindow)
{
    KPopupWindow window;
    EXPECT_TRUE(window.isWindow());
    // Compared under the type mask, because Qt::Dialog and Qt::Tool contain the bit of Qt::Window,
    // and a plain flag test would accept them too.
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window.maskImage(), QStringLiteral(":/image/theme/maskimage.png"));
    EXPECT_EQ(window.frameImage(), QStringLiteral(":/image/theme/frameimage.png"));
    EXPECT_EQ(window.maskMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(window.frameMargins(), QMargins()); // nothing is in force before resetFrame()
    EXPECT_EQ(window.backgroundColor(), KTheme::themeColor());
    EXPECT_EQ(window.borderPixel(), 3);
    EXPECT_TRUE(window.dragWindow());
    EXPECT_TRUE(window.closeOnEscape());
    EXPECT_TRUE(window.closeOnF4());
    EXPECT_FALSE(window.resizable());
    EXPECT_TRUE(window.hasFrame());
    // Minus one in both dimensions reads as no limit set. QWidget's own defaults would be 0 and
    // QWIDGETSIZE_MAX, so these getters answer differently from the base class.
    EXPECT_EQ(window.minimumSize(), QSize(-1, -1));
    EXPECT_EQ(window.maximumSize(), QSize(-1, -1));

    // The margins are configured from the start but take effect with this call, which is why
    // frameMargins() is empty before it and 8 all round after it. Tests that never call it
    // themselves get a shaped window only by another route, such as construct() or loading from a
    // description.
    window.resetFrame();
    EXPECT_EQ(window.frameMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(window.sceneMargins(), QMargins(8, 8, 8, 8));
}

TEST_F(PopupWindowTest, DialogDescriptionGivesItsFlagsAndTheCutShape)
{
    // The loader hands over a window owned by the caller. It is held as KWindow and then narrowed,
    // and the ASSERT stops the test before a failed cast is dereferenced.
    std::unique_ptr<KWindow> loaded(KXmlUI::windowFromMemory(
        "<uitree><KPopupWindow windowStyle=\"Dialog\" frameSize=\"100,80\">"
        "<KSpacer objectName=\"body\"/></KPopupWindow></uitree>"));
    auto *window = qobject_cast<KPopupWindow *>(loaded.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(window->resizable());
    EXPECT_TRUE(window->hasFrame());
    EXPECT_EQ(window->windowStyle(), KPopupWindow::WindowStyles(KPopupWindow::Dialog));
    // The described size is that of the whole window, transparent margin included, so the visible
    // body is 84 x 64.
    EXPECT_EQ(window->size(), QSize(100, 80));

    // The built-in mask: the window inset by 8 on every side, each corner cut by two pixels
    // on its first row and one on its second.
    const QRegion mask = window->mask();
    EXPECT_EQ(mask.boundingRect(), QRect(8, 8, 84, 64));
    struct Pixel {
        int x, y;
        bool in;
    };
    // Each corner is probed on both sides of its cut. At the top left, row 8 begins at x = 10 and
    // row 9 at x = 9; at the right, row 8 ends at x = 89 and row 9 at x = 90. The bottom rows 71
    // and 70 mirror this. The last entries check the side middles, where the shape covers 8..91 by
    // 8..71 and nothing beyond.
    const Pixel pixels[] = {
        { 8, 8, false },
        { 9, 8, false },
        { 10, 8, true },
        { 8, 9, false },
        { 9, 9, true },
        { 8, 10, true }, // top-left
        { 91, 8, false },
        { 90, 8, false },
        { 89, 8, true },
        { 91, 9, false },
        { 90, 9, true },
        { 8, 71, false },
        { 9, 71, false },
        { 10, 71, true },
        { 8, 70, false },
        { 9, 70, true },
        { 91, 71, false },
        { 90, 71, false },
        { 89, 71, true },
        { 91, 70, false },
        { 90, 70, true },
        { 50, 40, true },
        { 7, 40, false },
        { 92, 40, false },
        { 50, 7, false },
        { 50, 72, false },
        { 8, 40, true },
        { 91, 40, true },
    };
    for (const Pixel &p : pixels)
        EXPECT_EQ(mask.contains(QPoint(p.x, p.y)), p.in) << p.x << "," << p.y;
    // The content is laid out in the same inset rectangle as the shape, so no widget area falls
    // into the transparent margin.
    EXPECT_EQ(window->rootWidget()->geometry(), QRectF(8, 8, 84, 64));

    // The shape follows every resize.
    window->show();
    window->resize(200, 100);
    EXPECT_EQ(window->mask().boundingRect(), QRect(8, 8, 184, 84));
}

TEST_F(PopupWindowTest, WindowStyleReadsBackWhatWasSet)
{
    using W = KPopupWindow;
    const W::WindowStyles styles[] = {
        W::CloseButton,
        W::Window,
        W::MainWindow,
        W::Dialog,
        W::Dialog | W::NoFrame,
        W::CloseButton | W::ToolWindow,
        W::CloseButton | W::ToolWindow | W::SystemMenu,
        W::Resizable | W::CloseButton | W::MinButton,
    };
    // A fresh window for each style, so that flags left over from the preceding one cannot make a
    // round trip succeed.
    for (W::WindowStyles style : styles) {
        KPopupWindow window;
        window.setWindowStyle(style);
        // The combination must survive the trip through setter and getter without gaining or
        // losing a bit. ToolWindow is also checked through its own getter.
        EXPECT_EQ(window.windowStyle(), style) << int(style);
        EXPECT_EQ(window.toolWindow(), style.testFlag(W::ToolWindow)) << int(style);
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::Window));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    }
}

TEST_F(PopupWindowTest, NoFrameGivesThePlainRectangle)
{
    TestWindow window;
    window.resize(120, 90);
    window.setHasFrame(false);
    // Follows both the resize and the switch, because the mask and margins are derived here from
    // the size and settings of the moment.
    window.resetFrame();
    EXPECT_EQ(window.frameMargins(), QMargins());
    EXPECT_EQ(window.sceneMargins(), QMargins());
    EXPECT_EQ(window.mask(), QRegion(0, 0, 120, 90));
    EXPECT_TRUE(window.priv()->framePixmap.isNull());
}

TEST_F(PopupWindowTest, TranslucencyClearsTheMaskAndRestoresIt)
{
    KPopupWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(100, 80);
    window.resetFrame();
    window.show();
    const QRegion shaped = window.mask();
    // An empty mask means an unshaped window. Were it empty already, the comparisons below would
    // pass without showing that translucency had cleared anything.
    ASSERT_FALSE(shaped.isEmpty());

    // Without a compositing manager (an X server of its own) transparent pixels would show
    // black: the window keeps its shape, and follows its size.
    const bool blends = Compositor::translucencyAvailable();
    window.setTranslucent(true);
    EXPECT_TRUE(window.translucent());
    EXPECT_EQ(window.mask(), blends ? QRegion() : shaped);
    EXPECT_TRUE(window.styleSheet().contains(QStringLiteral("background: transparent")));
    window.resize(110, 80);
    // The resize must not bring a mask back while the window blends, and must not lose it while
    // the window does not.
    EXPECT_EQ(window.mask().isEmpty(), blends);

    window.setTranslucent(false);
    EXPECT_FALSE(window.translucent());
    // The restored shape fits the new width and not the one from before translucency: 110 - 16 =
    // 94.
    EXPECT_EQ(window.mask().boundingRect(), QRect(8, 8, 94, 64));
    EXPECT_EQ(window.styleSheet(), QStringLiteral("QGraphicsView { border-style: none}"));
}

TEST_F(PopupWindowTest, FramePiecesNeverHaveNegativeSize)
{
    struct Case {
        QSize size;
        size_t pieces;
    };
    // The built-in frame image is 32 x 93: a larger window gets all eight pieces, a smaller
    // one only its corners.
    const Case cases[] = { { QSize(200, 150), 8 }, { QSize(20, 20), 4 }, { QSize(100, 50), 6 } };
    for (const Case &c : cases) {
        TestWindow window;
        window.resize(c.size);
        window.resetFrame();
        RecordingDevice device;
        {
            // The painter lives in its own scope so that it has finished on the device before the
            // recorded pixmap calls are read.
            QPainter painter(&device);
            window.drawForeground(&painter, QRectF(window.rect()));
        }
        EXPECT_EQ(size_t(device.engine.pixmaps.size()), c.pieces) << c.size.width();
        for (const auto &[target, source] : device.engine.pixmaps) {
            EXPECT_GT(target.width(), 0);
            EXPECT_GT(target.height(), 0);
        }
    }
}

TEST_F(PopupWindowTest, ThemeChangeReplacesTheBackgroundImage)
{
    KPopupWindow window;
    window.setBackgroundImage(QStringLiteral(":/image/theme/frameimage.png"));
    // Image and colour exclude each other: setting the image makes the colour invalid. The theme
    // event below goes the other way and puts the theme's colour back in force.
    EXPECT_FALSE(window.backgroundColor().isValid());
    EXPECT_EQ(window.backgroundImage(), QStringLiteral(":/image/theme/frameimage.png"));
    KThemeChangeEvent event;
    QCoreApplication::sendEvent(&window, &event);
    EXPECT_EQ(window.backgroundColor(), KTheme::themeColor());
}

TEST_F(PopupWindowTest, MoveCenterUsesTheFixedSizeAndFallsBack)
{
    KPopupWindow window;
    window.resize(300, 200);
    window.setFixSize(QSize(100, 60));
    window.resize(300, 200); // the widget's limits hold it at the fixed size anyway
    window.moveCenter(QPoint(500, 400));
    EXPECT_EQ(window.size(), QSize(100, 60));
    EXPECT_EQ(window.geometry().center(), QPoint(500, 400));

    // A widget in no view and a parent that is no top-level window: the parent's window.
    QWidget top;
    top.setGeometry(200, 100, 400, 300);
    QWidget inner(&top);
    inner.setGeometry(10, 10, 50, 50);
    // Owned by its parent and destroyed with it, so the close attribute is turned off to leave a
    // single owner.
    auto *child = new KPopupWindow(&inner);
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    child->resize(100, 50);
    // Belongs to no scene and therefore has no place on the screen. The centring must then fall
    // back to the top-level window above the parent, not to the parent's own 50 x 50 rectangle.
    KSpacer loose(nullptr);
    child->moveCenter(&loose);
    EXPECT_EQ(child->geometry().center(), top.geometry().center());

    // A widget shown in a view: its rectangle on the screen.
    KPopupWindow host;
    host.setAttribute(Qt::WA_DeleteOnClose, false);
    host.setGeometry(300, 200, 240, 160);
    host.resetFrame();
    host.show();
    KPopupWindow centred;
    centred.resize(60, 40);
    centred.moveCenter(host.rootWidget());
    EXPECT_EQ(centred.geometry().center(), host.rootWidget()->geometryToScreen().center());
    // One of no size there: its position, not the parent or the screen.
    auto *dot = new KSpacer(host.rootWidget());
    dot->setPos(70, 50);
    dot->resize(0, 0);
    // Guards the case itself: if layout or size limits had given the spacer an extent, the next
    // lines would test ordinary centring instead of the point case.
    ASSERT_TRUE(dot->size().isNull());
    centred.moveCenter(dot);
    EXPECT_EQ(centred.geometry().center(),
        host.viewport()->mapToGlobal(host.mapFromScene(dot->mapToScene(QPointF(0, 0)))));

    // No widget and no parent: the screen's work area.
    KPopupWindow lone;
    lone.resize(100, 50);
    lone.moveCenter(static_cast<KWidget *>(nullptr), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        lone.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST_F(PopupWindowTest, EscapeClosesAndEnterArrivesWithoutTheKeypad)
{
    // Allocated bare because this window deletes itself on close. A smart pointer would delete it
    // a second time, so the QPointer just watches for its end.
    auto *window = new KPopupWindow;
    QPointer<KPopupWindow> alive(window);
    QSignalSpy entered(window, &KPopupWindow::enterPressed);
    window->show();

    QTest::keyClick(window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    // Fatal on a wrong count, because the next lines index into the recorded emissions. Both keys
    // must raise the signal, and the first must arrive with the keypad modifier removed and
    // Control kept.
    ASSERT_EQ(entered.count(), 2);
    EXPECT_EQ(entered.at(0).at(0).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    EXPECT_EQ(entered.at(1).at(0).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);

    window->setCloseOnEscape(false);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->setCloseOnEscape(true);
    QTest::keyClick(window, Qt::Key_Escape);
    // Reading the window after its close is still valid: deletion on close is deferred, and the
    // object lives until the DeferredDelete events are sent below.
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PopupWindowTest, SystemCloseIsRefusedWithoutCloseOnF4WhileCloseWorks)
{
    auto window = shownWindow();
    window->setCloseOnF4(false);
    // The window system's close request (what the window manager sends for Alt+F4).
    systemClose(window.get());
    EXPECT_TRUE(window->isVisible());
    // The shortcut is checked apart from the close request, since it arrives as a key event and
    // takes another path into the window. The option has to stop both, while a close() from the
    // program still succeeds.
    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());

    window->show();
    window->setCloseOnF4(true);
    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
    window->show();
    systemClose(window.get());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PopupWindowTest, CloseClickSlotClosesByName)
{
    auto window = shownWindow();
    // The lookup goes by string through the meta-object, so renaming the slot or dropping it from
    // the moc data breaks this at run time and not at compile time. In the same thread the call is
    // direct, and the window is already hidden when it returns.
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "onCloseClick"));
    EXPECT_FALSE(window->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Pointer: moving and resizing

class PopupPointerTest : public PopupWindowTest {
protected:
    // Mouse events with both positions given, so that a moving window does not feed back.
    static void send(KPopupWindow *window, QEvent::Type type, QPoint local, Qt::MouseButton button,
        Qt::MouseButtons buttons, QPoint global)
    {
        // The global position is passed separately from the local one. Deriving it from the window
        // would add the window's own movement to every later mouse event of a drag.
        QMouseEvent event(
            type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window->viewport(), &event);
    }
    static void press(KPopupWindow *w, QPoint local)
    {
        send(w, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton,
            w->mapToGlobal(local));
    }
    static void dragTo(KPopupWindow *w, QPoint local, QPoint global)
    {
        // A move names no button that changed but lists the left one as held. That held state
        // distinguishes a drag from the move sent by hover(), where no button is down.
        send(w, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, global);
    }
    static void release(KPopupWindow *w, QPoint local, QPoint global)
    {
        send(w, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, global);
    }
    static void hover(KPopupWindow *w, QPoint local)
    {
        send(w, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, w->mapToGlobal(local));
    }
    // Drags from local by delta and returns the window's position change.
    static QPoint dragBy(KPopupWindow *w, QPoint local, QPoint delta)
    {
        const QPoint before = w->pos();
        // Taken once, before the press, so that both moves are measured from the same fixed point
        // on the screen.
        const QPoint global = w->mapToGlobal(local);
        press(w, local);
        // The halfway step makes the drag arrive in two moves. Each carries the total distance
        // from the start, so a window that added up the steps would end too far away, and the
        // rounding of delta / 2 does not affect the end position.
        dragTo(w, local, global + delta / 2);
        dragTo(w, local, global + delta);
        release(w, local, global + delta);
        QCoreApplication::processEvents();
        return w->pos() - before;
    }

    // A body in the root (which moves the window) holding a button-like widget and a label
    // that asks its parent.
    static void addContent(KPopupWindow *window, KWidget **button, KWidget **label)
    {
        auto *bar = new KSpacer(nullptr);
        bar->setLayoutType(KWidget::HBox);
        bar->setFixHeight(40);
        *button = new KSpacer(nullptr);
        (*button)->setDragPolicy(KWidget::Nothing);
        *label = new KSpacer(nullptr);
        bar->addItem(*button);
        bar->addItem(*label);
        window->rootWidget()->addItem(bar);
        // Outer layout first: the bar gets its size from the root, and its own items can be placed
        // only within that size. Running both now gives the widgets valid geometry before a test
        // reads it.
        window->rootWidget()->activateLayout();
        bar->activateLayout();
    }
};

TEST_F(PopupPointerTest, DraggingTheContentMovesTheWindow)
{
    auto window = shownWindow();
    KWidget *button = nullptr;
    KWidget *label = nullptr;
    addContent(window.get(), &button, &label);
    const QPoint onRoot(150, 150);
    // Turned into window coordinates, which stay valid while the drags below move the window
    // about. A screen position would be out of date after the first one.
    const QPoint onButton = button->geometryToScreen().center() - window->mapToGlobal(QPoint());
    const QPoint onLabel = label->geometryToScreen().center() - window->mapToGlobal(QPoint());
    ASSERT_TRUE(window->rect().contains(onButton));

    EXPECT_EQ(dragBy(window.get(), onRoot, QPoint(40, 25)), QPoint(40, 25));
    EXPECT_EQ(dragBy(window.get(), onLabel, QPoint(-30, 10)), QPoint(-30, 10));
    // The button's drag policy keeps the press from moving the window, so the expected change is
    // zero. The label is an equal neighbour in the same bar but passes the question up and does
    // move it.
    EXPECT_EQ(dragBy(window.get(), onButton, QPoint(40, 25)), QPoint());
    // The transparent margin is no content.
    EXPECT_EQ(dragBy(window.get(), QPoint(3, 100), QPoint(40, 25)), QPoint());

    window->setDragWindow(false);
    EXPECT_EQ(dragBy(window.get(), onRoot, QPoint(40, 25)), QPoint());
}

TEST_F(PopupPointerTest, ALostReleaseNeverLeavesTheWindowStuckToTheMouse)
{
    auto window = shownWindow();
    const QPoint local(150, 150);

    // The button is up on the next move: the drag is over.
    QPoint global = window->mapToGlobal(local);
    press(window.get(), local);
    dragTo(window.get(), local, global + QPoint(10, 10));
    const QPoint moved = window->pos();
    send(window.get(), QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton,
        global + QPoint(50, 50));
    // The left button is reported as held again, but no press came in between. A window that
    // merely paused its drag would jump here; one that ended it stays where it was.
    dragTo(window.get(), local, global + QPoint(80, 80));
    EXPECT_EQ(window->pos(), moved);

    // The window loses activation in the middle of a drag.
    global = window->mapToGlobal(local);
    press(window.get(), local);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window.get(), &deactivate);
    dragTo(window.get(), local, global + QPoint(30, 30));
    EXPECT_EQ(window->pos(), moved);

    // The mouse grab goes elsewhere.
    press(window.get(), local);
    QEvent ungrab(QEvent::UngrabMouse);
    // Sent to the viewport, which is where the mouse events go and so where a grab would be held,
    // unlike the deactivation, which concerns the whole window.
    QCoreApplication::sendEvent(window->viewport(), &ungrab);
    dragTo(window.get(), local, global + QPoint(30, 30));
    EXPECT_EQ(window->pos(), moved);
}

TEST_F(PopupPointerTest, EdgesResizeAndShowBandCursors)
{
    auto window = shownWindow();
    window->setResizable(true);
    const QRect start = window->geometry();
    // With the frame margins of 8 and bands of 3, the right band is x 289..291.
    struct Band {
        QPoint local;
        Qt::CursorShape cursor;
    };
    // The body spans x 8..291 and y 8..191, so bands of 3 lie at x 8..10 and 289..291 and at y
    // 8..10 and 189..191. Every probe aims at the middle of a band, and a corner point lies in two
    // of them at once.
    const Band bands[] = {
        { { 290, 100 }, Qt::SizeHorCursor },
        { { 9, 100 }, Qt::SizeHorCursor },
        { { 150, 9 }, Qt::SizeVerCursor },
        { { 150, 190 }, Qt::SizeVerCursor },
        { { 9, 9 }, Qt::SizeFDiagCursor },
        { { 290, 190 }, Qt::SizeFDiagCursor },
        { { 290, 9 }, Qt::SizeBDiagCursor },
        { { 9, 190 }, Qt::SizeBDiagCursor },
    };
    for (const Band &band : bands) {
        hover(window.get(), band.local);
        EXPECT_EQ(window->viewport()->cursor().shape(), band.cursor)
            << band.local.x() << "," << band.local.y();
    }
    // Back inside, the arrow must return; otherwise the last resize cursor would stick to the
    // content.
    hover(window.get(), QPoint(150, 100));
    EXPECT_EQ(window->viewport()->cursor().shape(), Qt::ArrowCursor);

    // The right band: a press there resizes and the press never reaches the content.
    QPoint global = window->mapToGlobal(QPoint(290, 100));
    press(window.get(), QPoint(290, 100));
    dragTo(window.get(), QPoint(290, 100), global + QPoint(30, 5));
    release(window.get(), QPoint(290, 100), global + QPoint(30, 5));
    QCoreApplication::processEvents();
    // The pointer also went 5 pixels down, but the right band takes the horizontal part alone: the
    // width grows by 30 while the position and height stay.
    EXPECT_EQ(window->geometry(), start.adjusted(0, 0, 30, 0));

    // The top-left corner, down to the minimum size.
    const QRect before = window->geometry();
    global = window->mapToGlobal(QPoint(9, 9));
    press(window.get(), QPoint(9, 9));
    dragTo(window.get(), QPoint(9, 9), global + QPoint(1000, 1000));
    release(window.get(), QPoint(9, 9), global + QPoint(1000, 1000));
    QCoreApplication::processEvents();
    // A pull of 1000 pixels far exceeds the window, so the size stops at the minimum for margins
    // of 8, 80 x 48. The bottom right corner must not be pushed along once that limit is reached.
    EXPECT_EQ(window->size(), QSize(80, 48));
    EXPECT_EQ(window->geometry().bottomRight(), before.bottomRight());
}

TEST_F(PopupPointerTest, FixedWindowsShowNoBandsAndDoNotResize)
{
    auto window = shownWindow();
    // Resizable, but the window neither drags nor resizes: all of it is client area.
    window->setResizable(true);
    // Resizing depends on both switches: with dragging off, the bands disappear although the
    // window is marked resizable.
    window->setDragWindow(false);
    hover(window.get(), QPoint(290, 100));
    EXPECT_EQ(window->viewport()->cursor().shape(), Qt::ArrowCursor);
    window->setDragWindow(true);
    window->setResizable(false);

    const QRect start = window->geometry();
    hover(window.get(), QPoint(290, 100));
    EXPECT_EQ(window->viewport()->cursor().shape(), Qt::ArrowCursor);
    const QPoint global = window->mapToGlobal(QPoint(290, 100));
    press(window.get(), QPoint(290, 100));
    dragTo(window.get(), QPoint(290, 100), global + QPoint(30, 0));
    release(window.get(), QPoint(290, 100), global + QPoint(30, 0));
    // Not a band: the press was a drag of the content.
    EXPECT_EQ(window->size(), start.size());
}

TEST_F(PopupPointerTest, MaximisedBodyFillsTheWorkAreaAndNeitherMovesNorResizes)
{
    auto window = shownWindow();
    window->setResizable(true);
    const QRect normal = window->geometry();
    window->showMaximizeOrRestore();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isZoomed());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Eleven pixels a side are the margin of 8 plus the border of 3, so the frame and bands lie
    // outside the work area and the body fills it.
    EXPECT_EQ(window->geometry(), work.adjusted(-11, -11, 11, 11));
    // On a normal resizable window x = 9 falls into the left band. Here the private hit test must
    // report client area, and the cursor and drag checks below confirm it through real events.
    EXPECT_EQ(window->priv()->hitTest(QPoint(9, 100)), P::HitClient);
    hover(window.get(), QPoint(9, 100));
    EXPECT_EQ(window->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(dragBy(window.get(), QPoint(200, 200), QPoint(40, 25)), QPoint());

    window->showMaximizeOrRestore();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isZoomed());
    // The second call has to restore position and size exactly; the drag attempted while maximised
    // must leave no trace in the remembered geometry.
    EXPECT_EQ(window->geometry(), normal);
}

} // namespace
