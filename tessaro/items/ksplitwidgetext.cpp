/*
 * Arranges widgets in a row or column with a draggable bar between neighbours. Widgets and bars
 * share one list, elements, with widgets at even positions and bars at odd ones; insert() and
 * removeAt() keep that alternation, and the index arithmetic and the casts to KSpliter depend on
 * it. A layout reads the present geometry into records, works out a whole-number change for each
 * within its limits, and lets place() set the geometries from these changes. Resizing spreads the
 * difference over the widgets in proportion to size, while dragging a bar or setting one widget's
 * size takes room from the nearest neighbours first.
 */
#include "ksplitwidgetext.h"
#include "ksplitwidgetext_p.h"

#include "kspliter.h"

#include <QtCore/QHash>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Zero counts as positive; giveNearestFirst() stops before it would ask for the sign of zero.
int sign(int value)
{
    return value < 0 ? -1 : 1;
}

} // namespace

// Compares addresses only and reads nothing through the elements, because onItemDestroyed() calls
// it with an object that is already partly destroyed.
int KSplitWidgetExtPrivate::positionOf(const QObject *object) const
{
    for (int i = 0; i < elements.size(); ++i) {
        if (static_cast<const QObject *>(elements.at(i)) == object)
            return i;
    }
    return -1;
}

// Takes the limits along the orientation and the size from the current geometry, so a record is
// stale as soon as place() has run. A negative minimum becomes 0 and a negative maximum loses its
// sign, which keeps the room calculations free of negative limits.
KSplitWidgetExtPrivate::Record KSplitWidgetExtPrivate::recordFor(KWidget *widget) const
{
    Record r;
    r.widget = widget;
    const qreal minimum = horizontal() ? widget->minimumWidth() : widget->minimumHeight();
    const qreal maximum = horizontal() ? widget->maximumWidth() : widget->maximumHeight();
    r.minimum = minimum > 0 ? minimum : 0;
    r.maximum = std::fabs(maximum);
    r.size = extentOf(widget);
    return r;
}

// With a step of 2 or -2 from a widget's position the walk meets widgets only and skips the bars.
// A start outside the list gives an empty result, which is how the first and last widgets end up
// with no neighbours on one side.
QVector<KSplitWidgetExtPrivate::Record> KSplitWidgetExtPrivate::side(int position, int step) const
{
    QVector<Record> records;
    for (int i = position; i >= 0 && i < elements.size(); i += step)
        records.append(recordFor(elements.at(i)));
    return records;
}

// One proportional pass. For an amount of 10 over two widgets of 100 the ratio is 0.05: the first
// share is int(5 + 1) = 6, the second is also 6 but is cut to the remaining 4, so the total is met
// exactly. A share that would cross a limit stops there and marks the record full.
int KSplitWidgetExtPrivate::spreadOnce(QVector<Record *> &records, int amount)
{
    double sum = 0;
    for (const Record *r : records)
        sum += r->size + r->change;
    // Without any extent there is no proportion to follow, and the division below would be by
    // zero, so the whole amount is handed back.
    if (records.isEmpty() || sum == 0)
        return amount;
    const double ratio = double(amount) / sum;
    int remaining = amount;
    for (Record *r : records) {
        const double current = r->size + r->change;
        // Rounded away from zero: the first widgets take the rounding surplus.
        int share = int(current * ratio + (remaining > 0 ? 1 : -1));
        if (share > 0 && current + share > r->maximum) {
            share = int(r->maximum - current);
            r->full = true;
        } else if (share <= 0 && current + share < r->minimum) {
            share = int(r->minimum - current);
            r->full = true;
        }
        // Cutting the share to what remains keeps the rounding surplus from handing out more than
        // the amount asked for.
        if (share > 0)
            share = std::min(share, remaining);
        else if (share < 0)
            share = std::max(share, remaining);
        r->change += share;
        remaining -= share;
    }
    return remaining;
}

