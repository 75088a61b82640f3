/*
 * Shows a value as a thumb on a groove and lets the pointer move it. The state is a fraction from
 * 0 to 1; the value is computed from it and the range. Both setValue() and the mouse handlers end
 * in _setValue(), which stores the fraction, requests a layout and emits valueChanged(). The
 * layout runs later from a zero timer and places the groove, the selected part and the thumb. The
 * mouse handlers rely on the thumb geometry and size that this layout leaves behind.
 */
#include "kslider.h"
#include "kslider_p.h"

#include "kframeitem.h"

#include <QtCore/QTimerEvent>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <cmath>

namespace {

const char *const selectImagePath = ":/image/theme/slider_select.png";

// Default images for one orientation. The thumb string holds three paths joined by '|', for the
// normal, hover and down looks in that order.
struct OrientationImages {
    const char *frame;
    const char *thumb;
};

const OrientationImages horizontalImages = {
    ":/image/theme/hslider_bkg.png",
    ":/image/theme/hsliderthumb_normal.png|:/image/theme/hsliderthumb_hover.png|"
    ":/image/theme/hsliderthumb_down.png",
};

const OrientationImages verticalImages = {
    ":/image/theme/vslider_bkg.png",
    ":/image/theme/vsliderthumb_normal.png|:/image/theme/vsliderthumb_hover.png|"
    ":/image/theme/vsliderthumb_down.png",
};

} // namespace

KSliderPrivate::~KSliderPrivate() = default;

KSlider::KSlider(QGraphicsItem *parent)
    : KWidget(*new KSliderPrivate, parent)
{
    init();
}

// For subclasses with their own private part. It must derive from KSliderPrivate, because init()
// accesses it as one.
KSlider::KSlider(KWidgetPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    init();
}

KSlider::~KSlider() = default;

void KSlider::init()
{
    Q_D(KSlider);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setDragPolicy(Nothing);
    // Made groove first and thumb last, so the thumb lies on top.
    d->frameItem
        = new KFrameItem(QString::fromLatin1(horizontalImages.frame), KFrameItem::GridFour, this);
    d->selectItem
        = new KFrameItem(QString::fromLatin1(selectImagePath), KFrameItem::GridFour, this);
    d->thumbItem
        = new KFrameItem(QString::fromLatin1(horizontalImages.thumb), KFrameItem::GridFour, this);
    relayout();
}

// --- Images and orientation

QString KSlider::thumbImage() const
{
    Q_D(const KSlider);
    return d->thumbItem->imagePath();
}

void KSlider::setThumbImage(const QString &path)
{
    Q_D(KSlider);
    d->thumbItem->setImagePath(path);
}

QString KSlider::frameImage() const
{
    Q_D(const KSlider);
    return d->frameItem->imagePath();
}

void KSlider::setFrameImage(const QString &path)
{
    Q_D(KSlider);
    d->frameItem->setImagePath(path);
}

QString KSlider::selectImage() const
{
    Q_D(const KSlider);
    return d->selectItem->imagePath();
}

void KSlider::setSelectImage(const QString &path)
{
    Q_D(KSlider);
    d->selectItem->setImagePath(path);
}

Qt::Orientation KSlider::orientation() const
{
    Q_D(const KSlider);
    return Qt::Orientation(d->orientation);
}

void KSlider::setOrientation(Qt::Orientation orientation)
{
    Q_D(KSlider);
    // Setting the same orientation again returns here and keeps custom images; a real change
    // replaces all three with the defaults.
    if (orientation == d->orientation)
        return;
    d->orientation = orientation;
    const OrientationImages &images
        = orientation == Qt::Horizontal ? horizontalImages : verticalImages;
    d->frameItem->setImagePath(QString::fromLatin1(images.frame));
    d->selectItem->setImagePath(QString::fromLatin1(selectImagePath));
    d->thumbItem->setImagePath(QString::fromLatin1(images.thumb));
}

QSizeF KSlider::thumbSize() const
{
    Q_D(const KSlider);
    return d->thumbSize;
}

void KSlider::setThumbSize(const QSizeF &size)
{
    Q_D(KSlider);
    d->thumbSize = size;
}

// --- Value and range

qreal KSlider::value() const
{
    Q_D(const KSlider);
    // With a range of 0 to 200, position 0.25 reads as 50.
    return d->minimum + (d->maximum - d->minimum) * d->position;
}

// Clamps the value to the range and turns it into a fraction: 50 in 0 to 200 becomes 0.25, and 300
// becomes 1. The result is true only when the thumb position changed; NaN is refused and changes
// nothing.
bool KSlider::setValue(qreal value)
{
    Q_D(KSlider);
    if (std::isnan(value))
        return false;
    const double clamped = qMax(qMin(value, d->maximum), d->minimum);
    const double span = d->maximum - d->minimum;
    // An empty or inverted range has only one place for the thumb: the start.
    return _setValue(span > 0 ? (clamped - d->minimum) / span : 0.0);
}

QSizeF KSlider::range() const
{
    Q_D(const KSlider);
    return QSizeF(d->minimum, d->maximum);
}

void KSlider::setRange(const QSizeF &range)
{
    setRange(range.width(), range.height());
}

// The stored fraction stays as it is, so the value scales with the range: at position 0.5, going
// from 0..1 to 0..10 turns 0.5 into 5. No valueChanged() is emitted for this.
void KSlider::setRange(qreal minimum, qreal maximum)
{
    Q_D(KSlider);
    d->minimum = minimum;
    d->maximum = maximum;
}

qreal KSlider::minimum() const
{
    Q_D(const KSlider);
    return d->minimum;
}

void KSlider::setMinimum(qreal minimum)
{
    Q_D(KSlider);
    d->minimum = minimum;
}

