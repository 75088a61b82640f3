/*
 * Gives the application its standard folders, manages shortcuts and autostart entries as desktop
 * files, and helps with directories, environment variables, command lines and the file manager.
 * Shortcut calls take a base folder, let namedShortcutPath build the file path, and then create,
 * remove or test that file. A rejected name yields a null path, which the helpers turn into false,
 * so callers need no check of their own. Desktop entries for shortcuts and autostart both start
 * from launcherEntry. Some folder paths are worked out once and kept for the life of the process.
 */
#include "kutility.h"

#include "platform/desktopentry.h"
#include "platform/filetree.h"
#include "platform/xdgdesktop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const QString DesktopSuffix = QStringLiteral(".desktop");

// A shortcut path as callers write it ("\Folder\Name.lnk") to the desktop entry it stands for.
QString desktopFileOfShortcut(const QString &linkPath)
{
    QString path = linkPath;
    path.replace(u'\\', u'/');
    // Only a ".lnk" ending is exchanged, so paths from namedShortcutPath, which already end in
    // ".desktop", pass through. "\Folder\Name.lnk" becomes "/Folder/Name.desktop".
    if (path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        path = path.left(path.size() - 4) + DesktopSuffix;
    return QDir::cleanPath(path);
}

// base/[folder/]name.desktop, or null when the base is unknown or a name is not a plain name.
QString namedShortcutPath(
    const QString &base, const QString &name, const QString &folder = QString())
{
    if (base.isEmpty() || !XdgDesktop::isValidFileName(name))
        return QString();
    QString path = base;
    if (!folder.isEmpty()) {
        // Each folder level is checked by itself, since a separator is allowed between levels but
        // not within a name. Base "/b", folder "Tools\Net" and name "App" give
        // "/b/Tools/Net/App.desktop".
        const QStringList parts = QString(folder).replace(u'\\', u'/').split(u'/');
        for (const QString &part : parts) {
            if (!XdgDesktop::isValidFileName(part))
                return QString();
            path += u'/' + part;
        }
    }
    return path + u'/' + name + DesktopSuffix;
}

// Creates the parent folder first, because createSpecifiedShortcut doesn't do so and a program
// folder may not exist yet.
bool createNamedShortcut(const QString &linkPath, const QString &target)
{
    if (linkPath.isEmpty() || !KUtility::osCreateDirectory(linkPath, true))
        return false;
    return KUtility::createSpecifiedShortcut(linkPath, target);
}

// A file that is already gone counts as removed; only an empty path or a failed deletion gives
// false.
bool removeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is missing needs the second test to be
    // deleted as well.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

// Follows links, so a link whose target is missing counts as absent here, although removeFile
// would still delete it.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString autostartPath(const QString &name)
{
    if (!XdgDesktop::isValidFileName(name))
        return QString();
    return XdgDesktop::configHome() + QLatin1String("/autostart/") + name + DesktopSuffix;
}

// Stays null without a configuration folder; otherwise the result would be a path directly under
// the root.
QString quickLaunchFolder()
{
    const QString appData = XdgDesktop::configHome();
    if (appData.isEmpty())
        return QString();
    return appData + QLatin1String("/Microsoft/Internet Explorer/Quick Launch");
}

// A desktop entry that starts one program, with no arguments.
DesktopEntry launcherEntry(const QString &name, const QString &program)
{
    DesktopEntry entry;
    const QString &group = DesktopEntry::MainGroup;
    entry.setValue(group, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(group, QStringLiteral("Name"), name);
    // Exec is split into arguments when it is read, so the path is quoted to keep a program such
    // as "/opt/My App/run" in one piece.
    entry.setValue(group, QStringLiteral("Exec"), DesktopEntry::quoteExecArgument(program));
    return entry;
}

// Walks the tree depth first and appends to files and paths together, so the same index means the
// same file in both.
void enumFiles(
    const QString &dir, QList<QFileInfo> &files, QStringList &paths, QSet<QString> &visited)
{
    // Links to folders are followed, so a link back to a parent would recurse forever. The
    // canonical path is the same whichever way a folder is reached, and it is empty for a folder
    // that doesn't exist.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    // Hidden entries are left out because the filter doesn't ask for them, and the order is
    // whatever the file system gives.
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            enumFiles(entry.absoluteFilePath(), files, paths, visited);
        } else if (entry.isFile()) {
            files.append(entry);
            paths.append(entry.absoluteFilePath());
        }
    }
}

