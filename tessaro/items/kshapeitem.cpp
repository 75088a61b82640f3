/*
 * Draws one outlined and filled shape inside the item's rectangle. The setters store the pen,
 * brush, margins, angles and shape kind in the private part, and paint() reads them all when it
 * draws. The brush setters depend on each other, because a pattern, a texture and a gradient share
 * the single brush, so the last one set can replace what an earlier one chose.
 */
#include "kshapeitem.h"
#include "kshapeitem_p.h"

#include "ktheme.h"

#include <QtGui/QPainter>

KShapeItem::KShapeItem(QGraphicsItem *parent)
    : KWidget(*new KShapeItemPrivate, parent)
{
}

KShapeItem::~KShapeItem() = default;

Qt::PenStyle KShapeItem::penStyle() const
{
    Q_D(const KShapeItem);
    return d->pen.style();
}

void KShapeItem::setPenStyle(Qt::PenStyle style)
{
    Q_D(KShapeItem);
    d->pen.setStyle(style);
}

Qt::PenCapStyle KShapeItem::capStyle() const
{
    Q_D(const KShapeItem);
    return d->pen.capStyle();
}

void KShapeItem::setPenCapStyle(Qt::PenCapStyle style)
{
    Q_D(KShapeItem);
    d->pen.setCapStyle(style);
}

Qt::PenJoinStyle KShapeItem::joinStyle() const
{
    Q_D(const KShapeItem);
    return d->pen.joinStyle();
}

void KShapeItem::setPenJoinStyle(Qt::PenJoinStyle style)
{
    Q_D(KShapeItem);
    d->pen.setJoinStyle(style);
}

Qt::BrushStyle KShapeItem::brushStyle() const
{
    Q_D(const KShapeItem);
    return d->brush.style();
}

void KShapeItem::setBrushStyle(Qt::BrushStyle style)
{
    Q_D(KShapeItem);
    // Building a new brush from colour and style drops a texture or gradient set earlier, whose
    // data would otherwise stay with the brush.
    d->brush = QBrush(d->brush.color(), style);
}

QColor KShapeItem::penColor() const
{
    Q_D(const KShapeItem);
    return d->pen.color();
}

void KShapeItem::setPenColor(const QColor &color)
{
    Q_D(KShapeItem);
    d->pen.setColor(color);
}

QColor KShapeItem::brushColor() const
{
    Q_D(const KShapeItem);
    return d->brush.color();
}

void KShapeItem::setBrushColor(const QColor &color)
{
    Q_D(KShapeItem);
    const Qt::BrushStyle style = d->brush.style();
    // Plain patterns, NoBrush included, keep their style. Gradient and texture styles have higher
    // enum values and turn solid, since a colour alone cannot describe them.
    d->brush = QBrush(color, style <= Qt::DiagCrossPattern ? style : Qt::SolidPattern);
}

QMargins KShapeItem::shapeMargins() const
{
    Q_D(const KShapeItem);
    return d->shapeMargins;
}

void KShapeItem::setShapeMargins(const QMargins &margins)
{
    Q_D(KShapeItem);
    d->shapeMargins = margins;
}

bool KShapeItem::smooth() const
{
    Q_D(const KShapeItem);
    return d->smooth;
}

void KShapeItem::setSmooth(bool on)
{
    Q_D(KShapeItem);
    d->smooth = on;
}

int KShapeItem::roundPixel() const
{
    Q_D(const KShapeItem);
    return d->roundPixel;
}

void KShapeItem::setRoundPixel(int pixels)
{
    Q_D(KShapeItem);
    d->roundPixel = pixels;
}

int KShapeItem::penWidth() const
{
    Q_D(const KShapeItem);
    return d->pen.width();
}

void KShapeItem::setPenWidth(int width)
{
    Q_D(KShapeItem);
    d->pen.setWidth(width);
}

KShapeItem::Shape KShapeItem::drawShape() const
{
    Q_D(const KShapeItem);
    return Shape(d->shape);
}

void KShapeItem::setDrawShape(Shape shape)
{
    Q_D(KShapeItem);
    d->shape = shape;
}

QSize KShapeItem::fanAngle() const
{
    Q_D(const KShapeItem);
    return d->fan;
}

void KShapeItem::setFanAngle(const QSize &fan)
{
    Q_D(KShapeItem);
    d->fan = fan;
}

void KShapeItem::setTextureBrush(const QString &name)
{
    Q_D(KShapeItem);
    const QPixmap texture = KTheme::getPixmap(name, false, true);
    // A name that yields no image leaves the current brush in place.
    if (!texture.isNull())
        d->brush = QBrush(texture);
}

void KShapeItem::setGradientBrush(const QtGradient &gradient)
{
    Q_D(KShapeItem);
    const QBrush brush = gradient.toBrush();
    // A gradient object that describes no gradient yields a brush without one; the old brush then
    // stays.
    if (brush.gradient())
        d->brush = brush;
}

QPen KShapeItem::pen() const
{
    Q_D(const KShapeItem);
    return d->pen;
}

QBrush KShapeItem::brush() const
{
    Q_D(const KShapeItem);
    return d->brush;
}

// The full pen width is taken off each side, although a stroke reaches only half its width past
// the path, so the outline stays inside the margins. A 100x50 item with margins of 5 and a pen of
// 2 gives (7, 7) and 86x36.
QRectF KShapeItem::shapeRect() const
{
    Q_D(const KShapeItem);
    const QMargins &m = d->shapeMargins;
    const qreal pen = d->pen.widthF();
    return rect()
        .adjusted(m.left(), m.top(), -m.right(), -m.bottom())
        .adjusted(pen, pen, -pen, -pen);
}

void KShapeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KShapeItem);
    // The pen, brush and antialiasing hint are put back at the end, so whatever uses this painter
    // next is not affected by the shape's settings.
    const QPen oldPen = painter->pen();
    const QBrush oldBrush = painter->brush();
    const bool oldSmooth = painter->testRenderHint(QPainter::Antialiasing);
    painter->setPen(d->pen);
    painter->setBrush(d->brush);
    painter->setRenderHint(QPainter::Antialiasing, d->smooth);
    const QRectF r = shapeRect();
    switch (d->shape) {
    case Rect:
        painter->drawRect(r);
        break;
    case RoundRect:
        painter->drawRoundedRect(r, d->roundPixel, d->roundPixel, Qt::AbsoluteSize);
        break;
    case Ellipse:
        painter->drawEllipse(r);
        break;
    case Pie:
        // The fan holds the start angle in its width and the span in its height, both in
        // sixteenths of a degree: (0, 1440) is a quarter turn, counter-clockwise from three
        // o'clock.
        painter->drawPie(r, d->fan.width(), d->fan.height());
        break;
    case Chord:
        painter->drawChord(r, d->fan.width(), d->fan.height());
        break;
    default:
        break;
    }
    painter->setPen(oldPen);
    painter->setBrush(oldBrush);
    painter->setRenderHint(QPainter::Antialiasing, oldSmooth);
}
