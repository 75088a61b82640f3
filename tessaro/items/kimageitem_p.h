/*
 * Holds the state of KImageItem: the picture, how it is placed and framed, and its mouse
 * behaviour.
 */
#pragma once

#include "core/kwidget_p.h"
#include "kimageitem.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>

class TESSARO_AUTOTEST_EXPORT KImageItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KImageItem)

public:
    QPixmap pixmap;
    QString imagePath;
    qreal scale = 1.0;
    qreal rotation = 0.0;
    bool autoAdjust = false;
    bool handHover = false;
    bool acceptClick = false;
    QColor effectColor { 255, 255, 255, 255 };
    /* Invalid by default, which switches the border off. */
    QColor borderColor;
    int borderPixel = 0;
    int imageAlignment = Qt::AlignCenter;
    QMargins imageMargins { 0, 0, 0, 0 };
};
