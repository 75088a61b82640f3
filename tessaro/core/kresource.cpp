#include "kresource.h"

#include "ktheme_p.h"
#include "kutility.h"
#include "xmlnode.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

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
    if (colon == 0)
        return name;
    if (colon > 0) {
        const QStringList folders = QDir::searchPaths(name.left(colon));
        const QString rest = name.mid(colon + 1);
        if (folders.isEmpty())
            return name;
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
    if (name.contains(QLatin1Char(':')))
        return name;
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

QByteArray KResource::loadRawData(const QString &name)
{
    const QString file = resolve(name);
    if (file.isEmpty())
        return QByteArray();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return QByteArray();
    return input.readAll();
}

bool KResource::loadXml(const QString &name, XMLNode &node)
{
    const QString file = resolve(name);
    if (file.isEmpty())
        return false;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    return XMLNode::parse(input.readAll(), &node);
}

QString KResource::pixmapCacheKey(const QString &name, bool themed)
{
    const QString file = resolve(name);
    if (file.isEmpty())
        return QString();
    return KThemePrivate::buildPixmapCacheKey(file, themed);
}
