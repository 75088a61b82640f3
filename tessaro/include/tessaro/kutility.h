#pragma once

#include "tessaro_global.h"

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QTextCharFormat>
#include <string>

class QGraphicsItem;
class QGraphicsView;
class QGraphicsWidget;
class QImage;
class QObject;
class QPainter;
class QPixmap;
class QWidget;

// Static helpers of the framework. Each group of functions is implemented in a source file
// of its own under core/ (kutility_<group>.cpp).
class TESSARO_EXPORT KUtility {
public:
    KUtility() = delete;

    // --- Screens, cascade positions and coordinate mapping (kutility_screens.cpp)
    //     The mapping functions give an empty point or rectangle for an item or widget that is
    //     null or shown in no view. Views are taken to show their scene unscrolled and unscaled
    //     with the scene origin at the view's top-left corner, as every window does.

    static QPoint screenCursorPos();
    // Whether the widget's frame meets any screen; false for null.
    static bool widgetInScreen(QWidget *widget);
    // The primary screen's work area (right and bottom inclusive).
    static QRect desktopWorkArea();
    // The virtual desktop, read anew at most once a second.
    static QSize virtualScreenSize();
    static QRect virtualScreenRect();
    // Positions for new windows, 30 pixels apart diagonally, bouncing inside the upper two
    // thirds of the primary work area.
    static QPoint nextCascadesWindowPosition();
    // The first view of the widget's scene.
    static QGraphicsView *graphicsViewFromWidget(QGraphicsWidget *widget);
    static QPoint mapItemToScreen(QGraphicsView *view, QGraphicsItem *item);
    static QPoint mapItemToScreen(QGraphicsItem *item);
    static QRect mapWidgetToScreen(QGraphicsWidget *widget);
    static QRect mapWidgetToScene(QGraphicsWidget *widget);
    static QPointF mapScreenToWidget(const QPoint &point, QGraphicsWidget *widget);

    // --- Frame painters (kutility_painters.cpp)
    //     Each draws one pixmap into the target in one fixed way. A null pixmap draws nothing.
    //     The painter's state is left as it was found.

