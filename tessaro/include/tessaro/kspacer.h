#pragma once

#include "kwidget.h"

#include <QtCore/QEvent>

// An empty box: the root of every window, the content box of dialogs and tips, and a filler
// in descriptions. The mouse events that reach it go out as mouseEvent().
class TESSARO_EXPORT KSpacer : public KWidget {
    Q_OBJECT
    Q_PROPERTY(bool acceptClick READ acceptClick WRITE setAcceptClick)
    Q_PROPERTY(bool acceptHover READ acceptHover WRITE setAcceptHover)

public:
    explicit KSpacer(QGraphicsItem *parent = nullptr);

    bool acceptClick() const;
    // Left and right button when on, none when off.
    void setAcceptClick(bool on);
    bool acceptHover() const;
    void setAcceptHover(bool on);

Q_SIGNALS:
    void mouseEvent(QEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};