// The first pass can leave a rest when widgets hit their limits. The second pass offers that rest
// only to records not marked full, weighted by their sizes including the first change. What it
// still can't place is returned, not forced on anyone.
int KSplitWidgetExtPrivate::spread(QVector<Record *> &records, int amount)
{
    int remaining = spreadOnce(records, amount);
    if (remaining != 0) {
        QVector<Record *> open;
        for (Record *r : records) {
            if (!r->full)
                open.append(r);
        }
        remaining = spreadOnce(open, remaining);
    }
    return remaining;
}

// The sign of amount selects growing or shrinking. With -50 over widgets of 30 (minimum 10) and
// 100 (minimum 0), the nearest gives 20, the next gives 30, and the result is -50. A result closer
// to zero than amount means the limits were reached.
int KSplitWidgetExtPrivate::giveNearestFirst(QVector<Record> &records, int amount)
{
    int taken = 0;
    for (Record &r : records) {
        if (amount == 0)
            break;
        const double current = r.size + r.change;
        const int room = std::max(0, int(amount > 0 ? r.maximum - current : current - r.minimum));
        const int take = sign(amount) * std::min(room, std::abs(amount));
        r.change += take;
        amount -= take;
        taken += take;
    }
    return taken;
}

// Changes are relative to the present geometry, so applying the same set twice would move things
// twice. Elements without an entry, such as the bars, keep their extent, and all of them get the
// full cross size of s.
void KSplitWidgetExtPrivate::place(const QSizeF &s, const QHash<KWidget *, int> &changes)
{
    qreal at = 0;
    for (KWidget *element : qAsConst(elements)) {
        const qreal extent = std::max<qreal>(0, extentOf(element) + changes.value(element, 0));
        if (horizontal())
            element->setGeometry(QRectF(at, 0, extent, s.height()));
        else
            element->setGeometry(QRectF(0, at, s.width(), extent));
        at += extent;
    }
}

void KSplitWidgetExtPrivate::layoutFor(const QSizeF &s)
{
    if (s.isEmpty() || elements.isEmpty())
        return;
    qreal sum = 0;
    for (const KWidget *element : qAsConst(elements))
        sum += extentOf(element);
    // The bars count in the sum but get no record below, so the widgets alone absorb the
    // difference. The conversion drops any fraction of a unit.
    const int amount = int(extentOf(s) - sum);

    QVector<Record> records;
    for (int i = 0; i < elements.size(); i += 2)
        records.append(recordFor(elements.at(i)));
    // Pointers are taken only after records is complete, since a later append could move the
    // records in memory.
    QVector<Record *> pointers;
    for (Record &r : records)
        pointers.append(&r);
    spread(pointers, amount);

    QHash<KWidget *, int> changes;
    for (const Record &r : qAsConst(records))
        changes.insert(r.widget, r.change);
    place(s, changes);
}

// Needs pressedPos to be the position of a bar. One side grows by what the other gives up, so the
// distance is first cut to the smaller of the two rooms: for a delta of 40, with 100 to grow
// before the bar and 25 to shrink after it, the bar moves 25.
void KSplitWidgetExtPrivate::moveBar(qreal delta)
{
    Q_Q(KSplitWidgetExt);
    QVector<Record> before = side(pressedPos - 1, -2);
    QVector<Record> after = side(pressedPos + 1, 2);
    auto growRoom = [](const QVector<Record> &records) {
        double room = 0;
        for (const Record &r : records)
            room += std::max(0.0, r.maximum - r.size);
        return room;
    };
    auto shrinkRoom = [](const QVector<Record> &records) {
        double room = 0;
        for (const Record &r : records)
            room += std::max(0.0, r.size - r.minimum);
        return room;
    };
    const bool right = delta > 0;
    double magnitude = std::fabs(delta);
    magnitude = std::min(magnitude, right ? growRoom(before) : shrinkRoom(before));
    magnitude = std::min(magnitude, right ? shrinkRoom(after) : growRoom(after));
    const int amount = int(right ? magnitude : -magnitude);
    giveNearestFirst(before, amount);
    giveNearestFirst(after, -amount);

    QHash<KWidget *, int> changes;
    for (const Record &r : qAsConst(before))
        changes.insert(r.widget, r.change);
    for (const Record &r : qAsConst(after))
        changes.insert(r.widget, r.change);
    place(q->size(), changes);
}

