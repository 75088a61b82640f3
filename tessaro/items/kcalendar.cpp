#include "kcalendar.h"
#include "kcalendar_p.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>

namespace {

// Qt's proxy swallows a context menu request while it lacks focus; this one passes it on to
// the items below, as it does when the hosted calendar has focus and declines it.
class CalendarProxy : public QGraphicsProxyWidget {
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override
    {
        event->ignore();
        if (hasFocus())
            QGraphicsProxyWidget::contextMenuEvent(event);
    }
};

} // namespace

KCalendar::KCalendar(QGraphicsItem *parent)
    : KWidget(*new KCalendarPrivate, parent)
{
    Q_D(KCalendar);
    // A press on the calendar never drags a popup window.
    setDragPolicy(KWidget::Nothing);
    d->calendar = new QCalendarWidget;
    d->calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget { border-style: none; background: transparent}"));
    d->proxy = new CalendarProxy(this);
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
    event->ignore();
}
