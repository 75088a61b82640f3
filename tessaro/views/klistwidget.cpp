/*
 * Shows a model's rows with widgets for just the visible ones, so that their number does not grow
 * with the model. Model signals correct selectIndex and start a zero timer, which event() turns
 * into a layout; when the row count or the size changed, resetAreas fits the scroll bar first.
 * doLayout finds the visible range from scrollValue, keeps widgets that stay on their row, reuses
 * the others and hands the surplus to retire. The selected row has a height of its own, so a
 * change of selection can move the rows below it.
 */
#include "klistwidget.h"
#include "klistwidget_p.h"

#include "kabstractlistmodel.h"
#include "klistitemcreator.h"
#include "kscrollbar.h"
#include "kviewrows_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <vector>

namespace {

// Widgets beyond this many per layout are deleted rather than pooled.
const int pooledPerLayout = 3;

// Ranges shorter than this are walked row by row.
const int blockStepThreshold = 30;
const int blocksPerLevel = 10;

} // namespace

KListWidgetPrivate::KListWidgetPrivate() = default;

KListWidgetPrivate::~KListWidgetPrivate()
{
    delete itemCreator;
    itemCreator = nullptr;
}

// Needs q, so the KListWidget constructor calls it once the base class is built.
void KListWidgetPrivate::init()
{
    Q_Q(KListWidget);
    q->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    q->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    itemCreator = new KListItemCreatorT<KListItem>;
}

// Returns the previous model without deleting it, so its owner stays responsible for it. Null is
// accepted and leaves an empty list.
KAbstractListModel *KListWidgetPrivate::setModel(KAbstractListModel *newModel)
{
    Q_Q(KListWidget);
    KAbstractListModel *previous = model;
    if (previous)
        QObject::disconnect(previous, nullptr, q, nullptr);
    model = newModel;
    if (newModel) {
        QObject::connect(
            newModel, &KAbstractListModel::itemsInserted, q, &KListWidget::on_model_itemsInserted);
        QObject::connect(
            newModel, &KAbstractListModel::itemsRemoved, q, &KListWidget::on_model_itemsRemoved);
        QObject::connect(
            newModel, &KAbstractListModel::itemsMoved, q, &KListWidget::on_model_itemsMoved);
        QObject::connect(
            newModel, &KAbstractListModel::itemsChanged, q, &KListWidget::on_model_itemsChanged);
        QObject::connect(
            newModel, &KAbstractListModel::modelReset, q, &KListWidget::on_model_modelReset);
        // A model deleted under the view leaves an empty list rather than stale rows.
        QObject::connect(newModel, &QObject::destroyed, q, [this] { modelReset(); });
    }
    // The rows of the old model mean nothing for the new one.
    selectIndex = -1;
    firstIndex = 0;
    rebindLive = true;
    areaTimer.stop();
    resetAreas();
    return previous;
}

// A zero timer runs when control is back in the event loop, so several changes in a row end in one
// layout.
void KListWidgetPrivate::updateLayout()
{
    layoutTimer.start(0, q_func());
}

// For changes of the row count or the widget's size, which affect the scroll bar too; the layout
// follows from resetAreas.
void KListWidgetPrivate::updateArea()
{
    areaTimer.start(0, q_func());
}

void KListWidgetPrivate::itemsInserted(int index, int n)
{
    if (n <= 0)
        return;
    // With row 4 selected, 2 rows inserted at 4 push it to 6, while an insert at 5 leaves it at 4.
    if (selectIndex >= index)
        selectIndex += n;
    rebindLive = true;
    updateArea();
}

void KListWidgetPrivate::itemsRemoved(int index, int n)
{
    if (n <= 0)
        return;
    // With row 5 selected, removing 2 rows from 3 makes it 3. With row 4 selected, the same
    // removal takes the row itself, and the selection is dropped without indexChanged.
    if (selectIndex >= index + n)
        selectIndex -= n;
    else if (selectIndex >= index)
        selectIndex = -1;
    rebindLive = true;
    updateArea();
}

