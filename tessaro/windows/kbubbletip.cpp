/*
 * Draws a speech bubble with an arrow towards the target that KFollowWindow places the window
 * beside. Each resetGeometry() lets the base class place the window, then rebuilds the bubble's
 * path from the new size and the scene margins. That one path serves both drawBackground() and
 * visibleRegion(), from which the shaper cuts the window where no compositing manager runs. The
 * shadow is a graphics effect that is switched off while the window is shaped, and updateShadow()
 * decides this anew when the wish or the compositor's state changes.
 */
#include "kbubbletip.h"
#include "kbubbletip_p.h"

#include "core/platform/compositor.h"
#include "translucentshaper_p.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>

QPainterPath KBubbleTipPrivate::bubbleFor(
    KFollowWindow::Direction direction, const QRectF &rect, const QMargins &margins)
{
    // A window of 200 by 100 with margins of 15 leaves a body from (15, 15) to (185, 85).
    // BottomCenter then puts the tip at (100, 0) and the arrow's base at (90, 20) and (110, 20).
    const QRectF b
        = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    const QPointF c = b.center();
    QPointF tip;
    QPointF base1;
    QPointF base2;
    // The top margin reaches both vertical arrows, the left margin both horizontal ones, so
    // with equal margins the tip touches the window's edge.
    switch (direction) {
    case KFollowWindow::BottomLeft:
    case KFollowWindow::BottomCenter:
    case KFollowWindow::BottomRight:
        tip = QPointF(c.x(), b.top() - margins.top());
        // The base lies 5 inside the body, so that united() merges the arrow with it and no
        // outline runs between them.
        base1 = QPointF(c.x() - 10, b.top() + 5);
        base2 = QPointF(c.x() + 10, b.top() + 5);
        break;
    case KFollowWindow::TopLeft:
    case KFollowWindow::TopCenter:
    case KFollowWindow::TopRight:
        tip = QPointF(c.x(), b.bottom() + margins.top());
        base1 = QPointF(c.x() - 10, b.bottom() - 5);
        base2 = QPointF(c.x() + 10, b.bottom() - 5);
        break;
    case KFollowWindow::RightTop:
    case KFollowWindow::RightCenter:
    case KFollowWindow::RightBottom:
        tip = QPointF(b.left() - margins.left(), c.y());
        base1 = QPointF(b.left() + 5, c.y() - 10);
        base2 = QPointF(b.left() + 5, c.y() + 10);
        break;
    case KFollowWindow::LeftTop:
    case KFollowWindow::LeftCenter:
    case KFollowWindow::LeftBottom:
        tip = QPointF(b.right() + margins.left(), c.y());
        base1 = QPointF(b.right() - 5, c.y() - 10);
        base2 = QPointF(b.right() - 5, c.y() + 10);
        break;
    default:
        // On an empty path drawBackground() paints nothing and visibleRegion() falls back to the
        // base class.
        return QPainterPath();
    }
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(base1);
    arrow.lineTo(base2);
    arrow.closeSubpath();
    QPainterPath bubble;
    bubble.addRoundedRect(b, 3, 3, Qt::AbsoluteSize);
    return bubble.united(arrow);
}

