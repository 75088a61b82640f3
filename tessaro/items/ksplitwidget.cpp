/*
 * Divides its area between two child widgets with a draggable bar between them. Setting the value,
 * bar size or orientation, resizing and dragging all request a layout through a zero timer. That
 * layout settles the requested bar position against the size limits, places both panes and the
 * bar, and writes the settled position back as the value. It also records the bar rectangle, which
 * the next mouse press is tested against.
 */
#include "ksplitwidget.h"
#include "ksplitwidget_p.h"

#include "kframeitem.h"

#include <QtCore/QTimerEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>

namespace {

Qt::CursorShape splitCursor(int orientation)
{
    return orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor;
}

} // namespace

// Turns the requested bar position into one that respects the limits. Later steps win over earlier
// ones: the minimums are applied after the maximums, so a first pane with maximum 50 and minimum
// 80 gets 80. The caller uses this only when the bar and both minimums fit.
int KSplitWidgetPrivate::settleValue(qreal extent) const
{
    const qreal bar = splitBarSize;
    // A negative request means the middle: an extent of 500 gives 250.
    qreal v = value;
    if (v < 0)
        v = int(extent * 0.5);
    if (leftTopMaxSize > 0) {
        // The right/bottom maximum is not applied when the left/top one is set.
        if (v > leftTopMaxSize)
            v = leftTopMaxSize;
    } else if (rightBotMaxSize > 0) {
        // Keeps the second pane from growing past its maximum: with extent 500, maximum 200 and
        // bar 4, a request of 100 moves to 296.
        if (v < extent - rightBotMaxSize - bar)
            v = int(extent - rightBotMaxSize - bar);
    }
    if (v < leftTopMinSize)
        v = leftTopMinSize;
    // Leaves the second pane its minimum: with extent 500, minimum 100 and bar 4, a request of 450
    // moves back to 396.
    if (v > extent - rightBotMinSize - bar)
        v = int(extent - rightBotMinSize - bar);
    return int(v);
}

KSplitWidget::KSplitWidget(QGraphicsItem *parent)
    : KWidget(*new KSplitWidgetPrivate, parent)
{
    Q_D(KSplitWidget);
    setFlag(ItemHasNoContents, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);

    d->splitbar = new KFrameItem(this);
    d->splitbar->setBackgroundColor(125, 125, 125, 255);
    // Keeps the bar above panes with a lower Z value.
    d->splitbar->setZValue(100);
    d->splitbar->setDragPolicy(Nothing);
    d->splitbar->setCursor(splitCursor(d->orientation));
}

KSplitWidget::~KSplitWidget() = default;

Qt::Orientation KSplitWidget::orientation() const
{
    Q_D(const KSplitWidget);
    return Qt::Orientation(d->orientation);
}

void KSplitWidget::setOrientation(Qt::Orientation orientation)
{
    Q_D(KSplitWidget);
    d->orientation = orientation;
    d->splitbar->setCursor(splitCursor(orientation));
    updateLayout();
}

int KSplitWidget::leftTopMinSize() const
{
    Q_D(const KSplitWidget);
    return d->leftTopMinSize;
}

// Only stores the limit; the next layout applies it.
void KSplitWidget::setLeftTopMinSize(int size)
{
    Q_D(KSplitWidget);
    d->leftTopMinSize = size;
}

int KSplitWidget::leftTopMaxSize() const
{
    Q_D(const KSplitWidget);
    return d->leftTopMaxSize;
}

void KSplitWidget::setLeftTopMaxSize(int size)
{
    Q_D(KSplitWidget);
    d->leftTopMaxSize = size;
}

int KSplitWidget::rightBotMinSize() const
{
    Q_D(const KSplitWidget);
    return d->rightBotMinSize;
}

void KSplitWidget::setRightBotMinSize(int size)
{
    Q_D(KSplitWidget);
    d->rightBotMinSize = size;
}

int KSplitWidget::rightBotMaxSize() const
{
    Q_D(const KSplitWidget);
    return d->rightBotMaxSize;
}

void KSplitWidget::setRightBotMaxSize(int size)
{
    Q_D(KSplitWidget);
    d->rightBotMaxSize = size;
}

int KSplitWidget::splitBarSize() const
{
    Q_D(const KSplitWidget);
    return d->splitBarSize;
}

void KSplitWidget::setSplitBarSize(int size)
{
    Q_D(KSplitWidget);
    d->splitBarSize = size;
    updateLayout();
}

