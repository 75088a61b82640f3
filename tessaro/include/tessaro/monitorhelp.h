#pragma once

#include "tessaro_global.h"

#include <QtCore/QRect>

#include <vector>

class QScreen;
class QWidget;

// What is known of one monitor. Rectangles are Qt rectangles in virtual-desktop coordinates.
struct MonitorInfo {
    quint32 cbSize = 0; // set by MonitorHelp to the size of this record
    QRect rcMonitor; // the whole monitor
    QRect rcWork; // the part not taken by panels and docks
    quint32 dwFlags = 0; // MonitorHelp::Primary for the primary monitor
};

// Monitor queries over the screens the window system reports.
class TESSARO_EXPORT MonitorHelp {
public:
    MonitorHelp() = delete;

    // Which monitor a query gives when nothing contains or meets the point, rectangle or window.
    enum Fallback { DefaultToNull = 0, DefaultToPrimary = 1, DefaultToNearest = 2 };
    enum InfoFlag { Primary = 1 };

    static QScreen *monitorFromPoint(const QPoint &point, int fallback);
    // The monitor that holds the largest part of the rectangle.
    static QScreen *monitorFromRect(const QRect &rect, int fallback);
    static QScreen *monitorFromWindow(QWidget *window, int fallback);

    // Fill info for the monitor of the point, rectangle or window; false when there is none.
    static bool GetMonitorInfoW(const QPoint &point, MonitorInfo *info, int fallback);
    static bool GetMonitorInfoW(const QRect *rect, MonitorInfo *info, int fallback);
    static bool GetMonitorInfoW(QWidget *window, MonitorInfo *info, int fallback);
    static bool GetMonitorInfo(QScreen *monitor, MonitorInfo *info);

    static bool IsValidPoint(const QPoint &point);
    static bool IsValidRect(const QRect *rect);
    // The nearest monitor's work area (workArea non-zero) or whole rectangle; an empty
    // rectangle when there is no monitor.
    static QRect GetNearMonitorRect(const QPoint &point, int workArea);
    static QRect GetNearMonitorRect(const QRect *rect, int workArea);
    static QRect GetVirtualScreen();
    static int GetMonitorCount();
    // Appends every monitor's rectangle; the vector is not cleared first.
    static void EnumMonitorRect(std::vector<QRect> *rects);
};
