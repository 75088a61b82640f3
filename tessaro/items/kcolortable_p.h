/*
 * Keeps the colour table's private state: the cached images and the hue, lightness and saturation
 * values, which start at 180, 50 and 50.
 */
#pragma once

#include "core/kwidget_p.h"
#include "kcolortable.h"

#include <QtGui/QImage>

class TESSARO_AUTOTEST_EXPORT KColorTablePrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KColorTable)

public:
    void rebuildHueLightImage();
    void rebuildSaturationImage();

    // Null until the first resize.
    QImage hueLightImage;
    QImage saturationImage;
    float hue = 180;
    float lightness = 50;
    float saturation = 50;
    QImage selector;
};
