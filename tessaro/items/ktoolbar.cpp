#include "ktoolbar.h"
#include "ktoolbar_p.h"

#include <QtCore/QMetaMethod>
#include <QtWidgets/QGraphicsLinearLayout>

namespace {

QGraphicsLinearLayout *linearLayoutOf(const KWidget *widget)
{
    const int kind = widget->layoutType();
    if (kind != KWidget::VBox && kind != KWidget::HBox)
        return nullptr;
    return dynamic_cast<QGraphicsLinearLayout *>(widget->layout());
}

KWidget *widgetOf(QGraphicsLayoutItem *item)
{
    QGraphicsItem *graphics = item ? item->graphicsItem() : nullptr;
    QGraphicsObject *object = graphics ? graphics->toGraphicsObject() : nullptr;
    return qobject_cast<KWidget *>(object);
}

} // namespace

const KToolBarPrivate::ButtonRecord *KToolBarPrivate::recordOf(const KWidget *button) const
{
    for (const ButtonRecord &record : buttons) {
        if (record.button == button)
            return &record;
    }
    return nullptr;
}

KToolBar::KToolBar(QGraphicsItem *parent)
    : KWidget(*new KToolBarPrivate, parent)
{
    // The bar paints nothing itself; the flags the base classes set stay.
    setFlag(QGraphicsItem::ItemHasNoContents, true);
}

KToolBar::~KToolBar() = default;

KWidget *KToolBar::findButton(const QString &objectName) const
{
    return findChild<KWidget *>(objectName);
}

void KToolBar::construct()
{
    Q_D(KToolBar);
    KWidget::construct();
    QGraphicsLinearLayout *linear = linearLayoutOf(this);
    if (!linear)
        return;
    d->buttons.clear();
    for (int i = 0; i < linear->count(); ++i) {
        KWidget *button = widgetOf(linear->itemAt(i));
        if (!button)
            continue;
        d->buttons.append({ button, linear->itemSpacing(i), button->preferredWidth() });
        if (!button->isVisibleTo(this)) {
            button->setProperty("fixWidth", 0);
            button->setProperty("itemSpacing", 0);
        }
        connect(button, &QGraphicsObject::visibleChanged, this, &KToolBar::on_child_visibleChanged,
            Qt::UniqueConnection);
    }
    linear->activate();
}

// "Hidden" and "visible" are the button's own state inside the bar: hiding the bar or its
// window hides nothing here.
void KToolBar::hideButton(const QString &objectName)
{
    collapse(findButton(objectName));
}

void KToolBar::showButton(const QString &objectName)
{
    restore(findButton(objectName));
}

void KToolBar::collapse(KWidget *button)
{
    if (!button || !button->isVisibleTo(this))
        return;
    button->setFixWidth(0);
    button->setItemSpacing(0);
    button->hide();
    trimRightItemSpacing();
    activateLayout();
}

// Only a button recorded by construct has a place to come back to.
void KToolBar::restore(KWidget *button)
{
    Q_D(KToolBar);
    if (!button || button->isVisibleTo(this))
        return;
    const KToolBarPrivate::ButtonRecord *record = d->recordOf(button);
    if (!record)
        return;
    button->setFixWidth(record->width);
    button->show();
    trimRightItemSpacing();
    activateLayout();
}

// Every visible recorded button gets its recorded spacing back and the last visible widget
// none, so a button that stops being last regains the gap after it.
void KToolBar::trimRightItemSpacing()
{
    Q_D(KToolBar);
    const QGraphicsLayout *own = layout();
    if (!own)
        return;
    for (const KToolBarPrivate::ButtonRecord &record : d->buttons) {
        if (record.button && record.button->isVisibleTo(this))
            record.button->setItemSpacing(int(record.itemSpacing));
    }
    for (int i = own->count() - 1; i >= 0; --i) {
        KWidget *widget = widgetOf(own->itemAt(i));
        if (widget && widget->isVisibleTo(this)) {
            widget->setItemSpacing(0);
            return;
        }
    }
}

// Qt reports a visibility change after it happened, and both operations act only on a button
// in the opposite state: a child shown or hidden directly keeps its present width and spacing.
// The child itself is used, not its name, which another widget of the bar may share.
void KToolBar::on_child_visibleChanged()
{
    KWidget *child = qobject_cast<KWidget *>(sender());
    if (!child)
        return;
    if (child->isVisibleTo(this))
        restore(child);
    else
        collapse(child);
}

void KToolBar::connectSignalToSlot(const QObject *receiver)
{
    Q_D(KToolBar);
    if (!receiver)
        return;
    const QMetaObject *receiverMeta = receiver->metaObject();
    for (const KToolBarPrivate::ButtonRecord &record : d->buttons) {
        KWidget *button = record.button;
        if (!button)
            continue;
        const QByteArray slot = "on_" + button->objectName().toUtf8() + "_triggered()";
        const int slotIndex = receiverMeta->indexOfMethod(slot.constData());
        const int signalIndex = button->metaObject()->indexOfSignal("clicked()");
        if (slotIndex < 0 || signalIndex < 0)
            continue;
        QObject::connect(button, button->metaObject()->method(signalIndex), receiver,
            receiverMeta->method(slotIndex));
    }
}
