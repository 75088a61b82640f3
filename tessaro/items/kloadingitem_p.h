/*
 * Keeps the ring's timer state, angle and drawing settings between ticks and paints.
 */
#pragma once

#include "core/kwidget_p.h"
#include "kloadingitem.h"

#include <QtGui/QColor>

class TESSARO_AUTOTEST_EXPORT KLoadingItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KLoadingItem)

public:
    void startTimer();
    void killTimer();

    // 0 while no timer runs.
    int timerId = 0;
    int interval = 0;
    int angle = 0;
    // Band thickness as a share of the outer radius.
    qreal ratio = 0.3;
    qreal fps = 24.0;
    qreal speed = 1.0; // turns per second
    qreal step = 15.0; // speed * 360 / fps
    QColor color { Qt::white };
    // While empty, the item's own size is used.
    QSizeF animationSize;
};
