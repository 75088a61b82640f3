#pragma once
// The Linux desktop's own places and tools: XDG base folders, desktop file ids,
// mimeapps.list, shared-mime-info packages and the database tools that index them.

#include "tessaro_global.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace XdgDesktop {

// $XDG_CONFIG_HOME and $XDG_DATA_HOME (through QStandardPaths), and the system lists
// $XDG_CONFIG_DIRS and $XDG_DATA_DIRS with their defaults; relative entries are ignored.
TESSARO_AUTOTEST_EXPORT QString configHome();
TESSARO_AUTOTEST_EXPORT QString dataHome();
TESSARO_AUTOTEST_EXPORT QStringList configDirs();
TESSARO_AUTOTEST_EXPORT QStringList dataDirs();
// $XDG_CURRENT_DESKTOP, lower-cased, in order.
TESSARO_AUTOTEST_EXPORT QStringList currentDesktops();

// The running program's file; works before the application object exists.
TESSARO_AUTOTEST_EXPORT QString programFilePath();

// The installed file of a desktop file id, searched in the user's and then the system's
// applications folders; empty when there is none.
TESSARO_AUTOTEST_EXPORT QString findDesktopFile(const QString &desktopId);

// A file name we create from a caller's name: no separators, no "..", no control characters.
TESSARO_AUTOTEST_EXPORT bool isValidFileName(const QString &name);
TESSARO_AUTOTEST_EXPORT bool isValidExtension(const QString &extension);

// The database tools are looked up in fixed system folders, never on PATH, and run with an
// argument list (no shell).
enum class ToolResult { Ran, Missing, Failed };
TESSARO_AUTOTEST_EXPORT ToolResult runTool(const QString &name, const QStringList &arguments);
// Tests point this at an empty folder to see how a missing tool is handled.
TESSARO_AUTOTEST_EXPORT void setToolFolders(const QStringList &folders);

// mimeapps.list files, highest precedence first (desktop-specific before generic, user
// before system), and the user's own file that we write.
TESSARO_AUTOTEST_EXPORT QStringList mimeAppsLists();
TESSARO_AUTOTEST_EXPORT QString userMimeAppsList();
// The default handler of a MIME type as the desktop resolves it: the first installed desktop
// file id of a "Default Applications" entry, in precedence order; empty when none.
TESSARO_AUTOTEST_EXPORT QString defaultApplication(const QString &mimeType);

// The MIME type that files named *.extension have; empty when no known type claims them.
TESSARO_AUTOTEST_EXPORT QString knownMimeTypeForExtension(const QString &extension);
// A shared-mime-info package declaring *.extension for mimeType; comment only when the package
// defines a type of its own (a comment would override the system's name of a known type).
TESSARO_AUTOTEST_EXPORT QByteArray mimePackage(
    const QString &mimeType, const QString &extension, const QString &comment);
// The type a package of ours declares; empty when the file is missing or not ours.
TESSARO_AUTOTEST_EXPORT QString mimeTypeOfPackage(const QString &packagePath);

} // namespace XdgDesktop
