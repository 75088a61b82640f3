#pragma once

#include "tessaro_global.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtGui/QTextCharFormat>

#include <string>

class QImage;
class QObject;

// Static helpers of the framework. Each group of functions is implemented in a source file
// of its own under core/ (kutility_<group>.cpp).
class TESSARO_EXPORT KUtility {
public:
    KUtility() = delete;

    // --- Screens, cascade positions and coordinate mapping (kutility_screens.cpp)

    // --- Frame painters (kutility_painters.cpp)

    // --- System folders, shortcuts, autostart and environment (kutility_desktop.cpp)

    // --- File-type association (kutility_association.cpp)

    // --- Text-fragment bytes, image files, checksum, code-page conversion and object lookup
    //     (kutility_data.cpp)

    // The "MIME/TextEdit" clipboard payload: a QDataStream QList<QByteArray>, one element per
    // fragment holding its QString text and its QTextFormat. Reading trusts no count in the
    // data: it stops at the end of the payload, returns an empty list when an element is cut
    // short, refuses nesting deeper than 256 levels, and gives a fragment whose format holds
    // a value it cannot read safely the default format.
    static QByteArray fragmentsToByteArray(const QList<QPair<QString, QTextCharFormat>> &fragments);
    static QList<QPair<QString, QTextCharFormat>> fragmentsFromByteArray(const QByteArray &data);

    // Saves image as dir + <md5 of its pixel bytes> + ".jpg" (JPEG, quality 90) unless that
    // file exists; dir is created when missing and should end in a separator. Returns the
    // path, or a null string for a null image or a failed save.
    static QString saveImageToMd5File(const QImage &image, const QString &dir);
    // Paints every frame of an animated image side by side into "<gifPath>.<frames>.png"
    // unless that file exists. Returns its path, or a null string on failure.
    static QString convertGIFToPNG(const QString &gifPath);

    // CRC-32 (reflected polynomial 0xEDB88320) continuing from crc, so input may be fed in
    // pieces; crc32(0, "123456789", 9) == 0xCBF43926. len <= 0 returns crc.
    static unsigned int crc32(unsigned int crc, const unsigned char *data, int len);

    // UTF-16 <-> the system code page (the locale's encoding). len -1 reads up to the
    // terminating zero. Non-zero when at least one byte (character) was produced.
    static int WtoA(const ushort *text, int len, std::string &out);
    static int AtoW(const char *text, int len, std::basic_string<ushort> &out);

    // The first object named name below root (children before grandchildren of the same
    // branch; root itself never matches); a null name matches the first child.
    static QObject *findObject(QObject *root, const QString &name);
    // Follows a path of object names separated by "/" (or "\"; "./" prefixes and spaces are
    // dropped). A first part ":" starts at the top: the view of a KWidget root, the top-most
    // ancestor of any other non-widget root.
    static QObject *findObjectByPath(QObject *root, const QString &path);
};
