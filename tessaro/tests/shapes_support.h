#pragma once

#include "items_support.h"
#include "paint_support.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsWidget>

#include <functional>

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
