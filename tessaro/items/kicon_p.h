#pragma once

#include "core/kwidget_p.h"
#include "kicon.h"

#include <QtGui/QIcon>

class TESSARO_AUTOTEST_EXPORT KIconPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KIcon)

public:
    QIcon icon;
    int mode = KIcon::Normal;
    int state = KIcon::Off;
    int iconAlignment = Qt::AlignCenter;
    // The name the icon was set from; empty after setIcon.
    QString path;
};
