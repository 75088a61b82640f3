// Screens, cascade positions, coordinate mapping and monitors. The program runs on the
// offscreen platform with two screens: the primary one at (0, 0) 1024 x 768 and a second one
// to its left at (-800, 100) 800 x 600.
#include "core/kutility_screens_p.h"
#include <tessaro/kutility.h>
#include <tessaro/monitorhelp.h>

#include <gtest/gtest.h>

#include <test_environment.h>

#include <QtCore/QFile>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QGraphicsWidget>

namespace {

// These rectangles must agree with the screen list that twoScreenApp() writes, because the monitor
// tests compare against them. QRect edges are inclusive: the left screen covers x -800 to -1 and y
// 100 to 699, so it meets the primary screen at x = 0 without sharing a pixel with it.
const QRect primaryRect(0, 0, 1024, 768);
const QRect leftRect(-800, 100, 800, 600);

// The static initialiser runs on the first call, and later calls return the same application,
// since a Qt program can hold just one at a time.
QApplication *twoScreenApp()
{
    static QApplication *app = [] {
        static testsupport::TempDir dir;
        const QString config = QString::fromStdString(dir.path()) + QStringLiteral("/screens.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            // The names decide which screen the platform makes primary and lists first.
            file.write(R"({"screens": [
                {"name": "b-left", "x": -800, "y": 100, "width": 800, "height": 600},
                {"name": "a-primary", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
            // Closing flushes the text to disk before the application is constructed and its
            // platform plugin reads the file.
            file.close();
        }
        // The platform plugin is chosen and configured inside the QApplication constructor, so
        // setting this variable any later would have no effect on the screens.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        // QApplication keeps referring to argc and argv after its constructor returns, so they are
        // static rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "foundation_screens_test";
        static char *argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    return app;
}

quint32 fakeTicks = 0;
quint32 fakeTickCount()
{
    return fakeTicks;
}
QRect fakeWorkArea;
QRect fakeWorkAreaSource()
{
    return fakeWorkArea;
}
QRect fakeDesktop;
QRect fakeDesktopSource()
{
    return fakeDesktop;
}

// KScreenState keeps its cascade position, cached desktop and sources between calls, so the
// fixture clears it on both sides of a test. Without the reset, a cascade test would continue from
// the position that an earlier one reached.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twoScreenApp();
        KScreenState::reset();
    }
    void TearDown() override
    {
        // Passing nullptr takes the fakes out again; tests such as VirtualDesktopSpansBothScreens
        // need the real screens.
        KScreenState::setTickSource(nullptr);
        KScreenState::setWorkAreaSource(nullptr);
        KScreenState::setVirtualDesktopSource(nullptr);
        KScreenState::reset();
    }
};

TEST_F(ScreensTest, TheOffscreenDesktopHasTwoScreens)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), primaryRect);
}

// The cascade moves 30 pixels on both axes per call and turns an axis round after the position has
// passed the area's edge on that axis. Position i is 50 + 30 * i until the first turn.
TEST_F(ScreensTest, CascadeBouncesInsideTheUpperTwoThirdsOfTheWorkArea)
{
    fakeWorkArea = QRect(0, 0, 1280, 1024); // area (20, 20) to (853, 682)
    KScreenState::setWorkAreaSource(fakeWorkAreaSource);
    QList<QPoint> positions;
    for (int i = 0; i < 40; ++i)
        positions << KUtility::nextCascadesWindowPosition();
    EXPECT_EQ(positions[0], QPoint(50, 50));
    EXPECT_EQ(positions[1], QPoint(80, 80));
    EXPECT_EQ(positions[21], QPoint(680, 680));
    // The call that crosses the bottom still returns the position beyond it.
    EXPECT_EQ(positions[22], QPoint(710, 710));
    // The y value 710 lies past 682, so y now falls while x still rises. At index 27 x reaches
    // 860, past 853, and from index 28 both axes fall.
    EXPECT_EQ(positions[23], QPoint(740, 680));
    EXPECT_EQ(positions[26], QPoint(830, 590));
    EXPECT_EQ(positions[27], QPoint(860, 560));
    EXPECT_EQ(positions[28], QPoint(830, 530));

    // The area is not worked out again when the work area changes.
    fakeWorkArea = QRect(0, 0, 200, 200);
    // Position 39 is twelve steps after (860, 560), which gives (500, 200) with both axes falling,
    // so the next one is (470, 170).
    EXPECT_EQ(KUtility::nextCascadesWindowPosition(), positions[39] + QPoint(-30, -30));
}