// With two widgets there are three elements, so index may be 0 or 1; the end is reached with -1.
// Null, the container itself and a widget already in the list are refused before anything changes.
int KSplitWidgetExtPrivate::insert(KWidget *item, int index)
{
    Q_Q(KSplitWidgetExt);
    if (!item || item == q || index > elements.size() / 2 || index < -1 || elements.contains(item))
        return -1;
    // The first widget needs no bar; each later one brings its own, which keeps bars and widgets
    // alternating.
    if (!elements.isEmpty()) {
        KSpliter *bar = KSpliter::create(
            q, Qt::Orientation(orientation), barCounter++, splitBarImage, splitBarSize);
        if (index == -1) {
            elements.append(bar);
            elements.append(item);
            index = elements.size() / 2;
        } else if (index == 0) {
            elements.insert(0, bar);
            elements.insert(0, item);
        } else {
            // The bar goes in ahead of its widget. Index 1 in A, bar, B gives A, new bar, new
            // widget, bar, B.
            elements.insert(2 * index - 1, bar);
            elements.insert(2 * index, item);
        }
    } else if (index == -1) {
        elements.append(item);
        index = 0;
    } else {
        elements.prepend(item);
    }
    // Placed in the container's coordinates, so it must be drawn inside it.
    if (item->parentItem() != q)
        item->setParentItem(q);
    // The preferred size is the starting size that the proportional layout then scales along with
    // the others.
    item->setGeometry(0, 0, std::fabs(item->preferredWidth()), std::fabs(item->preferredHeight()));
    // A bar being dragged at or behind the insertion point has moved by two positions, and the
    // drag must follow it.
    if (pressedPos != -1 && pressedPos >= 2 * index - 1)
        pressedPos += 2;
    if (q->isVisible())
        layoutFor(q->size());
    else
        needRelayout = true;
    return index;
}

// Expects the position of a widget. The bar before it goes too, or for the first widget the bar
// after it; a sole widget has none. The bar is deleted, while the widget is only dropped from the
// list.
void KSplitWidgetExtPrivate::removeAt(int position)
{
    Q_Q(KSplitWidgetExt);
    KWidget *item = elements.at(position);
    QObject::disconnect(item, &QObject::destroyed, q, nullptr);
    int barPos = position > 0 ? position - 1 : position + 1;
    KWidget *bar = barPos < elements.size() ? elements.at(barPos) : nullptr;
    // A drag on the bar about to be deleted must end here, or the next mouse move would use a
    // position that no longer belongs to it.
    if (bar && pressedPos == barPos) {
        dragging = false;
        pressedPos = -1;
    }
    if (pressedPos > position)
        pressedPos -= 2;
    elements.removeAt(position);
    if (bar) {
        elements.removeOne(bar);
        delete bar;
    }
    layoutFor(q->size());
}

KSplitWidgetExt::KSplitWidgetExt(QGraphicsItem *parent)
    : KWidget(*new KSplitWidgetExtPrivate, parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setDragPolicy(Nothing);
    setFlag(ItemHasNoContents, true);
}

KSplitWidgetExt::KSplitWidgetExt(Qt::Orientation orientation, QGraphicsItem *parent)
    : KWidget(*new KSplitWidgetExtPrivate, parent)
{
    Q_D(KSplitWidgetExt);
    setAcceptedMouseButtons(Qt::LeftButton);
    setDragPolicy(Nothing);
    d->orientation = orientation;
}

