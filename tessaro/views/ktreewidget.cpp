/*
 * Lays out the visible part of a tree as a flat list of equally high rows, with widgets for just
 * the rows in sight. Model signals and expansion changes schedule a rebuild of nodeList; if nodes
 * came or went, the scroll bar is fitted again and doLayout places the rows. Scrolling needs
 * doLayout alone. These three stages run from zero timers handled in event(), so several changes
 * in a row cost one pass. Rows are reused: a widget stays with its node while that is in sight,
 * then is bound to another node, and the surplus is retired.
 */
#include "ktreewidget.h"
#include "ktreewidget_p.h"

#include "kabstracttreemodel.h"
#include "kscrollbar.h"
#include "ktreeitemcreator.h"
#include "kviewrows_p.h"

#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <vector>

namespace {

// Widgets beyond this many per layout are deleted rather than pooled.
const int pooledPerLayout = 4;

// Ranges shorter than this are walked row by row.
const int blockStepThreshold = 30;
// This must match the division by 10 in calcLayoutFirstItem, so that the blocks of one level cover
// the whole range.
const int blocksPerLevel = 10;

} // namespace

// Collects the visible nodes in display order and compares them with the old list. An id found in
// remaining was there before, any other is new, and what is left in remaining at the end has gone.
// The result is true for a node that is not expanded, which is how its children stay out of the
// list.
bool TreeItemCall::visit(qint64 id, int)
{
    ids.append(id);
    if (!remaining.removeOne(id))
        added.append(id);
    return !expanded.contains(id);
}

KTreeWidgetPrivate::KTreeWidgetPrivate() = default;

// The creator belongs to the tree, whether made in init or given to setItemCreator.
KTreeWidgetPrivate::~KTreeWidgetPrivate()
{
    delete itemCreator;
    itemCreator = nullptr;
}

void KTreeWidgetPrivate::init()
{
    Q_Q(KTreeWidget);
    // The first and last rows usually stick out of the content area, and clipping cuts them off at
    // the widget's edge.
    q->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    q->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    itemCreator = new KTreeItemCreatorT<KTreeItem>;
}

// Switches the connections to the new model and returns the old one, which is not deleted here.
// Null is accepted and leads to an empty list.
KAbstractTreeModel *KTreeWidgetPrivate::setModel(KAbstractTreeModel *newModel)
{
    Q_Q(KTreeWidget);
    KAbstractTreeModel *previous = model;
    if (previous)
        QObject::disconnect(previous, nullptr, q, nullptr);
    model = newModel;
    if (newModel) {
        QObject::connect(
            newModel, &KAbstractTreeModel::itemsInserted, q, &KTreeWidget::on_model_itemsInserted);
        QObject::connect(
            newModel, &KAbstractTreeModel::itemsRemoved, q, &KTreeWidget::on_model_itemsRemoved);
        QObject::connect(
            newModel, &KAbstractTreeModel::itemsChanged, q, &KTreeWidget::on_model_itemsChanged);
        QObject::connect(
            newModel, &KAbstractTreeModel::modelReset, q, &KTreeWidget::on_model_modelReset);
    }
    // The rows follow the new model at once, as a list's do: a model that already holds
    // nodes may send no notification for a long time.
    listTimer.stop();
    // This does the work a pending list timer would have done, which is why that timer is stopped
    // first.
    makeList();
    return previous;
}

// A zero timer fires once control is back in the event loop, and starting it again while it is
// pending just restarts it. That merges bursts of changes, but the rows still show the old state
// until then.
void KTreeWidgetPrivate::updateList()
{
    listTimer.start(0, q_func());
}

void KTreeWidgetPrivate::updateLayout()
{
    layoutTimer.start(0, q_func());
}

void KTreeWidgetPrivate::updateArea()
{
    areaTimer.start(0, q_func());
}

// Without a model nothing is visited, so the whole old list is left in remaining and the layout
// that follows retires every row.
void KTreeWidgetPrivate::makeList()
{
    TreeItemCall call;
    call.remaining = nodeList;
    call.expanded = expandedNodes;
    if (model)
        model->enumTree(model->nodeRoot(), &call);
    // The new list must be in place before resetAreas, which derives the content height from its
    // size.
    nodeList = call.ids;
    if (!call.added.isEmpty() || !call.remaining.isEmpty())
        resetAreas();
}

