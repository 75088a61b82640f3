#pragma once

#include "core/kwidget_p.h"
#include "ktoolbar.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class TESSARO_AUTOTEST_EXPORT KToolBarPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KToolBar)

public:
    struct ButtonRecord {
        // Guarded: a button deleted before the tool bar leaves a null entry, never a
        // dangling one.
        QPointer<KWidget> button;
        double itemSpacing = 0;
        double width = 0;
    };

    const ButtonRecord *recordOf(const KWidget *button) const;

    // In layout order, filled by construct.
    QList<ButtonRecord> buttons;
};
