/*
 * Implements a divider bar that shows frame images when it has them and otherwise draws three thin
 * lines. create() is the way to get one, since it sets the size, images, cursor and stretch type
 * that belong together.
 */
#include "kspliter.h"

#include <QtGui/QPainter>

KSpliter::KSpliter(QGraphicsItem *parent)
    : KFrameItem(parent)
{
}

KSpliter *KSpliter::create(
    QGraphicsItem *parent, Qt::Orientation orientation, int number, const QString &images, int size)
{
    KSpliter *bar = new KSpliter(parent);
    bar->m_number = number;
    bar->setPreferredSize(size, size);
    bar->setGeometry(0, 0, size, size);
    if (!images.isEmpty())
        bar->setImagePath(images);
    bar->m_horizontal = orientation == Qt::Horizontal;
    bar->setCursor(bar->m_horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    bar->setFrameType(bar->m_horizontal ? StretchHMiddle : StretchVMiddle);
    return bar;
}

void KSpliter::setPressed(bool pressed)
{
    // An unchanged state needs no repaint.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

void KSpliter::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // With at least one frame loaded, the base class does the whole drawing.
    if (frameCount() > 0) {
        KFrameItem::paint(painter, option, widget);
        return;
    }
    static const QColor lines[]
        = { QColor(200, 200, 200), QColor(100, 100, 100), QColor(200, 200, 200) };
    const QRectF r = rect();
    painter->save();
    for (int i = 0; i < 3; ++i) {
        painter->setPen(QPen(lines[i], 1));
        // A horizontal split has its panes side by side, so the lines run from top to bottom, at x
        // offsets 0, 1 and 2.
        if (m_horizontal)
            painter->drawLine(QPointF(r.left() + i, r.top()), QPointF(r.left() + i, r.bottom()));
        else
            painter->drawLine(QPointF(r.left(), r.top() + i), QPointF(r.right(), r.top() + i));
    }
    painter->restore();
}
