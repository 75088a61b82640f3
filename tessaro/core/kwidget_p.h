#pragma once

#include "kwidget.h"

#include <QtGui/QBrush>

class QGraphicsColorizeEffect;

// State of a KWidget; the private parts of all widget classes derive from it. Copyable member
// by member (list, tree and combo box parts copy and assign it), the owner pointer included.
class TESSARO_AUTOTEST_EXPORT KWidgetPrivate {
    Q_DECLARE_PUBLIC(KWidget)

public:
    KWidgetPrivate() = default;
    KWidgetPrivate(const KWidgetPrivate &) = default;
    KWidgetPrivate &operator=(const KWidgetPrivate &) = default;
    virtual ~KWidgetPrivate();

    void init();

    KWidget *q_ptr = nullptr;
    QString toolTip;
    int contextMenuPolicy = Qt::NoContextMenu;
    int layoutType = KWidget::None;
    int dragPolicy = KWidget::AskParent;
    bool anchored = false;
    bool removePostedEvents = false;
    int themePolicy = KWidget::ThemeWithParent;
    mutable bool themeAnswerValid = false;
    mutable bool themeAnswer = false;
    QBrush background;
    QGraphicsColorizeEffect *grayEffect = nullptr;
    // Minimum and maximum hints as last set; -1 where unset.
    QSizeF explicitMinimum { -1, -1 };
    QSizeF explicitMaximum { -1, -1 };
};
