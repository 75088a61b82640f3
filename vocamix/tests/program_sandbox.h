#pragma once
// The environment of a program started by a test: its home, configuration, data and log
// folders all under `root`, so that it reads and writes nothing of the user's.
#include <QtCore/QDir>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

inline QProcessEnvironment sandboxedEnvironment(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
        { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "SONVIA_LOG_DIR" }) {
        const QString folder = root + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        env.insert(QString::fromLatin1(name), folder);
    }
    return env;
}
