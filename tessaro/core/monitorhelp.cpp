/*
 * Finds the screen that a point, rectangle or window belongs to and reports its geometry, in the
 * style of the Windows monitor functions. The lookups first search the current screens for a hit
 * and hand a miss to one shared fallback rule: primary screen, nearest screen or null. The info
 * and near-rectangle queries build on these lookups, so a null screen comes out of them as false
 * or an empty rectangle. No state is kept between calls; the screen list is read afresh.
 */
#include "monitorhelp.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <limits>

namespace {

// A member change that alters the size stops the build here.
static_assert(sizeof(MonitorInfo) == 40, "MonitorInfo keeps the size callers expect");

// Squared distance from a rectangle to a point or another rectangle; 0 when they meet.
qint64 gap(const QRect &a, const QRect &b)
{
    // right() is the last column inside a rectangle, so a screen spanning 0 to 1919 is 1 away from
    // x = 1920. Widening before the subtraction keeps coordinates that are far apart from
    // overflowing int.
    const qint64 dx
        = qMax<qint64>(0, qMax<qint64>(qint64(a.left()) - b.right(), qint64(b.left()) - a.right()));
    const qint64 dy
        = qMax<qint64>(0, qMax<qint64>(qint64(a.top()) - b.bottom(), qint64(b.top()) - a.bottom()));
    return dx * dx + dy * dy;
}

QScreen *nearest(const QRect &rect)
{
    QScreen *best = nullptr;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const qint64 distance = gap(screen->geometry(), rect);
        // Strictly less, so the first listed of equally near screens wins. Without screens the
        // result stays null.
        if (distance < bestGap) {
            bestGap = distance;
            best = screen;
        }
    }
    return best;
}

QScreen *fallbackFor(const QRect &rect, int fallback)
{
    switch (fallback) {
    case MonitorHelp::DefaultToPrimary:
        return QGuiApplication::primaryScreen();
    case MonitorHelp::DefaultToNearest:
        return nearest(rect);
    // DefaultToNull is meant to end here: IsValidPoint() and IsValidRect() count on a miss giving
    // null.
    default:
        return nullptr;
    }
}

} // namespace

QScreen *MonitorHelp::monitorFromPoint(const QPoint &point, int fallback)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().contains(point))
            return screen;
    }
    return fallbackFor(QRect(point, QSize(1, 1)), fallback);
}

QScreen *MonitorHelp::monitorFromRect(const QRect &rect, int fallback)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        // The largest overlap wins, and the first listed screen on a tie. An empty rectangle has
        // no overlap even when it lies on a screen, so it goes to the fallback.
        if (!common.isEmpty() && area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best ? best : fallbackFor(rect, fallback);
}

QScreen *MonitorHelp::monitorFromWindow(QWidget *window, int fallback)
{
    // A null window gives null whatever the fallback asks for.
    if (!window)
        return nullptr;
    // A child widget's own geometry is relative to its parent; only the top-level window's frame
    // is in screen coordinates.
    QWidget *top = window->window();
    return monitorFromRect(top->frameGeometry(), fallback);
}

bool MonitorHelp::GetMonitorInfo(QScreen *monitor, MonitorInfo *info)
{
    // On failure *info is left as it was.
    if (!monitor || !info)
        return false;
    info->cbSize = sizeof(MonitorInfo);
    info->rcMonitor = monitor->geometry();
    info->rcWork = monitor->availableGeometry();
    info->dwFlags = monitor == QGuiApplication::primaryScreen() ? Primary : 0;
    return true;
}

bool MonitorHelp::GetMonitorInfoW(const QPoint &point, MonitorInfo *info, int fallback)
{
    return GetMonitorInfo(monitorFromPoint(point, fallback), info);
}

bool MonitorHelp::GetMonitorInfoW(const QRect *rect, MonitorInfo *info, int fallback)
{
    return rect && GetMonitorInfo(monitorFromRect(*rect, fallback), info);
}

bool MonitorHelp::GetMonitorInfoW(QWidget *window, MonitorInfo *info, int fallback)
{
    return GetMonitorInfo(monitorFromWindow(window, fallback), info);
}

bool MonitorHelp::IsValidPoint(const QPoint &point)
{
    return monitorFromPoint(point, DefaultToNull) != nullptr;
}

bool MonitorHelp::IsValidRect(const QRect *rect)
{
    return rect && monitorFromRect(*rect, DefaultToNull) != nullptr;
}

QRect MonitorHelp::GetNearMonitorRect(const QPoint &point, int workArea)
{
    MonitorInfo info;
    // With the nearest screen as fallback, a point fails only when there are no screens at all.
    if (!GetMonitorInfoW(point, &info, DefaultToNearest))
        return QRect(0, 0, 0, 0);
    return workArea ? info.rcWork : info.rcMonitor;
}

QRect MonitorHelp::GetNearMonitorRect(const QRect *rect, int workArea)
{
    MonitorInfo info;
    if (!GetMonitorInfoW(rect, &info, DefaultToNearest))
        return QRect(0, 0, 0, 0);
    return workArea ? info.rcWork : info.rcMonitor;
}

QRect MonitorHelp::GetVirtualScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect(0, 0, 0, 0);
}

int MonitorHelp::GetMonitorCount()
{
    return int(QGuiApplication::screens().size());
}

void MonitorHelp::EnumMonitorRect(std::vector<QRect> *rects)
{
    if (!rects)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Appends to the vector; rectangles already in it stay.
    for (const QScreen *screen : screens)
        rects->push_back(screen->geometry());
}
