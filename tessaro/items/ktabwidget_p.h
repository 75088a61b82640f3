/*
 * Holds KTabWidget's tab list and its selected index, -1 meaning no selection.
 */
#pragma once

#include "core/kwidget_p.h"
#include "ktabwidget.h"

#include <QtCore/QList>

class TESSARO_AUTOTEST_EXPORT KTabWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTabWidget)

public:
    QList<KTabItem *> tabs;
    int selectIndex = -1;
};
