#pragma once

#include <tessaro/ktheme.h>

#include <QtCore/QString>
#include <QtGui/QPixmap>

class QObject;

// The theme's pixmap loader and caches, reached by KResource and the tests.
class TESSARO_AUTOTEST_EXPORT KThemePrivate {
public:
    static constexpr int CacheSize = 100;

    // "kpixmap" + absolute path + modification time (ms since 1970, -1 when unknown) + size +
    // themed flag; a changed file therefore gets a new key.
    static QString buildPixmapCacheKey(const QString &path, bool themed);

    // Loads an already resolved file through the raw and themed caches. The caches are always
    // consulted; useCache decides whether a newly loaded pixmap is stored.
    static bool loadCachedPixmap(const QString &path, QPixmap &out, bool themed, bool useCache);

    // Posts a KThemeChangeEvent to every top-level widget.
    static void broadcastThemeChange();

    static int nearestThemeIndex(const QColor &color)
    {
        return KTheme::calcNearestThemeIndex(color);
    }

    // What the loader has done since the last reset; lets tests see decoding and recolouring.
    struct Counters {
        int decoded = 0;
        int tinted = 0;
    };
    static Counters &counters();
    static int rawCacheCount();
    static int themedCacheCount();
    // Empties both caches and the counters and restores the default theme.
    static void resetForTest();

    // The skin store installs the function that applies a skin by name.
    using SkinApplier = void (*)(QObject *object, const QString &skinName);
    static void setSkinApplier(SkinApplier applier);
};
