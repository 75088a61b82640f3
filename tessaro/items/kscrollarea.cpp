/*
 * Shows a content widget through a clipping viewport and moves it with two scroll bars, whose
 * values are the pixels by which the content is shifted left and up. updateScrollArea is the one
 * place that sizes the viewport, places the bars and sets their ranges; resizeContent then fits
 * the content to the viewport, so it has to run second. Geometry changes of the viewport or
 * content come back through updateScroll, and bar changes through the two value slots. These
 * connections are queued, so a layout pass finishes before its own effects are handled.
 */
#include "kscrollarea.h"

#include "kscrollbar.h"
#include "kspacer.h"

#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSceneWheelEvent>

namespace {

void showBar(KScrollBar *bar, const QSizeF &size, const QPointF &pos)
{
    bar->setFixSize(size);
    bar->setPos(pos);
    bar->show();
}

// A hidden bar keeps its range and value, so the content can still be moved through it, for
// instance by dragging.
void hideBar(KScrollBar *bar)
{
    bar->setFixSize(0, 0);
    bar->hide();
}

// The range of a bar over an overflow of d pixels; [0, 1] when everything fits.
void setOverflow(KScrollBar *bar, qreal overflow)
{
    bar->setRange(0, overflow > 0 ? overflow : 1);
}

} // namespace

KScrollArea::KScrollArea(QGraphicsItem *parent)
    : KWidget(parent)
{
    setFlag(ItemHasNoContents, true);
    setFlag(ItemClipsChildrenToShape, true);

    m_viewport = new KSpacer(this);
    addObjectItem(m_viewport);
    m_viewport->setFlag(ItemHasNoContents, true);
    m_viewport->setFlag(ItemClipsChildrenToShape, true);

    // Made after the viewport, so the bars lie above it and the content.
    m_hscroll = new KScrollBar(this);
    addChild(m_hscroll);
    m_hscroll->setOrientation(Qt::Horizontal);
    m_vscroll = new KScrollBar(this);
    addChild(m_vscroll);

    // The slots run from the event loop. A direct call from geometryChanged would enter
    // updateScroll in the middle of the updateScrollArea that is resizing the viewport.
    connect(m_hscroll, &KScrollBar::valueChanged, this, &KScrollArea::on_hscroll_value_changed,
        Qt::QueuedConnection);
    connect(m_vscroll, &KScrollBar::valueChanged, this, &KScrollArea::on_vscroll_value_changed,
        Qt::QueuedConnection);
    connect(m_viewport, &QGraphicsWidget::geometryChanged, this, &KScrollArea::updateScroll,
        Qt::QueuedConnection);
    setAcceptedMouseButtons(Qt::LeftButton);
}

KScrollArea::~KScrollArea() = default;

// --- Properties

void KScrollArea::setWidgetResizable(bool on)
{
    if (on == m_widgetResizable)
        return;
    m_widgetResizable = on;
    resizeContent();
}

void KScrollArea::setContentUnderBar(bool on)
{
    m_contentUnderBar = on;
    updateScrollArea();
}

qreal KScrollArea::barOpacity() const
{
    return m_hscroll->opacity();
}

void KScrollArea::setBarOpacity(qreal opacity)
{
    m_hscroll->setOpacity(opacity);
    m_vscroll->setOpacity(opacity);
}

// Just stores the policy; the bars and viewport follow at the next updateScrollArea, while
// effectivePolicies reads it afresh on each call.
void KScrollArea::setHScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    m_hbarPolicy = policy;
}

void KScrollArea::setVScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    m_vbarPolicy = policy;
}

Qt::ScrollBarPolicy KScrollArea::scrollBarPolicy(Qt::Orientation orientation) const
{
    return orientation == Qt::Vertical ? m_vbarPolicy : m_hbarPolicy;
}

void KScrollArea::setScrollBarPolicy(Qt::Orientation orientation, Qt::ScrollBarPolicy policy)
{
    if (orientation == Qt::Vertical)
        m_vbarPolicy = policy;
    else
        m_hbarPolicy = policy;
}

void KScrollArea::setBarThickness(int thickness)
{
    m_barThickness = thickness;
    m_hscroll->setFixHeight(thickness);
    m_vscroll->setFixWidth(thickness);
    updateScrollArea();
}