void KListWidgetPrivate::itemsMoved(int from, int to, int n)
{
    if (n <= 0 || from == to)
        return;
    // to is where the first moved row now stands.
    if (selectIndex >= from && selectIndex < from + n) {
        // Moving 2 rows from 2 to 5 takes a selected row 3 to 5 + (3 - 2) = 6.
        selectIndex = to + (selectIndex - from);
    } else if (selectIndex >= 0) {
        // For a row outside the block, the block is first taken out and then put back. Moving 2
        // rows from 5 to 1 with row 3 selected: 3 lies before the block and stays 3, then it is
        // past 1 and becomes 5.
        int shifted = selectIndex >= from + n ? selectIndex - n : selectIndex;
        if (shifted >= to)
            shifted += n;
        selectIndex = shifted;
    }
    rebindLive = true;
    updateArea();
}

// Only rows with a widget need new content; the others read their data when they are bound.
// Heights do not depend on the data, so no layout is started.
void KListWidgetPrivate::itemsChanged(int index, int n, const QList<Qt::ItemDataRole> &)
{
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (it.key() >= index && it.key() < index + n && it.value())
            it.value()->resetIndex(it.key());
    }
}

void KListWidgetPrivate::modelReset()
{
    selectIndex = -1;
    firstIndex = 0;
    rebindLive = true;
    updateArea();
}

int KListWidgetPrivate::rowCount() const
{
    return model ? model->count() : 0;
}

int KListWidgetPrivate::rowHeight(int index) const
{
    return index == selectIndex ? selectedItemHeight : itemHeight;
}

// Worked out without a walk over the rows, as only the selected one can differ: 10 rows of 20 with
// a selected height of 30 make 10 * 20 + 10 = 210.
double KListWidgetPrivate::itemsHeight() const
{
    const int n = rowCount();
    double total = double(n) * itemHeight;
    if (selectIndex >= 0 && selectIndex < n)
        total += selectedItemHeight - itemHeight;
    return total;
}

double KListWidgetPrivate::maxScrollValue() const
{
    return itemsHeight() - contentRect.height() + hiddenBottom;
}

// Finds the first row that ends below the top of the content area. y comes in as the top of row
// from and leaves as the top of first, so the two must advance together. Long ranges are narrowed
// in blocks: with 1000 rows of 20, a top of 0 and y at -5050, blocks of 100 lead to row 200,
// blocks of 10 to row 250, and the walk by row ends at 252 with y at -10.
void KListWidgetPrivate::calcLayoutFirstItem(int &first, double &y, int from, int to)
{
    const double top = contentRect.top();
    const int n = rowCount();
    while (to - from >= blockStepThreshold) {
        // Rounded up, so that ten blocks cover the whole range: 95 rows give a step of 10, and the
        // last block is cut to the row count below.
        const int step = (to - from + 9) / 10;
        int advanced = 0;
        for (; advanced < blocksPerLevel; ++advanced) {
            double blockHeight = double(step) * itemHeight;
            // One row in this block has the selected height; without the correction the rows after
            // it would be placed wrongly.
            if (selectIndex >= from && selectIndex < from + step)
                blockHeight += selectedItemHeight - itemHeight;
            if (top < y + blockHeight)
                break;
            y += blockHeight;
            from += step;
        }
        if (advanced == blocksPerLevel)
            return;
        to = qMin(from + step, n);
    }
    for (int i = from; i < to; ++i) {
        if (top < y + rowHeight(i)) {
            first = i;
            return;
        }
        y += rowHeight(i);
    }
}

void KListWidgetPrivate::resetAreas()
{
    Q_Q(KListWidget);
    const auto connectBar = [q](KScrollBar *bar) {
        QObject::connect(bar, &KScrollBar::valueChanged, q, &KListWidget::on_scroll_valueChanged);
    };
    KViewRows::fitVerticalBar(q, vscroll, connectBar, qint64(itemsHeight()), itemHeight,
        scrollBarReserve, hiddenBottom, contentRect, scrollBarRect, scrollValue);
    doLayout();
}