bool openFolder(const QString &folder)
{
    // Opening a URL needs the GUI's platform services.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

// --- Folders

QString KUtility::osAppDataPath()
{
    // Determined at the first call; a later change of the environment is not noticed.
    static const QString path = XdgDesktop::configHome();
    return path;
}

QString KUtility::osDesktopPath()
{
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return path;
}

QString KUtility::osProgramPath()
{
    // Where add-on programs are installed, each in a folder of its own.
    static const QString path = QStringLiteral("/opt");
    return path;
}

QString KUtility::osSystemPath()
{
    static const QString path = QStringLiteral("/usr/bin");
    return path;
}

QString KUtility::osTempPath()
{
    // Ends with a slash, unlike the other folder paths here, so a file name can be appended
    // directly.
    return QDir::tempPath() + u'/';
}

QString KUtility::osExeInstancePath()
{
    // "/opt/app/run" gives "/opt/app", and "/run" gives "/" rather than an empty string. Without a
    // slash there is no folder to name, and the result is null.
    static const QString path = [] {
        const QString program = XdgDesktop::programFilePath();
        const int slash = program.lastIndexOf(u'/');
        if (slash < 0)
            return QString();
        return slash == 0 ? QStringLiteral("/") : program.left(slash);
    }();
    return path;
}

// Asks again at every call, whereas osDesktopPath keeps its first answer.
QString KUtility::loadDesktopShortcutPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return path.isEmpty() ? QString() : path;
}

QString KUtility::loadProgramShortcutPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return path.isEmpty() ? QString() : path;
}

// Uses the first of the data folders and ignores the rest.
QString KUtility::loadCommonProgramShortcutPath()
{
    const QStringList dirs = XdgDesktop::dataDirs();
    return dirs.isEmpty() ? QString() : dirs.first() + QLatin1String("/applications");
}

QString KUtility::loadQuickLaunchShortcutPath()
{
    return quickLaunchFolder();
}

// --- Shortcuts

bool KUtility::createSpecifiedShortcut(const QString &linkPath, const QString &targetPath)
{
    // Both paths are normalised before the test, and an empty one ends the call before anything is
    // written. The folder of the link must already exist as far as this method is concerned;
    // createNamedShortcut sees to that for the named variants.
    const QString link = desktopFileOfShortcut(linkPath);
    const QString target = QDir::cleanPath(targetPath);
    if (link.isEmpty() || target.isEmpty())
        return false;
    // The visible name is the file name without its suffix.
    QString name = QFileInfo(link).fileName();
    if (name.endsWith(DesktopSuffix))
        name.chop(DesktopSuffix.size());
    DesktopEntry entry = launcherEntry(name, target);
    // The program starts in its own folder: "/opt/app/run" gets the Path "/opt/app", and "/run"
    // gets "/". A bare program name gets no Path entry.
    const int slash = target.lastIndexOf(u'/');
    if (slash >= 0)
        entry.setValue(DesktopEntry::MainGroup, QStringLiteral("Path"),
            slash == 0 ? QStringLiteral("/") : target.left(slash));
    if (!entry.save(link))
        return false;
    // File managers only launch desktop files on the desktop that are marked executable.
    QFile::setPermissions(link, QFile::permissions(link) | QFileDevice::ExeOwner);
    return true;
}

// Returns the program of a shortcut without its arguments. A file that can't be loaded, a missing
// main group and an unusable Exec line lead to the same empty result.
QString KUtility::loadSpecifiedShortcutTargetPath(const QString &linkPath)
{
    const QString none = QStringLiteral("");
    DesktopEntry entry;
    if (!entry.load(desktopFileOfShortcut(linkPath)) || !entry.hasGroup(DesktopEntry::MainGroup))
        return none;
    QStringList arguments;
    if (!DesktopEntry::splitExec(
            entry.value(DesktopEntry::MainGroup, QStringLiteral("Exec")), &arguments)
        || arguments.isEmpty() || arguments.first().isEmpty())
        return none;
    const QString program = arguments.first();
    // A program with a slash is returned as a path without testing that it exists. A bare name is
    // looked up in PATH, as it would be when started.
    if (program.contains(u'/'))
        return QDir::cleanPath(program);
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? none : found;
}

