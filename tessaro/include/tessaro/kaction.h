#pragma once

#include "tessaro_global.h"

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QAction>

class QPainter;

// An action that measures and paints its own menu item. The framework's menu asks it for the
// item of the same text; the base measures nothing (an invalid size) and paints nothing.
class TESSARO_EXPORT KAction : public QAction {
    Q_OBJECT

public:
    explicit KAction(QObject *parent = nullptr);
    ~KAction() override;

    // The size the action's menu item needs.
    virtual QSize itemSize();
    // Paints the whole menu item into itemRect; the widths are those of the menu's columns.
    virtual void paintItem(QPainter *painter, QRectF &itemRect, int iconColumnWidth,
        int textColumnWidth, int gap, int shortcutColumnWidth);
};