    // Once at its own size, at a corner or centred; not clipped to the target.
    static void drawOneTopLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneTopRight(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneBotLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneBotRight(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneHCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneHVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // Whole copies from the top-left corner (target / size + 1 of them, the last one not cut),
    // drawn as one tiled draw.
    static void drawTileH(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawTileV(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawTileHV(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // The whole pixmap scaled across the target's width, height or both.
    static void drawStretchH(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchV(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHV(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Unscaled in the middle, the outermost pixel row (column) stretched to either side.
    static void drawStretchVTwo(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHTwo(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Halves at both ends, the row (column) at the cut stretched between them.
    static void drawStretchVMiddle(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHMiddle(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Quarters in the corners, the row, column and pixel at the cut stretched between them;
    // the frame form leaves the interior unpainted. The target is rounded to whole pixels.
    static void drawGridFour(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawGridFrameFour(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // The pixmap's thirds scaled onto the target's thirds.
    static void drawGridNine(QPainter *painter, QRectF &target, const QPixmap &pixmap);

    // --- System folders, shortcuts, autostart and environment (kutility_desktop.cpp)
    //
    // The Linux desktop's own forms: XDG folders, .desktop files as shortcuts (a shortcut
    // path written as "\Folder\Name.lnk" is taken as "/Folder/Name.desktop"), XDG autostart
    // entries. Names that become file names must not hold separators, ".." or control
    // characters; functions given such a name fail.

    // Cached on first use: $XDG_CONFIG_HOME, the desktop folder, /opt, /usr/bin, and the
    // running program's folder (no trailing separator).
    static QString osAppDataPath();
    static QString osDesktopPath();
    static QString osProgramPath();
    static QString osSystemPath();
    static QString osExeInstancePath();
    // The temporary folder with a trailing "/", read on every call.
    static QString osTempPath();

    // Shortcut folders; a null string when the folder cannot be determined. The user's
    // Programs folder is $XDG_DATA_HOME/applications, the all-users one the first
    // $XDG_DATA_DIRS/applications.
    static QString loadDesktopShortcutPath();
    static QString loadProgramShortcutPath();
    static QString loadCommonProgramShortcutPath();
    static QString loadQuickLaunchShortcutPath();

    // Writes a desktop entry at linkPath that starts targetPath in the target's folder.
    static bool createSpecifiedShortcut(const QString &linkPath, const QString &targetPath);
    // The program that the shortcut's Exec line starts (resolved on PATH when it is a bare
    // name); empty when the shortcut is missing, unreadable or starts nothing.
    static QString loadSpecifiedShortcutTargetPath(const QString &linkPath);
    static bool createDesktopShortcut(const QString &target, const QString &name);
    static bool createQuickLaunchShortcut(const QString &target, const QString &name);
    static bool createProgramShortcut(const QString &target, const QString &name,
                                      const QString &folder = QString());
    // True when the shortcut was removed or did not exist.
    static bool removeDesktopShortcut(const QString &name);
    static bool removeQuickLaunchShortcut(const QString &name);
    static bool removeProgramShortcut(const QString &name, const QString &folder = QString());
    static bool hasDesktopShortcut(const QString &name);
    static bool hasQuickLaunchShortcut(const QString &name);
    static bool hasProgramShortcut(const QString &name, const QString &folder = QString());

    // $XDG_CONFIG_HOME/autostart/NAME.desktop starting the cleaned path (no arguments).
    // create and remove report write failures; remove is true when no entry is left.
    static bool createWindowStartRun(const QString &path, const QString &name);
    static bool removeWindowStartRun(const QString &name);
    static bool hasWindowStartRun(const QString &name);

    // Creates the folder (of the file, with isFilePath) with all missing parents; true when
    // it exists afterwards.
    static bool osCreateDirectory(const QString &path, bool isFilePath);
    // Deletes what the folder holds, and with removeSelf the folder too. Refuses an empty path
    // and the root folder; symbolic links are removed, never followed.
    static void osRemoveDirectory(const QString &path, bool removeSelf);
    // Appends every file below dir, at any depth, unsorted; hidden entries are skipped and a
    // folder reached twice (link cycles) is listed once.
    static void osEnumFiles(const QString &dir, QList<QFileInfo> &files, QStringList &paths);

    // Sets a variable of the process environment; false for a name that cannot be one.
    static bool addParameterToEnvironment(const QString &name, const QString &value);
    // Appends dir to PATH unless it is already one of its entries; false for a dir holding ":".
    static bool addPathToEnvironment(const QString &dir);

    // Splits a command line at blanks; double quotes group and are dropped, backslashes are
    // ordinary characters. One block holds the pointers and the text: free it with std::free.
    // The array ends with a null pointer; an empty line gives no arguments.
    static char **CommandLineToArgvA(const char *cmdLine, int *argc);
    // The same for a wide-character line; free the block with std::free.
    static wchar_t **CommandLineToArgvW(const wchar_t *cmdLine, int *argc);

    // Asks the file manager to show the file's folder with the file selected (or opens the
    // folder when no file manager answers); false when the file does not exist.
    static bool openDirAndSelectFile(const QString &file);
    // Has no effect.
    static void openUrlWithPostData(const QString &url, const QString &postData);

    // --- File-type association (kutility_association.cpp)
    //
    // The running program as the handler of *.ext: a desktop entry named PROGID.desktop in
    // $XDG_DATA_HOME/applications (PROGID is the program's base name + "." + ext), a
    // shared-mime-info package PROGID.xml in $XDG_DATA_HOME/mime/packages declaring the
    // extension's MIME type, and the default in $XDG_CONFIG_HOME/mimeapps.list. Extensions are
    // given without the dot and must match [A-Za-z0-9]+.

    static QString fileTypeProgId(const QString &ext);
    // Writes the handler's desktop entry; the description names a file type of our own, the
    // friendly name is the entry's Name (the program's name when null).
    static bool registerFileTypeProgId(const QString &progId, const QString &description,
                                       const QString &friendlyName);
    static bool fileTypeProgIdExists(const QString &progId);
    // Drops the user's desktop-specific default for the extension's type, which would
    // otherwise win over mimeapps.list.
    static bool resetFileTypeUserChoice(const QString &ext);
    // Whether the desktop opens *.ext with our handler by default.
    static bool isFileTypeAssociated(const QString &ext);
    static bool associateFileType(const QString &ext, const QString &description = QString(),
                                  const QString &friendlyName = QString());
    // Removes our handler, its MIME package and every default that names it.
    static bool unassociateFileType(const QString &ext);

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
