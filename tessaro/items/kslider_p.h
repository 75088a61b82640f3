/*
 * Holds the slider's state: its three child items, the position with its range, the drag in
 * progress and the pending layout.
 */
#pragma once

#include "core/kwidget_p.h"
#include "kslider.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>

class KFrameItem;

class TESSARO_AUTOTEST_EXPORT KSliderPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KSlider)

public:
    ~KSliderPrivate() override;

    KFrameItem *selectItem = nullptr;
    KFrameItem *thumbItem = nullptr;
    KFrameItem *frameItem = nullptr;
    // Fraction of the range, kept in [0, 1]; the value is derived from it.
    double position = 0;
    bool pressed = false;
    QPointF pressOffset { 0, 0 };
    // While empty, the next layout fills it from the thumb image.
    QSizeF thumbSize;
    double minimum = 0;
    double maximum = 1;
    int orientation = Qt::Horizontal;
    // Active exactly while a layout is pending.
    QBasicTimer relayoutTimer;
};