void KTreeWidgetPrivate::resetAreas()
{
    Q_Q(KTreeWidget);
    const auto connectBar = [q](KScrollBar *bar) {
        QObject::connect(bar, &KScrollBar::valueChanged, q, &KTreeWidget::on_scroll_valueChanged);
    };
    // The bar comes before the layout because doLayout works from contentRect and scrollValue,
    // both handed over here.
    KViewRows::fitVerticalBar(q, verticalScrollBar, connectBar, itemsHeight(), itemHeight,
        scrollBarReserve, hiddenBottom, contentRect, scrollBarRect, scrollValue);
    doLayout();
}

qreal KTreeWidgetPrivate::itemsHeight() const
{
    return qreal(nodeList.size()) * itemHeight;
}

// 50 rows of 20 in a content area of 300 with 40 hidden at the bottom give 1000 - 300 + 40 = 740.
// The result is negative when the rows fit with room to spare.
qreal KTreeWidgetPrivate::maxScrollValue() const
{
    return itemsHeight() - contentRect.height() + hiddenBottom;
}

bool KTreeWidgetPrivate::isNodeVisible(qint64 id) const
{
    if (!model)
        return false;
    // Only the direct parent is checked. An expanded parent below a collapsed node also gives
    // true, which costs itemsInserted a rebuild that finds nothing new.
    const qint64 parent = model->parent(id);
    return parent == model->nodeRoot() || expandedNodes.contains(parent);
}

// Finds the first row whose lower edge lies below the top of the content area. On entry y is the
// top of row from, and it moves along with the index. Instead of testing each row, it skips whole
// blocks, a tenth of the range at a time, then searches the block it stopped in the same way.
void KTreeWidgetPrivate::calcLayoutFirstItem(int &first, double &y, int from, int to)
{
    const double top = contentRect.top();
    const int n = int(nodeList.size());
    while (to - from >= blockStepThreshold) {
        // The division rounds up so that ten steps reach the end. With 1000 rows of 20, y at -7000
        // and top at 0, blocks of 100 stop at row 300, blocks of 10 then stop at row 350, and the
        // walk below accepts 350 at y = 0.
        const int step = (to - from + 9) / 10;
        int advanced = 0;
        for (; advanced < blocksPerLevel; ++advanced) {
            if (top < y + double(step) * itemHeight)
                break;
            y += double(step) * itemHeight;
            from += step;
        }
        if (advanced == blocksPerLevel)
            return;
        to = qMin(from + step, n);
    }
    for (int i = from; i < to; ++i) {
        if (top < y + itemHeight) {
            first = i;
            return;
        }
        y += itemHeight;
    }
}

void KTreeWidgetPrivate::doLayout()
{
    Q_Q(KTreeWidget);
    const int n = int(nodeList.size());
    QHash<qint64, QPointer<KTreeItem>> old;
    // items is emptied here and filled again by placeRow, so whatever stays in old has lost its
    // place.
    old.swap(items);
    if (n == 0) {
        firstIndex = 0;
        retire(old.values());
        return;
    }

    int first = 0;
    double y = -scrollValue;
    calcLayoutFirstItem(first, y, 0, n);
    const double firstTop = y;
    const double bottom = contentRect.bottom();
    int last = n - 1;
    for (int i = first; i < n; ++i, y += itemHeight) {
        // The first row that reaches past the bottom is the last one placed. With rows of 20 from
        // y = 0 and the bottom at 90 that is row 4, which spans 80 to 100. If none reaches it, the
        // list ends in sight and last stays at n - 1.
        if (bottom < y + itemHeight) {
            last = i;
            break;
        }
    }
    firstIndex = first;

    // Widgets that still show a node in sight stay with it.
    std::vector<bool> placed(size_t(last - first + 1), false);
    y = firstTop;
    // This pass runs before any reuse; otherwise a widget could be bound to a new node while its
    // own node is still in view. Rows kept here are moved but not bound again.
    for (int i = first; i <= last && !old.isEmpty(); ++i, y += itemHeight) {
        const QPointer<KTreeItem> item = old.take(nodeList.at(i));
        // A widget deleted elsewhere leaves its row to the second pass.
        if (!item)
            continue;
        placeRow(item, nodeList.at(i), y);
        placed[size_t(i - first)] = true;
    }

    QList<QPointer<KTreeItem>> spare;
    for (const QPointer<KTreeItem> &item : std::as_const(old)) {
        if (item)
            spare.append(item);
    }
    y = firstTop;
    for (int i = first; i <= last; ++i, y += itemHeight) {
        if (placed[size_t(i - first)])
            continue;
        // Leftover widgets are used up before the creator is asked for more. If it returns null,
        // the row stays blank.
        KTreeItem *item = spare.isEmpty() ? itemCreator->create(q) : spare.takeFirst().data();
        if (!item)
            continue;
        item->resetNodeId(nodeList.at(i));
        placeRow(item, nodeList.at(i), y);
    }
    retire(spare);
}

