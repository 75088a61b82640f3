#pragma once

#include "tessaro_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

class XMLNode;

// Turns resource names into files and loads them. A name is one of:
// - a path of the built-in bundle beginning with ":" (":/image/theme/...");
// - a search-path name "prefix:path", resolved through QDir's search paths in the order the
//   folders were registered;
// - an absolute file name;
// - a relative file name, taken under the program's folder (not the current directory).
// Network names ("//host/..." or "\\host\...") resolve to nothing. Every loader returns an empty
// object when the name resolves to nothing or the file cannot be read.
class TESSARO_EXPORT KResource {
public:
    KResource() = delete;

    // Registers the folder under the prefix only when the folder exists.
    static void addSearchPath(const QString &prefix, const QString &folder);
    // "appdata" for the user's application-data folder, "appdir" for the program's folder.
    static void addDefaultSearchPath();
    static QStringList searchPaths(const QString &prefix);

    // The file name a name stands for: a bundle path unchanged, a search-path name through its
    // folders (the first folder that has the file, else the first folder), a relative name
    // under the program's folder.
    static QString absoluteFileName(const QString &name);

    static QImage loadImage(const QString &name);
    // Through the theme's caches; themed gives the picture recoloured toward the theme.
    static QPixmap loadPixmap(const QString &name, bool themed = false, bool useCache = true);
    static QByteArray loadRawData(const QString &name);
    // Reads and parses an XML file (UTF-8; a byte order mark and CRLF are accepted). node gets
    // the document even when the text has an error, so a caller can look at what was read;
    // true only when it parsed without error. A name that resolves to nothing or a file that
    // cannot be opened leaves node untouched.
    static bool loadXml(const QString &name, XMLNode &node);
    // The theme cache key of the file; a null string when the name resolves to nothing.
    static QString pixmapCacheKey(const QString &name, bool themed);

    // The file a name is opened from, or a null string when it resolves to nothing.
    static QString resolve(const QString &name);
};
