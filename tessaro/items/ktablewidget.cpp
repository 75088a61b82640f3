/*
 * Places its widgets from left to right at their fixed sizes and starts a new row when the width
 * runs out, much like words in a text. Adding, removing and changing margins or spacing only alter
 * the stored state; doLayout() does the arranging, called from updateLayout(), calcMinimumHeight()
 * and the resize event. After a batch of changes the caller has to ask for a layout.
 */
#include "ktablewidget.h"
#include "ktablewidget_p.h"

#include <QtWidgets/QGraphicsSceneResizeEvent>

#include <algorithm>

KTableWidget::KTableWidget(QGraphicsItem *parent)
    : KWidget(*new KTableWidgetPrivate, parent)
{
}

// The destroyed handlers capture the private data, so they are disconnected before it goes away.
KTableWidget::~KTableWidget()
{
    Q_D(KTableWidget);
    for (KWidget *item : qAsConst(d->items))
        disconnect(item, &QObject::destroyed, this, nullptr);
}

QMargins KTableWidget::margins() const
{
    Q_D(const KTableWidget);
    return d->margins;
}

void KTableWidget::setMargins(const QMargins &margins)
{
    Q_D(KTableWidget);
    d->margins = margins;
}

QSizeF KTableWidget::spacing() const
{
    Q_D(const KTableWidget);
    return d->spacing;
}

void KTableWidget::setSpacing(const QSizeF &spacing)
{
    Q_D(KTableWidget);
    d->spacing = spacing;
}

qreal KTableWidget::hspacing() const
{
    Q_D(const KTableWidget);
    return d->spacing.width();
}

void KTableWidget::setHSpacing(qreal spacing)
{
    Q_D(KTableWidget);
    d->spacing.setWidth(spacing);
}

qreal KTableWidget::vspacing() const
{
    Q_D(const KTableWidget);
    return d->spacing.height();
}

void KTableWidget::setVSpacing(qreal spacing)
{
    Q_D(KTableWidget);
    d->spacing.setHeight(spacing);
}

// Null and widgets already in the list are ignored, so each widget has one entry and one
// connection.
void KTableWidget::addItem(KWidget *item)
{
    Q_D(KTableWidget);
    if (!item || d->items.contains(item))
        return;
    addGraphicsItem(item);
    addObjectItem(item);
    d->items.append(item);
    // A deleted widget leaves the list; nothing else is cast or touched while it dies.
    connect(item, &QObject::destroyed, this, [d](QObject *object) {
        d->items.removeIf([object](KWidget *w) { return static_cast<QObject *>(w) == object; });
    });
}

void KTableWidget::removeItem(KWidget *item)
{
    Q_D(KTableWidget);
    if (!item)
        return;
    removeGraphicsItem(item);
    removeObjectItem(item);
    if (d->items.removeAll(item) > 0)
        disconnect(item, &QObject::destroyed, this, nullptr);
}

// Deletes the widgets, so pointers to them held elsewhere become invalid. The list is emptied
// first and a copy is walked, so no deletion can alter the list being iterated.
void KTableWidget::removeAll()
{
    Q_D(KTableWidget);
    const QList<KWidget *> doomed = d->items;
    d->items.clear();
    for (KWidget *item : doomed) {
        disconnect(item, &QObject::destroyed, this, nullptr);
        delete item;
    }
}

int KTableWidget::itemCount() const
{
    Q_D(const KTableWidget);
    return d->items.size();
}

void KTableWidget::updateLayout()
{
    doLayout(true);
}

// With apply false the rows are only measured and no widget moves. The result depends on the
// current width, leaves out the margins and drops any fraction.
int KTableWidget::calcMinimumHeight(bool apply)
{
    Q_D(KTableWidget);
    doLayout(apply);
    return int(d->contentHeight);
}

// In an area 100 wide with spacing 10, widgets of 40x20, 40x30 and 40x20 go to x 0 and 50; the
// third would end at 140 and wraps to y 40, below the tallest of its row. The content height is 30
// + 10 + 20 = 60, with no spacing after the last row.
void KTableWidget::doLayout(bool apply)
{
    Q_D(KTableWidget);
    const QRectF area = rect().adjusted(
        d->margins.left(), d->margins.top(), -d->margins.right(), -d->margins.bottom());
    double contentHeight = 0;
    qreal rowHeight = 0;
    QPointF position = area.topLeft();
    bool first = true;
    for (KWidget *item : qAsConst(d->items)) {
        const QSizeF s = item->fixSize();
        // A widget that would end exactly at the right edge also wraps; the first never does.
        if (!first && position.x() + s.width() >= area.right()) {
            position.setX(area.left());
            position.ry() += rowHeight + d->spacing.height();
            contentHeight += rowHeight + d->spacing.height();
            rowHeight = 0;
        }
        first = false;
        if (apply)
            item->setGeometry(QRectF(position, s));
        position.rx() += s.width() + d->spacing.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    d->contentHeight = contentHeight + rowHeight;
}

// The type is fixed and the setter ignores its argument, as doLayout() does the arranging.
KWidget::LayoutType KTableWidget::layoutType() const
{
    return None;
}

void KTableWidget::setLayoutType(LayoutType) { }

// A new width can change where the rows break, so the positions are worked out again.
void KTableWidget::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    QGraphicsWidget::resizeEvent(event);
    doLayout(true);
}