void KTreeWidgetPrivate::placeRow(KTreeItem *item, qint64 id, double y)
{
    const QRectF rect(contentRect.left(), y, contentRect.width(), itemHeight);
    QMargins margins = itemMargins;
    // With an indentation of 20, a node at depth 2 and a left item margin of 4, the content starts
    // at 44. drawBranch and doMousePress subtract one indentation from this margin to find the
    // branch column.
    if (treeStyle & KTreeWidget::HasBranch)
        margins.setLeft(margins.left() + indentation * (model ? model->nodeDepth(id) : 0));
    item->setMargins(margins);
    // The fixed size first, so that the old one does not clamp the new geometry.
    if (item->fixSize() != rect.size())
        item->setFixSize(rect.size());
    item->setGeometry(rect);
    // Selection wins over hover, and the background is set on each layout because a reused widget
    // still carries that of its former node.
    if (id == selectedNode)
        item->setSelected(selectedBackground);
    else if (item->isUnderMouse())
        item->setHovered(hoveredBackground);
    else
        item->setUnselected(unselectBackground);
    item->show();
    item->update();
    items.insert(id, item);
}

void KTreeWidgetPrivate::retire(const QList<QPointer<KTreeItem>> &surplus)
{
    KViewRows::retire(surplus, itemCreator, pooledPerLayout);
}

KTreeItem *KTreeWidgetPrivate::liveRowAt(const QPointF &pos) const
{
    return KViewRows::rowAt(items, pos);
}

void KTreeWidgetPrivate::toggle(qint64 id)
{
    if (expandedNodes.contains(id))
        doItemCollapsed(id);
    else
        doItemExpanded(id);
}

// A press off the rows emits clicked, one in the branch column toggles the node without selecting
// it, and one elsewhere on a row selects it. Pressing the selected row again emits itemClicked but
// not indexChanged.
void KTreeWidgetPrivate::doMousePress(QGraphicsSceneMouseEvent *event)
{
    Q_Q(KTreeWidget);
    const Qt::MouseButton button = event->button();
    const QPointF pos = event->pos();
    KTreeItem *pressed = liveRowAt(pos);
    if (!pressed) {
        emit q->clicked(button);
        return;
    }
    const qint64 id = pressed->nodeId();
    if (treeStyle & KTreeWidget::HasBranch) {
        const QRectF row = pressed->geometry();
        // With a row starting at 0, a left margin of 44 and an indentation of 20, the column spans
        // 24 to 44.
        const QRectF branch(row.left() + pressed->margins().left() - indentation, row.top(),
            indentation, row.height());
        if (branch.contains(pos)) {
            toggle(id);
            return;
        }
    }
    if (id == selectedNode) {
        emit q->itemClicked(id, button);
        return;
    }
    // The old selection may be scrolled out of sight and have no widget.
    if (KTreeItem *previous = items.value(selectedNode))
        previous->setUnselected(unselectBackground);
    // The new selection is stored before the signals, so a receiver that calls selectNode gets the
    // new id.
    selectedNode = id;
    pressed->setSelected(selectedBackground);
    emit q->indexChanged(id);
    emit q->itemClicked(id, button);
}