QRegion KBubbleTipPrivate::visibleRegion() const
{
    if (path.isEmpty())
        return KFollowWindowPrivate::visibleRegion();
    // Widened by the outline's pen, so that the antialiased edge is not cut.
    QPainterPathStroker stroker;
    // Half of the stroke lies outside the path: a pen of 1 gives a width of 2, which adds one
    // pixel all round.
    stroker.setWidth(pen.widthF() + 1);
    const QPainterPath painted = path.united(stroker.createStroke(path));
    // Winding fill keeps areas that the polygon covers twice; odd-even filling would leave holes
    // there.
    return QRegion(painted.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void KBubbleTipPrivate::updateShadow()
{
    Q_Q(KBubbleTip);
    if (!shadow)
        return;
    const bool shaped
        = q->testAttribute(Qt::WA_TranslucentBackground) && !Compositor::translucencyAvailable();
    shadow->setEnabled(shadowWanted && !shaped);
}

void KBubbleTipPrivate::init()
{
    Q_Q(KBubbleTip);
    shadow = new QGraphicsDropShadowEffect;
    q->setGraphicsEffect(shadow);
    q->setSceneMargins(QMargins(15, 15, 15, 15));
    // Must come before updateShadow(), which reads the attribute set here. The base setup has
    // turned translucency off.
    q->setTranslucent(true);
    q->setAutoDeleteWhenAppQuit(true);
    updateShadow();
    // With q as context the connection ends with the window, so the lambda cannot run on a deleted
    // private part.
    if (Compositor *compositor = Compositor::instance())
        QObject::connect(
            compositor, &Compositor::translucencyChanged, q, [this] { updateShadow(); });
}

KBubbleTip::KBubbleTip(QWidget *parent)
    : KFollowWindow(*new KBubbleTipPrivate, parent)
{
    Q_D(KBubbleTip);
    d->init();
}

KBubbleTip::~KBubbleTip() = default;

// The pen is used from the next paint on; its width also enters visibleRegion().
void KBubbleTip::setPen(const QPen &pen)
{
    Q_D(KBubbleTip);
    d->pen = pen;
}

void KBubbleTip::setBrush(const QBrush &brush)
{
    Q_D(KBubbleTip);
    d->brush = brush;
}

// Tells what was asked for: it stays true while a shaped window has the effect switched off.
bool KBubbleTip::shadowEnabled() const
{
    Q_D(const KBubbleTip);
    return d->shadow && d->shadowWanted;
}

void KBubbleTip::setShadowEnable(bool on)
{
    Q_D(KBubbleTip);
    d->shadowWanted = on;
    d->updateShadow();
}

qreal KBubbleTip::shadowBlurRadius() const
{
    Q_D(const KBubbleTip);
    return d->shadow ? d->shadow->blurRadius() : 0;
}

void KBubbleTip::setShadowBlurRadius(qreal radius)
{
    Q_D(KBubbleTip);
    if (d->shadow)
        d->shadow->setBlurRadius(radius);
}

QPointF KBubbleTip::shadowOffset() const
{
    Q_D(const KBubbleTip);
    return d->shadow ? d->shadow->offset() : QPointF();
}

void KBubbleTip::setShadowOffset(const QPointF &offset)
{
    Q_D(KBubbleTip);
    if (d->shadow)
        d->shadow->setOffset(offset);
}

QColor KBubbleTip::backgroundColor() const
{
    Q_D(const KBubbleTip);
    return d->brush.color();
}

// Only the colour changes; a pattern given through setBrush() stays.
void KBubbleTip::setBackgroundColor(const QColor &color)
{
    Q_D(KBubbleTip);
    d->brush.setColor(color);
}

QColor KBubbleTip::penColor() const
{
    Q_D(const KBubbleTip);
    return d->pen.color();
}

void KBubbleTip::setPenColor(const QColor &color)
{
    Q_D(KBubbleTip);
    d->pen.setColor(color);
}

QPainterPath KBubbleTip::bubblePath() const
{
    Q_D(const KBubbleTip);
    return d->path;
}

void KBubbleTip::setTarget(KWidget *w)
{
    // Listening moves along with the target. Empty flags take every connection and filter off the
    // old one, and a null w merely ends the following, as listenEvent() ignores null.
    KWidget *old = target();
    if (w == old)
        return;
    if (old)
        listenEvent(old, {});
    listenEvent(w, TargetScenePosition | TargetVisible | TargetViewportEvent);
    KFollowWindow::setTarget(w);
}

void KBubbleTip::construct() { }

void KBubbleTip::resetGeometry()
{
    Q_D(KBubbleTip);
    // A receiver of aboutToAdjust() may delete the tip.
    QPointer<KBubbleTip> alive(this);
    KFollowWindow::resetGeometry();
    if (!alive || !d->target)
        return;
    // Built after the base class has set the geometry, since rect() must have its final size. This
    // also runs when a receiver of aboutToAdjust() placed the window itself.
    d->path = KBubbleTipPrivate::bubbleFor(d->direction, QRectF(rect()), sceneMargins());
    // The shaper asks visibleRegion(), which reads the path, so the path has to be renewed first.
    if (d->shaper)
        d->shaper->apply();
    update();
}

void KBubbleTip::drawBackground(QPainter *painter, const QRectF &)
{
    Q_D(KBubbleTip);
    if (d->path.isEmpty())
        return;
    // The hint is put back afterwards, so that later painting with this painter keeps its own
    // setting.
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(d->pen);
    painter->setBrush(d->brush);
    painter->drawPath(d->path);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void KBubbleTip::drawForeground(QPainter *, const QRectF &) { }
