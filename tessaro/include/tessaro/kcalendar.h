#pragma once

#include "kwidget.h"

class KCalendarPrivate;
class QCalendarWidget;

// Qt's month calendar inside a framework window: hosted in a proxy that always covers the item,
// borderless and transparent so the item's own background shows through.
class TESSARO_EXPORT KCalendar : public KWidget {
    Q_OBJECT

public:
    explicit KCalendar(QGraphicsItem *parent = nullptr);
    ~KCalendar() override;

    // The hosted calendar, for the selected date and its signals.
    QCalendarWidget *calendarWidget() const;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    // Passed on, so the request reaches the items or view below.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KCalendar)
    Q_DISABLE_COPY(KCalendar)
    void updateLayout();
};
