#pragma once

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsWidget>

#include <functional>
#include <utility>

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

// Records the pixmaps and tiles that reach the paint engine: where they go, not their pixels.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &sr) override
    {
        pixmaps.append({ r, sr });
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override
    {
        tiles.append(r);
    }
    Type type() const override { return QPaintEngine::User; }

    QList<std::pair<QRectF, QRectF>> pixmaps;
    QList<QRectF> tiles;
};

// A large paint device that paints nothing and keeps what its engine was asked to draw.
class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 32;
        }
    }
    mutable RecordingEngine engine;
};