void KListWidgetPrivate::doLayout()
{
    Q_Q(KListWidget);
    const int n = rowCount();
    QHash<int, QPointer<KListItem>> old;
    // items is emptied first; placeRow fills it again, so afterwards it holds just the rows of
    // this layout.
    old.swap(items);
    const bool rebind = rebindLive;
    rebindLive = false;
    QList<QPointer<KListItem>> spare;
    if (n == 0) {
        firstIndex = 0;
        for (const auto &item : std::as_const(old))
            spare.append(item);
        retire(spare);
        return;
    }

    double y = -scrollValue;
    int first = 0;
    calcLayoutFirstItem(first, y, 0, n);
    const double firstTop = y;
    const double bottom = contentRect.bottom();
    int last = n - 1;
    for (int i = first; i < n; ++i) {
        // A row that ends exactly at the bottom does not count as the last: with a bottom of 100
        // and rows of 20 from 0, row 4 ends at 100, so row 5 is still bound.
        if (bottom < y + rowHeight(i)) {
            last = i;
            break;
        }
        y += rowHeight(i);
    }
    firstIndex = first;

    // Widgets that stay on their row keep their content unless the rows changed under them.
    std::vector<bool> placed(size_t(last - first + 1), false);
    y = firstTop;
    // take removes the widget from old, so what remains there afterwards belongs to rows that left
    // the view and can be reused.
    for (int i = first; i <= last && !old.isEmpty(); ++i) {
        const QPointer<KListItem> item = old.take(i);
        if (!item) {
            y += rowHeight(i);
            continue;
        }
        if (rebind)
            item->resetIndex(i);
        placeRow(item, i, y);
        placed[size_t(i - first)] = true;
    }

    for (const auto &item : std::as_const(old)) {
        if (item)
            spare.append(item);
    }
    y = firstTop;
    for (int i = first; i <= last; ++i) {
        if (placed[size_t(i - first)]) {
            y += rowHeight(i);
            continue;
        }
        KListItem *item = spare.isEmpty() ? itemCreator->create(q) : spare.takeFirst().data();
        if (!item) {
            // Without a widget the row stays blank, but y still moves on, so the rows after it
            // keep their places.
            y += rowHeight(i);
            continue;
        }
        // A reused widget still carries another row's data, so it is bound anew whatever rebind
        // says.
        item->resetIndex(i);
        placeRow(item, i, y);
    }
    retire(spare);
}

// Moves y on by the row's height, so calls must follow the row order, and enters the widget in
// items. Selection is tested before hover, so the selected row keeps its background under the
// mouse.
void KListWidgetPrivate::placeRow(KListItem *item, int index, double &y)
{
    const QRectF rect(contentRect.left(), y, contentRect.width(), rowHeight(index));
    y += rect.height();
    item->setMargins(itemMargins);
    // The fixed size first, so that the old one does not clamp the new geometry.
    if (item->fixSize() != rect.size())
        item->setFixSize(rect.size());
    item->setGeometry(rect);
    if (index == selectIndex)
        item->setSelected(selectedBackground);
    else if (item->isUnderMouse())
        item->setHovered(hoveredBackground);
    else
        item->setUnselected(unselectBackground);
    item->show();
    items.insert(index, item);
}

void KListWidgetPrivate::retire(const QList<QPointer<KListItem>> &surplus)
{
    KViewRows::retire(surplus, itemCreator, pooledPerLayout);
}

KListItem *KListWidgetPrivate::liveRowAt(const QPointF &pos) const
{
    return KViewRows::rowAt(items, pos);
}

// A press beside the rows sends clicked; one on the selected row sends just itemClicked; one on
// another row selects it and sends indexChanged before itemClicked.
void KListWidgetPrivate::doMousePress(QGraphicsSceneMouseEvent *event)
{
    Q_Q(KListWidget);
    const Qt::MouseButton button = event->button();
    KListItem *pressed = liveRowAt(event->pos());
    if (!pressed) {
        emit q->clicked(button);
        return;
    }
    const int index = pressed->index();
    if (index == selectIndex) {
        emit q->itemClicked(index, button);
        return;
    }
    if (KListItem *previous = items.value(selectIndex))
        previous->setUnselected(unselectBackground);
    selectIndex = index;
    pressed->setSelected(selectedBackground);
    emit q->indexChanged(index);
    emit q->itemClicked(index, button);
    // Equal heights leave the rows where they are, and both backgrounds are already set; a layout
    // is needed only when the rows below shift.
    if (itemHeight != selectedItemHeight)
        updateLayout();
}

void KListWidgetPrivate::doMouseRelease(QGraphicsSceneMouseEvent *) { }

void KListWidgetPrivate::doMouseDbClick(QGraphicsSceneMouseEvent *event)
{
    Q_Q(KListWidget);
    if (KListItem *row = liveRowAt(event->pos()))
        emit q->itemDbClicked(row->index(), event->button());
}

