/*
 * Shows an image cut to a mask and can limit mouse and hover input to the mask's shape. The mask
 * is either a picture stretched over the item, with its region in picture pixels, or a rectangle
 * or ellipse in item coordinates. A null maskImage marks the second kind, and itemToMask hides the
 * difference from hit testing and point picking. Setting one kind replaces the other.
 */
#include "kmaskimageitem.h"
#include "kmaskimageitem_p.h"

#include "ktheme.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QBitmap>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

// A mask 100 pixels wide on an item 200 wide scales by 0.5, so x = 50 tests pixel 25. Shape masks
// need no scaling, and an empty item would divide by zero, so both get the identity.
QTransform KMaskImageItemPrivate::itemToMask() const
{
    Q_Q(const KMaskImageItem);
    const QSizeF item = q->size();
    if (maskImage.isNull() || item.isEmpty())
        return QTransform();
    return QTransform::fromScale(
        maskImage.width() / item.width(), maskImage.height() / item.height());
}

KMaskImageItem::KMaskImageItem(QGraphicsItem *parent)
    : KWidget(*new KMaskImageItemPrivate, parent)
{
}

KMaskImageItem::~KMaskImageItem() = default;

void KMaskImageItem::setMaskImage(const QString &name)
{
    Q_D(KMaskImageItem);
    d->maskImage = KTheme::getPixmap(name, false, true);
    // A null picture leaves an empty region, which painting and point picking treat as having no
    // mask.
    d->maskRegion = d->maskImage.isNull() ? QRegion() : QRegion(d->maskImage.mask());
}

void KMaskImageItem::setMaskRect(const QRect &rect)
{
    Q_D(KMaskImageItem);
    // Dropping the picture makes itemToMask the identity, as the new region is in item
    // coordinates.
    d->maskImage = QPixmap();
    d->maskRegion = QRegion(rect, QRegion::Rectangle);
}

void KMaskImageItem::setMaskEllipse(const QRect &rect)
{
    Q_D(KMaskImageItem);
    d->maskImage = QPixmap();
    d->maskRegion = QRegion(rect, QRegion::Ellipse);
}

QString KMaskImageItem::imagePath() const
{
    Q_D(const KMaskImageItem);
    return d->imagePath;
}

void KMaskImageItem::setImagePath(const QString &path)
{
    Q_D(KMaskImageItem);
    if (d->imagePath == path)
        return;
    d->imagePath = path;
    d->image = KTheme::getPixmap(path, false, true);
}

bool KMaskImageItem::maskMouse() const
{
    Q_D(const KMaskImageItem);
    return d->maskMouse;
}

void KMaskImageItem::setMaskMouse(bool on)
{
    Q_D(KMaskImageItem);
    d->maskMouse = on;
    setAcceptHoverEvents(on);
    // When off, the item takes no buttons and presses go to the items below.
    setAcceptedMouseButtons(on ? Qt::LeftButton | Qt::RightButton : Qt::NoButton);
}

QPixmap KMaskImageItem::pixmap() const
{
    Q_D(const KMaskImageItem);
    return d->image;
}

void KMaskImageItem::setPixmap(const QPixmap &pixmap)
{
    Q_D(KMaskImageItem);
    d->image = pixmap;
    // Without this, setImagePath with the former path would return early and leave this pixmap in
    // place.
    d->imagePath.clear();
    update();
}

// Fills points with count random positions inside the mask, or inside the item's rectangle when
// there is no mask. The list is cleared first, so it is empty when false is returned. Positions
// may repeat, and they are in item coordinates unless mapTo is given.
bool KMaskImageItem::getBatchRandomPoint(QList<QPoint> &points, int count, QGraphicsItem *mapTo)
{
    Q_D(KMaskImageItem);
    // Milliseconds since boot (the monotonic clock): the same millisecond gives the same points.
    QElapsedTimer clock;
    clock.start();
    QRandomGenerator random(quint32(clock.msecsSinceReference()));
    points.clear();
    if (d->maskRegion.isEmpty()) {
        const QRect r = rect().toRect();
        if (r.isEmpty())
            return false;
        for (int i = 0; i < count; ++i)
            points.append(QPoint(int(random.generate() % quint32(r.width())),
                int(random.generate() % quint32(r.height()))));
    } else {
        const QRect b = d->maskRegion.boundingRect();
        if (b.isEmpty())
            return false;
        // Takes mask pixels back to the item: with a scale of 0.5, pixel 25 becomes 50.
        const QTransform maskToItem = d->itemToMask().inverted();
        // Draws from the bounding box and keeps hits only, so points spread evenly over the shape;
        // a thin shape in a large box takes more draws.
        while (points.size() < count) {
            const QPoint candidate(b.left() + int(random.generate() % quint32(b.width())),
                b.top() + int(random.generate() % quint32(b.height())));
            if (d->maskRegion.contains(candidate))
                points.append(maskToItem.map(QPointF(candidate)).toPoint());
        }
    }
    if (mapTo) {
        for (QPoint &p : points)
            p = mapToItem(mapTo, QPointF(p)).toPoint();
    }
    return true;
}

void KMaskImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KMaskImageItem);
    if (d->image.isNull())
        return;
    const QRect target(0, 0, int(size().width()), int(size().height()));
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (d->maskRegion.isEmpty()) {
        painter->drawPixmap(target, d->image);
    } else if (d->maskImage.isNull()) {
        // A rectangle or ellipse mask clips the stretched image to its region.
        painter->setClipRegion(d->maskRegion, Qt::IntersectClip);
        painter->drawPixmap(target, d->image);
    } else {
        // The mask image's size decides the resolution of the cut; the result is stretched.
        QImage cut = d->image.scaled(d->maskImage.size(), Qt::IgnoreAspectRatio)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32);
        QPainter composer(&cut);
        // Keeps the image with the mask's alpha. Where the image itself is transparent, the mask's
        // own colours show.
        composer.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
        composer.drawPixmap(cut.rect(), d->maskImage);
        composer.end();
        painter->drawImage(target, cut);
    }
    painter->restore();
}

bool KMaskImageItem::filterMessage(QPointF pos) const
{
    Q_D(const KMaskImageItem);
    if (!d->maskMouse)
        return false;
    // The region is in mask coordinates, so the position is converted before the test.
    return d->maskRegion.contains(d->itemToMask().map(pos).toPoint());
}

void KMaskImageItem::filterEvent(QEvent *event, QPointF pos)
{
    const bool inside = filterMessage(pos);
    // Outside the mask the event is ignored and the scene offers a press to the next item below.
    // This is set before the signal, so a directly connected slot can still change it.
    event->setAccepted(inside);
    if (inside)
        Q_EMIT mouseEvent(event);
}

void KMaskImageItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    filterEvent(event, event->pos());
}

void KMaskImageItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    filterEvent(event, event->pos());
}

void KMaskImageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    filterEvent(event, event->pos());
}

void KMaskImageItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    filterEvent(event, event->pos());
}

void KMaskImageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    filterEvent(event, event->pos());
}

void KMaskImageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    filterEvent(event, event->pos());
}
