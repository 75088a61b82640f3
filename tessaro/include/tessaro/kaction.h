#pragma once

#include "tessaro_global.h"

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QAction>

class QPainter;

// An action that measures and paints its own menu item. The framework's menu (KMenu) hands
// each item to the action it shows, never to another action of the same text. An action whose
// itemSize() is invalid, as the base's is, is drawn by the menu like any plain entry.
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
