#pragma once

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// Which links a click on an item may open. Text and links may come from outside the program,
// so only the listed schemes reach the desktop's handler: no local files, no custom handlers.

inline QStringList defaultLinkSchemes()
{
    return { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto") };
}

// Entries may also be joined by "," or "|" (a description's attribute gives one string).
inline QStringList parseLinkSchemes(const QStringList &entries)
{
    static const QRegularExpression separators(QStringLiteral("[,|]"));
    QStringList schemes;
    for (const QString &entry : entries) {
        for (const QString &scheme : entry.split(separators, Qt::SkipEmptyParts))
            schemes.append(scheme.trimmed().toLower());
    }
    return schemes;
}

inline bool isPermittedLink(const QUrl &url, const QStringList &schemes)
{
    return url.isValid() && schemes.contains(url.scheme().toLower());
}
