/*
 * Puts a tree view and its own model behind one object, so that nodes can be added and removed by
 * calls on the widget. The calls are passed to d->model, which makes the ids and sends the signals
 * for a change; setModel in the constructor hands that model to the view. Callers keep the ids
 * that the insert calls return, since the other calls name nodes by them.
 */
#include "kcommontreewidget.h"
#include "kcommontreewidget_p.h"

#include "kcommontreemodel.h"

KCommonTreeWidgetPrivate::KCommonTreeWidgetPrivate()
    : model(new KCommonTreeModel)
{
}

KCommonTreeWidgetPrivate::~KCommonTreeWidgetPrivate()
{
    // Unhooked first, so that its end does not reach a widget being destroyed.
    QObject::disconnect(model, nullptr, q_ptr, nullptr);
    delete model;
    model = nullptr;
}

KCommonTreeWidget::KCommonTreeWidget(QGraphicsItem *parent)
    : KTreeWidget(*new KCommonTreeWidgetPrivate, parent)
{
    Q_D(KCommonTreeWidget);
    setModel(d->model);
}

KCommonTreeWidget::~KCommonTreeWidget() = default;

// Id 0, the parent to give when adding a top-level node.
qint64 KCommonTreeWidget::nodeRoot() const
{
    Q_D(const KCommonTreeWidget);
    return static_cast<KAbstractTreeModel *>(d->model)->nodeRoot();
}

// Counts the nodes at every depth, without the root.
int KCommonTreeWidget::count() const
{
    Q_D(const KCommonTreeWidget);
    return static_cast<KAbstractTreeModel *>(d->model)->count();
}

// Counts direct children; the root's id gives the number of top-level nodes, and an unknown id
// gives 0.
int KCommonTreeWidget::childCount(qint64 id) const
{
    Q_D(const KCommonTreeWidget);
    return static_cast<KAbstractTreeModel *>(d->model)->childCount(id);
}

void KCommonTreeWidget::removeNode(qint64 id)
{
    Q_D(KCommonTreeWidget);
    d->model->removeNode(id);
}

// Empties the node but keeps it. The root's id does nothing here; removeAll clears the whole tree.
void KCommonTreeWidget::removeChilds(qint64 id)
{
    Q_D(KCommonTreeWidget);
    d->model->removeChilds(id);
}

void KCommonTreeWidget::removeAll()
{
    Q_D(KCommonTreeWidget);
    d->model->removeAll();
}

// Appends after the present children. The result is the new id, or 0 when parent is neither the
// root nor a known node.
qint64 KCommonTreeWidget::addChild(qint64 parent, const QString &text)
{
    Q_D(KCommonTreeWidget);
    return d->model->addChild(parent, text);
}

qint64 KCommonTreeWidget::addChild(qint64 parent, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->addChild(parent, text, data);
}

qint64 KCommonTreeWidget::addChild(
    qint64 parent, const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->addChild(parent, icon, text, data);
}

qint64 KCommonTreeWidget::addChild(qint64 parent, const ItemData &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->addChild(parent, data);
}

// sibling must be a known node: the root has no siblings, so its id inserts nothing and gives 0,
// like an unknown id.
qint64 KCommonTreeWidget::insertAfter(qint64 sibling, const QString &text)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertAfter(sibling, text);
}

qint64 KCommonTreeWidget::insertAfter(qint64 sibling, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertAfter(sibling, text, data);
}

qint64 KCommonTreeWidget::insertAfter(
    qint64 sibling, const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertAfter(sibling, icon, text, data);
}

qint64 KCommonTreeWidget::insertAfter(qint64 sibling, const ItemData &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertAfter(sibling, data);
}

qint64 KCommonTreeWidget::insertBefore(qint64 sibling, const QString &text)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertBefore(sibling, text);
}

qint64 KCommonTreeWidget::insertBefore(qint64 sibling, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertBefore(sibling, text, data);
}

qint64 KCommonTreeWidget::insertBefore(
    qint64 sibling, const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertBefore(sibling, icon, text, data);
}

qint64 KCommonTreeWidget::insertBefore(qint64 sibling, const ItemData &data)
{
    Q_D(KCommonTreeWidget);
    return d->model->insertBefore(sibling, data);
}