// The create, remove and has methods build their path in the same way, so the same name finds the
// same file again.
bool KUtility::createDesktopShortcut(const QString &target, const QString &name)
{
    return createNamedShortcut(namedShortcutPath(loadDesktopShortcutPath(), name), target);
}

bool KUtility::createQuickLaunchShortcut(const QString &target, const QString &name)
{
    return createNamedShortcut(namedShortcutPath(loadQuickLaunchShortcutPath(), name), target);
}

// The folder is a path below the programs folder and may have several levels. Removing or testing
// the shortcut needs the same folder as creating it.
bool KUtility::createProgramShortcut(
    const QString &target, const QString &name, const QString &folder)
{
    return createNamedShortcut(namedShortcutPath(loadProgramShortcutPath(), name, folder), target);
}

bool KUtility::removeDesktopShortcut(const QString &name)
{
    return removeFile(namedShortcutPath(loadDesktopShortcutPath(), name));
}

bool KUtility::removeQuickLaunchShortcut(const QString &name)
{
    return removeFile(namedShortcutPath(loadQuickLaunchShortcutPath(), name));
}

// Deletes only the entry; folders made by createProgramShortcut stay, even if they are now empty.
bool KUtility::removeProgramShortcut(const QString &name, const QString &folder)
{
    return removeFile(namedShortcutPath(loadProgramShortcutPath(), name, folder));
}

bool KUtility::hasDesktopShortcut(const QString &name)
{
    return fileExists(namedShortcutPath(loadDesktopShortcutPath(), name));
}

bool KUtility::hasQuickLaunchShortcut(const QString &name)
{
    return fileExists(namedShortcutPath(loadQuickLaunchShortcutPath(), name));
}

bool KUtility::hasProgramShortcut(const QString &name, const QString &folder)
{
    return fileExists(namedShortcutPath(loadProgramShortcutPath(), name, folder));
}

// --- Autostart

bool KUtility::createWindowStartRun(const QString &path, const QString &name)
{
    // Name and program are checked first, so a rejected call doesn't leave a new autostart folder
    // behind.
    const QString file = autostartPath(name);
    const QString program = QDir::cleanPath(path);
    if (file.isEmpty() || program.isEmpty() || !osCreateDirectory(file, true))
        return false;
    return launcherEntry(name, program).save(file);
}

// Returns true as well if there was no such entry.
bool KUtility::removeWindowStartRun(const QString &name)
{
    return removeFile(autostartPath(name));
}

// The entry has to be loaded, not just found, because an existing file may still be switched off.
bool KUtility::hasWindowStartRun(const QString &name)
{
    const QString file = autostartPath(name);
    DesktopEntry entry;
    if (file.isEmpty() || !entry.load(file))
        return false;
    // A hidden entry is how the desktop marks an autostart entry as deleted.
    return !entry.boolValue(DesktopEntry::MainGroup, QStringLiteral("Hidden"));
}

// --- Directories

bool KUtility::osCreateDirectory(const QString &path, bool isFilePath)
{
    // With isFilePath set, the last component is taken as a file name and only its parents are
    // created: "/a/b/c.txt" creates "/a/b". Cleaning removes a trailing slash first, so "/a/b/"
    // then creates only "/a".
    QString folder = QDir::cleanPath(path);
    if (folder.isEmpty())
        return false;
    if (isFilePath) {
        const int slash = folder.lastIndexOf(u'/');
        if (slash < 0)
            return true; // a bare file name lives in the current folder
        folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
    }
    // Creates missing parents too and succeeds if the folder already exists.
    return QDir().mkpath(folder);
}

void KUtility::osRemoveDirectory(const QString &path, bool removeSelf)
{
    FileTree::removeTree(path, removeSelf);
}

void KUtility::osEnumFiles(const QString &dir, QList<QFileInfo> &files, QStringList &paths)
{
    // The record of visited folders lasts for one call. The caller's lists are not cleared, so
    // several folders can be collected into the same lists.
    QSet<QString> visited;
    enumFiles(dir, files, paths, visited);
}

// --- Environment

bool KUtility::addParameterToEnvironment(const QString &name, const QString &value)
{
    // The equals sign separates name and value in the environment, and a zero character would cut
    // the name short.
    if (name.isEmpty() || name.contains(u'=') || name.contains(QChar(0)))
        return false;
    // Changes the environment of this process, which programs started later inherit by default.
    return qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
}

