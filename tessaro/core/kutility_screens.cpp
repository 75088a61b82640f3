/*
 * Reports the cursor, the screens and the work area, hands out cascading window positions, and
 * maps graphics items between widget, scene, view and screen. System readings come through three
 * replaceable function pointers behind KScreenState. The virtual desktop's rectangle and size are
 * cached for up to a second of ticks, while the work area is read afresh except for the copy the
 * cascade keeps. The caches and the cascade are function-local statics shared by all callers until
 * reset() clears them. Item mapping goes through the first view of the item's scene.
 */
#include "kutility.h"
#include "kutility_screens_p.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QGraphicsWidget>
#include <QtWidgets/QWidget>

#include <time.h>

namespace {

constexpr quint32 kRefreshInterval = 1000;
constexpr int kCascadeStep = 30;
constexpr int kCascadeInset = 20;

quint32 systemTickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The sum is made in 64 bits and then cut to 32, so it wraps about every 49.7 days. Only
    // differences between ticks mean anything.
    return quint32(quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u);
}

QRect systemWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect systemVirtualDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

// These pointers are never null, since the setters swap null for the system function. That is why
// they are called without a check.
KScreenState::TickSource tickSource = systemTickCount;
KScreenState::RectSource workAreaSource = systemWorkArea;
KScreenState::RectSource virtualDesktopSource = systemVirtualDesktop;

// A value read from the system at most once per interval. The first read happens on first use
// whatever the clock says, so an early call never returns the empty initial value.
template <typename T> struct TimedValue {
    T value {};
    quint32 refreshed = 0;
    bool valid = false;

    const T &get(T (*read)())
    {
        const quint32 now = KScreenState::tickCount();
        // Unsigned subtraction survives the wrap: a refresh at 4294967000 read at tick 500 gives
        // an age of 796, still fresh. An age of exactly 1000 is still served from the cache.
        if (!valid || quint32(now - refreshed) > kRefreshInterval) {
            value = read();
            refreshed = now;
            valid = true;
        }
        return value;
    }
};

TimedValue<QRect> &virtualDesktopCache()
{
    static TimedValue<QRect> cache;
    return cache;
}

// The size has its own time stamp apart from the rectangle's, so for up to a second the two can
// describe different desktops.
TimedValue<QSize> &virtualSizeCache()
{
    static TimedValue<QSize> cache;
    return cache;
}

// The running state of the cascade. The sign of each step component is the direction of travel on
// that axis, and an empty area means the limits are not worked out yet.
struct Cascade {
    QPoint position { kCascadeInset, kCascadeInset };
    QPoint step { kCascadeStep, kCascadeStep };
    QRect area;
};

Cascade &cascade()
{
    static Cascade state;
    return state;
}

// Null for a null item, an item outside a scene, or a scene without views. With several views,
// only the first is considered.
QGraphicsView *firstView(QGraphicsItem *item)
{
    if (!item || !item->scene())
        return nullptr;
    const QList<QGraphicsView *> views = item->scene()->views();
    return views.isEmpty() ? nullptr : views.first();
}

} // namespace

void KScreenState::setTickSource(TickSource source)
{
    tickSource = source ? source : systemTickCount;
}

void KScreenState::setWorkAreaSource(RectSource source)
{
    workAreaSource = source ? source : systemWorkArea;
}

void KScreenState::setVirtualDesktopSource(RectSource source)
{
    virtualDesktopSource = source ? source : systemVirtualDesktop;
}

QRect KScreenState::virtualDesktop()
{
    return virtualDesktopSource();
}

quint32 KScreenState::tickCount()
{
    return tickSource();
}

QRect KScreenState::primaryWorkArea()
{
    return workAreaSource();
}

void KScreenState::reset()
{
    // Fresh objects have valid set to false, so the next request reads again. The installed
    // sources stay in place.
    virtualDesktopCache() = {};
    virtualSizeCache() = {};
    cascade() = {};
}

QPoint KUtility::screenCursorPos()
{
    return QCursor::pos();
}

