#pragma once
// Removing a folder tree without ever following a symbolic link: links inside the tree are
// removed as links, and a folder that is itself a link is left alone.

#include "tessaro_global.h"

#include <QtCore/QString>

namespace FileTree {

// Empties the folder (and removes it with removeSelf). Refuses an empty path and the root
// folder. Failures on single entries are skipped so that as much as possible goes.
TESSARO_AUTOTEST_EXPORT bool removeTree(const QString &path, bool removeSelf);

} // namespace FileTree
