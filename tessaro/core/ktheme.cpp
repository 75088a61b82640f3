/*
 * Keeps the current theme colour and table index, tints colours, images, pixmaps and brushes with
 * that colour, and caches decoded and tinted pixmaps. Setting a colour or an index ends in
 * themeChanged(), which notifies the top-level widgets and empties the themed cache; raw pixmaps
 * stay, as they do not depend on the theme. A themed load fetches the raw pixmap first and tints
 * that. State and caches are shared statics without a lock, so they belong to the GUI thread.
 */
#include "ktheme.h"
#include "ktheme_p.h"

#include "kcolormath.h"
#include "kresource.h"
#include "kthemechangeevent.h"
#include "kutility.h"

#include <QtCore/QCache>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <limits>

namespace {

struct ThemeColors {
    QRgb theme;
    QRgb text;
    QRgb levels[5];
};

constexpr ThemeColors themeTable[KTheme::ThemeCount] = {
    { 0xff3a6ea5, 0xffffffff, { 0xff010101, 0xff020202, 0xff030303, 0xff040404, 0xff000000 } },
    { 0xff4bffa8, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff21ff9a, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff29ff95, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff54b47d, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xffbde594, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff16c516, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff16c516, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { 0xff0000aa, 0xffffffff, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
};

// The colour need not be the table's: setThemeColor() keeps the exact colour and sets the index to
// the nearest entry. Tinting follows the colour, text and level colours follow the index.
struct ThemeState {
    QColor color = QColor::fromRgba(themeTable[0].theme);
    int index = 0;
};

ThemeState &state()
{
    static ThemeState theme;
    return theme;
}

using PixmapCache = QCache<QString, QPixmap>;

// Each pixmap is inserted at cost 1, so the limit counts pixmaps, not bytes; a full cache drops
// the least recently used ones.
struct Caches {
    PixmapCache raw { KThemePrivate::CacheSize };
    PixmapCache themed { KThemePrivate::CacheSize };
};

void dropCachesAtExit();

// Pixmaps must be released while the application object still exists, so the caches are
// emptied by a post routine of the application rather than at library unload.
Caches &caches()
{
    static Caches *instance = nullptr;
    if (!instance) {
        instance = new Caches;
        if (QCoreApplication::instance())
            qAddPostRoutine(dropCachesAtExit);
    }
    return *instance;
}

void dropCachesAtExit()
{
    caches().raw.clear();
    caches().themed.clear();
}

// Reached through a function, so that the skin store can install its applier during static
// initialisation, whatever the order of the source files.
KThemePrivate::SkinApplier &skinApplier()
{
    static KThemePrivate::SkinApplier applier = nullptr;
    return applier;
}

void themeChanged()
{
    // The events are posted, not sent: widgets handle them later from the event loop, when the
    // themed cache is already empty and their reloads get the new tint.
    KThemePrivate::broadcastThemeChange();
    caches().themed.clear();
}

} // namespace

QColor KTheme::themeColor()
{
    return state().color;
}

void KTheme::setThemeColor(const QColor &color)
{
    state().color = color;
    state().index = calcNearestThemeIndex(color);
    themeChanged();
}

int KTheme::themeIndex()
{
    return state().index;
}

void KTheme::setThemeIndex(int index)
{
    // An index out of range changes nothing and notifies nobody.
    if (index < 0 || index >= ThemeCount)
        return;
    state().index = index;
    state().color = QColor::fromRgba(themeTable[index].theme);
    themeChanged();
}

QColor KTheme::textColor()
{
    return QColor::fromRgba(themeTable[state().index].text);
}

QColor KTheme::levelColor(int level)
{
    // Levels run from 0 to 4; others give an invalid colour.
    if (level < 0 || level > 4)
        return QColor();
    return QColor::fromRgba(themeTable[state().index].levels[level]);
}

void KTheme::resetTheme()
{
    caches().themed.clear();
}

int KTheme::calcNearestThemeIndex(const QColor &color)
{
    double l, a, b;
    rgbToLab(color.red(), color.green(), color.blue(), &l, &a, &b);
    double best = std::numeric_limits<double>::max();
    int bestIndex = -1;
    for (int i = 0; i < ThemeCount; ++i) {
        const QColor candidate = QColor::fromRgba(themeTable[i].theme);
        double cl, ca, cb;
        rgbToLab(candidate.red(), candidate.green(), candidate.blue(), &cl, &ca, &cb);
        // Lightness is left out, so a dark and a light shade of similar a and b match the same
        // theme.
        const double distance = (a - ca) * (a - ca) + (b - cb) * (b - cb);
        // Strictly less, so the first of equal entries wins: entries 6 and 7 share a colour, and
        // that colour gives 6 even after setThemeIndex(7).
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

QColor KTheme::convertToThemeColor(const QColor &color)
{
    return QColor::fromRgba(tintColor(color.rgba(), state().color.rgba()));
}

QImage KTheme::convertToThemeImage(const QImage &image)
{
    return tintImage(image, state().color.rgba());
}

QPixmap KTheme::convertToThemePixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    return QPixmap::fromImage(convertToThemeImage(pixmap.toImage()));
}

QBrush KTheme::convertToThemeBrush(const QBrush &brush)
{
    // A texture is tinted through its image; other styles with a valid colour give a solid brush
    // of the tinted colour.
    switch (brush.style()) {
    case Qt::NoBrush:
        return brush;
    case Qt::TexturePattern:
        return QBrush(convertToThemeImage(brush.textureImage()));
    default:
        return brush.color().isValid() ? QBrush(convertToThemeColor(brush.color())) : brush;
    }
}

QPixmap KTheme::getPixmap(const QString &path, bool themed, bool useCache)
{
    return KResource::loadPixmap(path, themed, useCache);
}

QImage KTheme::getImage(const QString &path)
{
    return KResource::loadImage(path);
}

QPixmap KTheme::getThemePixmap(const QString &)
{
    return QPixmap();
}

QPixmap KTheme::getRawPixmap(const QString &)
{
    return QPixmap();
}

void KTheme::setSkinName(QObject *object, const QString &skinName)
{
    // Without an installed applier the call has no effect.
    if (object && skinApplier())
        skinApplier()(object, skinName);
}

QSize KTheme::virtualScreenSize()
{
    return KUtility::virtualScreenSize();
}

QRect KTheme::virtualScreenRect()
{
    return KUtility::virtualScreenRect();
}

QString KThemePrivate::buildPixmapCacheKey(const QString &path, bool themed)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 time = modified.isValid() ? modified.toMSecsSinceEpoch() : -1;
    return QStringLiteral("kpixmap%1%2%3%4")
        .arg(info.absoluteFilePath())
        .arg(time)
        .arg(info.size())
        .arg(themed ? 1 : 0);
}

bool KThemePrivate::loadCachedPixmap(const QString &path, QPixmap &out, bool themed, bool useCache)
{
    if (path.isEmpty())
        return false;
    // The key reflects the file as it is now, so an edited file misses its old entry and is loaded
    // again.
    const QString key = buildPixmapCacheKey(path, themed);
    PixmapCache &cache = themed ? caches().themed : caches().raw;
    if (const QPixmap *hit = cache.object(key)) {
        out = *hit;
        return true;
    }
    if (themed) {
        // The raw pixmap is stored whatever useCache says, so a theme change costs a new tint but
        // no new decoding. Loading one file themed, changing the theme and loading it again leaves
        // decoded at 1 and tinted at 2, as long as the raw entry is still cached.
        if (!loadCachedPixmap(path, out, false, true))
            return false;
        out = KTheme::convertToThemePixmap(out);
        ++counters().tinted;
    } else {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        ++counters().decoded;
        if (!out.convertFromImage(image))
            return false;
    }
    if (!useCache)
        return true;
    // The cache owns this copy, which shares its pixel data with out.
    return cache.insert(key, new QPixmap(out), 1);
}

void KThemePrivate::broadcastThemeChange()
{
    // Without a QApplication there are no widgets to notify.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The event queue takes ownership of a posted event, so each window needs one of its own.
    for (QWidget *window : windows)
        QCoreApplication::postEvent(window, new KThemeChangeEvent);
}

KThemePrivate::Counters &KThemePrivate::counters()
{
    static Counters counts;
    return counts;
}

int KThemePrivate::rawCacheCount()
{
    return int(caches().raw.count());
}

int KThemePrivate::themedCacheCount()
{
    return int(caches().themed.count());
}

void KThemePrivate::resetForTest()
{
    caches().raw.clear();
    caches().themed.clear();
    counters() = Counters();
    // Set directly rather than through setThemeIndex(), so no change events are posted.
    state() = ThemeState();
}

// Replaces the earlier applier; null switches skins off.
void KThemePrivate::setSkinApplier(SkinApplier applier)
{
    skinApplier() = applier;
}