// Until the pending layout has run, this is the raw request; afterwards it is the settled
// position.
int KSplitWidget::value() const
{
    Q_D(const KSplitWidget);
    return d->value;
}

void KSplitWidget::setValue(int value)
{
    Q_D(KSplitWidget);
    d->value = value;
    updateLayout();
}

QObject *KSplitWidget::splitbar() const
{
    Q_D(const KSplitWidget);
    return d->splitbar;
}

void KSplitWidget::updateLayout()
{
    Q_D(KSplitWidget);
    // Requests made while the timer is pending are merged into one layout.
    if (!d->layoutTimer.isActive())
        d->layoutTimer.start(0, this);
}

void KSplitWidget::_updateLayout()
{
    Q_D(KSplitWidget);
    d->layoutTimer.stop();
    const bool horizontal = d->orientation == Qt::Horizontal;
    const qreal extent = d->extentOf(size());
    const qreal cross = horizontal ? size().height() : size().width();
    const int bar = d->splitBarSize;

    const int room = int(extent - (bar + d->leftTopMinSize + d->rightBotMinSize));
    // When space is short the first pane keeps its minimum and the second gets the rest: extent
    // 90, bar 4 and minimums of 50 give room -14, a position of 50 and a second pane of 36.
    const int v = room < 0 ? d->leftTopMinSize : d->settleValue(extent);
    // Too little room leaves the second pane short of its minimum, but never negative.
    const qreal firstExtent = std::max(v, 0);
    const qreal secondExtent = std::max<qreal>(extent - v - bar, 0);

    QRectF firstRect, barRect, secondRect;
    if (horizontal) {
        firstRect = QRectF(0, 0, firstExtent, cross);
        barRect = QRectF(v, 0, bar, cross);
        secondRect = QRectF(v + bar, 0, secondExtent, cross);
    } else {
        firstRect = QRectF(0, 0, cross, firstExtent);
        barRect = QRectF(0, v, cross, bar);
        secondRect = QRectF(0, v + bar, cross, secondExtent);
    }
    if (d->first) {
        d->first->setGeometry(firstRect);
        d->first->setFixSize(firstRect.size());
    }
    if (d->second) {
        d->second->setGeometry(secondRect);
        d->second->setFixSize(secondRect.size());
    }
    d->splitbar->setGeometry(barRect);
    d->barRect = barRect;
    // A negative request is thus replaced by a pixel position, which later resizes keep rather
    // than centring again.
    d->value = v;
}

// The first widget added becomes the left or top pane, the second the right or bottom one. Null,
// repeated and further widgets are ignored and keep their parent.
void KSplitWidget::addItem(KWidget *item)
{
    Q_D(KSplitWidget);
    if (!item || item == d->first)
        return;
    if (!d->first)
        d->first = item;
    else if (!d->second)
        d->second = item;
    else
        return;
    item->setParent(this);
}

void KSplitWidget::removeItem(KWidget *) { }

void KSplitWidget::construct() { }

// Reads None whatever setLayoutType() was given, as the panes are placed by _updateLayout().
KWidget::LayoutType KSplitWidget::layoutType() const
{
    return None;
}

void KSplitWidget::setLayoutType(LayoutType) { }

void KSplitWidget::timerEvent(QTimerEvent *event)
{
    Q_D(KSplitWidget);
    if (event->type() == QEvent::Timer && event->timerId() == d->layoutTimer.timerId())
        _updateLayout();
    QObject::timerEvent(event);
}

void KSplitWidget::resizeEvent(QGraphicsSceneResizeEvent *)
{
    updateLayout();
}

void KSplitWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSplitWidget);
    // Accepting makes this item the mouse grabber, so the moves that follow a press on the bar
    // arrive here. Elsewhere the press is ignored and passes on to items below.
    if (d->barRect.contains(event->pos())) {
        event->accept();
        return;
    }
    unsetCursor();
    event->ignore();
}

void KSplitWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSplitWidget);
    const QPointF pos = event->pos();
    const qreal extent = d->extentOf(size());
    int v = int(d->orientation == Qt::Horizontal ? pos.x() : pos.y());
    // A pointer dragged past the start must give 0, because a negative value would send the bar to
    // the middle. The pane limits are applied later, in the layout.
    if (v < 0)
        v = 0;
    else if (v > extent)
        v = int(extent);
    d->value = v;
    updateLayout();
}

void KSplitWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    unsetCursor();
}