qreal KSlider::maximum() const
{
    Q_D(const KSlider);
    return d->maximum;
}

void KSlider::setMaximum(qreal maximum)
{
    Q_D(KSlider);
    d->maximum = maximum;
}

// Single entry point for position changes. It keeps the fraction in [0, 1] and reports whether it
// moved.
bool KSlider::_setValue(double position)
{
    Q_D(KSlider);
    // NaN fails both comparisons and would pass through; it means no usable position.
    if (!(position >= 0))
        position = 0;
    if (position > 1)
        position = 1;
    // An unchanged position stops here, so repeated calls cause neither a layout nor a signal.
    if (qFuzzyCompare(position, d->position))
        return false;
    // Stored before the signal, so a slot that reads value() gets the new one. The thumb geometry
    // is still the old one then, because relayout() only schedules the work.
    d->position = position;
    relayout();
    Q_EMIT valueChanged(d->minimum + (d->maximum - d->minimum) * position);
    return true;
}

double KSlider::_value() const
{
    Q_D(const KSlider);
    return d->position;
}

// --- Layout

void KSlider::relayout()
{
    Q_D(KSlider);
    if (!d->relayoutTimer.isActive())
        d->relayoutTimer.start(0, this);
}

void KSlider::_relayout()
{
    Q_D(KSlider);
    // The timer repeats until stopped, so without this line the layout would run over and over.
    d->relayoutTimer.stop();
    const qreal w = width();
    const qreal h = height();
    // There is nothing to place yet; the next resize requests a new layout.
    if (size().isEmpty())
        return;
    // Without an explicit size the thumb takes that of its image, and keeps it for later layouts
    // and for positionAt().
    if (d->thumbSize.isEmpty())
        d->thumbSize = d->thumbItem->pixmapSize();
    const qreal tw = d->thumbSize.width();
    const qreal th = d->thumbSize.height();
    const double p = _value();

    QRectF frame;
    QRectF select;
    QRectF thumb;
    if (d->orientation == Qt::Horizontal) {
        const qreal fh = d->frameItem->pixmapSize().height();
        const qreal sh = d->selectItem->pixmapSize().height();
        frame = QRectF(0, (h - fh) * 0.5, w, fh);
        // The thumb travels over the width minus its own: at width 200, thumb 20 and position 0.5
        // it starts at 90, and the selected part ends at its centre, 100.
        thumb = QRectF((w - tw) * p, (h - th) * 0.5, tw, th);
        select = QRectF(0, (h - sh) * 0.5, thumb.x() + tw * 0.5, sh);
    } else {
        const qreal fw = d->frameItem->pixmapSize().width();
        const qreal sw = d->selectItem->pixmapSize().width();
        frame = QRectF((w - fw) * 0.5, 0, fw, h);
        thumb = QRectF((w - tw) * 0.5, (h - th) * p, tw, th);
        const qreal centre = thumb.y() + th * 0.5;
        select = QRectF((w - sw) * 0.5, centre, sw, h - centre);
    }
    d->frameItem->setGeometry(frame);
    d->selectItem->setGeometry(select);
    d->thumbItem->setGeometry(thumb);
}

// Inverse of the thumb placement in _relayout(): with a travel of 180, a thumb start of 45 gives
// 0.25. The result may lie outside [0, 1] when the pointer does; _setValue() clamps it.
double KSlider::positionAt(qreal thumbStart) const
{
    Q_D(const KSlider);
    const qreal travel = d->orientation == Qt::Horizontal ? width() - d->thumbSize.width()
                                                          : height() - d->thumbSize.height();
    // A slider no longer than its thumb leaves the thumb no room to travel.
    return travel > 0 ? thumbStart / travel : 0.0;
}

void KSlider::timerEvent(QTimerEvent *event)
{
    Q_D(KSlider);
    if (event->timerId() == d->relayoutTimer.timerId())
        _relayout();
    QObject::timerEvent(event);
}

void KSlider::resizeEvent(QGraphicsSceneResizeEvent *)
{
    relayout();
}

// --- Pointer

void KSlider::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSlider);
    const QPointF pos = event->pos();
    const QRectF thumb = d->thumbItem->geometry();
    if (thumb.contains(pos)) {
        d->pressed = true;
        // Remembers where the thumb was grabbed, so it does not jump to the pointer on the first
        // move.
        d->pressOffset = pos - thumb.topLeft();
        d->thumbItem->setDown();
        return;
    }
    // A press beside the thumb centres it on the pointer. The pressed flag stays unset, so moving
    // on with the button held does not drag.
    d->thumbItem->setNormal();
    if (d->orientation == Qt::Horizontal)
        _setValue(positionAt(pos.x() - d->thumbSize.width() * 0.5));
    else
        _setValue(positionAt(pos.y() - d->thumbSize.height() * 0.5));
}

void KSlider::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSlider);
    if (!d->pressed)
        return;
    // A thumb at 90 grabbed at 95 has an offset of 5; moving the pointer to 140 puts its start at
    // 135, which is 0.75 of a travel of 180.
    const QPointF start = event->pos() - d->pressOffset;
    _setValue(positionAt(d->orientation == Qt::Horizontal ? start.x() : start.y()));
}

void KSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    Q_D(KSlider);
    d->pressed = false;
    d->thumbItem->setNormal();
    Q_EMIT mouseRelease();
}

void KSlider::hoverEnterEvent(QGraphicsSceneHoverEvent *) { }

void KSlider::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KSlider);
    // The hover area is the whole slider, so the thumb must be tested on its own for its look.
    if (d->thumbItem->geometry().contains(event->pos()))
        d->thumbItem->setHover();
    else
        d->thumbItem->setNormal();
}

void KSlider::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KSlider);
    d->thumbItem->setNormal();
}
