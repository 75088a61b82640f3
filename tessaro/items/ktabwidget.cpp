/*
 * Keeps a list of tab items in the order they joined and turns a click or a setSelectIndex call
 * into one checked tab. Both paths run doTabSelected, which checks the chosen tab, unchecks the
 * others and stores its index, and then emit tabSelected followed by indexSelected. Tabs join
 * through addItem or when construct scans the child items, and leave through dropTab once they are
 * removed as children or destroyed.
 */
#include "ktabwidget.h"
#include "ktabwidget_p.h"

#include "ktabitem.h"

#include <QtCore/QChildEvent>

KTabWidget::KTabWidget(QGraphicsItem *parent)
    : KWidget(*new KTabWidgetPrivate, parent)
{
}

KTabWidget::~KTabWidget()
{
    Q_D(KTabWidget);
    // The base destructors delete the child tabs after this body has run; without the disconnect,
    // their destroyed signals would still call dropTab on a half-destroyed bar.
    for (KTabItem *tab : qAsConst(d->tabs))
        disconnect(tab, nullptr, this, nullptr);
}

void KTabWidget::addTabItem(KTabItem *tab)
{
    Q_D(KTabWidget);
    // construct can meet tabs that addItem has already taken, so this check keeps one list entry
    // and one pair of connections for each tab.
    if (!tab || d->tabs.contains(tab))
        return;
    connect(tab, &KFrameItem::clicked, this, &KTabWidget::on_tab_state_changed);
    // A tab that is not the bar's child still leaves the list when it is deleted.
    connect(tab, &QObject::destroyed, this, [this](QObject *object) { dropTab(object); });
    d->tabs.append(tab);
}

void KTabWidget::addItem(KWidget *item)
{
    KWidget::addItem(item);
    if (KTabItem *tab = qobject_cast<KTabItem *>(item))
        addTabItem(tab);
}

void KTabWidget::removeItem(KWidget *item)
{
    KWidget::removeItem(item);
}

void KTabWidget::construct()
{
    Q_D(KTabWidget);
    KWidget::construct();
    for (QGraphicsItem *child : childItems()) {
        QGraphicsObject *object = child->toGraphicsObject();
        if (KTabItem *tab = qobject_cast<KTabItem *>(object))
            addTabItem(tab);
    }
    if (d->selectIndex >= 0 && d->selectIndex < d->tabs.size())
        d->tabs.at(d->selectIndex)->setChecked(true);
}

int KTabWidget::itemCount() const
{
    Q_D(const KTabWidget);
    return d->tabs.size();
}

int KTabWidget::indexOfItem(KTabItem *tab) const
{
    Q_D(const KTabWidget);
    return d->tabs.indexOf(tab);
}

KTabItem *KTabWidget::itemOfIndex(int index) const
{
    Q_D(const KTabWidget);
    return d->tabs.value(index, nullptr);
}

int KTabWidget::selectIndex() const
{
    Q_D(const KTabWidget);
    return d->selectIndex;
}

void KTabWidget::setSelectIndex(int index)
{
    Q_D(KTabWidget);
    if (index == d->selectIndex)
        return;
    // Stored before the range check: an index of 2 set while the list is still empty emits nothing
    // here, but construct checks that tab once the children are listed.
    d->selectIndex = index;
    if (index < 0) {
        for (KTabItem *tab : qAsConst(d->tabs))
            tab->setChecked(false);
        return;
    }
    if (index >= d->tabs.size())
        return;
    KTabItem *tab = d->tabs.at(index);
    doTabSelected(tab);
    Q_EMIT tabSelected(tab);
    Q_EMIT indexSelected(index);
}

void KTabWidget::doTabSelected(KTabItem *tab)
{
    Q_D(KTabWidget);
    if (!tab)
        return;
    tab->setChecked(true);
    for (int i = 0; i < d->tabs.size(); ++i) {
        if (d->tabs.at(i) == tab)
            d->selectIndex = i;
        else
            d->tabs.at(i)->setChecked(false);
    }
}

void KTabWidget::childEvent(QChildEvent *event)
{
    KWidget::childEvent(event);
    if (event->type() == QEvent::ChildRemoved)
        dropTab(event->child());
}

void KTabWidget::on_tab_state_changed()
{
    Q_D(KTabWidget);
    KTabItem *tab = qobject_cast<KTabItem *>(sender());
    if (!tab || !d->tabs.contains(tab))
        return;
    doTabSelected(tab);
    Q_EMIT tabSelected(tab);
    Q_EMIT indexSelected(d->selectIndex);
}

void KTabWidget::dropTab(const QObject *object)
{
    Q_D(KTabWidget);
    // Compares addresses only, because an object that reports its destruction is no longer a
    // KTabItem and qobject_cast would give null.
    d->tabs.removeIf([object](KTabItem *tab) { return static_cast<QObject *>(tab) == object; });
}
