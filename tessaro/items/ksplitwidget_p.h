#pragma once

#include "core/kwidget_p.h"
#include "ksplitwidget.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

class KFrameItem;

class TESSARO_AUTOTEST_EXPORT KSplitWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KSplitWidget)

public:
    KFrameItem *splitbar = nullptr;
    QPointer<KWidget> first;
    QPointer<KWidget> second;
    int splitBarSize = 3;
    int orientation = Qt::Vertical;
    int leftTopMinSize = 0;
    int leftTopMaxSize = -1;
    int rightBotMinSize = 0;
    int rightBotMaxSize = -1;
    int value = -1;
    // The bar's rectangle at the last layout: the hit area for presses.
    QRectF barRect;
    QBasicTimer layoutTimer;

    qreal extentOf(const QSizeF &size) const
    {
        return orientation == Qt::Horizontal ? size.width() : size.height();
    }
    // The bar's leading edge for extent e, within both sides' limits.
    int settleValue(qreal extent) const;
};
