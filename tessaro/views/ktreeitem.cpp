/*
 * Shows one node of a tree as a row and paints the branch lines beside it. The tree binds a row to
 * a node through resetNodeId, which copies the node's data and rebuilds the label and icon; the
 * same widget is later bound to other nodes. Selection, expansion and sibling questions are passed
 * to the tree at the time of asking, so the row holds no copy of that state. With no tree they
 * fall back to false, an empty value or black.
 */
#include "ktreeitem.h"
#include "ktreeitem_p.h"

#include "kabstracttreemodel.h"
#include "kimageitem.h"
#include "klabel.h"
#include "krowcontent_p.h"
#include "ktreewidget.h"

#include <QtGui/QPainter>

using KRowContent::applyBackground;

KTreeItemPrivate::~KTreeItemPrivate() = default;

KTreeItem::KTreeItem(KTreeWidget *tree)
    : KWidget(*new KTreeItemPrivate, tree)
{
    Q_D(KTreeItem);
    d->treeView = tree;
    d->model = tree ? tree->model() : nullptr;
    setAcceptHoverEvents(true);
}

KTreeItem::~KTreeItem() = default;

qint64 KTreeItem::nodeId() const
{
    Q_D(const KTreeItem);
    return d->nodeId;
}

KTreeWidget *KTreeItem::treeView() const
{
    Q_D(const KTreeItem);
    return d->treeView;
}

bool KTreeItem::itemSelected() const
{
    Q_D(const KTreeItem);
    return d->treeView && d->nodeId == d->treeView->selectNode();
}

QVariant KTreeItem::customVariant() const
{
    Q_D(const KTreeItem);
    return d->treeView ? d->treeView->itemCustomVariant() : QVariant();
}

QColor KTreeItem::branchColor() const
{
    Q_D(const KTreeItem);
    return d->treeView ? d->treeView->branchColor() : QColor(Qt::black);
}

bool KTreeItem::hasChildren() const
{
    Q_D(const KTreeItem);
    return d->treeView && d->treeView->hasChild(d->nodeId);
}

// The argument is ignored; the answer is for the node bound to this row.
bool KTreeItem::hasNextSibling(qint64) const
{
    Q_D(const KTreeItem);
    return d->treeView && d->treeView->hasNextSibling(d->nodeId);
}

bool KTreeItem::hasPrevSibling(qint64) const
{
    Q_D(const KTreeItem);
    return d->treeView && d->treeView->hasPrevSibling(d->nodeId);
}

QString KTreeItem::itemIcon() const
{
    Q_D(const KTreeItem);
    return d->data.value(Qt::DecorationRole).toString();
}

QString KTreeItem::itemText() const
{
    Q_D(const KTreeItem);
    return d->data.value(Qt::DisplayRole).toString();
}

QVariant KTreeItem::itemData(Qt::ItemDataRole role) const
{
    Q_D(const KTreeItem);
    return QVariant(d->data.value(role).toString());
}

bool KTreeItem::hasExpanded() const
{
    Q_D(const KTreeItem);
    return d->treeView && d->treeView->hasExpanded(d->nodeId);
}

void KTreeItem::itemReset()
{
    Q_D(KTreeItem);
    KRowContent::reset(this, d->label, d->image, itemIcon(), itemText());
}

void KTreeItem::setSelected(const QVariant &background)
{
    applyBackground(this, background);
}

void KTreeItem::setUnselected(const QVariant &background)
{
    applyBackground(this, background);
}

void KTreeItem::setHovered(const QVariant &background)
{
    applyBackground(this, background);
}

// The base row knows no actions; false travels back through the tree's tryToSetAction.
bool KTreeItem::setAction(int, const QVariant &, QVariant &)
{
    return false;
}

void KTreeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    drawBranch(painter);
}

void KTreeItem::drawBranch(QPainter *painter)
{
    Q_D(KTreeItem);
    KTreeWidget *tree = d->treeView;
    KAbstractTreeModel *model = tree ? tree->model() : nullptr;
    if (!model || !(tree->treeStyle() & KTreeWidget::HasBranch))
        return;
    const QRectF r = rect();
    const int indent = tree->indentation();
    const int depth = model->nodeDepth(d->nodeId);
    const QColor color = tree->branchColor();
    const QBrush brush(color, Qt::Dense4Pattern);
    // placeRow adds one indentation per level to the left margin, so this is the start of the last
    // column before the content. With indentation 20, depth 2 and no other margin, the margin is
    // 40 and x0 is 20.
    const int x0 = margins().left() - indent;
    const int cy = int(r.center().y());
    const int top = int(r.top());
    const int bottom = int(r.bottom());

    if (model->childCount(d->nodeId) > 0) {
        // The vertical line runs through x0 + 4, the middle of the 8 pixel box, and leaves a gap
        // between cy - 4 and cy + 4 for it.
        painter->fillRect(x0 + 4, top, 1, (cy - 4) - top, brush);
        const QPen pen = painter->pen();
        painter->setPen(color);
        painter->drawLine(x0 + 2, cy, x0 + 6, cy);
        // The horizontal stroke alone is a minus; this one turns it into a plus while the node is
        // collapsed.
        if (!hasExpanded())
            painter->drawLine(x0 + 4, cy - 2, x0 + 4, cy + 2);
        painter->setPen(pen);
        painter->drawRect(QRect(x0, cy - 4, 8, 8));
        painter->fillRect(x0 + 8, cy, indent - 8, 1, brush);
        if (model->hasNextSibling(d->nodeId))
            painter->fillRect(x0 + 4, cy + 4, 1, bottom - cy - 4, brush);
    } else {
        painter->fillRect(x0 + 4, top, 1, cy - top, brush);
        painter->fillRect(x0 + 4, cy, indent - 8, 1, brush);
        if (model->hasNextSibling(d->nodeId))
            painter->fillRect(x0 + 4, cy, 1, bottom - cy, brush);
    }

    // The lines of the ancestors that have siblings still to come.
    qint64 ancestor = d->nodeId;
    // Each step goes one level up and one column left. In the example above x starts at 4 and the
    // loop runs once, for the parent; at depth 1 it does not run.
    int x = x0 - indent + 4;
    for (int i = 1; i < depth; ++i, x -= indent) {
        ancestor = model->parent(ancestor);
        if (model->hasNextSibling(ancestor))
            painter->fillRect(x, top, 1, int(r.height()), brush);
    }
}

void KTreeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KTreeItem);
    // The selected row keeps its own background, both here and when the pointer leaves.
    if (d->treeView && d->nodeId != d->treeView->selectNode())
        setHovered(d->treeView->itemHoveredBackgroundVariant());
}

void KTreeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KTreeItem);
    if (d->treeView && d->nodeId != d->treeView->selectNode())
        setUnselected(d->treeView->itemUnselectBackgroundVariant());
}

void KTreeItem::resetNodeId(qint64 id)
{
    Q_D(KTreeItem);
    d->nodeId = id;
    // The data is a copy taken now, and it must be in place before itemReset, which reads the icon
    // and text from it.
    d->data = d->treeView ? d->treeView->nodeData(id) : QMap<Qt::ItemDataRole, QVariant>();
    itemReset();
    update();
}