bool KUtility::widgetInScreen(QWidget *widget)
{
    if (!widget)
        return false;
    QRect frame = widget->frameGeometry();
    // A child's frame geometry is relative to its parent, so it is moved to global coordinates
    // before it is compared with the screens.
    if (!widget->isWindow())
        frame.moveTopLeft(widget->mapToGlobal(QPoint(0, 0)));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->geometry().intersects(frame))
            return true;
    }
    return false;
}

QRect KUtility::desktopWorkArea()
{
    return KScreenState::primaryWorkArea();
}

QSize KUtility::virtualScreenSize()
{
    // The lambda captures nothing, which lets it convert to the plain function pointer that get()
    // takes.
    return virtualSizeCache().get([] { return KScreenState::virtualDesktop().size(); });
}

QRect KUtility::virtualScreenRect()
{
    return virtualDesktopCache().get(KScreenState::virtualDesktop);
}

QPoint KUtility::nextCascadesWindowPosition()
{
    Cascade &state = cascade();
    // The area is worked out once and kept until reset(), so later work area changes are not
    // followed. Without a screen it comes out empty and is tried again on the next call.
    if (state.area.isEmpty()) {
        // Worked out on the work area's exclusive right and bottom edges.
        const QRect work = KScreenState::primaryWorkArea();
        const int left = work.left();
        const int top = work.top();
        const int right = work.left() + work.width();
        const int bottom = work.top() + work.height();
        // A work area of 1920 by 1080 at the origin gives limits from (20, 20) to (1280, 720).
        state.area = QRect(QPoint(left + kCascadeInset, top + kCascadeInset),
            QPoint(2 * (left + right) / 3, 2 * (top + bottom) / 3));
    }
    // The step is added before the position is returned, so the first window goes to (50, 50)
    // rather than to the inset itself.
    state.position += state.step;
    // A position past the limit is still returned; only the direction turns. With a lower limit of
    // 720, y runs 710, 740, 710, while x keeps its own direction.
    if (!state.area.contains(state.position)) {
        if (state.position.x() > state.area.right())
            state.step.setX(-kCascadeStep);
        else if (state.position.x() < state.area.left())
            state.step.setX(kCascadeStep);
        if (state.position.y() > state.area.bottom())
            state.step.setY(-kCascadeStep);
        else if (state.position.y() < state.area.top())
            state.step.setY(kCascadeStep);
    }
    return state.position;
}

QGraphicsView *KUtility::graphicsViewFromWidget(QGraphicsWidget *widget)
{
    return firstView(widget);
}

QPoint KUtility::mapItemToScreen(QGraphicsView *view, QGraphicsItem *item)
{
    // The fallback is (0, 0), which is also a real screen position, so a caller cannot tell the
    // two apart by the result.
    if (!view || !item)
        return QPoint();
    const QPoint inView = view->mapFromScene(item->mapToScene(QPointF(0, 0)));
    return view->mapToGlobal(inView);
}

QPoint KUtility::mapItemToScreen(QGraphicsItem *item)
{
    return mapItemToScreen(firstView(item), item);
}

QRect KUtility::mapWidgetToScreen(QGraphicsWidget *widget)
{
    QGraphicsView *view = firstView(widget);
    if (!view)
        return QRect();
    // Only the origin passes through the view; the size is the widget's own.
    return QRectF(mapItemToScreen(view, widget), widget->size()).toRect();
}

QRect KUtility::mapWidgetToScene(QGraphicsWidget *widget)
{
    if (!widget)
        return QRect();
    return QRectF(widget->mapToScene(QPointF(0, 0)), widget->size()).toRect();
}

QPointF KUtility::mapScreenToWidget(const QPoint &point, QGraphicsWidget *widget)
{
    QGraphicsView *view = firstView(widget);
    if (!view)
        return QPointF();
    // The way back from mapItemToScreen(): screen to view, view to scene, scene to widget.
    return widget->mapFromScene(QPointF(view->mapFromGlobal(point)));
}
