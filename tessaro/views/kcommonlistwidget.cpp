/*
 * Puts a list view and its own text model behind one object, so that rows can be edited by calls
 * on the widget. An edit goes to d->model, and the view hears of it through the model signals that
 * setModel connects in the constructor, not from the call itself. The edits go to d->model even
 * while the view shows another model given to setModel.
 */
#include "kcommonlistwidget.h"
#include "kcommonlistwidget_p.h"

#include "kcommonlistmodel.h"

KCommonListWidgetPrivate::KCommonListWidgetPrivate()
    : model(new KCommonListModel)
{
}

KCommonListWidgetPrivate::~KCommonListWidgetPrivate()
{
    // Unhooked first, so that its end does not start a layout in a widget being destroyed.
    if (KListWidgetPrivate::model == model)
        QObject::disconnect(model, nullptr, q_ptr, nullptr);
    // Needed even when another model is shown: setModel drops the connections of a replaced model
    // but does not delete it.
    delete model;
    model = nullptr;
}

KCommonListWidget::KCommonListWidget(QGraphicsItem *parent)
    : KListWidget(*new KCommonListWidgetPrivate, parent)
{
    Q_D(KCommonListWidget);
    setModel(d->model);
}

KCommonListWidget::~KCommonListWidget() = default;

void KCommonListWidget::addItem(const QString &text)
{
    Q_D(KCommonListWidget);
    d->model->addItem(text);
}

void KCommonListWidget::addItem(const QString &text, const QVariant &data)
{
    Q_D(KCommonListWidget);
    d->model->addItem(text, data);
}

void KCommonListWidget::addItem(const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KCommonListWidget);
    d->model->addItem(icon, text, data);
}

void KCommonListWidget::insertItem(
    int index, const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KCommonListWidget);
    d->model->insertItem(index, icon, text, data);
}

void KCommonListWidget::removeItem(const QString &text)
{
    Q_D(KCommonListWidget);
    d->model->removeItem(text);
}

void KCommonListWidget::removeItem(int index)
{
    Q_D(KCommonListWidget);
    d->model->removeItem(index);
}

void KCommonListWidget::removeAll()
{
    Q_D(KCommonListWidget);
    d->model->removeAll();
}

QString KCommonListWidget::itemsText() const
{
    Q_D(const KCommonListWidget);
    return d->model->itemsText();
}

void KCommonListWidget::setItemsText(const QString &text)
{
    Q_D(KCommonListWidget);
    d->model->setItemsText(text);
}
