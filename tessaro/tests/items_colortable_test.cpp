/*
 * Tests a colour picker and a calendar item inside graphics scenes. In the picker, a press in the
 * upper field sets hue from x and lightness from y, and a press in the strip below sets saturation
 * from x; a pick emits the colour, while setColor() stays silent. Painted pixels are compared with
 * colours from the hsl() helper, and one test follows a pick to the global theme colour and the
 * event a window gets. That theme is shared, so the fixture resets it after each test.
 */
#include "shapes_support.h"

#include "kcalendar.h"
#include "kcolormath.h"
#include "kcolortable.h"
#include "ktheme.h"
#include "kthemechangeevent.h"
#include "kwindow.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>

#include <gtest/gtest.h>

namespace {

// Hue is in degrees, saturation and lightness in percent. The colour returned is opaque, because
// QColor::fromRgb() ignores the alpha of the packed value.
QColor hsl(float hue, float saturation, float lightness)
{
    quint32 packed = 0;
    hslToRgb(hue, saturation, lightness, 255, &packed);
    return QColor::fromRgb(QRgb(packed));
}

class ColorTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
    void TearDown() override
    {
        KTheme::setThemeIndex(0);
        // Uses up theme change events still queued, so they do not reach the next test.
        QCoreApplication::processEvents();
    }
};

TEST_F(ColorTableTest, PressesPickHueAndLightnessInTheFieldAndSaturationInTheStrip)
{
    QGraphicsScene scene(0, 0, 400, 200);
    ScenePointer pointer(&scene);
    auto *table = new KColorTable;
    scene.addItem(table);
    EXPECT_EQ(table->color(), hsl(180, 50, 50));
    EXPECT_EQ(table->dragPolicy(), KWidget::Nothing);
    // At this size one pixel across is one degree of hue and one pixel down the field is one
    // percent of lightness. In the strip 360 pixels span 100 percent, so x 180 gives 50 and x 270
    // gives 75.
    table->resize(360, 120);
    QSignalSpy picked(table, &KColorTable::colorChanged);

    pointer.press(QPointF(90, 50));
    EXPECT_FLOAT_EQ(table->hue(), 90);
    EXPECT_FLOAT_EQ(table->lightness(), 50);
    EXPECT_FLOAT_EQ(table->saturation(), 50);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.last().at(0).value<QColor>(), hsl(90, 50, 50));
    pointer.release(QPointF(90, 50));

    pointer.press(QPointF(180, 110));
    EXPECT_FLOAT_EQ(table->saturation(), 50);
    EXPECT_FLOAT_EQ(table->hue(), 90);
    // The saturation was 50 already, yet the signal comes again: it reports each pick, not each
    // change.
    EXPECT_EQ(picked.size(), 2);
    pointer.release(QPointF(180, 110));

    // The gap between the areas picks nothing.
    pointer.press(QPointF(10, 102));
    EXPECT_EQ(picked.size(), 2);
    EXPECT_FLOAT_EQ(table->hue(), 90);
    pointer.release(QPointF(10, 102));

    // A drag from the field into the strip picks all the way.
    picked.clear();
    pointer.press(QPointF(36, 20));
    pointer.move(QPointF(36, 10), Qt::LeftButton);
    EXPECT_FLOAT_EQ(table->hue(), 36);
    EXPECT_FLOAT_EQ(table->lightness(), 10);
    pointer.move(QPointF(270, 112), Qt::LeftButton);
    EXPECT_FLOAT_EQ(table->saturation(), 75);
    pointer.release(QPointF(270, 112));
    // One signal for the press and one for each of the two moves; the release adds none. The last
    // move lies in the strip, so hue 36 and lightness 10 remain from the field.
    EXPECT_EQ(picked.size(), 3);
    EXPECT_EQ(picked.last().at(0).value<QColor>(), hsl(36, 75, 10));
    EXPECT_EQ(table->color(), hsl(36, 75, 10));
}

TEST_F(ColorTableTest, SetColorMovesTheMarkersWithoutSignal)
{
    KColorTable table;
    QSignalSpy picked(&table, &KColorTable::colorChanged);
    // Before the first resize the values are only stored...
    table.setColor(hsl(300, 80, 40));
    // The colour passes through 8-bit channels, so the values come back slightly rounded. The
    // pixel checks below therefore use the table's own values instead of 300, 80 and 40.
    EXPECT_NEAR(table.hue(), 300, 1);
    EXPECT_NEAR(table.saturation(), 80, 1);
    EXPECT_NEAR(table.lightness(), 40, 1);
    // ...and the first resize draws the pictures with them: hue across and lightness down
    // in the field, saturation across in the strip.
    table.resize(360, 120);
    QImage image = paintedItem(table);
    EXPECT_EQ(image.pixel(300, 10), hsl(300, table.saturation(), 10).rgb());
    // x 90 of 360 is a quarter of the strip, hence saturation 25.
    EXPECT_EQ(image.pixel(90, 110), hsl(table.hue(), 25, table.lightness()).rgb());

    // A new saturation rebuilds the field, a new hue and lightness the strip.
    table.setColor(hsl(60, 20, 70));
    EXPECT_NEAR(table.hue(), 60, 1);
    EXPECT_NEAR(table.saturation(), 20, 1);
    image = paintedItem(table);
    EXPECT_EQ(image.pixel(300, 10), hsl(300, table.saturation(), 10).rgb());
    EXPECT_EQ(image.pixel(90, 110), hsl(table.hue(), 25, table.lightness()).rgb());
    EXPECT_EQ(table.color(), hsl(table.hue(), table.saturation(), table.lightness()));
    EXPECT_TRUE(picked.isEmpty());
}