KSplitWidgetExt::~KSplitWidgetExt()
{
    Q_D(KSplitWidgetExt);
    // Widgets outlive the container; none of them may call back into it once it is gone.
    for (KWidget *element : qAsConst(d->elements))
        disconnect(element, &QObject::destroyed, this, nullptr);
    d->elements.clear();
}

Qt::Orientation KSplitWidgetExt::orientation() const
{
    Q_D(const KSplitWidgetExt);
    return Qt::Orientation(d->orientation);
}

// Only stores the value. Bars receive the orientation when insert() creates them, so set it before
// adding widgets.
void KSplitWidgetExt::setOrientation(Qt::Orientation orientation)
{
    Q_D(KSplitWidgetExt);
    d->orientation = orientation;
}

QString KSplitWidgetExt::splitBarImage() const
{
    Q_D(const KSplitWidgetExt);
    return d->splitBarImage;
}

void KSplitWidgetExt::setSplitBarImage(const QString &images)
{
    Q_D(KSplitWidgetExt);
    d->splitBarImage = images;
}

int KSplitWidgetExt::splitBarSize() const
{
    Q_D(const KSplitWidgetExt);
    return d->splitBarSize;
}

void KSplitWidgetExt::setSplitBarSize(int size)
{
    Q_D(KSplitWidgetExt);
    d->splitBarSize = size;
}

void KSplitWidgetExt::addItem(KWidget *item)
{
    insertItem(item, -1);
}

// The connection is made only for an accepted widget, so a refused duplicate does not get a second
// one.
void KSplitWidgetExt::insertItem(KWidget *item, int index)
{
    Q_D(KSplitWidgetExt);
    if (d->insert(item, index) != -1)
        connect(item, &QObject::destroyed, this, &KSplitWidgetExt::onItemDestroyed);
}

void KSplitWidgetExt::removeItem(KWidget *item)
{
    Q_D(KSplitWidgetExt);
    const int position = item ? d->positionOf(item) : -1;
    // An odd position is a bar, which cannot be removed on its own.
    if (position >= 0 && position % 2 == 0)
        d->removeAt(position);
}

void KSplitWidgetExt::removeItem(int index)
{
    Q_D(KSplitWidgetExt);
    const int position = 2 * index;
    if (position >= 0 && position < d->elements.size())
        d->removeAt(position);
}

KWidget *KSplitWidgetExt::itemByIndex(int index) const
{
    Q_D(const KSplitWidgetExt);
    const int position = 2 * index;
    return position >= 0 && position < d->elements.size() ? d->elements.at(position) : nullptr;
}

// A bar passed in yields the index of the widget before it, since position 3 / 2 is 1.
int KSplitWidgetExt::itemIndex(KWidget *item) const
{
    Q_D(const KSplitWidgetExt);
    const int position = d->elements.indexOf(item);
    return position < 0 ? -1 : position / 2;
}

// n widgets come with n - 1 bars: 5 elements give 3 widgets, and an empty list gives 0.
int KSplitWidgetExt::itemCount() const
{
    Q_D(const KSplitWidgetExt);
    return (d->elements.size() + 1) / 2;
}

// Here index counts bars, so it ends one short of the widgets. On failure width and height are
// left untouched.
bool KSplitWidgetExt::getSpliterPreferredSize(int index, int &width, int &height)
{
    Q_D(KSplitWidgetExt);
    const int position = 2 * index + 1;
    if (position < 1 || position >= d->elements.size())
        return false;
    const QSizeF preferred = d->elements.at(position)->preferredSize();
    width = int(preferred.width());
    height = int(preferred.height());
    return true;
}