void KScrollArea::setDragContent(bool on)
{
    m_dragContent = on;
}

QObject *KScrollArea::vScrollBar() const
{
    return m_vscroll;
}

QObject *KScrollArea::hScrollBar() const
{
    return m_hscroll;
}

KWidget *KScrollArea::viewport() const
{
    return m_viewport;
}

QObject *KScrollArea::contentWidget() const
{
    return m_contentWidget;
}

// Returns the content that was replaced, now without parent item, scene or QObject parent, so the
// caller has to take care of it. A null pointer, an object that is not a KWidget or the present
// content changes nothing and gives back the present content; passing null is therefore no way to
// empty the area.
QObject *KScrollArea::setContentWidget(QObject *widget)
{
    KWidget *content = qobject_cast<KWidget *>(widget);
    if (!content || content == m_contentWidget)
        return m_contentWidget;

    KWidget *previous = m_contentWidget;
    if (previous) {
        // Notices already posted to the event queue still arrive after this, which is why
        // updateScroll compares the sender with the present content.
        disconnect(previous, &QGraphicsWidget::geometryChanged, this, &KScrollArea::updateScroll);
        previous->setParentItem(nullptr);
        // Losing its parent item leaves the widget in the scene as a top-level item, so it must
        // also be removed from the scene.
        if (QGraphicsScene *scene = previous->scene())
            scene->removeItem(previous);
        previous->setParent(nullptr);
    }

    m_contentWidget = content;
    content->setParentItem(m_viewport);
    content->setParent(m_viewport);
    connect(content, &QGraphicsWidget::geometryChanged, this, &KScrollArea::updateScroll,
        Qt::QueuedConnection);
    // The new content starts at its origin; the bars follow it there.
    m_hscroll->setValue(0);
    m_vscroll->setValue(0);
    // Needed besides resetting the bars: a bar already at 0 emits nothing, and otherwise its
    // signal comes later through the queue.
    content->setPos(0, 0);
    updateScrollArea();
    resizeContent();
    return previous;
}

// --- Layout

void KScrollArea::effectivePolicies(bool *vertical, bool *horizontal) const
{
    const QSizeF area = size();
    const QSizeF content = m_contentWidget ? m_contentWidget->size() : QSizeF();
    // AlwaysOn gives a bar in any case and AlwaysOff gives none; AsNeeded depends on the content's
    // size and gives no bar while there is no content.
    const bool vNeeded = m_vbarPolicy == Qt::ScrollBarAsNeeded;
    const bool hNeeded = m_hbarPolicy == Qt::ScrollBarAsNeeded;
    bool v = m_vbarPolicy == Qt::ScrollBarAlwaysOn
        || (vNeeded && m_contentWidget && content.height() > area.height());
    bool h = m_hbarPolicy == Qt::ScrollBarAlwaysOn
        || (hNeeded && m_contentWidget && content.width() > area.width());
    // Beside the viewport, a bar takes room from the other direction. Deciding from the
    // area and that room (rather than from the last viewport) gives one answer per size, so
    // the relayouts that follow a viewport change settle instead of flipping the bars.
    if (!m_contentUnderBar && m_contentWidget) {
        const qreal t = m_barThickness;
        // Example: an area of 200 by 100, content of 195 by 150 and bars 10 thick. The height
        // needs the vertical bar, which leaves 190 pixels of width, so 195 now needs the
        // horizontal bar too. The loop can only turn bars on, so it cannot swing back and forth.
        for (int pass = 0; pass < 2; ++pass) {
            if (hNeeded && !h && v)
                h = content.width() > area.width() - t;
            if (vNeeded && !v && h)
                v = content.height() > area.height() - t;
        }
    }
    *vertical = v;
    *horizontal = h;
}

