#pragma once

#include "core/kwidget_p.h"
#include "kmaskimageitem.h"

#include <QtGui/QPixmap>
#include <QtGui/QRegion>
#include <QtGui/QTransform>

class TESSARO_AUTOTEST_EXPORT KMaskImageItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KMaskImageItem)

public:
    // A mask image is stretched over the item like the image it cuts, so its region is in the
    // mask image's pixels; a rectangle or ellipse mask is in item coordinates.
    QTransform itemToMask() const;

    QPixmap image;
    QPixmap maskImage;
    QString imagePath;
    QRegion maskRegion;
    bool maskMouse = false;
};