void KTreeWidgetPrivate::doMouseRelease(QGraphicsSceneMouseEvent *) { }

void KTreeWidgetPrivate::doMouseDbClick(QGraphicsSceneMouseEvent *event)
{
    Q_Q(KTreeWidget);
    KTreeItem *row = liveRowAt(event->pos());
    if (!row)
        return;
    // A double click either toggles the node or is reported, not both.
    if (doubleClickToggles)
        toggle(row->nodeId());
    else
        emit q->itemDbClicked(row->nodeId(), event->button());
}

void KTreeWidgetPrivate::doMouseWheel(QGraphicsSceneWheelEvent *event)
{
    if (verticalScrollBar)
        verticalScrollBar->handleMouseWheelEvent(event);
}

// The signal is sent at once, while the new rows appear only after the list timer, so a receiver
// still finds the old layout.
void KTreeWidgetPrivate::doItemExpanded(qint64 id)
{
    Q_Q(KTreeWidget);
    expandedNodes.insert(id);
    updateList();
    emit q->itemExpanded(id);
}

void KTreeWidgetPrivate::doItemCollapsed(qint64 id)
{
    Q_Q(KTreeWidget);
    // Only this node's mark goes. Expanded nodes below keep theirs and open again as they were
    // when this one is expanded.
    expandedNodes.remove(id);
    updateList();
    emit q->itemCollapsed(id);
}

void KTreeWidgetPrivate::itemsInserted(const QList<qint64> &ids)
{
    if (!model)
        return;
    for (qint64 id : ids) {
        if (isNodeVisible(id)) {
            // One rebuild covers all the ids, so the first visible one ends the search.
            updateList();
            return;
        }
    }
    if (!(treeStyle & KTreeWidget::HasBranch))
        return;
    // A first child under a collapsed node only changes the parent's expand mark.
    for (qint64 id : ids) {
        const qint64 parent = model->parent(id);
        if (model->childCount(parent) != 1)
            continue;
        if (KTreeItem *row = items.value(parent))
            row->update();
    }
}

void KTreeWidgetPrivate::itemsRemoved(const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        // Ids of removed nodes must not linger as expanded or selected; -1 stands for no
        // selection.
        expandedNodes.remove(id);
        if (id == selectedNode)
            selectedNode = -1;
    }
    updateList();
}

void KTreeWidgetPrivate::itemsChanged(const QList<qint64> &, const QList<Qt::ItemDataRole> &) { }

void KTreeWidgetPrivate::modelReset()
{
    // With the list empty, every node visited by the rebuild counts as added, which forces a
    // layout even if the ids are the same as before.
    nodeList.clear();
    updateList();
    // A tree emptied by the reset visits no node, so the rebuild alone would leave the old rows.
    updateArea();
}

bool KTreeWidgetPrivate::tryToSetAction(qint64 id, int action, const QVariant &in, QVariant &out)
{
    // Only nodes in sight have a widget, so the call returns false for one that is scrolled out or
    // collapsed away.
    KTreeItem *item = items.value(id);
    return item && item->setAction(action, in, out);
}

// --- KTreeWidget

KTreeWidget::KTreeWidget(QGraphicsItem *parent)
    : KTreeWidget(*new KTreeWidgetPrivate, parent)
{
}

KTreeWidget::KTreeWidget(KTreeWidgetPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    Q_D(KTreeWidget);
    d->init();
}

KTreeWidget::~KTreeWidget() = default;

KAbstractTreeModel *KTreeWidget::model() const
{
    Q_D(const KTreeWidget);
    return d->model;
}

KAbstractTreeModel *KTreeWidget::setModel(KAbstractTreeModel *model)
{
    Q_D(KTreeWidget);
    return d->setModel(model);
}

// Takes ownership and deletes the previous creator. Null and the current creator are ignored, as
// deleting the latter would leave the tree with a dangling pointer.
void KTreeWidget::setItemCreator(KTreeItemCreator *creator)
{
    Q_D(KTreeWidget);
    if (!creator || creator == d->itemCreator)
        return;
    delete d->itemCreator;
    d->itemCreator = creator;
}