TEST_F(ScreensTest, CascadeUsesTheWorkAreaOffset)
{
    // The far corner is two thirds of the work area's far edge, not of its width: (100 + 900) * 2
    // / 3 = 666 and (50 + 600) * 2 / 3 = 433. The near corner is the work area's own corner plus
    // 20.
    fakeWorkArea = QRect(100, 50, 900, 600); // area (120, 70) to (666, 433)
    KScreenState::setWorkAreaSource(fakeWorkAreaSource);
    // The position starts at (20, 20), left of and above the area: the steps turn positive.
    EXPECT_EQ(KUtility::nextCascadesWindowPosition(), QPoint(50, 50));
    EXPECT_EQ(KUtility::nextCascadesWindowPosition(), QPoint(80, 80));
}

TEST_F(ScreensTest, VirtualDesktopIsReadAtMostOnceASecond)
{
    // At tick 500 less than a second has passed since zero, so a last-read time that merely
    // started at 0 would look fresh. The first read has to be recognised on its own.
    fakeTicks = 500; // soon after boot: the first call still reads the desktop
    fakeDesktop = QRect(0, 0, 1024, 768);
    KScreenState::setTickSource(fakeTickCount);
    KScreenState::setVirtualDesktopSource(fakeDesktopSource);

    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(1024, 768));
    EXPECT_EQ(KUtility::virtualScreenRect(), QRect(0, 0, 1024, 768));
    fakeDesktop = QRect(-800, 0, 1824, 768);
    // Exactly 1000 ms after the read at 500 the cached value still counts. One more tick makes the
    // age 1001 and triggers a new read.
    fakeTicks += 1000;
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(1024, 768));
    EXPECT_EQ(KUtility::virtualScreenRect(), QRect(0, 0, 1024, 768));
    fakeTicks += 1;
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(1824, 768));
    EXPECT_EQ(KUtility::virtualScreenRect(), QRect(-800, 0, 1824, 768));

    // Each keeps its own time: a rect read now does not hold back the size.
    fakeDesktop = QRect(0, 0, 640, 480);
    // Size and rect were both read at tick 1501, so at 3001 both are stale. Reading the rect first
    // must not renew the time kept for the size.
    fakeTicks += 1500;
    EXPECT_EQ(KUtility::virtualScreenRect(), QRect(0, 0, 640, 480));
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(640, 480));

    // The 32-bit tick count wraps.
    fakeDesktop = QRect(0, 0, 320, 240);
    fakeTicks = 0xfffffff0u;
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(320, 240));
    fakeDesktop = QRect(0, 0, 1, 1);
    // Unsigned subtraction gives the age across the wrap: 100 - 0xfffffff0 is 116 modulo 2^32,
    // which is under a second, so the old size stays.
    fakeTicks = 100; // 116 ms later
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(320, 240));
}

TEST_F(ScreensTest, VirtualDesktopSpansBothScreens)
{
    // The union runs from x -800 to 1023, which is 1824 pixels. Its height is that of the primary
    // screen, as y 100 to 699 of the left screen lies within 0 to 767.
    EXPECT_EQ(KUtility::virtualScreenRect(), QRect(-800, 0, 1824, 768));
    EXPECT_EQ(KUtility::virtualScreenSize(), QSize(1824, 768));
    EXPECT_EQ(MonitorHelp::GetVirtualScreen(), QRect(-800, 0, 1824, 768));
}

TEST_F(ScreensTest, DesktopWorkAreaIsInclusive)
{
    EXPECT_EQ(KUtility::desktopWorkArea(), QGuiApplication::primaryScreen()->availableGeometry());
    fakeWorkArea = QRect(0, 0, 1280, 994);
    KScreenState::setWorkAreaSource(fakeWorkAreaSource);
    const QRect area = KUtility::desktopWorkArea();
    // bottomRight() is the last pixel inside, 0 + 1280 - 1 = 1279 and 0 + 994 - 1 = 993, so
    // converting from exclusive edges would show up here as an off-by-one.
    EXPECT_EQ(area.bottomRight(), QPoint(1279, 993));
    EXPECT_EQ(area.size(), QSize(1280, 994));
}

