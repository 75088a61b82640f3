#pragma once

#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtCore/QSize>
#include <QtGui/QColor>

class KShapeItemPrivate;

// One geometric shape inside the item's rectangle, painted with a pen and a brush that
// descriptions set piece by piece. No setter repaints: changes show at the next repaint.
class TESSARO_EXPORT KShapeItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::PenStyle penStyle READ penStyle WRITE setPenStyle)
    Q_PROPERTY(Qt::PenCapStyle capStyle READ capStyle WRITE setPenCapStyle)
    Q_PROPERTY(Qt::PenJoinStyle joinStyle READ joinStyle WRITE setPenJoinStyle)
    Q_PROPERTY(Qt::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(QMargins shapeMargins READ shapeMargins WRITE setShapeMargins)
    Q_PROPERTY(bool smooth READ smooth WRITE setSmooth)
    Q_PROPERTY(int roundPixel READ roundPixel WRITE setRoundPixel)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    Q_PROPERTY(Shape shape READ drawShape WRITE setDrawShape)
    Q_PROPERTY(QSize fan READ fanAngle WRITE setFanAngle)
    Q_PROPERTY(QString texture READ textureBrush WRITE setTextureBrush)
    Q_PROPERTY(QtGradient gradient READ gradientBrush WRITE setGradientBrush)

public:
    // Fixed underlying type: a stored value outside the list is defined and draws nothing.
    enum Shape : int { Rect = 0, RoundRect = 1, Ellipse = 2, Pie = 3, Chord = 4 };
    Q_ENUM(Shape)

    explicit KShapeItem(QGraphicsItem *parent = nullptr);
    ~KShapeItem() override;

    Qt::PenStyle penStyle() const;
    void setPenStyle(Qt::PenStyle style);
    Qt::PenCapStyle capStyle() const;
    void setPenCapStyle(Qt::PenCapStyle style);
    Qt::PenJoinStyle joinStyle() const;
    void setPenJoinStyle(Qt::PenJoinStyle style);
    Qt::BrushStyle brushStyle() const;
    // A new brush of the present colour: a texture or gradient is dropped.
    void setBrushStyle(Qt::BrushStyle style);
    QColor penColor() const;
    void setPenColor(const QColor &color);
    QColor brushColor() const;
    // Keeps a pattern style; a gradient or texture brush turns solid.
    void setBrushColor(const QColor &color);
    QMargins shapeMargins() const;
    void setShapeMargins(const QMargins &margins);
    bool smooth() const;
    void setSmooth(bool on);
    int roundPixel() const;
    void setRoundPixel(int pixels);
    int penWidth() const;
    void setPenWidth(int width);
    Shape drawShape() const;
    void setDrawShape(Shape shape);
    // Start angle (width) and span (height) of pies and chords, in sixteenths of a degree.
    QSize fanAngle() const;
    void setFanAngle(const QSize &fan);
    // Write-only: a texture from a resource name; a name that loads nothing keeps the brush.
    QString textureBrush() const { return QString(); }
    void setTextureBrush(const QString &name);
    // Write-only: a gradient in coordinates of the shape's bounding rectangle.
    QtGradient gradientBrush() const { return QtGradient(); }
    void setGradientBrush(const QtGradient &gradient);

    QPen pen() const;
    QBrush brush() const;
    // Where the shape is drawn: the rectangle inside the margins, less the full pen width.
    QRectF shapeRect() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KShapeItem)
    Q_DISABLE_COPY(KShapeItem)
};
