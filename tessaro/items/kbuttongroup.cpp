#include "kbuttongroup.h"
#include "kbuttongroup_p.h"

#include "kradiobutton.h"

#include <QtCore/QChildEvent>

KButtonGroup::KButtonGroup(QGraphicsItem *parent)
    : KWidget(*new KButtonGroupPrivate, parent)
{
}

KButtonGroup::~KButtonGroup() = default;

QList<KRadioButton *> KButtonGroup::buttons() const
{
    Q_D(const KButtonGroup);
    QList<KRadioButton *> members;
    for (KRadioButton *button : d->buttons) {
        if (button)
            members.append(button);
    }
    return members;
}

void KButtonGroup::construct()
{
    KWidget::construct();
    for (QGraphicsItem *child : childItems()) {
        if (KWidget *widget = qobject_cast<KWidget *>(child->toGraphicsObject()))
            addRadioButton(widget);
    }
}

void KButtonGroup::addItem(KWidget *item)
{
    KWidget::addItem(item);
    if (qobject_cast<KRadioButton *>(item))
        addRadioButton(item);
}

// The base hands the widget back to no parent, which reports a removed child; a member taken
// out of the layout this way stays a member, in its place.
void KButtonGroup::removeItem(KWidget *item)
{
    Q_D(KButtonGroup);
    const QList<QPointer<KRadioButton>> before = d->buttons;
    KWidget::removeItem(item);
    d->buttons = before;
}

void KButtonGroup::childEvent(QChildEvent *event)
{
    Q_D(KButtonGroup);
    KWidget::childEvent(event);
    if (!event->removed() || !event->child())
        return;
    for (int i = 0; i < d->buttons.size(); ++i) {
        if (static_cast<QObject *>(d->buttons.at(i).data()) == event->child()) {
            d->buttons.removeAt(i);
            return;
        }
    }
}

// A radio button joins once; any other widget is searched for radio buttons below it.
void KButtonGroup::addRadioButton(KWidget *widget)
{
    Q_D(KButtonGroup);
    if (KRadioButton *radio = qobject_cast<KRadioButton *>(widget)) {
        d->buttons.removeIf([](const QPointer<KRadioButton> &member) { return member.isNull(); });
        if (d->buttons.contains(radio))
            return;
        connect(radio, &KAbstractButton::clicked, this, &KButtonGroup::on_button_state_changed);
        d->buttons.append(radio);
        return;
    }
    for (QGraphicsItem *child : widget->childItems()) {
        if (KWidget *below = qobject_cast<KWidget *>(child->toGraphicsObject()))
            addRadioButton(below);
    }
}

// The release before clicked() has already flipped the button's checked flag; the group
// checks it again, so a click on the checked member leaves it checked.
void KButtonGroup::on_button_state_changed()
{
    Q_D(KButtonGroup);
    KRadioButton *clicked = qobject_cast<KRadioButton *>(sender());
    if (!clicked)
        return;
    clicked->setChecked(true);
    const QList<QPointer<KRadioButton>> members = d->buttons;
    for (KRadioButton *button : members) {
        if (button && button != clicked)
            button->setChecked(false);
    }
    Q_EMIT radioSelected(clicked);
}