QMargins KTreeWidget::itemMargins() const
{
    Q_D(const KTreeWidget);
    return d->itemMargins;
}

// The value is only stored and no layout is scheduled. The same holds for the height, background,
// hidden area, style, indentation and branch colour setters below, so they are best called before
// the model is set.
void KTreeWidget::setItemMargins(const QMargins &margins)
{
    Q_D(KTreeWidget);
    d->itemMargins = margins;
}

void KTreeWidget::setItemHeight(int height)
{
    Q_D(KTreeWidget);
    d->itemHeight = height;
}

void KTreeWidget::setItemBackgroundVariant(
    const QVariant &unselected, const QVariant &selected, const QVariant &hovered)
{
    Q_D(KTreeWidget);
    d->unselectBackground = unselected;
    d->selectedBackground = selected;
    d->hoveredBackground = hovered;
}

QVariant KTreeWidget::itemUnselectBackgroundVariant() const
{
    Q_D(const KTreeWidget);
    return d->unselectBackground;
}

QVariant KTreeWidget::itemSelectedBackgroundVariant() const
{
    Q_D(const KTreeWidget);
    return d->selectedBackground;
}

QVariant KTreeWidget::itemHoveredBackgroundVariant() const
{
    Q_D(const KTreeWidget);
    return d->hoveredBackground;
}

void KTreeWidget::setContentHiddenArea(int top, int bottom)
{
    Q_D(KTreeWidget);
    d->hiddenTop = qMax(0, top);
    d->hiddenBottom = qMax(0, bottom);
}

QObject *KTreeWidget::verticalScrollBar() const
{
    Q_D(const KTreeWidget);
    return d->verticalScrollBar.data();
}

QVariant KTreeWidget::itemCustomVariant() const
{
    Q_D(const KTreeWidget);
    return d->customVariant;
}

void KTreeWidget::setItemCustomVariant(const QVariant &value)
{
    Q_D(KTreeWidget);
    d->customVariant = value;
}

qint64 KTreeWidget::selectNode() const
{
    Q_D(const KTreeWidget);
    return d->selectedNode;
}

void KTreeWidget::setSelectNode(qint64 nodeid)
{
    Q_D(KTreeWidget);
    // Only a node in the current list can be selected. A child whose parent was expanded a moment
    // ago is refused until the list timer has run. -1 is refused too; clearSelected is there for
    // that.
    if (nodeid == d->selectedNode || !d->nodeList.contains(nodeid))
        return;
    d->selectedNode = nodeid;
    d->updateLayout();
    emit indexChanged(nodeid);
}

void KTreeWidget::clearSelected()
{
    Q_D(KTreeWidget);
    d->selectedNode = -1;
}

int KTreeWidget::nodeDepth(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->model ? d->model->nodeDepth(nodeid) : 0;
}

KTreeWidget::TreeStyles KTreeWidget::treeStyle() const
{
    Q_D(const KTreeWidget);
    return d->treeStyle;
}

void KTreeWidget::setTreeStyle(TreeStyles style)
{
    Q_D(KTreeWidget);
    d->treeStyle = style;
}

int KTreeWidget::indentation() const
{
    Q_D(const KTreeWidget);
    return d->indentation;
}

void KTreeWidget::setIndentation(int indentation)
{
    Q_D(KTreeWidget);
    d->indentation = indentation;
}

QColor KTreeWidget::branchColor() const
{
    Q_D(const KTreeWidget);
    return d->branchColor;
}

void KTreeWidget::setBranchColor(const QColor &color)
{
    Q_D(KTreeWidget);
    d->branchColor = color;
}

bool KTreeWidget::hasChild(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->model && d->model->childCount(nodeid) > 0;
}

bool KTreeWidget::hasNextSibling(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->model && d->model->hasNextSibling(nodeid);
}

bool KTreeWidget::hasPrevSibling(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->model && d->model->hasPreviousSibling(nodeid);
}

bool KTreeWidget::doubleClickedAsCollapsedOrExpanded() const
{
    Q_D(const KTreeWidget);
    return d->doubleClickToggles;
}

