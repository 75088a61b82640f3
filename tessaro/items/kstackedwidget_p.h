#pragma once

#include "core/kwidget_p.h"
#include "kstackedwidget.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QParallelAnimationGroup;

class TESSARO_AUTOTEST_EXPORT KStackedWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KStackedWidget)

public:
    bool autoSwitch = false;
    int interval = 1000;
    int currentIndex = -1;
    QList<KWidget *> pages;
    QPointer<QParallelAnimationGroup> animation;
    int effect = KStackedWidget::NoEffect;
    // The one pending automatic switch; scheduling again while it runs changes nothing.
    QTimer switchTimer;
};
