#pragma once

#include "kbubbletip.h"
#include "kfollowwindow_p.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsDropShadowEffect>

class TESSARO_AUTOTEST_EXPORT KBubbleTipPrivate : public KFollowWindowPrivate {
    Q_DECLARE_PUBLIC(KBubbleTip)

public:
    // The bubble for a window of rect with the given scene margins, its arrow on the side that
    // direction faces; empty for directions without a side.
    static QPainterPath bubbleFor(
        KFollowWindow::Direction direction, const QRectF &rect, const QMargins &margins);

    void init();
    // The bubble as painted.
    QRegion visibleRegion() const override;
    // The shadow is drawn as asked, except while the window is shaped: without a compositing
    // manager it cannot blend, and the effect does not draw inside a window shape.
    void updateShadow();

    QPainterPath path;
    QBrush brush { QColor(255, 255, 224, 255) };
    QPen pen { QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin };
    // Owned by the window it is set on, which deletes it when another effect replaces it.
    QPointer<QGraphicsDropShadowEffect> shadow;
    bool shadowWanted = true;
};
