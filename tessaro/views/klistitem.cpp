/*
 * Shows one row of a list in a widget that is reused for other rows as the list scrolls. The list
 * calls resetIndex to bind it to a row: that copies the row's data from the list and calls
 * itemReset, which redraws from the copy. The list sets the background for the selected, hovered
 * and plain states during a layout, and the hover events change it between layouts.
 */
#include "klistitem.h"
#include "klistitem_p.h"

#include "kabstractlistmodel.h"
#include "kimageitem.h"
#include "klabel.h"
#include "klistwidget.h"
#include "krowcontent_p.h"

using KRowContent::applyBackground;

KListItemPrivate::~KListItemPrivate() = default;

KListItem::KListItem(KListWidget *list)
    : KListItem(*new KListItemPrivate, list)
{
}

KListItem::KListItem(KListItemPrivate &dd, KListWidget *list)
    : KWidget(dd, list)
{
    Q_D(KListItem);
    d->listView = list;
    d->model = list ? list->model() : nullptr;
    setAcceptHoverEvents(true);
}

KListItem::~KListItem() = default;

KListWidget *KListItem::listView() const
{
    Q_D(const KListItem);
    return d->listView;
}

int KListItem::index() const
{
    Q_D(const KListItem);
    return d->index;
}

bool KListItem::itemSelected() const
{
    Q_D(const KListItem);
    return d->listView && d->index == d->listView->selectIndex();
}

QString KListItem::itemText() const
{
    Q_D(const KListItem);
    return d->data.value(Qt::DisplayRole).toString();
}

QString KListItem::itemIcon() const
{
    Q_D(const KListItem);
    return d->data.value(Qt::DecorationRole).toString();
}

// Passes the value through toString, so a value with no text form comes back as an empty string;
// rowData gives the values unconverted.
QVariant KListItem::itemData(Qt::ItemDataRole role) const
{
    Q_D(const KListItem);
    return QVariant(d->data.value(role).toString());
}

QVariant KListItem::customVariant() const
{
    Q_D(const KListItem);
    return d->listView ? d->listView->itemCustomVariant() : QVariant();
}

QMap<Qt::ItemDataRole, QVariant> KListItem::rowData() const
{
    Q_D(const KListItem);
    return d->data;
}

void KListItem::itemReset()
{
    Q_D(KListItem);
    KRowContent::reset(this, d->label, d->image, itemIcon(), itemText());
}

void KListItem::setSelected(const QVariant &background)
{
    applyBackground(this, background);
}

void KListItem::setUnselected(const QVariant &background)
{
    applyBackground(this, background);
}

void KListItem::setHovered(const QVariant &background)
{
    applyBackground(this, background);
}

// False tells the caller of tryToSetAction that the action was not handled; a subclass overrides
// this to take part.
bool KListItem::setAction(int, const QVariant &, QVariant &)
{
    return false;
}

// The selected row keeps its own background under the mouse, here and in hoverLeaveEvent.
void KListItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KListItem);
    if (d->listView && d->index != d->listView->selectIndex())
        setHovered(d->listView->itemHoveredBackgroundVariant());
}

void KListItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KListItem);
    if (d->listView && d->index != d->listView->selectIndex())
        setUnselected(d->listView->itemUnselectBackgroundVariant());
}

void KListItem::resetIndex(int index)
{
    Q_D(KListItem);
    d->index = index;
    // Renewed before itemReset, which reads this copy. Without a list the row becomes empty.
    d->data = d->listView ? d->listView->itemData(index) : QMap<Qt::ItemDataRole, QVariant>();
    itemReset();
}
