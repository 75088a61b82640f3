/*
 * Decides whether a view needs its vertical bar, then derives the bar's place, the row area and a
 * valid scroll offset from the view's size.
 */
#include "kviewrows_p.h"

#include "kscrollbar.h"

void KViewRows::fitVerticalBar(KWidget *view, QPointer<KScrollBar> &bar,
    const std::function<void(KScrollBar *)> &made, qreal total, int step, int reserve,
    int hiddenBottom, QRectF &contentRect, QRectF &scrollBarRect, int &scrollValue)
{
    const QSizeF size = view->size();
    if (total > size.height()) {
        if (!bar) {
            bar = new KScrollBar(view);
            bar->setOrientation(Qt::Vertical);
            made(bar);
        }
        const qreal thickness = bar->frameThickness();
        scrollBarRect = QRectF(size.width() - thickness, 0, thickness, size.height());
        // The rows give up reserve pixels, not the bar's thickness, so the gap between rows and
        // bar is the difference of the two.
        contentRect = QRectF(0, 0, size.width() - reserve, size.height());
        bar->setFixSize(scrollBarRect.size());
        bar->setGeometry(scrollBarRect);
        // With total 500, a view 200 high and hiddenBottom 10 the maximum is 310, and an offset of
        // 400 comes back as 310.
        const qreal maximum = total - contentRect.height() + hiddenBottom;
        bar->setRange(0, maximum);
        scrollValue = qMax(0, qMin(scrollValue, int(maximum)));
        bar->setSingleStep(step);
        bar->setPageStep(contentRect.height() - step);
        bar->show();
    } else {
        scrollValue = 0;
        contentRect = QRectF(0, 0, size.width(), size.height());
        if (bar)
            bar->hide();
    }
    // The bar must show what the rows show, also after the rows fitted for a while.
    if (bar && bar->value() != scrollValue)
        bar->setValue(scrollValue);
}
