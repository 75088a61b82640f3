/*
 * Places items from left to right and wraps them into rows, changing their positions but keeping
 * the sizes they already have. doLayout() serves both placing and measuring: setGeometry() and
 * updateGeometry() let it move the items, while heightForWidth() only takes the height it returns.
 * The list holds plain pointers and the layout does not delete the items, so adding and removing
 * must keep the list and each item's parent pointer in step.
 */
#include "qgraphicsflowlayout.h"
#include "qgraphicsflowlayout_p.h"

#include <QtWidgets/QWidget>

#include <cmath>

QGraphicsFlowLayout::QGraphicsFlowLayout(QGraphicsLayoutItem *parent)
    : QGraphicsLayout(parent)
    , d_flow(new QGraphicsFlowLayoutPrivate)
{
    // No margins until asked for, rather than the style's.
    QGraphicsLayout::setContentsMargins(0, 0, 0, 0);
}

QGraphicsFlowLayout::~QGraphicsFlowLayout()
{
    Q_D(QGraphicsFlowLayout);
    for (QGraphicsLayoutItem *item : std::as_const(d->items)) {
        // Clears the pointer so that a surviving item does not refer to a destroyed layout; an
        // item that has another parent by now is left alone.
        if (item->parentLayoutItem() == this)
            item->setParentLayoutItem(nullptr);
    }
}

void QGraphicsFlowLayout::addItem(QGraphicsLayoutItem *item)
{
    Q_D(QGraphicsFlowLayout);
    // Refusing an item already listed keeps it from being placed twice.
    if (!item || d->items.lastIndexOf(item) >= 0)
        return;
    // Makes the item tell this layout when it is destroyed, so the list never dangles.
    addChildLayoutItem(item);
    d->items.append(item);
}

void QGraphicsFlowLayout::removeItem(QGraphicsLayoutItem *item)
{
    Q_D(QGraphicsFlowLayout);
    // indexOf() gives -1 for an unknown item, which removeAt() ignores.
    removeAt(int(d->items.indexOf(item)));
}

void QGraphicsFlowLayout::removeAt(int index)
{
    Q_D(QGraphicsFlowLayout);
    if (index < 0 || index >= d->items.size())
        return;
    QGraphicsLayoutItem *item = d->items.takeAt(index);
    if (item->parentLayoutItem() == this)
        item->setParentLayoutItem(nullptr);
}

int QGraphicsFlowLayout::count() const
{
    Q_D(const QGraphicsFlowLayout);
    return int(d->items.size());
}

QGraphicsLayoutItem *QGraphicsFlowLayout::itemAt(int index) const
{
    Q_D(const QGraphicsFlowLayout);
    return index >= 0 && index < d->items.size() ? d->items.at(index) : nullptr;
}

// Keeps whole pixels, so 7.9 is stored as 7; a negative value is stored but read back as 0 by
// spacing().
void QGraphicsFlowLayout::setSpacing(bool vertical, qreal spacing)
{
    Q_D(QGraphicsFlowLayout);
    (vertical ? d->verticalSpacing : d->horizontalSpacing) = int(spacing);
}

qreal QGraphicsFlowLayout::spacing(bool vertical) const
{
    Q_D(const QGraphicsFlowLayout);
    const int value = vertical ? d->verticalSpacing : d->horizontalSpacing;
    return value > 0 ? value : 0;
}

void QGraphicsFlowLayout::setContentsMargins(const QMargins &margins)
{
    QGraphicsLayout::setContentsMargins(
        margins.left(), margins.top(), margins.right(), margins.bottom());
}

void QGraphicsFlowLayout::getContentsMargins(
    qreal *left, qreal *top, qreal *right, qreal *bottom) const
{
    QGraphicsLayout::getContentsMargins(left, top, right, bottom);
}

void QGraphicsFlowLayout::setGeometry(const QRectF &rect)
{
    QGraphicsLayout::setGeometry(rect);
    // Uses geometry() rather than rect, because the base class may have bounded the size by the
    // layout's minimum and maximum.
    doLayout(geometry(), false);
}

void QGraphicsFlowLayout::updateGeometry()
{
    QGraphicsLayout::updateGeometry();
    doLayout(geometry(), false);
}

QSizeF QGraphicsFlowLayout::sizeHint(Qt::SizeHint which, const QSizeF &) const
{
    Q_D(const QGraphicsFlowLayout);
    if (which == Qt::MaximumSize)
        return QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSizeF size(-1, -1);
    // Width and height grow separately: minimum sizes of 30x10 and 20x40 give 30x40, enough for
    // any single item.
    for (const QGraphicsLayoutItem *item : d->items)
        size = size.expandedTo(item->minimumSize());
    qreal left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    return size + QSizeF(left + right, top + bottom);
}

int QGraphicsFlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm, as doLayout() never reads the bottom of the area.
    return int(doLayout(QRectF(0, 0, width, 0), true));
}

void QGraphicsFlowLayout::invalidate()
{
    QGraphicsLayout::invalidate();
}

void QGraphicsFlowLayout::widgetEvent(QEvent *event)
{
    QGraphicsLayout::widgetEvent(event);
}

qreal QGraphicsFlowLayout::doLayout(const QRectF &rect, bool measureOnly) const
{
    Q_D(const QGraphicsFlowLayout);
    qreal left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRectF area = rect.adjusted(left, top, -right, -bottom);

    qreal x = area.x();
    qreal y = area.y();
    qreal lineHeight = 0;
    for (QGraphicsLayoutItem *item : d->items) {
        const qreal sx = spacing(false);
        const qreal sy = spacing(true);
        // The current size is used, not a size hint, so items must have been sized before.
        const QSizeF size = item->geometry().size();
        qreal nextX = std::trunc(x + size.width() + sx);
        // The spacing after the item does not count against the edge. With width 100, no margins,
        // spacing 5 both ways and three 40x20 items, the first two end at 40 and 85; the third
        // would end at 130, so it moves to y = 25 and the total height is 45. The test of
        // lineHeight keeps an item wider than the area from wrapping again on a fresh row.
        if (nextX - sx > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + sy;
            nextX = std::trunc(x + size.width() + sx);
            lineHeight = 0;
        }
        if (!measureOnly)
            item->setGeometry(QRectF(QPointF(x, y), size));
        x = nextX;
        lineHeight = qMax(lineHeight, size.height());
    }
    // y already includes the top margin; taking off rect.y() turns the position into a height.
    return y + lineHeight - rect.y() + bottom;
}
