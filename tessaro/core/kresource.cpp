/*
 * Turns names into file paths and loads images, pixmaps, raw bytes and XML from them. The loaders
 * pass the name through resolve(), where an empty result means refusal, and hand the path to Qt,
 * to the pixmap cache of KThemePrivate or to readRegularFile(). Failures come back as null or
 * empty values or as false. Search prefixes live in QDir's process-wide table, so Qt's own file
 * classes understand them too.
 */
#include "kresource.h"
#include "kresource_p.h"

#include "ktheme_p.h"
#include "kutility.h"
#include "xmlnode.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcResource, "tessaro.resource")

namespace {

bool isNetworkName(const QString &name)
{
    return name.startsWith(QLatin1String("//")) || name.startsWith(QLatin1String("\\\\"));
}

QString underProgramFolder(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace

void KResource::addSearchPath(const QString &prefix, const QString &folder)
{
    // An empty folder needs its own test, because QDir would take it for the current folder, which
    // exists.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    QDir::addSearchPath(prefix, folder);
}

void KResource::addDefaultSearchPath()
{
    QDir::addSearchPath(QStringLiteral("appdata"), KUtility::osAppDataPath());
    QDir::addSearchPath(QStringLiteral("appdir"), KUtility::osExeInstancePath());
}

QStringList KResource::searchPaths(const QString &prefix)
{
    return QDir::searchPaths(prefix);
}

QString KResource::absoluteFileName(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // A leading colon marks a built-in resource, not an empty prefix.
    if (colon == 0)
        return name;
    if (colon > 0) {
        const QStringList folders = QDir::searchPaths(name.left(colon));
        const QString rest = name.mid(colon + 1);
        // A prefix without folders leaves the name as it is; this also covers a drive letter such
        // as "C:/a.png".
        if (folders.isEmpty())
            return name;
        // Qt picks the first folder that holds the file. With /a and /b registered for "img" and
        // x.png only in /b, "img:x.png" gives /b/x.png; if neither has it, the result is /a/x.png.
        if (folders.size() > 1) {
            const QFileInfo found(name);
            if (found.exists())
                return found.absoluteFilePath();
        }
        return folders.first() + QLatin1Char('/') + rest;
    }
    if (QDir::isRelativePath(name))
        return underProgramFolder(name);
    return name;
}

QString KResource::resolve(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // Resources and search prefixes are left for Qt's file classes to expand.
    if (name.contains(QLatin1Char(':')))
        return name;
    // Must come before the relative test: on Unix a name starting with two backslashes counts as
    // relative and would end up under the program folder.
    if (isNetworkName(name))
        return QString();
    if (QDir::isRelativePath(name))
        return underProgramFolder(name);
    return name;
}

QImage KResource::loadImage(const QString &name)
{
    const QString file = resolve(name);
    QImage image;
    if (!file.isEmpty())
        image.load(file);
    return image;
}

QPixmap KResource::loadPixmap(const QString &name, bool themed, bool useCache)
{
    const QString file = resolve(name);
    QPixmap pixmap;
    if (file.isEmpty() || !KThemePrivate::loadCachedPixmap(file, pixmap, themed, useCache))
        return QPixmap();
    return pixmap;
}

bool KResourcePrivate::readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!info.isFile()) {
        qCWarning(lcResource, "%s is not a regular file; not read", qPrintable(path));
        return false;
    }
    if (info.size() > maxBytes) {
        qCWarning(lcResource, "%s is larger than %lld bytes; not read", qPrintable(path),
            static_cast<long long>(maxBytes));
        return false;
    }
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // The file may have grown since it was looked at: the limit holds for what is read.
    QByteArray read;
    read.reserve(qsizetype(info.size()));
    char chunk[16384];
    for (;;) {
        const qint64 count = input.read(chunk, sizeof chunk);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        // A file of exactly maxBytes still passes.
        if (read.size() + count > maxBytes) {
            qCWarning(lcResource, "%s is larger than %lld bytes; not read", qPrintable(path),
                static_cast<long long>(maxBytes));
            return false;
        }
        read.append(chunk, qsizetype(count));
    }
    // Written only after a complete read, so a failure leaves the caller's bytes untouched; null
    // is allowed when only the check matters.
    if (bytes)
        *bytes = std::move(read);
    return true;
}

QByteArray KResource::loadRawData(const QString &name)
{
    const QString file = resolve(name);
    QByteArray bytes;
    // The largest qint64 amounts to no size limit, but the path must still name a regular file. An
    // empty file and a failed read both give an empty array.
    if (file.isEmpty()
        || !KResourcePrivate::readRegularFile(file, std::numeric_limits<qint64>::max(), &bytes))
        return QByteArray();
    return bytes;
}

bool KResource::loadXml(const QString &name, XMLNode &node)
{
    const QString file = resolve(name);
    QByteArray bytes;
    if (file.isEmpty()
        || !KResourcePrivate::readRegularFile(file, KResourcePrivate::MaxDescriptionSize, &bytes))
        return false;
    return XMLNode::parse(bytes, &node);
}

QString KResource::pixmapCacheKey(const QString &name, bool themed)
{
    // Resolved as in loadPixmap(), so the key is the one its cache entry uses.
    const QString file = resolve(name);
    if (file.isEmpty())
        return QString();
    return KThemePrivate::buildPixmapCacheKey(file, themed);
}
