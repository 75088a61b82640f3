/*
 * Embeds a QCalendarWidget in the scene through a proxy item and gives both the item's whole-pixel
 * rectangle on each resize.
 */
#include "kcalendar.h"
#include "kcalendar_p.h"
#include "kpassingproxy_p.h"

#include <QtWidgets/QCalendarWidget>

KCalendar::KCalendar(QGraphicsItem *parent)
    : KWidget(*new KCalendarPrivate, parent)
{
    Q_D(KCalendar);
    // A press on the calendar never drags a popup window.
    setDragPolicy(KWidget::Nothing);
    d->calendar = new QCalendarWidget;
    d->calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget { border-style: none; background: transparent}"));
    d->proxy = new KPassingProxy(this);
    // A proxy takes only a widget without a parent, which is why the calendar is created with
    // none.
    d->proxy->setWidget(d->calendar);
    d->proxy->setFocusPolicy(Qt::StrongFocus);
    d->proxy->setZValue(1.0);
}

KCalendar::~KCalendar() = default;

QCalendarWidget *KCalendar::calendarWidget() const
{
    Q_D(const KCalendar);
    return d->calendar;
}

void KCalendar::updateLayout()
{
    Q_D(KCalendar);
    d->proxy->setGeometry(QRectF(rect().toRect()));
    d->calendar->setGeometry(rect().toRect());
}

void KCalendar::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    updateLayout();
}

void KCalendar::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // An ignored event goes on to the next item under the pointer, so the calendar shows no menu
    // of its own.
    event->ignore();
}
