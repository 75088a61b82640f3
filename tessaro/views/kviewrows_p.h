#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

#include <functional>

class KScrollBar;
class KWidget;

// What the virtualised list and tree views share: the vertical scroll bar beside the rows and
// the handling of their row widgets.
namespace KViewRows {

// Lays out a view whose rows are total pixels high: with rows that do not fit, the bar
// (made on first need, handed to made so that the view can connect it) stands at the right
// edge and the rows keep reserve pixels clear of it; with rows that fit, the bar hides and
// the offset goes back to 0. The offset is clamped to the range and shown by the bar.
void fitVerticalBar(KWidget *view, QPointer<KScrollBar> &bar,
    const std::function<void(KScrollBar *)> &made, qreal total, int step, int reserve,
    int hiddenBottom, QRectF &contentRect, QRectF &scrollBarRect, int &scrollValue);

// Hands the first `pooled` widgets back to the creator, hidden, and deletes the rest; widgets
// deleted elsewhere are skipped.
template <class Item, class Creator>
void retire(const QList<QPointer<Item>> &surplus, Creator *creator, int pooled)
{
    int kept = 0;
    for (const QPointer<Item> &item : surplus) {
        if (!item)
            continue;
        if (kept < pooled) {
            creator->release(item);
            item->hide();
            ++kept;
        } else {
            delete item.data();
        }
    }
}

// The live row widget whose geometry holds pos, or null.
template <class Key, class Item>
Item *rowAt(const QHash<Key, QPointer<Item>> &items, const QPointF &pos)
{
    for (const QPointer<Item> &item : items) {
        if (item && item->geometry().contains(pos))
            return item;
    }
    return nullptr;
}

} // namespace KViewRows