void KListWidgetPrivate::doMouseWheel(QGraphicsSceneWheelEvent *event)
{
    if (vscroll)
        vscroll->handleMouseWheelEvent(event);
}

// Compares the whole text, case included; the first of several equal rows wins, and -1 means none.
// Without a model the row count is 0, so model is not touched.
int KListWidgetPrivate::findOneIndexByText(const QString &text) const
{
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        if (model->data(i).value(Qt::DisplayRole).toString() == text)
            return i;
    }
    return -1;
}

QList<int> KListWidgetPrivate::findAllIndexByText(const QString &text) const
{
    QList<int> found;
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        if (model->data(i).value(Qt::DisplayRole).toString() == text)
            found.append(i);
    }
    return found;
}

// Reaches only rows that have a widget: for a row out of view it returns false and leaves out as
// it was.
bool KListWidgetPrivate::tryToSetAction(int index, int action, const QVariant &in, QVariant &out)
{
    KListItem *item = items.value(index);
    return item && item->setAction(action, in, out);
}

// --- KListWidget

KListWidget::KListWidget(QGraphicsItem *parent)
    : KListWidget(*new KListWidgetPrivate, parent)
{
}

KListWidget::KListWidget(KListWidgetPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    Q_D(KListWidget);
    d->init();
}

KListWidget::~KListWidget() = default;

KAbstractListModel *KListWidget::setModel(KAbstractListModel *model)
{
    Q_D(KListWidget);
    return d->setModel(model);
}

KAbstractListModel *KListWidget::model() const
{
    Q_D(const KListWidget);
    return d->model;
}

int KListWidget::count() const
{
    Q_D(const KListWidget);
    return d->rowCount();
}

QMap<Qt::ItemDataRole, QVariant> KListWidget::itemData(int index) const
{
    Q_D(const KListWidget);
    return d->model ? d->model->data(index) : QMap<Qt::ItemDataRole, QVariant>();
}

int KListWidget::itemsHeight() const
{
    Q_D(const KListWidget);
    return int(d->itemsHeight());
}

int KListWidget::selectIndex() const
{
    Q_D(const KListWidget);
    return d->selectIndex;
}

// Ignores an index outside the rows, including -1, so clearSelected is the way to drop the
// selection. The layout is only scheduled here, so directly connected receivers of indexChanged
// run before the rows are redrawn.
void KListWidget::setSelectIndex(int index)
{
    Q_D(KListWidget);
    if (index < 0 || index >= d->rowCount() || index == d->selectIndex)
        return;
    d->selectIndex = index;
    d->updateLayout();
    emit indexChanged(index);
}

void KListWidget::clearSelected()
{
    Q_D(KListWidget);
    d->selectIndex = -1;
    d->updateLayout();
}

// Stored only: no layout is started here, so the new heights wait for the next one. The same holds
// for the margins, backgrounds and hidden area set below.
void KListWidget::setItemHeight(int height, int selectedHeight)
{
    Q_D(KListWidget);
    d->itemHeight = height;
    d->selectedItemHeight = selectedHeight;
}

QMargins KListWidget::itemMargins() const
{
    Q_D(const KListWidget);
    return d->itemMargins;
}

void KListWidget::setItemMargins(const QMargins &margins)
{
    Q_D(KListWidget);
    d->itemMargins = margins;
}

void KListWidget::setItemBackgroundVariant(
    const QVariant &unselect, const QVariant &selected, const QVariant &hovered)
{
    Q_D(KListWidget);
    d->unselectBackground = unselect;
    d->selectedBackground = selected;
    d->hoveredBackground = hovered;
}

QVariant KListWidget::itemUnselectBackgroundVariant() const
{
    Q_D(const KListWidget);
    return d->unselectBackground;
}

QVariant KListWidget::itemSelectedBackgroundVariant() const
{
    Q_D(const KListWidget);
    return d->selectedBackground;
}

QVariant KListWidget::itemHoveredBackgroundVariant() const
{
    Q_D(const KListWidget);
    return d->hoveredBackground;
}

void KListWidget::setItemCustomVariant(const QVariant &value)
{
    Q_D(KListWidget);
    d->customVariant = value;
}

