#pragma once

#include "items_support.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsWidget>

#include <functional>

// What the item paints on a transparent image of its own size.
inline QImage paintedItem(QGraphicsWidget &item)
{
    QImage image(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Saves the image as a PNG file in the folder and gives its path.
inline QString savedImage(const QTemporaryDir &folder, const QString &name, const QImage &image)
{
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Whether the action makes the item's scene ask for a repaint (with no view, the scene reports
// the dirty areas through changed()).
inline bool requestsRepaint(QGraphicsScene &scene, const std::function<void()> &action)
{
    QCoreApplication::processEvents();
    QSignalSpy changed(&scene, &QGraphicsScene::changed);
    action();
    QCoreApplication::processEvents();
    return !changed.isEmpty();
}