TEST_F(ScreensTest, WidgetInScreen)
{
    EXPECT_FALSE(KUtility::widgetInScreen(nullptr));
    struct Case {
        QRect geometry;
        bool inScreen;
    };
    // The rectangles sit right at the borders. One at -100 with size 100 ends at -1 and misses the
    // primary screen; moved by one pixel it ends at 0 and counts. The last ends at x -801, one
    // pixel short of the left screen.
    const Case cases[] = {
        { QRect(5000, 5000, 100, 100), false },
        { QRect(-100, -100, 100, 100), false }, // touches neither screen
        { QRect(-99, -99, 100, 100), true }, // one pixel on the primary screen
        { QRect(-500, 300, 100, 100), true }, // on the left screen only
        { QRect(-900, 0, 100, 100), false },
    };
    for (const Case &c : cases) {
        QWidget window;
        window.setGeometry(c.geometry);
        EXPECT_EQ(KUtility::widgetInScreen(&window), c.inScreen)
            << c.geometry.x() << "," << c.geometry.y();
    }
    // A child is placed by its own global position.
    QWidget window;
    window.setGeometry(5000, 5000, 200, 200);
    QWidget child(&window);
    // Its local position (10, 10) would lie on the primary screen, but globally it is at (5010,
    // 5010). Moving the parent to the origin brings it to (10, 10) globally.
    child.setGeometry(10, 10, 20, 20);
    EXPECT_FALSE(KUtility::widgetInScreen(&child));
    window.move(0, 0);
    EXPECT_TRUE(KUtility::widgetInScreen(&child));
}

// Without frame, scroll bars or centring, and with a scene rectangle as large as the view, scene
// and viewport coordinates coincide. A screen position is then the scene position plus the view's
// (100, 50).
class MappingTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        scene.setSceneRect(0, 0, 400, 300);
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setGeometry(100, 50, 400, 300);
        widget = new QGraphicsWidget;
        // The fractions show the rounding to the nearest pixel: (10.4, 20.6) becomes (10, 21) in
        // the scene and (110, 71) on the screen.
        widget->setGeometry(10.4, 20.6, 30, 40);
        // The scene takes ownership of the widget, so the fixture does not delete it.
        scene.addItem(widget);
    }
    QGraphicsScene scene;
    QGraphicsView view;
    QGraphicsWidget *widget = nullptr;
};

TEST_F(MappingTest, ItemsAndWidgetsMapToTheScreenThroughTheirView)
{
    EXPECT_EQ(KUtility::graphicsViewFromWidget(widget), &view);
    EXPECT_EQ(KUtility::mapItemToScreen(widget), QPoint(110, 71));
    EXPECT_EQ(KUtility::mapItemToScreen(&view, widget), QPoint(110, 71));
    EXPECT_EQ(KUtility::mapWidgetToScreen(widget), QRect(110, 71, 30, 40));
    EXPECT_EQ(KUtility::mapWidgetToScene(widget), QRect(10, 21, 30, 40));
    // This direction keeps the fractions: (120, 81) less (100, 50) is (20, 31), and less (10.4,
    // 20.6) is (9.6, 10.4).
    const QPointF inWidget = KUtility::mapScreenToWidget(QPoint(120, 81), widget);
    EXPECT_NEAR(inWidget.x(), 9.6, 1e-9);
    EXPECT_NEAR(inWidget.y(), 10.4, 1e-9);

    // A child item maps through its parent.
    auto *child = new QGraphicsWidget(widget);
    // The offsets are added before rounding: (15.4, 25.6) gives (15, 26).
    child->setGeometry(5, 5, 10, 10);
    EXPECT_EQ(KUtility::mapWidgetToScene(child), QRect(15, 26, 10, 10));
}

TEST_F(MappingTest, ItemsInNoViewGiveEmptyResults)
{
    QGraphicsScene lonely;
    auto *inLonelyScene = new QGraphicsWidget;
    inLonelyScene->resize(10, 10);
    lonely.addItem(inLonelyScene);
    QGraphicsWidget noScene;
    noScene.resize(10, 10);

    // Three ways to have no view: a scene that none shows, no scene, and no widget.
    for (QGraphicsWidget *w :
        { inLonelyScene, &noScene, static_cast<QGraphicsWidget *>(nullptr) }) {
        EXPECT_EQ(KUtility::graphicsViewFromWidget(w), nullptr);
        EXPECT_EQ(KUtility::mapItemToScreen(w), QPoint());
        EXPECT_EQ(KUtility::mapWidgetToScreen(w), QRect());
        EXPECT_EQ(KUtility::mapScreenToWidget(QPoint(5, 5), w), QPointF());
    }
    EXPECT_EQ(KUtility::mapItemToScreen(nullptr, widget), QPoint());
    EXPECT_EQ(KUtility::mapItemToScreen(&view, nullptr), QPoint());
    EXPECT_EQ(KUtility::mapWidgetToScene(nullptr), QRect());
    // Mapping to the scene needs no view or scene, so this widget still has a result and is
    // checked outside the loop.
    EXPECT_EQ(KUtility::mapWidgetToScene(&noScene), QRect(0, 0, 10, 10));
}