// Takes the room from the widgets after this one first, then from those before it. To grow by 50
// when the later ones can give 20, the first step adds 20 and the second asks the earlier ones for
// the other 30. The result is true even if only part of the wish was met.
bool KSplitWidgetExt::setItemPrefferredSize(KWidget *item, double size)
{
    Q_D(KSplitWidgetExt);
    const int position = d->elements.indexOf(item);
    if (position < 0 || position % 2 != 0)
        return false;
    const KSplitWidgetExtPrivate::Record own = d->recordFor(item);
    const double target
        = size > own.size ? std::min(size, own.maximum) : std::max(size, own.minimum);
    const int wanted = int(target - own.size);
    if (wanted == 0)
        return false;

    QVector<KSplitWidgetExtPrivate::Record> after = d->side(position + 2, 2);
    const int takenAfter = d->giveNearestFirst(after, -wanted);
    QHash<KWidget *, int> changes;
    for (const auto &r : qAsConst(after))
        changes.insert(r.widget, r.change);
    changes.insert(item, -takenAfter);
    d->place(this->size(), changes);
    if (takenAfter == -wanted)
        return true;

    QVector<KSplitWidgetExtPrivate::Record> before = d->side(position - 2, -2);
    const int takenBefore = d->giveNearestFirst(before, -wanted - takenAfter);
    // The first place() has already put its changes into the geometry, so they must not be applied
    // again.
    changes.clear();
    for (const auto &r : qAsConst(before))
        changes.insert(r.widget, r.change);
    changes.insert(item, -takenBefore);
    d->place(this->size(), changes);
    return takenAfter + takenBefore != 0;
}

void KSplitWidgetExt::relayout()
{
    Q_D(KSplitWidgetExt);
    d->layoutFor(size());
}

void KSplitWidgetExt::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KSplitWidgetExt);
    d->layoutFor(event->newSize());
}

void KSplitWidgetExt::showEvent(QShowEvent *event)
{
    Q_D(KSplitWidgetExt);
    QGraphicsWidget::showEvent(event);
    if (d->needRelayout) {
        d->layoutFor(size());
        d->needRelayout = false;
    }
}

// Accepting the press makes the container the mouse grabber, so the moves and the release arrive
// here. A press beside the bars starts no drag.
void KSplitWidgetExt::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSplitWidgetExt);
    event->accept();
    if (d->elements.size() <= 1)
        return;
    for (int i = 1; i < d->elements.size(); i += 2) {
        KWidget *bar = d->elements.at(i);
        if (!bar->geometry().contains(event->pos()))
            continue;
        d->dragging = true;
        d->lastPos = event->pos();
        d->pressedPos = i;
        static_cast<KSpliter *>(bar)->setPressed(true);
        return;
    }
}

void KSplitWidgetExt::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KSplitWidgetExt);
    if (!d->dragging || d->pressedPos < 0)
        return;
    const QPointF pos = event->pos();
    const QRectF bar = d->elements.at(d->pressedPos)->geometry();
    const bool row = d->horizontal();
    const qreal pointer = row ? pos.x() : pos.y();
    // With a bar at 100 to 103 stopped at its lower limit, a pointer returning from 60 to 80 has a
    // positive delta but is still short of 100, so the bar waits.
    const qreal delta = pointer - (row ? d->lastPos.x() : d->lastPos.y());
    // After the bar stopped at a limit it follows again only once the pointer is back on its
    // far side.
    if ((delta > 0 && pointer > (row ? bar.left() : bar.top()))
        || (delta < 0 && pointer < (row ? bar.right() : bar.bottom())))
        d->moveBar(delta);
    // Sends the position in elements, so the bars report 1, 3, 5, and does so even when the bar
    // did not move.
    Q_EMIT splited(d->pressedPos, pos);
    d->lastPos = pos;
}

void KSplitWidgetExt::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    Q_D(KSplitWidgetExt);
    d->dragging = false;
    // The pressed bar may have been removed during the drag, which leaves pressedPos at -1.
    if (d->pressedPos > 0 && d->pressedPos < d->elements.size())
        static_cast<KSpliter *>(d->elements.at(d->pressedPos))->setPressed(false);
    d->pressedPos = -1;
}

void KSplitWidgetExt::onItemDestroyed(QObject *obj)
{
    Q_D(KSplitWidgetExt);
    const int position = d->positionOf(obj);
    if (position >= 0 && position % 2 == 0)
        d->removeAt(position);
}
