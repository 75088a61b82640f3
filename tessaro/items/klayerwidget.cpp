/*
 * Keeps a list of layer widgets in step with a placeholder's parent and size. construct moves the
 * child widgets out, adoptLayer lists each one and follows its destroyed signal, and placeLayer
 * sets its geometry; itemChange repeats the move when the placeholder changes parent. A listed
 * layer can die or be taken from the parent at any time, so dropLayer removes it, called from that
 * signal and from the event filter that watchParent puts on the parent.
 */
#include "klayerwidget.h"
#include "klayerwidget_p.h"

#include <QtCore/QChildEvent>
#include <QtWidgets/QGraphicsSceneResizeEvent>

KLayerWidget::KLayerWidget(QGraphicsItem *parent)
    : KWidget(*new KLayerWidgetPrivate, parent)
{
}

KLayerWidget::~KLayerWidget()
{
    Q_D(KLayerWidget);
    if (d->watched)
        d->watched->removeEventFilter(this);
    // Layers still inside the placeholder are destroyed by the base classes after this, when
    // dropLayer could no longer run on a complete object.
    for (KWidget *layer : qAsConst(d->layers))
        disconnect(layer, &QObject::destroyed, this, nullptr);
}

QList<KWidget *> KLayerWidget::layers() const
{
    Q_D(const KLayerWidget);
    return d->layers;
}

void KLayerWidget::addItem(KWidget *item)
{
    Q_D(KLayerWidget);
    if (bylayout()) {
        KWidget::addItem(item);
        return;
    }
    if (!item || d->layers.contains(item))
        return;
    adoptLayer(item);
    item->setGeometry(geometry());
}

void KLayerWidget::removeItem(KWidget *item)
{
    KWidget::removeItem(item);
    dropLayer(item);
}

void KLayerWidget::construct()
{
    Q_D(KLayerWidget);
    // Inside its parent's layout the placeholder keeps its children like any container.
    if (bylayout())
        return;
    QGraphicsItem *shared = parentItem();
    // Widgets built inside it may be its children as objects, as items, or both.
    QList<KWidget *> children;
    for (QObject *child : this->children()) {
        if (KWidget *widget = qobject_cast<KWidget *>(child))
            children.append(widget);
    }
    for (QGraphicsItem *item : childItems()) {
        KWidget *widget = qobject_cast<KWidget *>(item->toGraphicsObject());
        if (widget && !children.contains(widget))
            children.append(widget);
    }
    // The children were gathered first because moving a widget changes the lists they were read
    // from.
    for (KWidget *widget : qAsConst(children)) {
        if (widget->bylayout())
            continue;
        widget->setByLayout(false);
        // Without a parent item the layers stay inside, so that they are neither orphaned
        // nor leaked; they move out once the placeholder gets a parent.
        if (shared) {
            widget->setParentItem(shared);
            widget->setParent(parent());
        } else {
            widget->setParentItem(this);
            widget->setParent(this);
        }
        // A second construct must not list or connect the same widget twice.
        if (!d->layers.contains(widget))
            adoptLayer(widget);
        placeLayer(widget);
    }
    watchParent(shared);
}

bool KLayerWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The child may be in the middle of its destruction: it is compared, never touched.
    if (event->type() == QEvent::ChildRemoved)
        dropLayer(static_cast<QChildEvent *>(event)->child());
    Q_UNUSED(watched);
    return false;
}

QVariant KLayerWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    Q_D(KLayerWidget);
    if (change == ItemParentChange) {
        QGraphicsItem *newParent = value.value<QGraphicsItem *>();
        // The filter leaves the old parent before the layers do; otherwise each move would raise
        // ChildRemoved there, and dropLayer would shorten the list while the loop below walks it.
        watchParent(newParent);
        QGraphicsObject *owner = newParent ? newParent->toGraphicsObject() : nullptr;
        for (KWidget *layer : qAsConst(d->layers)) {
            if (newParent) {
                layer->setParentItem(newParent);
                layer->setParent(owner);
            } else {
                layer->setParentItem(this);
                layer->setParent(this);
            }
        }
    } else if (change == ItemParentHasChanged) {
        // Placing waits until the placeholder itself has its new parent.
        for (KWidget *layer : qAsConst(d->layers))
            placeLayer(layer);
    }
    return KWidget::itemChange(change, value);
}

void KLayerWidget::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KLayerWidget);
    QGraphicsWidget::resizeEvent(event);
    for (KWidget *layer : qAsConst(d->layers)) {
        layer->setFixSize(geometry().size());
        placeLayer(layer);
    }
}

void KLayerWidget::adoptLayer(KWidget *layer)
{
    Q_D(KLayerWidget);
    d->layers.append(layer);
    connect(layer, &QObject::destroyed, this, [this](QObject *object) { dropLayer(object); });
}

void KLayerWidget::dropLayer(const QObject *object)
{
    Q_D(KLayerWidget);
    // Objects are matched by address, and an unknown one changes nothing. Walking backwards keeps
    // the remaining indexes valid after a removal.
    for (int i = d->layers.size() - 1; i >= 0; --i) {
        if (static_cast<QObject *>(d->layers.at(i)) != object)
            continue;
        disconnect(d->layers.at(i), &QObject::destroyed, this, nullptr);
        d->layers.removeAt(i);
    }
}

void KLayerWidget::watchParent(QGraphicsItem *parent)
{
    Q_D(KLayerWidget);
    if (d->watched)
        d->watched->removeEventFilter(this);
    // A null parent, or one that is not a QGraphicsObject, leaves nothing to watch.
    d->watched = parent ? parent->toGraphicsObject() : nullptr;
    if (d->watched)
        d->watched->installEventFilter(this);
}

void KLayerWidget::placeLayer(KWidget *layer)
{
    // A placeholder at 10, 20 sized 100 by 50 gives a layer beside it that same rectangle, and a
    // layer inside it 0, 0, 100, 50.
    layer->setGeometry(layer->parentItem() == this ? rect() : geometry());
}
