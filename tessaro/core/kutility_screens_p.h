#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QRect>

// The clock and work area behind the screen functions, replaceable so the once-a-second
// virtual-desktop cache and the cascade can be followed step by step.
class TESSARO_AUTOTEST_EXPORT KScreenState {
public:
    // Milliseconds of uptime, 32 bits, wrapping.
    using TickSource = quint32 (*)();
    // The primary screen's work area or the virtual desktop (Qt rectangles); a null rectangle
    // means no screen.
    using RectSource = QRect (*)();

    // Null restores the system source.
    static void setTickSource(TickSource source);
    static void setWorkAreaSource(RectSource source);
    static void setVirtualDesktopSource(RectSource source);

    static quint32 tickCount();
    static QRect primaryWorkArea();
    static QRect virtualDesktop();

    // Forget the cached virtual desktop and the cascade, so they are worked out anew.
    static void reset();
};
