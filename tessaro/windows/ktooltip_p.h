#pragma once

#include "kfollowwindow_p.h"
#include "kframeitem.h"
#include "ktextitem.h"
#include "ktooltip.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class TESSARO_AUTOTEST_EXPORT KToolTipPrivate : public KFollowWindowPrivate {
    Q_DECLARE_PUBLIC(KToolTip)

public:
    // How far the cursor may move and still count as resting, and how far it must move away
    // to hide a shown tip.
    static constexpr int RestDistance = 3;
    static constexpr int LeaveDistance = 8;

    void init();
    // Without a compositing manager the tip takes the shape of its rounded box.
    QRegion visibleRegion() const override;
    // A shaped tip cannot blend the box's soft edge with what lies beneath: it blends it with
    // the box's own face instead of black.
    void updateUnderlay();
    int indexOfTarget(const KWidget *w) const;
    void stopTimers();
    // The cursor's travel per axis since the remembered position.
    QPoint travel() const;
    void hoverEnter(KWidget *w);
    void hoverLeave();
    // False when a receiver deleted the tip on the way.
    bool showTip();

    QList<QPointer<KWidget>> targets;
    QTimer showTimer;
    QTimer leaveTimer;
    QTimer restTimer;
    int style = KToolTip::TextStyle;
    int trigger = KToolTip::ShowOnRest;
    QPoint cursorPosition;
    QPointer<KFrameItem> frame;
    QPointer<KTextItem> text;
    bool placing = false;
};
