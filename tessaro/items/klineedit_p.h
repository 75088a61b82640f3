#pragma once

#include "core/kwidget_p.h"
#include "klineedit.h"

class KFrameItem;
class QGraphicsProxyWidget;
class QLineEditEx;

class TESSARO_AUTOTEST_EXPORT KLineEditPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KLineEdit)

public:
    // A child item: destroyed with the line edit item.
    QGraphicsProxyWidget *proxy = nullptr;
    // Owned by the proxy.
    QLineEditEx *edit = nullptr;
    KFrameItem *frame = nullptr;
    QString validatorTip;
    QString lastCheckedText;
    bool hasContextMenu = true;
    // A rejected-input message waits for the focus change to finish; never more than one.
    bool messagePending = false;
};
