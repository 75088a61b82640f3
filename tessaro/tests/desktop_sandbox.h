#pragma once
// Points HOME and every XDG variable at a temporary folder before anything reads them (the
// folder functions cache their first answer), so the desktop tests never touch the real
// user's files. Include in one source file per test program.

#include "test_environment.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <cstdlib>
#include <string>

namespace desktopsandbox {

inline const QString &root()
{
    static testsupport::TempDir dir;
    static const QString path = QString::fromStdString(dir.path());
    return path;
}

inline QString path(const QString &relative)
{
    return root() + u'/' + relative;
}

inline bool install()
{
    const auto set = [](const char *name, const QString &relative) {
        QDir().mkpath(path(relative));
        setenv(name, QFile::encodeName(path(relative)).constData(), 1);
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_CONFIG_HOME", QStringLiteral("config"));
    set("XDG_DATA_HOME", QStringLiteral("data"));
    set("XDG_CACHE_HOME", QStringLiteral("cache"));
    set("XDG_CONFIG_DIRS", QStringLiteral("etc-xdg"));
    // The system's MIME database stays readable; nothing below /usr is written.
    QDir().mkpath(path(QStringLiteral("share")));
    setenv("XDG_DATA_DIRS",
        QFile::encodeName(path(QStringLiteral("share")) + ":/usr/share").constData(), 1);
    // Desktop detection of outside tools (xdg-mime) falls back to the generic XDG rules.
    for (const char *variable : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP" })
        unsetenv(variable);
    // No session bus: nothing may reach the real desktop's services.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return true;
}

inline const bool installed = install();

inline QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &file, const QByteArray &data)
{
    QDir().mkpath(file.left(file.lastIndexOf(u'/')));
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// desktop-file-validate's verdict, or an empty string when it passes or is not installed.
inline QString validateDesktopFile(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return QString();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, { file });
    if (!process.waitForFinished(10000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("rejected") : output;
    // Hints are advice; errors and warnings are not.
    for (const QString &line : output.split(u'\n')) {
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:")))
            return output;
    }
    return QString();
}

} // namespace desktopsandbox
