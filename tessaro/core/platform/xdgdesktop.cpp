/*
 * Resolves the XDG folders and builds the desktop lookups on top of them. Desktop file ids are
 * searched under the data folders, and the default handler of a MIME type is the first id listed
 * in the mimeapps.list files that findDesktopFile() can locate. The folder lists are read from the
 * environment at each call, so a changed variable counts at once. The list of tool folders is
 * shared state: setToolFolders() replaces it and runTool() searches it. The MIME package functions
 * are a pair, one writing the XML and the other reading the declared type back.
 */
#include "xdgdesktop.h"

#include "desktopentry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtCore/QtDebug>

namespace XdgDesktop {

// An unset or empty variable, or one with relative entries only, gives the fallback.
// "/opt/share/:share" gives just "/opt/share": the relative entry is dropped and cleanPath()
// strips the trailing slash.
static QStringList absoluteList(const char *variable, const QStringList &fallback)
{
    QStringList result;
    const QStringList entries = qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // The base-directory rules ignore relative entries.
        if (QDir::isAbsolutePath(entry))
            result.append(QDir::cleanPath(entry));
    }
    return result.isEmpty() ? fallback : result;
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QStringList configDirs()
{
    return absoluteList("XDG_CONFIG_DIRS", { QStringLiteral("/etc/xdg") });
}

QStringList dataDirs()
{
    return absoluteList(
        "XDG_DATA_DIRS", { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") });
}

QStringList currentDesktops()
{
    // Lower-cased because mimeAppsLists() builds file names from these: "ubuntu:GNOME" leads to
    // ubuntu-mimeapps.list and gnome-mimeapps.list.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
}

QString programFilePath()
{
    // applicationFilePath() needs the application object, so earlier callers take the kernel's
    // link to the running executable instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString findDesktopFile(const QString &desktopId)
{
    // The id becomes part of a path, so one with a separator or ".." is refused before any folder
    // is searched.
    if (!isValidFileName(desktopId))
        return QString();
    // The user's folder comes first, so a file there hides a system file of the same id.
    const QStringList bases = QStringList(dataHome()) + dataDirs();
    for (const QString &base : bases) {
        const QString path = base + QLatin1String("/applications/") + desktopId;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool isValidFileName(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool isValidExtension(const QString &extension)
{
    // "tar.gz" fails because of its dot, and an empty extension because of the plus.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+$"));
    return pattern.match(extension).hasMatch();
}

static QStringList &toolFolders()
{
    // Built at first use rather than at load time, so it is ready even for a caller that runs
    // before main().
    static QStringList folders { QStringLiteral("/usr/bin"), QStringLiteral("/bin") };
    return folders;
}

void setToolFolders(const QStringList &folders)
{
    toolFolders() = folders;
}

ToolResult runTool(const QString &name, const QStringList &arguments)
{
    QString program;
    // The first folder holding an executable file of that name wins, so the order of the list
    // matters.
    for (const QString &folder : toolFolders()) {
        const QFileInfo candidate(folder + u'/' + name);
        if (candidate.isFile() && candidate.isExecutable()) {
            program = candidate.absoluteFilePath();
            break;
        }
    }
    if (program.isEmpty()) {
        qWarning("%s is not installed; the desktop's caches are not refreshed", qPrintable(name));
        return ToolResult::Missing;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Puts the tool's error output into the same stream, so that readAll() below can show it in
    // the warning.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Blocks the calling thread: up to the default 30 seconds for the start, then up to 30 more
    // for the tool to finish.
    if (!process.waitForStarted() || !process.waitForFinished(30000)) {
        process.kill();
        // Gives the killed process a moment to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        qWarning("%s did not run: %s", qPrintable(name), qPrintable(process.errorString()));
        return ToolResult::Failed;
    }
    // A crash is tested first, since the exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(name), process.readAll().constData());
        return ToolResult::Failed;
    }
    return ToolResult::Ran;
}

QStringList mimeAppsLists()
{
    const QStringList desktops = currentDesktops();
    QStringList folders = QStringList(configHome()) + configDirs();
    folders.append(dataHome() + QLatin1String("/applications"));
    for (const QString &dir : dataDirs())
        folders.append(dir + QLatin1String("/applications"));

    // The files need not exist. With the desktop "gnome", each folder adds gnome-mimeapps.list and
    // then mimeapps.list, so the specific file is asked before the generic one of the same folder,
    // but after both files of an earlier folder.
    QStringList files;
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            files.append(folder + u'/' + desktop + QLatin1String("-mimeapps.list"));
        files.append(folder + QLatin1String("/mimeapps.list"));
    }
    return files;
}

QString userMimeAppsList()
{
    return configHome() + QLatin1String("/mimeapps.list");
}

QString defaultApplication(const QString &mimeType)
{
    static const QString group = QStringLiteral("Default Applications");
    for (const QString &file : mimeAppsLists()) {
        DesktopEntry list;
        if (!list.load(file))
            continue;
        for (const QString &id : list.listValue(group, mimeType)) {
            // An id without an installed file is passed over, so a later id or a later list can
            // still answer.
            if (!findDesktopFile(id).isEmpty())
                return id;
        }
    }
    return QString();
}

QString knownMimeTypeForExtension(const QString &extension)
{
    const QList<QMimeType> types
        = QMimeDatabase().mimeTypesForFileName(QLatin1String("file.") + extension);
    return types.isEmpty() ? QString() : types.first().name();
}

QByteArray mimePackage(const QString &mimeType, const QString &extension, const QString &comment)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    if (!comment.isEmpty())
        writer.writeTextElement(QStringLiteral("comment"), comment);
    // An empty element needs no end call, so the two ends below close mime-type and mime-info.
    writer.writeEmptyElement(QStringLiteral("glob"));
    writer.writeAttribute(QStringLiteral("pattern"), QLatin1String("*.") + extension.toLower());
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QString mimeTypeOfPackage(const QString &packagePath)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(&file);
    // After mime-info the next call steps into its children. Other elements are skipped whole, or
    // their children would be examined too. The first mime-type decides; malformed XML ends the
    // loop with an empty result.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("mime-info"))
            continue;
        if (reader.name() == QLatin1String("mime-type"))
            return reader.attributes().value(QLatin1String("type")).toString();
        reader.skipCurrentElement();
    }
    return QString();
}

} // namespace XdgDesktop