bool KUtility::addPathToEnvironment(const QString &dir)
{
    // A colon separates PATH entries, so a folder containing one would be read as two.
    if (dir.isEmpty() || dir.contains(u':'))
        return false;
    const QString path = qEnvironmentVariable("PATH");
    // Whole entries are compared, not substrings: with "/usr/bin:/bin", "/bin" is present but
    // "/usr" is not. The same folder with a trailing slash counts as different.
    if (path.split(u':').contains(dir))
        return true;
    // An empty PATH entry means the current folder, so none is made for an empty PATH.
    const QString extended = path.isEmpty() ? dir : path + u':' + dir;
    return qputenv("PATH", extended.toLocal8Bit());
}

// --- Command lines and the file manager

namespace {

// Splits at blanks outside double quotes and drops the quotes; a backslash has no special meaning.
// The line a "b c" gives the two arguments a and b c. Pointers and characters share one malloc
// block, so the caller releases everything with a single free() of the result and must not free
// the arguments one by one. A null line gives a count of 0 and an array holding just the final
// null.
template <class Char> Char **splitCommandLine(const Char *cmdLine, int *argc)
{
    if (!argc)
        return nullptr;
    static const Char empty[1] = {};
    if (!cmdLine)
        cmdLine = empty;
    const size_t length = std::char_traits<Char>::length(cmdLine);
    // An argument takes at least one character and a blank (or two quotes), so
    // (length + 2) / 2 pointers and the final null always fit.
    const size_t pointerCount = (length + 2) / 2 + 1;
    Char **argv = static_cast<Char **>(
        std::malloc(pointerCount * sizeof(Char *) + (length + 2) * sizeof(Char)));
    if (!argv) {
        *argc = 0;
        return nullptr;
    }
    // The characters begin right behind the pointer array, which comes first because pointers need
    // the stricter alignment.
    Char *out = reinterpret_cast<Char *>(argv + pointerCount);
    int count = 0;
    bool inQuotes = false;
    bool mayStart = true;
    for (const Char *p = cmdLine; *p; ++p) {
        const Char c = *p;
        if (inQuotes) {
            if (c == Char('"'))
                inQuotes = false;
            else
                *out++ = c;
        } else if (c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n')) {
            // Only the first blank after an argument ends it, so a run of blanks produces no empty
            // arguments.
            if (!mayStart)
                *out++ = Char(0);
            mayStart = true;
        } else {
            // The start is recorded before the quote is examined, so "" yields an empty argument.
            // Quotes in the middle don't split: a"b c"d becomes ab cd.
            if (mayStart) {
                argv[count++] = out;
                mayStart = false;
            }
            if (c == Char('"'))
                inQuotes = true;
            else
                *out++ = c;
        }
    }
    // Ends an argument that runs to the end of the line, including one whose closing quote is
    // missing.
    if (!mayStart)
        *out = Char(0);
    argv[count] = nullptr;
    *argc = count;
    return argv;
}

} // namespace

char **KUtility::CommandLineToArgvA(const char *cmdLine, int *argc)
{
    return splitCommandLine(cmdLine, argc);
}

wchar_t **KUtility::CommandLineToArgvW(const wchar_t *cmdLine, int *argc)
{
    return splitCommandLine(cmdLine, argc);
}

void KUtility::openUrlWithPostData(const QString &url, const QString &postData)
{
    // Offered to programs for an address with form data; nothing here sends one.
    Q_UNUSED(url);
    Q_UNUSED(postData);
}

// True means that the file exists and the request was sent, not that a window appeared. Only when
// there is no session bus does the result come from opening the folder.
bool KUtility::openDirAndSelectFile(const QString &file)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return false;
    // A file URL needs an absolute path, so a relative one is resolved against the current folder.
    const QString absolute = info.absoluteFilePath();
    const QString folder = info.absolutePath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openFolder(folder);
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList(QUrl::fromLocalFile(absolute).toString()) << QString();
    // Asynchronous, so a slow or missing file manager never stalls the GUI; without one the
    // folder is opened plainly.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The answer arrives after this method has returned, so the folder is captured by value. An
    // error, which includes no reply within 5000 ms, opens the folder instead.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher *w) {
            if (w->isError())
                openFolder(folder);
            // The watcher has no parent, so it has to delete itself; deleteLater() is used because
            // its own signal is still being delivered.
            w->deleteLater();
        });
    return true;
}
