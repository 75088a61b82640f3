#pragma once
// Paints the built-in theme images of the library. The committed PNG files under
// ../image/theme are this painter's output; run tessaro_paint_theme to make them again.
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtGui/QImage>

// File name (without folder) to picture, in ARGB32.
QMap<QString, QImage> paintThemeImages();
