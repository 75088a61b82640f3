/*
 * Holds the parts and settings behind the push button, with defaults that apply until a setter is
 * called.
 */
#pragma once

#include "kabstractbutton_p.h"
#include "kpushbutton.h"

#include <QtCore/QMargins>
#include <QtCore/QPoint>

class KFrameItem;
class KImageItem;
class KLabel;
class KSpacer;

class TESSARO_AUTOTEST_EXPORT KPushButtonPrivate : public KAbstractButtonPrivate {
    Q_DECLARE_PUBLIC(KPushButton)

public:
    KPushButtonPrivate()
        : KAbstractButtonPrivate(KAbstractButton::TypePush)
    {
    }

    KFrameItem *frame = nullptr;
    KSpacer *contentBox = nullptr;
    // Null until the first setIconPath, as label is until the first setText; test both before use.
    KImageItem *icon = nullptr;
    KLabel *label = nullptr;
    int textAlignment = Qt::AlignCenter;
    int iconAlignment = Qt::AlignCenter;
    // -1: the width of the icon's image.
    int iconSize = -1;
    QMargins iconMargins { 0, 0, 0, 0 };
    QMargins textMargins { 0, 0, 0, 0 };
    QPoint clickOffset { 1, 1 };
};
