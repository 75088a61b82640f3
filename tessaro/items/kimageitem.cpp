/*
 * Shows a pixmap inside the widget's margin rectangle, scaled, aligned, rotated and framed, and
 * can act as a button with a hover glow. The pixmap comes from a path or is given directly, and
 * only the path form is loaded again on a theme change. Drawing runs from marginRect through
 * drawScaleSize and imageRect to paint, so the geometry is worked out afresh on each paint.
 * setAcceptClick and setHandHover decide which mouse and hover events reach the handlers.
 */
#include "kimageitem.h"
#include "kimageitem_p.h"

#include "ktheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QGraphicsSceneMouseEvent>

namespace {

// Start is left or top, End is right or bottom.
enum class Place { Start, Centre, End };

struct Placement {
    int flags; // all of these alignment bits must be set
    Place horizontal;
    Place vertical;
};

// Tried in order; the first entry whose bits are all set decides. Top alone matches nothing
// and falls through to the centre.
const Placement placements[] = {
    { Qt::AlignHCenter | Qt::AlignVCenter, Place::Centre, Place::Centre },
    { Qt::AlignLeft | Qt::AlignVCenter, Place::Start, Place::Centre },
    { Qt::AlignRight | Qt::AlignVCenter, Place::End, Place::Centre },
    { Qt::AlignHCenter | Qt::AlignBottom, Place::Centre, Place::End },
    { Qt::AlignHCenter | Qt::AlignTop, Place::Centre, Place::Start },
    { Qt::AlignLeft | Qt::AlignTop, Place::Start, Place::Start },
    { Qt::AlignRight | Qt::AlignTop, Place::End, Place::Start },
    { Qt::AlignLeft | Qt::AlignBottom, Place::Start, Place::End },
    { Qt::AlignRight | Qt::AlignBottom, Place::End, Place::End },
    { Qt::AlignLeft, Place::Start, Place::Start },
    { Qt::AlignRight, Place::End, Place::Start },
    { Qt::AlignBottom, Place::Start, Place::End },
    { Qt::AlignHCenter, Place::Centre, Place::Start },
    { Qt::AlignVCenter, Place::Start, Place::Centre },
};

// Picks the first row of placements whose bits are all present. Left with Top, 0x21, passes the
// rows that need a centre bit and stops at the Left and Top row; Left alone, 0x01, goes on to the
// single-flag row and also lands at the top left.
Placement placementFor(int alignment)
{
    const int low = alignment & 0xFF;
    for (const Placement &placement : placements) {
        if ((low & placement.flags) == placement.flags)
            return placement;
    }
    // Reached when no row matches, for example with no flags at all: the image is centred.
    return placements[0];
}

// Offset of an extent inside the available extent; the border keeps images off the edges but
// not off the centre.
qreal offsetFor(Place place, qreal available, qreal extent, qreal border)
{
    // With 100 available, an extent of 40 and a border of 5, Start gives 5, End gives 55 and
    // Centre gives 30.
    switch (place) {
    case Place::Start:
        return border;
    case Place::End:
        return available - extent - border;
    case Place::Centre:
        break;
    }
    return (available - extent) * 0.5;
}

} // namespace

KImageItem::KImageItem(QGraphicsItem *parent)
    : KWidget(*new KImageItemPrivate, parent)
{
}

KImageItem::~KImageItem() = default;

QString KImageItem::imagePath() const
{
    Q_D(const KImageItem);
    return d->imagePath;
}

void KImageItem::setImagePath(const QString &path)
{
    Q_D(KImageItem);
    if (d->imagePath == path)
        return;
    d->imagePath = path;
    d->pixmap = KTheme::getPixmap(path, hasTheme(), true);
    update();
}

QPixmap KImageItem::pixmap() const
{
    Q_D(const KImageItem);
    return d->pixmap;
}

void KImageItem::setPixmap(const QPixmap &pixmap)
{
    Q_D(KImageItem);
    // Without a path doThemeChange leaves this pixmap alone, and a later setImagePath with the old
    // path is not mistaken for a repeat.
    d->imagePath.clear();
    d->pixmap = pixmap;
    update();
}

QSize KImageItem::pixmapSize() const
{
    Q_D(const KImageItem);
    return d->pixmap.size();
}

qreal KImageItem::scale() const
{
    Q_D(const KImageItem);
    return d->scale;
}

void KImageItem::setScale(qreal scale)
{
    Q_D(KImageItem);
    d->scale = scale;
    update();
}

bool KImageItem::autoAdjust() const
{
    Q_D(const KImageItem);
    return d->autoAdjust;
}

void KImageItem::setAutoAdjust(bool on)
{
    Q_D(KImageItem);
    d->autoAdjust = on;
    update();
}

bool KImageItem::handHover() const
{
    Q_D(const KImageItem);
    return d->handHover;
}