QVariant KListWidget::itemCustomVariant() const
{
    Q_D(const KListWidget);
    return d->customVariant;
}

void KListWidget::setContentHiddenArea(int top, int bottom)
{
    Q_D(KListWidget);
    d->hiddenTop = qMax(top, 0);
    d->hiddenBottom = qMax(bottom, 0);
}

QObject *KListWidget::verticalScrollBar() const
{
    Q_D(const KListWidget);
    return d->vscroll.data();
}

// Takes ownership and deletes the creator it replaces. The same creator is ignored, since deleting
// it would leave the list with a dangling pointer. Rows already in place are not rebuilt, so set
// it before rows are shown.
void KListWidget::setItemCreator(KListItemCreator *creator)
{
    Q_D(KListWidget);
    if (!creator || creator == d->itemCreator)
        return;
    delete d->itemCreator;
    d->itemCreator = creator;
}

int KListWidget::findOneIndexByText(const QString &text) const
{
    Q_D(const KListWidget);
    return d->findOneIndexByText(text);
}

int KListWidget::indexOfText(const QString &text) const
{
    return findOneIndexByText(text);
}

QList<int> KListWidget::findAllIndexByText(const QString &text) const
{
    Q_D(const KListWidget);
    return d->findAllIndexByText(text);
}

bool KListWidget::tryToSetAction(int index, int action, const QVariant &in, QVariant &out)
{
    Q_D(KListWidget);
    return d->tryToSetAction(index, action, in, out);
}

void KListWidget::construct() { }

bool KListWidget::event(QEvent *event)
{
    Q_D(KListWidget);
    switch (event->type()) {
    // Tells the two timers apart by id. Each is stopped first, since a zero timer would otherwise
    // fire again and again.
    case QEvent::Timer: {
        const int id = static_cast<QTimerEvent *>(event)->timerId();
        if (id == d->layoutTimer.timerId()) {
            d->layoutTimer.stop();
            d->doLayout();
            return true;
        }
        if (id == d->areaTimer.timerId()) {
            d->areaTimer.stop();
            // The areas end in a layout, which a pending layout timer would only repeat.
            d->layoutTimer.stop();
            d->resetAreas();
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
        const QPointer<KListWidget> alive(this);
        d->doMousePress(static_cast<QGraphicsSceneMouseEvent *>(event));
        if (!alive)
            return true;
        break;
    }
    case QEvent::GraphicsSceneMouseRelease:
        d->doMouseRelease(static_cast<QGraphicsSceneMouseEvent *>(event));
        break;
    case QEvent::GraphicsSceneMouseDoubleClick: {
        const QPointer<KListWidget> alive(this);
        d->doMouseDbClick(static_cast<QGraphicsSceneMouseEvent *>(event));
        if (!alive)
            return true;
        break;
    }
    case QEvent::GraphicsSceneWheel:
        // A list whose rows fit does not scroll; the wheel goes on to what lies below.
        if (d->vscroll && d->vscroll->isVisible()) {
            d->doMouseWheel(static_cast<QGraphicsSceneWheelEvent *>(event));
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return KWidget::event(event);
}

// A press stays accepted, so that the widget becomes the mouse grabber and the release and
// the double click reach it.
void KListWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

void KListWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

// Cut to whole pixels. Scrolling changes neither the row count nor the size, so a plain layout is
// enough.
void KListWidget::on_scroll_valueChanged(qreal val)
{
    Q_D(KListWidget);
    d->scrollValue = int(val);
    d->updateLayout();
}

void KListWidget::on_model_itemsInserted(int idx, int n)
{
    Q_D(KListWidget);
    d->itemsInserted(idx, n);
}

void KListWidget::on_model_itemsRemoved(int idx, int n)
{
    Q_D(KListWidget);
    d->itemsRemoved(idx, n);
}

void KListWidget::on_model_itemsMoved(int from, int to, int n)
{
    Q_D(KListWidget);
    d->itemsMoved(from, to, n);
}

void KListWidget::on_model_itemsChanged(int idx, int n, QList<Qt::ItemDataRole> roles)
{
    Q_D(KListWidget);
    d->itemsChanged(idx, n, roles);
}

void KListWidget::on_model_modelReset()
{
    Q_D(KListWidget);
    d->modelReset();
}
