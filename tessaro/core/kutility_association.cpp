/*
 * Associates file extensions with this program through freedesktop.org desktop entries, MIME
 * packages and mimeapps.list files. A prog ID, the program's base name plus the extension, names
 * both the desktop entry and the package, which lie below dataHome(). associateFileType() writes
 * the entry, then the package, then makes the entry the default and drops desktop-specific
 * defaults that would outrank it; unassociateFileType() takes these out again. Failure is reported
 * as false, and what earlier steps wrote stays in place.
 */
#include "kutility.h"

#include "platform/desktopentry.h"
#include "platform/xdgdesktop.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace {

// These group names belong to the mimeapps.list format that other programs read, so they must stay
// exact.
const QString DefaultGroup = QStringLiteral("Default Applications");
const QString AddedGroup = QStringLiteral("Added Associations");
const QString RemovedGroup = QStringLiteral("Removed Associations");

// Cuts at the first dot: a program file viewer-2.1 gives "viewer-2".
QString programBaseName()
{
    return QFileInfo(XdgDesktop::programFilePath()).baseName();
}

QString handlerPath(const QString &progId)
{
    return XdgDesktop::dataHome() + QLatin1String("/applications/") + progId
        + QLatin1String(".desktop");
}

QString packagePath(const QString &progId)
{
    return XdgDesktop::dataHome() + QLatin1String("/mime/packages/") + progId
        + QLatin1String(".xml");
}

// The type we declare for an extension no installed type claims.
QString ownMimeType(const QString &extension)
{
    QString program;
    // Characters outside the plain set become hyphens to keep the type name valid: program "My
    // Viewer" with extension "ABC" gives application/x-my-viewer-abc.
    for (const QChar c : programBaseName().toLower()) {
        const bool plain
            = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'+';
        program += plain ? c : u'-';
    }
    return QLatin1String("application/x-") + program + u'-' + extension.toLower();
}

// Our own package comes first, because the MIME database of this process may not have seen
// it yet; then the type the system knows; then one of our own.
QString mimeTypeFor(const QString &progId, const QString &extension)
{
    QString type = XdgDesktop::mimeTypeOfPackage(packagePath(progId));
    if (type.isEmpty())
        type = XdgDesktop::knownMimeTypeForExtension(extension);
    return type.isEmpty() ? ownMimeType(extension) : type;
}

// Only the result Failed counts as a failure; the tool's other results are accepted.
bool refreshMimeDatabase()
{
    const QString folder = XdgDesktop::dataHome() + QLatin1String("/mime");
    return XdgDesktop::runTool(QStringLiteral("update-mime-database"), { folder })
        != XdgDesktop::ToolResult::Failed;
}

bool refreshDesktopDatabase()
{
    const QString folder = XdgDesktop::dataHome() + QLatin1String("/applications");
    return XdgDesktop::runTool(QStringLiteral("update-desktop-database"), { folder })
        != XdgDesktop::ToolResult::Failed;
}

// Loads a list file that may not exist yet; false only for one that exists but cannot be
// read, which must not be overwritten.
bool loadList(const QString &path, DesktopEntry *list)
{
    return list->load(path) || !QFileInfo::exists(path);
}

// Moves id to the front of a list value, or takes it out.
bool putFirst(DesktopEntry *list, const QString &group, const QString &key, const QString &id)
{
    // With c as id, the list a, b, c becomes c, a, b. The result tells whether the list changed;
    // value(0) makes an empty list harmless.
    QStringList ids = list->listValue(group, key);
    if (ids.value(0) == id)
        return false;
    ids.removeAll(id);
    ids.prepend(id);
    list->setListValue(group, key, ids);
    return true;
}

bool takeOut(DesktopEntry *list, const QString &group, const QString &key, const QString &id)
{
    QStringList ids = list->listValue(group, key);
    if (!ids.removeAll(id))
        return false;
    // The key goes with its last handler, so no empty entry stays behind.
    if (ids.isEmpty())
        list->remove(group, key);
    else
        list->setListValue(group, key, ids);
    return true;
}

// The user's own lists: the desktop-specific ones, mimeapps.list and its old place.
QStringList userLists()
{
    // Desktop-specific lists stand first because they take precedence over the general one.
    const QString config = XdgDesktop::configHome();
    QStringList files;
    for (const QString &desktop : XdgDesktop::currentDesktops())
        files.append(config + u'/' + desktop + QLatin1String("-mimeapps.list"));
    files.append(XdgDesktop::userMimeAppsList());
    files.append(XdgDesktop::dataHome() + QLatin1String("/applications/mimeapps.list"));
    return files;
}

bool writePackage(const QString &progId, const QString &extension, const QString &mimeType,
    const QString &description)
{
    const QString path = packagePath(progId);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Only a type of our own gets our description; a known type keeps the system's name.
    const QString comment = mimeType == ownMimeType(extension) ? description : QString();
    // The old package stays until commit() replaces it whole. A failed write makes commit() fail,
    // so write() needs no check of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(XdgDesktop::mimePackage(mimeType, extension, comment));
    return file.commit();
}

bool makeDefault(const QString &mimeType, const QString &id)
{
    const QString path = XdgDesktop::userMimeAppsList();
    DesktopEntry list;
    if (!loadList(path, &list) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    putFirst(&list, DefaultGroup, mimeType, id);
    putFirst(&list, AddedGroup, mimeType, id);
    // An entry among the removed associations would deny the handler this type, so an earlier
    // removal has to be lifted.
    takeOut(&list, RemovedGroup, mimeType, id);
    return list.save(path);
}

} // namespace

QString KUtility::fileTypeProgId(const QString &ext)
{
    // Callers take the null string as the sign of an unusable extension.
    if (!XdgDesktop::isValidExtension(ext))
        return QString();
    // The extension keeps its case, so "abc" and "ABC" give different prog IDs.
    return programBaseName() + u'.' + ext;
}

