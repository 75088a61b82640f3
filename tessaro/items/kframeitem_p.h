#pragma once

#include "core/kwidget_p.h"
#include "kframeitem.h"

#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

class TESSARO_AUTOTEST_EXPORT KFrameItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KFrameItem)

public:
    int frameType = KFrameItem::OneTopLeft;
    QVector<QPixmap> images;
    QVector<QColor> colors;
    int index = 0;
    QString imagePath;
    QString frameColor;
    int penWidth = 1;
    bool smooth = false;
    bool stateSwitch = true;

    bool paintsColors() const { return frameType >= KFrameItem::BitmapEnd; }
    int paintedCount() const { return paintsColors() ? colors.size() : images.size(); }
    // The checked flag lives in a dynamic property named after the item's address, so that
    // classes built on the frame item can read it without a field of their own.
    QByteArray checkedPropertyName() const;
};

// Splits a "|"-joined state list; empty fields keep their place.
QStringList splitStateList(const QString &list);
// Spreads a list of 2, 3 or 6 images over the eight states of a toggle; other lists stand as
// they are.
QString expandToggleStateList(const QString &list);
