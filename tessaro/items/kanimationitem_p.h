/*
 * Keeps the image bytes, the movie that decodes them and the drawing settings that KAnimationItem
 * reads while painting.
 */
#pragma once

#include "core/kwidget_p.h"
#include "kanimationitem.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QMovie>

class TESSARO_AUTOTEST_EXPORT KAnimationItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KAnimationItem)

public:
    bool playLoop = true;
    /* Becomes null when the movie is destroyed, hence the checks before its use. */
    QPointer<QMovie> movie;
    QColor borderColor;
    int borderPixel = 0;
    int roundPixel = 0;
    QByteArray data;
    QBuffer buffer;
    int playPolicy = KAnimationItem::NoDefine;
    QMargins playMargins { 0, 0, 0, 0 };
    bool smooth = false;
    bool stretch = false;
};