bool KUtility::registerFileTypeProgId(
    const QString &progId, const QString &description, const QString &friendlyName)
{
    if (!XdgDesktop::isValidFileName(progId))
        return false;
    const QString path = handlerPath(progId);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;

    const QString program = XdgDesktop::programFilePath();
    const QString &group = DesktopEntry::MainGroup;
    DesktopEntry entry;
    entry.setValue(group, QStringLiteral("Type"), QStringLiteral("Application"));
    // Only a null name falls back to the program's; an empty one is written as given.
    entry.setValue(group, QStringLiteral("Name"),
        friendlyName.isNull() ? QFileInfo(program).baseName() : friendlyName);
    if (!description.isEmpty())
        entry.setValue(group, QStringLiteral("Comment"), description);
    // %f stands for one file and has to stay outside the quoted program path to be expanded.
    entry.setValue(group, QStringLiteral("Exec"),
        DesktopEntry::quoteExecArgument(program) + QLatin1String(" %f"));
    // The extension is recovered from the text after the last dot, so "viewer-2.abc" gives "abc".
    // An ID without a valid one still gets an entry, but no MIME type.
    const int dot = progId.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : progId.mid(dot + 1);
    if (XdgDesktop::isValidExtension(extension))
        entry.setListValue(group, QStringLiteral("MimeType"), { mimeTypeFor(progId, extension) });
    // A handler, not a program of its own in the menus.
    entry.setValue(group, QStringLiteral("NoDisplay"), QStringLiteral("true"));
    if (!entry.save(path))
        return false;
    return refreshDesktopDatabase();
}

bool KUtility::fileTypeProgIdExists(const QString &progId)
{
    return XdgDesktop::isValidFileName(progId)
        && !XdgDesktop::findDesktopFile(progId + QLatin1String(".desktop")).isEmpty();
}

bool KUtility::resetFileTypeUserChoice(const QString &ext)
{
    const QString progId = fileTypeProgId(ext);
    if (progId.isEmpty())
        return false;
    const QString mimeType = mimeTypeFor(progId, ext);
    // Saving stands left of && here, so later lists are still written after one has failed, and ok
    // remembers the failure.
    bool ok = true;
    const QString config = XdgDesktop::configHome();
    for (const QString &desktop : XdgDesktop::currentDesktops()) {
        const QString path = config + u'/' + desktop + QLatin1String("-mimeapps.list");
        DesktopEntry list;
        // A list that cannot be loaded is skipped and does not count as a failure; often there is
        // none.
        if (!list.load(path))
            continue;
        // The whole default goes, whichever program it names, and the choice falls to the general
        // list.
        if (list.remove(DefaultGroup, mimeType))
            ok = list.save(path) && ok;
    }
    return ok;
}

bool KUtility::isFileTypeAssociated(const QString &ext)
{
    const QString progId = fileTypeProgId(ext);
    if (progId.isEmpty())
        return false;
    const QString handler = XdgDesktop::defaultApplication(mimeTypeFor(progId, ext));
    // A default can outlive its desktop entry, so both must be there.
    return handler == progId + QLatin1String(".desktop") && fileTypeProgIdExists(progId);
}

bool KUtility::associateFileType(
    const QString &ext, const QString &description, const QString &friendlyName)
{
    const QString progId = fileTypeProgId(ext);
    if (progId.isEmpty())
        return false;
    // An existing entry is not rewritten, so friendlyName matters only at the first registration.
    if (!fileTypeProgIdExists(progId) && !registerFileTypeProgId(progId, description, friendlyName))
        return false;
    if (isFileTypeAssociated(ext))
        return true;

    const QString mimeType = mimeTypeFor(progId, ext);
    // The package is written and the database rebuilt before the default is set, so that the type
    // is declared by the time the default refers to it.
    if (!writePackage(progId, ext, mimeType, description) || !refreshMimeDatabase())
        return false;
    if (!makeDefault(mimeType, progId + QLatin1String(".desktop")))
        return false;
    // Done last, because a default in a desktop-specific list would hide the one just set.
    return resetFileTypeUserChoice(ext);
}

bool KUtility::unassociateFileType(const QString &ext)
{
    const QString progId = fileTypeProgId(ext);
    if (progId.isEmpty())
        return false;
    // When another program is the default this succeeds without touching any file, even if our
    // entry exists.
    if (!isFileTypeAssociated(ext))
        return true;

    // Every default and association naming the handler goes with it, so that nothing points
    // at a desktop entry that no longer exists.
    const QString id = progId + QLatin1String(".desktop");
    bool ok = true;
    for (const QString &path : userLists()) {
        DesktopEntry list;
        if (!list.load(path))
            continue;
        bool changed = false;
        // Every type in the two groups is searched, not just the current one, as the handler may
        // be listed under others. takeOut() stands left of || so that it runs for each of them.
        for (const QString &group : { DefaultGroup, AddedGroup }) {
            for (const QString &mimeType : list.keys(group))
                changed = takeOut(&list, group, mimeType, id) || changed;
        }
        if (changed)
            ok = list.save(path) && ok;
    }

    // Only the entry below dataHome() is deleted; one found elsewhere stays.
    const QString handler = handlerPath(progId);
    if (QFileInfo::exists(handler))
        ok = QFile::remove(handler) && ok;
    const QString package = packagePath(progId);
    if (QFileInfo::exists(package)) {
        ok = QFile::remove(package) && ok;
        ok = refreshMimeDatabase() && ok;
    }
    // The refresh runs even after an earlier failure, so the database matches whatever was
    // removed.
    return refreshDesktopDatabase() && ok;
}
