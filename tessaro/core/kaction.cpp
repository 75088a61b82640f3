/*
 * Extends QAction with an item size that is invalid and a paintItem that draws nothing.
 */
#include "kaction.h"

KAction::KAction(QObject *parent)
    : QAction(parent)
{
}

KAction::~KAction() = default;

QSize KAction::itemSize()
{
    return QSize();
}

void KAction::paintItem(QPainter *, QRectF &, int, int, int, int) { }
