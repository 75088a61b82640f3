#pragma once

#include "tessaro_global.h"

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

class QObject;

// The process-wide theme: a theme colour and the index of one of the nine built-in themes,
// the recolouring of colours, brushes and images toward that colour, and the pixmap source of
// every item (two caches of 100 pixmaps: as decoded and recoloured). GUI thread only.
class TESSARO_EXPORT KTheme {
public:
    KTheme() = delete;

    static constexpr int ThemeCount = 9;

    static QColor themeColor();
    // Stores the colour itself and the index of the nearest built-in theme, tells every
    // top-level widget (KThemeChangeEvent) and drops the recoloured pixmaps.
    static void setThemeColor(const QColor &color);
    static int themeIndex();
    // Takes the built-in theme's colour; an index outside 0..ThemeCount-1 is ignored.
    static void setThemeIndex(int index);
    static QColor textColor();
    // Level colours 0..4 of the current theme; an invalid colour for any other level.
    static QColor levelColor(int level);
    // Drops the recoloured pixmaps only.
    static void resetTheme();

    static QColor convertToThemeColor(const QColor &color);
    static QImage convertToThemeImage(const QImage &image);
    static QPixmap convertToThemePixmap(const QPixmap &pixmap);
    static QBrush convertToThemeBrush(const QBrush &brush);

    // A resource name loaded through the caches (see KResource::loadPixmap).
    static QPixmap getPixmap(const QString &path, bool themed = false, bool useCache = true);
    static QImage getImage(const QString &path);
    // Kept for callers of the older interface: always a null pixmap.
    static QPixmap getThemePixmap(const QString &path);
    static QPixmap getRawPixmap(const QString &path);

    // Applies the named skin to the object; an unknown name leaves it unchanged.
    static void setSkinName(QObject *object, const QString &skinName);

    static QSize virtualScreenSize();
    static QRect virtualScreenRect();

private:
    static int calcNearestThemeIndex(const QColor &color);
    friend class KThemePrivate;
};
