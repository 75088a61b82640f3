/*
 * Holds the state behind KTableWidget: its items, spacing, margins and content height, all empty
 * or zero at first.
 */
#pragma once

#include "core/kwidget_p.h"
#include "ktablewidget.h"

#include <QtCore/QList>
#include <QtCore/QMargins>
#include <QtCore/QSizeF>

class TESSARO_AUTOTEST_EXPORT KTableWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTableWidget)

public:
    QList<KWidget *> items;
    QSizeF spacing { 0, 0 };
    QMargins margins { 0, 0, 0, 0 };
    double contentHeight = 0;
};