void KTreeWidget::setDoubleClickedAsCollapsedOrExpanded(bool toggles)
{
    Q_D(KTreeWidget);
    d->doubleClickToggles = toggles;
}

bool KTreeWidget::hasExpanded(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->expandedNodes.contains(nodeid);
}

// Emits itemExpanded just as a click does, even if the node was already expanded.
void KTreeWidget::setExpandedNode(qint64 nodeid)
{
    Q_D(KTreeWidget);
    d->doItemExpanded(nodeid);
}

void KTreeWidget::setCollapsedNode(qint64 nodeid)
{
    Q_D(KTreeWidget);
    d->doItemCollapsed(nodeid);
}

QMap<Qt::ItemDataRole, QVariant> KTreeWidget::nodeData(qint64 nodeid) const
{
    Q_D(const KTreeWidget);
    return d->model ? d->model->data(nodeid) : QMap<Qt::ItemDataRole, QVariant>();
}

bool KTreeWidget::tryToSetAction(qint64 nodeid, int action, const QVariant &in, QVariant &out)
{
    Q_D(KTreeWidget);
    return d->tryToSetAction(nodeid, action, in, out);
}

bool KTreeWidget::event(QEvent *event)
{
    Q_D(KTreeWidget);
    switch (event->type()) {
    case QEvent::Timer: {
        const int id = static_cast<QTimerEvent *>(event)->timerId();
        // Each timer is stopped before its work, as it would fire again otherwise, and a restart
        // requested during that work must not be cancelled.
        if (id == d->layoutTimer.timerId()) {
            d->layoutTimer.stop();
            d->doLayout();
            return true;
        }
        if (id == d->areaTimer.timerId()) {
            d->areaTimer.stop();
            d->resetAreas();
            return true;
        }
        if (id == d->listTimer.timerId()) {
            d->listTimer.stop();
            d->makeList();
            return true;
        }
        break;
    }
    case QEvent::GraphicsSceneResize:
        d->updateArea();
        break;
    // Handled here, then passed on like every event, so that mouse handling at the widget
    // level (the virtual mouse handlers of subclasses) sees them too. A receiver of the
    // signals these send may delete the widget.
    case QEvent::GraphicsSceneMousePress: {
        const QPointer<KTreeWidget> alive(this);
        d->doMousePress(static_cast<QGraphicsSceneMouseEvent *>(event));
        if (!alive)
            return true;
        break;
    }
    case QEvent::GraphicsSceneMouseRelease:
        d->doMouseRelease(static_cast<QGraphicsSceneMouseEvent *>(event));
        break;
    case QEvent::GraphicsSceneMouseDoubleClick: {
        const QPointer<KTreeWidget> alive(this);
        d->doMouseDbClick(static_cast<QGraphicsSceneMouseEvent *>(event));
        if (!alive)
            return true;
        break;
    }
    case QEvent::GraphicsSceneWheel:
        d->doMouseWheel(static_cast<QGraphicsSceneWheelEvent *>(event));
        break;
    default:
        break;
    }
    return KWidget::event(event);
}

// A press stays accepted, so that the widget becomes the mouse grabber and the release and
// the double click reach it.
void KTreeWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

void KTreeWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

void KTreeWidget::on_scroll_valueChanged(qreal val)
{
    Q_D(KTreeWidget);
    // The fraction is dropped, so 12.7 scrolls to 12, and rows stay at whole pixel offsets.
    d->scrollValue = int(val);
    d->updateLayout();
}

void KTreeWidget::on_model_itemsInserted(QList<qint64> ids)
{
    Q_D(KTreeWidget);
    d->itemsInserted(ids);
}

void KTreeWidget::on_model_itemsRemoved(QList<qint64> ids)
{
    Q_D(KTreeWidget);
    d->itemsRemoved(ids);
}

void KTreeWidget::on_model_itemsChanged(QList<qint64> ids, QList<Qt::ItemDataRole> roles)
{
    Q_D(KTreeWidget);
    d->itemsChanged(ids, roles);
}

void KTreeWidget::on_model_modelReset()
{
    Q_D(KTreeWidget);
    d->modelReset();
}
