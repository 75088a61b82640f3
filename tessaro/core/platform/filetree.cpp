/*
 * Deletes what a folder holds, depth first, and on request the folder itself. removeTree checks
 * the path and opens the folder; emptyFolder then recurses through open descriptors rather than
 * rebuilt paths, holding one open per nesting level.
 */
#include "filetree.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileTree {

// Takes ownership of folderFd. Every step works relative to an open folder, so a link that
// appears in place of a folder while we work is unlinked, never entered.
static void emptyFolder(int folderFd)
{
    DIR *dir = fdopendir(folderFd);
    if (!dir) {
        close(folderFd);
        return;
    }
    // Names are gathered before the first deletion, because removing entries while readdir is
    // still walking the folder leaves it open which ones it reports.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int fd = dirfd(dir);
    for (const std::string &name : names) {
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int child
                = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                emptyFolder(child);
            unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(fd, name.c_str(), 0);
        }
    }
    // Also closes folderFd, which fd still refers to, so it has to come after the last unlinkat.
    closedir(dir);
}

bool removeTree(const QString &path, bool removeSelf)
{
    // cleanPath drops a trailing slash; with "link/" the system would follow the link in spite of
    // O_NOFOLLOW.
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean == QLatin1String("/")
        || QFileInfo(clean).canonicalFilePath() == QLatin1String("/"))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    emptyFolder(fd);
    // rmdir refuses a folder that is not empty, so an entry left behind shows up as false here.
    // Without removeSelf, true only says that the folder could be opened.
    if (removeSelf)
        return rmdir(native.constData()) == 0;
    return true;
}

} // namespace FileTree
