#pragma once
// Files in the freedesktop key-file format: .desktop files, autostart entries and
// mimeapps.list. The file is kept line by line, so rewriting one key leaves comments,
// unknown groups and keys, and their order as the user or another program wrote them.

#include "tessaro_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TESSARO_AUTOTEST_EXPORT DesktopEntry {
public:
    static const QString MainGroup; // "Desktop Entry"

    // False when the file cannot be read; the entry is then empty.
    bool load(const QString &path);
    void parse(const QByteArray &data);
    QByteArray toByteArray() const;
    // Written atomically (temporary file renamed over the old one); false on any failure.
    bool save(const QString &path) const;

    bool hasGroup(const QString &group) const;
    bool contains(const QString &group, const QString &key) const;
    QStringList keys(const QString &group) const;
    // The value as it stands in the file, and the value with the string escapes decoded.
    QString rawValue(const QString &group, const QString &key) const;
    QString value(const QString &group, const QString &key) const;
    QStringList listValue(const QString &group, const QString &key) const;
    bool boolValue(const QString &group, const QString &key) const;

    void setValue(const QString &group, const QString &key, const QString &value);
    void setListValue(const QString &group, const QString &key, const QStringList &values);
    bool remove(const QString &group, const QString &key);

    // String escapes of the format: \s \n \t \r \\ (and \; inside lists).
    static QString escape(const QString &text);
    static QString unescape(const QString &text);

    // One argument of an Exec line, quoted where the format requires it, with literal
    // percent signs doubled. The result still needs escape() as a whole line.
    static QString quoteExecArgument(const QString &argument);
    // Splits an unescaped Exec value into its arguments and drops the field codes.
    // False when the quoting is broken.
    static bool splitExec(const QString &exec, QStringList *arguments);

private:
    struct Line {
        enum Kind { Other, Group, Entry };
        Kind kind = Other;
        QString text; // Other: the line itself; Group: the group name
        QString key;
        QString value; // raw, still escaped
    };
    int find(const QString &group, const QString &key) const;
    void setRawValue(const QString &group, const QString &key, const QString &raw);

    QList<Line> m_lines;
};
