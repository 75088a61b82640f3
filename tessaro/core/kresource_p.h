#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Reading files named in descriptions and by the program, shared by the resource loader and
// the window loader.
class TESSARO_AUTOTEST_EXPORT KResourcePrivate {
public:
    // Descriptions and skins are a few kilobytes; anything near this is not one.
    static constexpr qint64 MaxDescriptionSize = 4 * 1024 * 1024;

    // Reads a regular file (a built-in resource counts as one) of at most maxBytes into
    // *bytes. A device, a FIFO, a folder or a longer file is refused with a warning: reading
    // one could block for ever or never end.
    static bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes);
};
