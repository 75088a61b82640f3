#pragma once

#include "core/kwidget_p.h"
#include "ktitlebar.h"

#include <QtCore/QString>

class KImageItem;
class KLabel;
class KPushButton;
class QGraphicsView;

class TESSARO_AUTOTEST_EXPORT KTitlebarPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTitlebar)

public:
    static const QString builtInMinimumPath;
    static const QString builtInMaximumPath;
    static const QString builtInRestorePath;
    static const QString builtInClosePath;
    static const QString builtInIconPath;

    // Whether the view shows maximised: the popup window's own placement counts.
    static bool isZoomed(const QGraphicsView *view);
    // Restores a maximised view, maximises any other, through the window's own slots.
    static void toggleMaximized(QGraphicsView *view);

    void fitIconWidth();
    // The close button's tip listens on the viewport that shows it, so it is registered once
    // the bar is in a view, however late that happens.
    void registerCloseTip();
    // The top-level window that shows the bar takes its title as its own name, which the
    // window manager, task bars and window switchers list.
    void nameWindow();

    KPushButton *maxButton = nullptr;
    KPushButton *minButton = nullptr;
    KPushButton *closeButton = nullptr;
    KLabel *titleLabel = nullptr;
    KImageItem *iconItem = nullptr;
    QString restorePath;
    QString maximumPath;
    bool iconClickExit = false;
    bool closeTipRegistered = false;
    bool acceptDoubleClick = true;
};
