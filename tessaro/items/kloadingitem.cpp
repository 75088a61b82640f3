/*
 * Draws a ring with a fading conical gradient and turns it by a timer. Each tick adds the step to
 * the angle and asks for a repaint. The timer starts at construction, stops when the item is
 * hidden and starts again when it is shown, so a call to stop() lasts only until the next show.
 */
#include "kloadingitem.h"
#include "kloadingitem_p.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

void KLoadingItemPrivate::startTimer()
{
    Q_Q(KLoadingItem);
    // Ends a running timer first, so there is never more than one and a restart picks up the
    // current fps.
    killTimer();
    if (fps <= 0)
        return;
    // Cut to whole milliseconds: 24 fps gives 41.
    interval = int(1000.0 / fps);
    timerId = q->QObject::startTimer(interval);
    // Qt returns 0 when it can't start a timer, and interval then reads 0 as in the stopped state.
    if (timerId == 0)
        interval = 0;
}

void KLoadingItemPrivate::killTimer()
{
    Q_Q(KLoadingItem);
    if (timerId == 0)
        return;
    q->QObject::killTimer(timerId);
    timerId = 0;
    interval = 0;
}

KLoadingItem::KLoadingItem(QGraphicsItem *parent)
    : KWidget(*new KLoadingItemPrivate, parent)
{
    Q_D(KLoadingItem);
    d->startTimer();
}

KLoadingItem::~KLoadingItem()
{
    Q_D(KLoadingItem);
    d->killTimer();
}

QSizeF KLoadingItem::animationSize() const
{
    Q_D(const KLoadingItem);
    return d->animationSize;
}

void KLoadingItem::setAnimationSize(const QSizeF &size)
{
    Q_D(KLoadingItem);
    d->animationSize = size;
}

qreal KLoadingItem::ratio() const
{
    Q_D(const KLoadingItem);
    return d->ratio;
}

void KLoadingItem::setRatio(qreal ratio)
{
    Q_D(KLoadingItem);
    d->ratio = ratio;
}

qreal KLoadingItem::fps() const
{
    Q_D(const KLoadingItem);
    return d->fps;
}

void KLoadingItem::setFps(qreal fps)
{
    Q_D(KLoadingItem);
    d->fps = fps;
    // At one turn per second, 30 fps gives 12 degrees a tick. A running timer keeps its interval
    // until start() is called or the item is shown again. Zero or less keeps the old step and
    // makes the next start leave the timer off.
    if (fps > 0)
        d->step = d->speed * 360.0 / fps;
}

QColor KLoadingItem::color() const
{
    Q_D(const KLoadingItem);
    return d->color;
}

void KLoadingItem::setColor(const QColor &color)
{
    Q_D(KLoadingItem);
    d->color = color;
}

int KLoadingItem::angle() const
{
    Q_D(const KLoadingItem);
    return d->angle;
}

qreal KLoadingItem::step() const
{
    Q_D(const KLoadingItem);
    return d->step;
}

bool KLoadingItem::isRunning() const
{
    Q_D(const KLoadingItem);
    return d->timerId != 0;
}

int KLoadingItem::interval() const
{
    Q_D(const KLoadingItem);
    return d->interval;
}

void KLoadingItem::start()
{
    Q_D(KLoadingItem);
    d->startTimer();
}

void KLoadingItem::stop()
{
    Q_D(KLoadingItem);
    d->killTimer();
}

void KLoadingItem::visibleEvent(bool visible)
{
    Q_D(KLoadingItem);
    if (visible)
        d->startTimer();
    else
        d->killTimer();
}

void KLoadingItem::timerEvent(QTimerEvent *)
{
    Q_D(KLoadingItem);
    // Wraps at a full turn: 350 plus 15 becomes 5.
    d->angle = int(d->angle + d->step) % 360;
    update();
}

void KLoadingItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KLoadingItem);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // An empty animation size means the whole item; either way the area is centred.
    const QSizeF size = d->animationSize.isEmpty() ? this->size() : d->animationSize;
    const QRectF area(
        QPointF((width() - size.width()) * 0.5, (height() - size.height()) * 0.5), size);
    const QPointF centre = area.center();
    const qreal outer = qMin(area.width(), area.height()) * 0.5;
    // The ratio is the band's share of the outer radius: 0.3 of 50 leaves an inner radius of 35.
    const qreal inner = (1.0 - d->ratio) * outer;
    QPainterPath ring;
    // With odd-even filling the inner ellipse becomes a hole.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(centre, outer, outer);
    ring.addEllipse(centre, inner, inner);

    // Negative, so that the gradient turns clockwise as the angle grows.
    QConicalGradient gradient(centre, -d->angle);
    static const struct {
        qreal position;
        int alpha;
    } stops[]
        = { { 0.0, 255 }, { 0.2, 247 }, { 0.4, 227 }, { 0.6, 176 }, { 0.8, 90 }, { 1.0, 31 } };
    for (const auto &stop : stops) {
        QColor c = d->color;
        c.setAlpha(stop.alpha);
        gradient.setColorAt(stop.position, c);
    }
    painter->setBrush(gradient);
    // A transparent pen keeps the ring free of an outline.
    painter->setPen(QColor::fromRgba(0));
    painter->drawPath(ring);
}
