#pragma once

#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>

// Qt's proxy swallows a context menu request while it lacks focus; this one passes it on to
// the items below, as it does when the hosted widget has focus and declines the request.
class KPassingProxy : public QGraphicsProxyWidget {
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
