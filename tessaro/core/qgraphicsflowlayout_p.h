/*
 * Holds the flow layout's items in placing order and its spacings.
 */
#pragma once

#include <tessaro/qgraphicsflowlayout.h>

#include <QtCore/QList>

class QGraphicsFlowLayoutPrivate {
public:
    QList<QGraphicsLayoutItem *> items;
    int horizontalSpacing = 0;
    int verticalSpacing = 0;
};