void KScrollArea::updateScrollArea()
{
    bool v = false;
    bool h = false;
    effectivePolicies(&v, &h);
    const QRectF r = rect();
    const qreal t = m_barThickness;

    // Under the bars the viewport fills the area; beside them it gives up one thickness for each
    // bar shown, but never goes below zero in a small area.
    if (m_contentUnderBar)
        m_viewport->setFixSize(r.width(), r.height());
    else
        m_viewport->setFixSize(
            qMax<qreal>(0, r.width() - (v ? t : 0)), qMax<qreal>(0, r.height() - (h ? t : 0)));

    // The vertical bar runs the full height and the horizontal one stops short of it, so they do
    // not overlap in the corner. With both shown in an area of 200 by 100 and a thickness of 10,
    // the vertical bar covers x from 190 over 100 pixels of height, and the horizontal one is 190
    // wide at y 90.
    if (v)
        showBar(m_vscroll, QSizeF(t, r.height()), QPointF(r.right() - t, 0));
    else
        hideBar(m_vscroll);
    if (h)
        showBar(m_hscroll, QSizeF(qMax<qreal>(0, r.width() - (v ? t : 0)), t),
            QPointF(0, r.height() - t));
    else
        hideBar(m_hscroll);

    // The page step is the visible extent, which makes the thumb's share of its groove match the
    // visible share of the content.
    if (m_contentUnderBar) {
        m_hscroll->setPageStep(r.width());
        m_vscroll->setPageStep(r.height());
    } else {
        if (h)
            m_hscroll->setPageStep(r.width() - (v ? t : 0));
        if (v)
            m_vscroll->setPageStep(r.height() - (h ? t : 0));
    }

    if (m_contentWidget) {
        // Measured against the viewport just sized above. Content 150 high in a viewport of 90
        // gives the range 0 to 60. When the overflow shrinks, setRange clamps the value, and the
        // content is pulled back by the resulting signal.
        const QSizeF overflow = m_contentWidget->size() - m_viewport->size();
        setOverflow(m_vscroll, overflow.height());
        setOverflow(m_hscroll, overflow.width());
    }
}

// A direction whose bar is always off cannot be scrolled by a bar, so the content takes the
// viewport's extent there and keeps its own in the other. If both are off, the height is the one
// that follows.
void KScrollArea::resizeContent()
{
    if (!m_widgetResizable || !m_contentWidget)
        return;
    if (m_vbarPolicy == Qt::ScrollBarAlwaysOff)
        m_contentWidget->resize(m_contentWidget->size().width(), m_viewport->size().height());
    else if (m_hbarPolicy == Qt::ScrollBarAlwaysOff)
        m_contentWidget->resize(m_viewport->size().width(), m_contentWidget->size().height());
}

void KScrollArea::updateScroll()
{
    // sender() is null when this is called directly instead of by a signal; that case is treated
    // like a change of the viewport.
    const QObject *from = sender();
    if (!from || from == m_viewport) {
        updateScrollArea();
        resizeContent();
        return;
    }
    // A late notice from content that has since been replaced is of no interest.
    if (from != m_contentWidget)
        return;
    const QSizeF contentSize = m_contentWidget->size();
    // geometryChanged also reports moves, and each scroll step moves the content. Comparing sizes
    // keeps scrolling from starting a new layout every time.
    if (contentSize != m_lastContentSize) {
        updateScrollArea();
        resizeContent();
    }
    m_lastContentSize = contentSize;
}

// The sign turns because a growing value shows what lies further down: at 60 the content sits at y
// -60.
void KScrollArea::on_vscroll_value_changed(qreal val)
{
    if (m_contentWidget)
        m_contentWidget->setY(-val);
}

void KScrollArea::on_hscroll_value_changed(qreal val)
{
    if (m_contentWidget)
        m_contentWidget->setX(-val);
}

// --- Events

void KScrollArea::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    updateScrollArea();
}

// Accepting the press makes the area the mouse grabber, which is what lets it drag.
void KScrollArea::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->setAccepted(m_dragContent);
}

void KScrollArea::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging 5 pixels down lowers the vertical value by 5, so the content follows the pointer.
    // The bars clamp the value, which stops the content at its edges.
    const QPointF moved = event->pos() - event->lastPos();
    m_hscroll->setValue(m_hscroll->value() - moved.x());
    m_vscroll->setValue(m_vscroll->value() - moved.y());
}

void KScrollArea::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    bool v = false;
    bool h = false;
    effectivePolicies(&v, &h);
    // The vertical bar takes the wheel whenever it is shown; the horizontal one gets it just when
    // it is shown alone.
    if (v)
        m_vscroll->handleMouseWheelEvent(event);
    else if (h)
        m_hscroll->handleMouseWheelEvent(event);
    // Swallowed either way: the items below do not scroll in the area's place.
    event->accept();
}
