// Writes the built-in theme images and the resource file that lists them:
//   tessaro_paint_theme <theme folder>
// The images land in <theme folder>/image/theme, the list in <theme folder>/theme.qrc; the list
// also names the hand-written window descriptions under <theme folder>/xml, which ship too.
#include "themeimages.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <theme folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString folder = root.filePath(QStringLiteral("image/theme"));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QMap<QString, QImage> images = paintThemeImages();
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        if (!it.value().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile qrc(root.filePath(QStringLiteral("theme.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(qrc.fileName()));
        return 1;
    }
    QStringList descriptions;
    QDirIterator walk(
        root.filePath(QStringLiteral("xml")), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        descriptions << root.relativeFilePath(walk.next());
    descriptions.sort();
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        out << "  <file>image/theme/" << it.key() << "</file>\n";
    for (const QString &description : descriptions)
        out << "  <file>" << description << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    std::printf("%d images written to %s\n", int(images.size()), qPrintable(folder));
    return 0;
}
