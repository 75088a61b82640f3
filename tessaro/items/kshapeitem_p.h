#pragma once

#include "core/kwidget_p.h"
#include "kshapeitem.h"

#include <QtGui/QBrush>
#include <QtGui/QPen>

class TESSARO_AUTOTEST_EXPORT KShapeItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KShapeItem)

public:
    // Width 0: a one-pixel cosmetic outline (Qt 6 pens default to width 1).
    QPen pen { QBrush(Qt::black), 0, Qt::DotLine };
    QBrush brush { Qt::blue, Qt::SolidPattern };
    QMargins shapeMargins { 0, 0, 0, 0 };
    bool smooth = false;
    int shape = KShapeItem::Rect;
    int roundPixel = 2;
    // A full circle from 0.
    QSize fan { 0, 5760 };
};
