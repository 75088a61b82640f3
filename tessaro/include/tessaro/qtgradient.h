#pragma once

#include "tessaro_global.h"

#include <QtCore/QMetaType>
#include <QtGui/QGradient>

class QBrush;

// A gradient as window descriptions write it: "Start:0,0|Final:1,1|Color:0:#ff0000|...".
// Coordinates are fractions of the painted item's rectangle.
struct TESSARO_EXPORT QtGradient {
    int type = QGradient::NoGradient; // QGradient::Type: 0 linear, 1 radial, 2 conical, 3 none
    double x1 = 0; // linear: start x; radial, conical: centre x
    double y1 = 0; // linear: start y; radial, conical: centre y
    double x2 = 0; // linear: final x; radial: radius; conical: angle in degrees
    double y2 = 0; // linear: final y
    QGradientStops stops;
    int spread = QGradient::PadSpread;

    // The brush the gradient paints with, in object-bounding coordinates; an empty brush for
    // a gradient of no kind.
    QBrush toBrush() const;

    bool operator==(const QtGradient &other) const;
    bool operator!=(const QtGradient &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(QtGradient)
