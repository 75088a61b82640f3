#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsWidget>

#include <functional>

// What draw paints on a transparent image of the size. The image is plain ARGB32, so that
// pixels read back unpremultiplied and two such images compare with ==.
inline QImage paintedImage(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// What the item paints on a transparent image of its own size.
inline QImage paintedItem(QGraphicsWidget &item)
{
    return paintedImage(item.size().toSize(),
        [&item](QPainter &painter) { item.paint(&painter, nullptr, nullptr); });
}