void KImageItem::setHandHover(bool on)
{
    Q_D(KImageItem);
    d->handHover = on;
    // Hover enter and leave arrive only while they are accepted, so this also switches the glow.
    setAcceptHoverEvents(on);
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

bool KImageItem::acceptClick() const
{
    Q_D(const KImageItem);
    return d->acceptClick;
}

void KImageItem::setAcceptClick(bool on)
{
    Q_D(KImageItem);
    d->acceptClick = on;
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

QMargins KImageItem::imageMargins() const
{
    Q_D(const KImageItem);
    return d->imageMargins;
}

void KImageItem::setImageMargins(const QMargins &margins)
{
    Q_D(KImageItem);
    d->imageMargins = margins;
    update();
}

Qt::Alignment KImageItem::imageAlignment() const
{
    Q_D(const KImageItem);
    return Qt::Alignment(d->imageAlignment);
}

void KImageItem::setImageAlignment(Qt::Alignment alignment)
{
    Q_D(KImageItem);
    d->imageAlignment = int(alignment);
    update();
}

QColor KImageItem::effectColor() const
{
    Q_D(const KImageItem);
    return d->effectColor;
}

void KImageItem::setEffectColor(const QColor &color)
{
    Q_D(KImageItem);
    d->effectColor = color;
}

QColor KImageItem::borderColor() const
{
    Q_D(const KImageItem);
    return d->borderColor;
}

void KImageItem::setBorderColor(const QColor &color)
{
    Q_D(KImageItem);
    d->borderColor = color;
    update();
}

int KImageItem::borderPixel() const
{
    Q_D(const KImageItem);
    return d->borderPixel;
}

void KImageItem::setBorderPixel(int pixels)
{
    Q_D(KImageItem);
    d->borderPixel = pixels;
}

qreal KImageItem::rotation() const
{
    Q_D(const KImageItem);
    return d->rotation;
}

void KImageItem::setRotation(qreal degrees)
{
    // The angle is stored here and applied in paint alone, so the item's geometry and the area in
    // which it takes events stay unrotated.
    Q_D(KImageItem);
    if (d->rotation == degrees)
        return;
    d->rotation = degrees;
    update();
}

QRect KImageItem::marginRect() const
{
    Q_D(const KImageItem);
    const QMargins &m = d->imageMargins;
    return rect().toRect().adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

int KImageItem::borderWidth() const
{
    // An invalid border colour, the default, means no border, so the image then gets no inset
    // whatever borderPixel says.
    Q_D(const KImageItem);
    return d->borderColor.isValid() ? d->borderPixel : 0;
}

// Size at which the pixmap is drawn. With autoAdjust the scale is ignored and the smaller of the
// two ratios is used, which keeps the proportions and fits both sides: a 200 by 100 pixmap in a
// 120 by 80 margin rectangle with a border of 10 gives min(100/200, 60/100) = 0.5, so 100 by 50.
QSize KImageItem::drawScaleSize(int border) const
{
    Q_D(const KImageItem);
    const QSizeF natural = d->pixmap.size();
    // Also keeps the divisions below away from a zero width or height.
    if (natural.isEmpty())
        return QSize();
    qreal factor = d->scale;
    if (d->autoAdjust) {
        const QRect m = marginRect();
        factor = qMin((m.width() - 2 * border) / natural.width(),
            (m.height() - 2 * border) / natural.height());
    }
    return QSize(qRound(natural.width() * factor), qRound(natural.height() * factor));
}

QRectF KImageItem::imageRect() const
{
    Q_D(const KImageItem);
    const int border = borderWidth();
    const QSizeF size = drawScaleSize(border);
    const QRectF m = marginRect();
    const Placement placement = placementFor(d->imageAlignment);
    const qreal dx = offsetFor(placement.horizontal, m.width(), size.width(), border);
    const qreal dy = offsetFor(placement.vertical, m.height(), size.height(), border);
    return QRectF(QPointF(m.left() + dx, m.top() + dy), size);
}

void KImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KImageItem);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The clip stays the unrotated margin rectangle.
    painter->setClipRect(marginRect(), Qt::IntersectClip);
    if (d->rotation != 0) {
        // Moves the origin to the centre of the widget, turns, and moves it back, so the image and
        // the border drawn after it turn about that point. With uneven margins it is not the
        // centre of the margin rectangle.
        const QPointF centre = rect().center();
        painter->translate(centre);
        painter->rotate(d->rotation);
        painter->translate(-centre);
    }
    if (!d->pixmap.isNull())
        painter->drawPixmap(imageRect(), d->pixmap, QRectF(d->pixmap.rect()));
    drawBorder(painter);
    painter->restore();
}

void KImageItem::drawBorder(QPainter *painter)
{
    Q_D(KImageItem);
    if (!d->borderColor.isValid() || d->borderPixel < 1)
        return;
    // The line is one pixel wide; borderPixel sets how far inside the margin rectangle it runs.
    painter->setPen(QPen(d->borderColor, 1));
    const int p = d->borderPixel;
    painter->drawRect(marginRect().adjusted(p, p, -p, -p));
}

void KImageItem::doThemeChange()
{
    Q_D(KImageItem);
    // Only a path-loaded image is reloaded; a pixmap given directly has nothing to reload from.
    if (!d->imagePath.isEmpty())
        d->pixmap = KTheme::getPixmap(d->imagePath, hasTheme(), true);
    KWidget::doThemeChange();
    update();
}

void KImageItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KImageItem);
    // The item owns the installed effect, and setting another one or null deletes it, so no handle
    // is kept.
    QGraphicsDropShadowEffect *glow = new QGraphicsDropShadowEffect;
    glow->setOffset(0, 0);
    glow->setBlurRadius(12.0);
    glow->setColor(d->effectColor);
    setGraphicsEffect(glow);
}

void KImageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setGraphicsEffect(nullptr);
}

void KImageItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KImageItem);
    // An ignored press goes on to the items beneath, and the release then goes to the item that
    // accepted the press.
    event->setAccepted(d->acceptClick);
    if (d->acceptClick)
        Q_EMIT pressed(event->pos());
}

void KImageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KImageItem);
    event->setAccepted(d->acceptClick);
    if (!d->acceptClick)
        return;
    Q_EMIT released(event->pos());
    Q_EMIT clicked();
}
