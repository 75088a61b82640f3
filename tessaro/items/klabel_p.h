/*
 * Holds the state of KLabel; text is what was set, and displayText is what updateElideText derived
 * from it for paint.
 */
#pragma once

#include "core/kwidget_p.h"
#include "klabel.h"
#include "klinks_p.h"

#include <QtCore/QPointF>
#include <QtCore/QStringList>
#include <QtGui/QColor>

class QGraphicsDropShadowEffect;

class TESSARO_AUTOTEST_EXPORT KLabelPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KLabel)

public:
    QString text;
    QString displayText;
    // Alignment flags in the low eight bits, with Qt::TextWordWrap above them.
    int textFlags = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins textMargins { 0, 0, 0, 0 };
    QColor textColor;
    int elideMode = Qt::ElideNone;
    bool autoAdjust = false;
    bool acceptClick = false;
    bool underlineOnHover = false;
    bool handCursorOnHover = false;
    // The wanted state; a disabled label can have it set while shadowEffect is null.
    bool dropShadow = false;
    // The shadow effect installed at this moment, or null; the item owns it.
    QGraphicsDropShadowEffect *shadowEffect = nullptr;
    QString link;
    QColor shadowColor = Qt::gray;
    QPointF shadowOffset { 0, 0 };
    qreal shadowBlurRadius = 1.0;
    bool antialiase = false;
    QStringList linkSchemes = defaultLinkSchemes();
};