// Counts the theme changes a window receives.
class ThemeCounter : public QObject {
public:
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == KThemeChangeEvent::eventType())
            ++changes;
        // Returning false lets the window handle the event as usual; the filter only counts.
        return false;
    }
};

TEST_F(ColorTableTest, AfterConnectToThemeAPickReThemesTheWindows)
{
    KWindow window;
    ThemeCounter counter;
    window.installEventFilter(&counter);
    auto *table = new KColorTable;
    ASSERT_NE(window.scene(), nullptr);
    window.scene()->addItem(table);
    table->setPos(5, 5);
    table->resize(360, 120);
    ScenePointer pointer(window.scene());
    const QPointF field = table->mapToScene(QPointF(90, 50));
    const QColor before = KTheme::themeColor();

    // A pick before connecting must leave the theme alone, even after the queued events have run.
    pointer.click(field);
    QCoreApplication::processEvents();
    EXPECT_EQ(KTheme::themeColor(), before);
    EXPECT_EQ(counter.changes, 0);

    // Called by name through the meta-object, so connectToTheme() has to remain a slot or
    // otherwise invokable.
    EXPECT_TRUE(QMetaObject::invokeMethod(table, "connectToTheme"));
    table->connectToTheme(); // connecting twice still changes the theme once a pick
    // A different spot from the first click, so the colour really changes and the inequality below
    // means something.
    pointer.click(table->mapToScene(QPointF(200, 30)));
    EXPECT_EQ(KTheme::themeColor(), table->color());
    EXPECT_NE(KTheme::themeColor(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.changes, 1);
}

// Inherits only the application setup and the theme reset.
class CalendarTest : public ColorTableTest { };

TEST_F(CalendarTest, TheCalendarCoversTheItemTransparently)
{
    QGraphicsScene scene(0, 0, 400, 300);
    auto *parent = new ContextMenuCounter;
    scene.addItem(parent);
    parent->resize(400, 300);
    auto *calendar = new KCalendar(parent);
    calendar->resize(300, 220);
    EXPECT_EQ(calendar->dragPolicy(), KWidget::Nothing);
    QCalendarWidget *widget = calendar->calendarWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->styleSheet().contains(QStringLiteral("background: transparent")));
    auto *proxy = calendar->findChild<QGraphicsProxyWidget *>();
    // Falls back to the graphics children in case the proxy is not found through the QObject tree.
    if (!proxy) {
        for (QGraphicsItem *child : calendar->childItems()) {
            if (auto *p = dynamic_cast<QGraphicsProxyWidget *>(child))
                proxy = p;
        }
    }
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->widget(), widget);
    // Lies above siblings that keep the default z value of 0.
    EXPECT_EQ(proxy->zValue(), 1.0);
    EXPECT_EQ(proxy->geometry(), QRectF(0, 0, 300, 220));
    EXPECT_EQ(widget->size(), QSize(300, 220));

    // Under the offscreen platform the hosted calendar renders.
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter);
    painter.end();
    int painted = 0;
    // Samples every fourth pixel in both directions, 55 rows of 75, or 4125 points.
    for (int y = 0; y < 220; y += 4) {
        for (int x = 0; x < 300; x += 4)
            painted += qAlpha(image.pixel(x, y)) != 0;
    }
    EXPECT_GT(painted, 100);

    // A context menu request passes the calendar item on to its parent.
    QGraphicsSceneContextMenuEvent direct(QEvent::GraphicsSceneContextMenu);
    direct.setPos(QPointF(10, 10));
    // Accepted beforehand, so a false result proves that the calendar itself ignored the event.
    // sendEvent() addresses this one item, so the parent's count is not touched yet.
    direct.accept();
    scene.sendEvent(calendar, &direct);
    EXPECT_FALSE(direct.isAccepted());
    QGraphicsSceneContextMenuEvent request(QEvent::GraphicsSceneContextMenu);
    request.setScenePos(calendar->mapToScene(QPointF(150, 200)));
    request.setScreenPos(request.scenePos().toPoint());
    request.setReason(QGraphicsSceneContextMenuEvent::Mouse);
    // Sent to the scene this time, which picks the item under the position and goes on to the
    // parent when the event is ignored.
    QCoreApplication::sendEvent(&scene, &request);
    EXPECT_EQ(parent->requests, 1);

    // Also while the hosted calendar has focus.
    QEvent activate(QEvent::WindowActivate);
    // The scene has no view to activate it, and items only get real focus in an active scene, so
    // the activation is sent by hand.
    QCoreApplication::sendEvent(&scene, &activate);
    proxy->setFocus();
    ASSERT_TRUE(proxy->hasFocus());
    QCoreApplication::sendEvent(&scene, &request);
    EXPECT_EQ(parent->requests, 2);
}

} // namespace
