#pragma once

#include "core/kwidget_p.h"
#include "kcalendar.h"

class QGraphicsProxyWidget;

class TESSARO_AUTOTEST_EXPORT KCalendarPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KCalendar)

public:
    // Owned by the proxy.
    QCalendarWidget *calendar = nullptr;
    // A child item: destroyed with the calendar item.
    QGraphicsProxyWidget *proxy = nullptr;
};
