#pragma once

#include "core/kwidget_p.h"
#include "ksequentimageitem.h"

#include <QtCore/QTimer>
#include <QtGui/QPixmap>

class TESSARO_AUTOTEST_EXPORT KSequentImageItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KSequentImageItem)

public:
    QPixmap pixmap;
    QString imagePath;
    int rows = 1;
    int columns = 1;
    bool autoStart = true;
    bool playLoop = true;
    int frame = 0;
    int fps = 24;
    // No QObject parent: it dies with the private part.
    QTimer timer;
};