TEST_F(ScreensTest, MonitorsAreCountedAndEnumerated)
{
    EXPECT_EQ(MonitorHelp::GetMonitorCount(), 2);
    // The entry put in first shows that the function appends. The monitors follow it with the
    // primary one first.
    std::vector<QRect> rects { QRect(1, 2, 3, 4) };
    MonitorHelp::EnumMonitorRect(&rects);
    ASSERT_EQ(rects.size(), 3u); // appended, not cleared
    EXPECT_EQ(rects[1], primaryRect);
    EXPECT_EQ(rects[2], leftRect);
    MonitorHelp::EnumMonitorRect(nullptr);
}

TEST_F(ScreensTest, MonitorLookups)
{
    EXPECT_TRUE(MonitorHelp::IsValidPoint(QPoint(10, 10)));
    EXPECT_TRUE(MonitorHelp::IsValidPoint(QPoint(-10, 200)));
    EXPECT_FALSE(MonitorHelp::IsValidPoint(QPoint(-10, 10))); // above the left screen
    EXPECT_FALSE(MonitorHelp::IsValidPoint(QPoint(9000, 9000)));

    // It covers x -50 to 9, fifty columns on the left screen and ten on the primary one, and the
    // lookup below picks the screen with the larger share.
    const QRect straddling(-50, 200, 60, 10); // mostly on the left screen
    const QRect outside(3000, 0, 10, 10);
    EXPECT_TRUE(MonitorHelp::IsValidRect(&straddling));
    EXPECT_FALSE(MonitorHelp::IsValidRect(&outside));
    EXPECT_FALSE(MonitorHelp::IsValidRect(nullptr));

    // Nearest monitor, whole or work area, also for a point outside every monitor.
    EXPECT_EQ(MonitorHelp::GetNearMonitorRect(QPoint(9000, 10), 0), primaryRect);
    EXPECT_EQ(MonitorHelp::GetNearMonitorRect(QPoint(-9000, 300), 0), leftRect);
    EXPECT_EQ(MonitorHelp::GetNearMonitorRect(QPoint(9000, 10), 1),
        QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(MonitorHelp::GetNearMonitorRect(&straddling, 0), leftRect);
    EXPECT_EQ(MonitorHelp::GetNearMonitorRect(&outside, 0), primaryRect);
    EXPECT_EQ(
        MonitorHelp::GetNearMonitorRect(static_cast<const QRect *>(nullptr), 0), QRect(0, 0, 0, 0));
}

TEST_F(ScreensTest, MonitorInfoAlwaysSetsItsSize)
{
    MonitorInfo info;
    info.cbSize = 7;
    // The structure's size is filled in by the call, whatever the caller left there: 7 here and 0
    // below both come back as 40.
    ASSERT_TRUE(MonitorHelp::GetMonitorInfoW(QPoint(-10, 200), &info, MonitorHelp::DefaultToNull));
    EXPECT_EQ(info.cbSize, 40u);
    EXPECT_EQ(info.rcMonitor, leftRect);
    EXPECT_EQ(info.dwFlags, 0u);

    info.cbSize = 0;
    ASSERT_TRUE(
        MonitorHelp::GetMonitorInfoW(QPoint(9000, 9000), &info, MonitorHelp::DefaultToPrimary));
    EXPECT_EQ(info.cbSize, 40u);
    EXPECT_EQ(info.rcMonitor, primaryRect);
    EXPECT_EQ(info.dwFlags, quint32(MonitorHelp::Primary));
    // The same point succeeded above with DefaultToPrimary. Outside the monitors the flag alone
    // decides between a fallback and failure.
    EXPECT_FALSE(
        MonitorHelp::GetMonitorInfoW(QPoint(9000, 9000), &info, MonitorHelp::DefaultToNull));

    const QRect onLeft(-300, 300, 50, 50);
    ASSERT_TRUE(MonitorHelp::GetMonitorInfoW(&onLeft, &info, MonitorHelp::DefaultToNull));
    EXPECT_EQ(info.rcMonitor, leftRect);

    QWidget window;
    window.setGeometry(100, 100, 200, 200);
    ASSERT_TRUE(MonitorHelp::GetMonitorInfoW(&window, &info, MonitorHelp::DefaultToNearest));
    EXPECT_EQ(info.rcMonitor, primaryRect);
    EXPECT_EQ(info.rcWork, QGuiApplication::primaryScreen()->availableGeometry());
    // A null window fails even with DefaultToNearest, and so does a null result pointer for a
    // point that is on a monitor.
    EXPECT_FALSE(MonitorHelp::GetMonitorInfoW(
        static_cast<QWidget *>(nullptr), &info, MonitorHelp::DefaultToNearest));
    EXPECT_FALSE(
        MonitorHelp::GetMonitorInfoW(QPoint(10, 10), nullptr, MonitorHelp::DefaultToNearest));
}

} // namespace
