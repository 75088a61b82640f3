/*
 * Places a frameless window beside a target KWidget, follows the target as it moves, and hides the
 * window on chosen events. setTarget() only stores the target; listenEvent() connects its signals
 * and installs the event filters. Moves lead to resetGeometry(), which offers the placement to
 * receivers of aboutToAdjust() and otherwise takes it from placementFor(). Viewport events pass
 * through eventFilter() and hideFlagFor() to requestHide(), which acts only on rules set in
 * hideFlags. The list viewportListens records which viewport is filtered for which widget, and
 * refreshViewports() corrects it when a widget has changed views.
 */
#include "kfollowwindow.h"
#include "kfollowwindow_p.h"

#include "kwidget.h"
#include "translucentshaper_p.h"

#include <QtCore/QMetaObject>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGraphicsView>

namespace {

const QString kPlainStyleSheet = QStringLiteral("QGraphicsView { border-style: none}");
const QString kTranslucentStyleSheet
    = QStringLiteral("QGraphicsView { border-style: none; background: transparent}");

} // namespace

// ---------------------------------------------------------------------------------------------
// Private part

bool KFollowWindowPrivate::placementFor(
    KFollowWindow::Direction direction, const QRectF &target, const QSizeF &size, QPointF *topLeft)
{
    // The first word of a direction names the side of the target, the second the alignment along
    // it. For a target of 80 by 20 at (100, 200) and a window of 200 by 50, TopCenter gives x =
    // 100 + (80 - 200) / 2 = 40 and y = 200 - 50 = 150, while TopRight aligns the right edges at x
    // = -20.
    const qreal l = target.left();
    const qreal t = target.top();
    const qreal rw = target.width();
    const qreal rh = target.height();
    const qreal w = size.width();
    const qreal h = size.height();
    switch (direction) {
    case KFollowWindow::TopLeft:
        *topLeft = QPointF(l, t - h);
        return true;
    case KFollowWindow::TopCenter:
        *topLeft = QPointF(l + (rw - w) / 2, t - h);
        return true;
    case KFollowWindow::TopRight:
        *topLeft = QPointF(l + rw - w, t - h);
        return true;
    case KFollowWindow::BottomLeft:
        *topLeft = QPointF(l, t + rh);
        return true;
    case KFollowWindow::BottomCenter:
        *topLeft = QPointF(l + (rw - w) / 2, t + rh);
        return true;
    case KFollowWindow::BottomRight:
        *topLeft = QPointF(l + rw - w, t + rh);
        return true;
    case KFollowWindow::LeftTop:
        *topLeft = QPointF(l - w, t);
        return true;
    case KFollowWindow::LeftCenter:
        *topLeft = QPointF(l - w, t + (rh - h) / 2);
        return true;
    case KFollowWindow::LeftBottom:
        *topLeft = QPointF(l - w, t + rh - h);
        return true;
    case KFollowWindow::RightTop:
        *topLeft = QPointF(l + rw, t);
        return true;
    case KFollowWindow::RightCenter:
        *topLeft = QPointF(l + rw, t + (rh - h) / 2);
        return true;
    case KFollowWindow::RightBottom:
        *topLeft = QPointF(l + rw, t + rh - h);
        return true;
    default:
        // topLeft stays untouched, and on false resetGeometry() leaves the window where it is.
        return false;
    }
}

void KFollowWindowPrivate::init()
{
    Q_Q(KFollowWindow);
    const Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::FramelessWindowHint
        | (q->parentWidget() ? Qt::Tool : Qt::ToolTip);
    // Closing deletes the window, while the hide rules call hide(), so a window hidden by them can
    // be shown again.
    q->setAttribute(Qt::WA_DeleteOnClose, true);
    q->setTranslucent(false);
    q->setWindowFlags(flags);
    q->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Qt clamps resize() and setGeometry() to these limits: a windowSize of 600 by 40 gives a
    // window of 500 by 40.
    q->setMinimumSize(10, 10);
    q->setMaximumSize(500, 500);
    // Only a parent that announces its moves can be followed; other parents are not.
    QWidget *parent = q->parentWidget();
    if (parent && parent->metaObject()->indexOfSignal("posChanged()") >= 0)
        QObject::connect(parent, SIGNAL(posChanged()), q, SLOT(on_posChanged()));
    // Feeds the rules about the window itself, such as ClickAtMySelf.
    q->viewport()->installEventFilter(q);
    // Without a compositing manager the transparent margins would show black.
    shaper = new TranslucentShaper(q, [this] { return visibleRegion(); });
}

// The shaper's lambda calls this virtually, so a subclass such as KBubbleTip can supply its own
// shape.
QRegion KFollowWindowPrivate::visibleRegion() const
{
    Q_Q(const KFollowWindow);
    return QRegion(q->rect().marginsRemoved(q->sceneMargins()));
}

// Maps an event to the one hide rule it can trigger, or to NotDefine. The target must not be null,
// which eventFilter() checks beforehand.
KFollowWindow::HideFlag KFollowWindowPrivate::hideFlagFor(QObject *watched, QEvent *event) const
{
    Q_Q(const KFollowWindow);
    // The target's viewport goes first: a target inside this very window follows its rules.
    if (watched == target->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // Under the mouse means under this press, wherever the cursor is by now.
            const QGraphicsView *view = target->view();
            // contains() works in item coordinates, so the press is mapped from the viewport to
            // the scene and from there to the target.
            const QPointF scenePos
                = view->mapToScene(static_cast<QMouseEvent *>(event)->position().toPoint());
            return target->contains(target->mapFromScene(scenePos)) ? KFollowWindow::ClickAtTarget
                                                                    : KFollowWindow::ClickAtOther;
        }
        case QEvent::Move:
            return KFollowWindow::TargetWindowMoving;
        case QEvent::Resize:
            return KFollowWindow::TargetWindowResize;
        case QEvent::WindowDeactivate:
            return KFollowWindow::TargetWindowInactive;
        default:
            return KFollowWindow::NotDefine;
        }
    }
    if (watched == q->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return KFollowWindow::ClickAtMySelf;
        case QEvent::WindowDeactivate:
            return KFollowWindow::MySelfWindowActiveToInactive;
        default:
            return KFollowWindow::NotDefine;
        }
    }
    return KFollowWindow::NotDefine;
}

// Hides the window if the rule is set and no receiver of aboutToHide() objects by setting aborted.
void KFollowWindowPrivate::requestHide(KFollowWindow::HideFlag flag)
{
    Q_Q(KFollowWindow);
    if (flag == KFollowWindow::NotDefine || !q->isVisible() || !(hideFlags & flag))
        return;
    bool aborted = false;
    // A receiver may delete the window in place of hiding it.
    QPointer<KFollowWindow> alive(q);
    Q_EMIT q->aboutToHide(flag, &aborted);
    // Queued, because this runs inside an event filter: the event that caused it is delivered
    // before the window hides. Qt drops the call if the window is deleted in between.
    if (alive && !aborted)
        QMetaObject::invokeMethod(q, "hide", Qt::QueuedConnection);
}

// Keeps at most one entry per widget, so switching on twice changes nothing.
void KFollowWindowPrivate::listenViewport(KWidget *w, bool on)
{
    Q_Q(KFollowWindow);
    for (int i = 0; i < viewportListens.size(); ++i) {
        if (viewportListens.at(i).widget != w)
            continue;
        if (on)
            return;
        const QPointer<QWidget> viewport = viewportListens.at(i).viewport;
        // The entry goes before unfilterViewport() runs, which would otherwise find it and keep
        // the filter. The copy above outlives the entry.
        viewportListens.removeAt(i);
        unfilterViewport(viewport);
        return;
    }
    if (!on)
        return;
    QWidget *viewport = w->viewport();
    // A widget in no view is recorded with a null viewport, so that refreshViewports() can install
    // the filter once it has one. Widgets in the same view share a viewport, where Qt keeps the
    // filter only once.
    viewportListens.append({ w, viewport });
    if (viewport)
        viewport->installEventFilter(q);
}

void KFollowWindowPrivate::refreshViewports()
{
    Q_Q(KFollowWindow);
    // Runs backwards, so that removeAt() does not shift entries still to be visited.
    for (int i = viewportListens.size() - 1; i >= 0; --i) {
        ViewportListen &listen = viewportListens[i];
        if (!listen.widget) {
            const QPointer<QWidget> old = listen.viewport;
            viewportListens.removeAt(i);
            unfilterViewport(old);
            continue;
        }
        QWidget *now = listen.widget->viewport();
        if (now == listen.viewport)
            continue;
        const QPointer<QWidget> old = listen.viewport;
        // Updated before unfilterViewport(), so that the old viewport counts only for other
        // entries. If two widgets shared a view and one left it, the old viewport stays filtered
        // for the other.
        listen.viewport = now;
        unfilterViewport(old);
        if (now)
            now->installEventFilter(q);
    }
}

void KFollowWindowPrivate::unfilterViewport(QWidget *viewport)
{
    Q_Q(KFollowWindow);
    // The own viewport keeps its filter for the window's own hide rules.
    if (!viewport || viewport == q->viewport())
        return;
    // The filter stays as long as some entry uses the viewport, so callers must change the list
    // first.
    for (const ViewportListen &listen : viewportListens) {
        if (listen.viewport == viewport)
            return;
    }
    viewport->removeEventFilter(q);
}

// ---------------------------------------------------------------------------------------------
// Window

KFollowWindow::KFollowWindow(QWidget *parent)
    : KWindow(*new KFollowWindowPrivate, parent)
{
    Q_D(KFollowWindow);
    d->init();
}

KFollowWindow::KFollowWindow(KFollowWindowPrivate &dd, QWidget *parent)
    : KWindow(dd, parent)
{
    Q_D(KFollowWindow);
    d->init();
}

KFollowWindow::~KFollowWindow()
{
    Q_D(KFollowWindow);
    viewport()->removeEventFilter(this);
    // The filters go while this is still a KFollowWindow, before the base destructors run.
    // Viewports destroyed earlier read as null and are skipped.
    for (const KFollowWindowPrivate::ViewportListen &listen : d->viewportListens) {
        if (listen.viewport)
            listen.viewport->removeEventFilter(this);
    }
    d->viewportListens.clear();
}

KWidget *KFollowWindow::target() const
{
    Q_D(const KFollowWindow);
    return d->target;
}

// Neither listens to w nor moves the window: callers use listenEvent() for the first, as
// KBubbleTip does, and adjustGeometry() for the second.
void KFollowWindow::setTarget(KWidget *w)
{
    Q_D(KFollowWindow);
    d->target = w;
}

KFollowWindow::Direction KFollowWindow::direction() const
{
    Q_D(const KFollowWindow);
    return d->direction;
}

// Takes effect at the next resetGeometry().
void KFollowWindow::setDirection(Direction direction)
{
    Q_D(KFollowWindow);
    d->direction = direction;
}

KFollowWindow::HideFlags KFollowWindow::hideFlags() const
{
    Q_D(const KFollowWindow);
    return HideFlags(d->hideFlags);
}

void KFollowWindow::setHideFlags(HideFlags flags)
{
    Q_D(KFollowWindow);
    d->hideFlags = int(flags);
}

QPointF KFollowWindow::posOffset() const
{
    Q_D(const KFollowWindow);
    return d->offset;
}

void KFollowWindow::setPosOffset(const QPointF &offset)
{
    Q_D(KFollowWindow);
    d->offset = offset;
}

QSize KFollowWindow::windowSize() const
{
    Q_D(const KFollowWindow);
    return d->windowSize;
}

void KFollowWindow::setWindowSize(const QSize &size)
{
    Q_D(KFollowWindow);
    // Stored before resize(), whose resize event runs resetGeometry() and places the window with
    // this size.
    d->windowSize = size;
    resize(size);
}

bool KFollowWindow::translucent() const
{
    return testAttribute(Qt::WA_TranslucentBackground);
}

void KFollowWindow::setTranslucent(bool on)
{
    setAttribute(Qt::WA_TranslucentBackground, on);
    // Qt sets WA_NoSystemBackground along with WA_TranslucentBackground but does not clear it
    // again, so it is cleared by hand.
    if (!on)
        setAttribute(Qt::WA_NoSystemBackground, false);
    const QString &sheet = on ? kTranslucentStyleSheet : kPlainStyleSheet;
    // Setting a style sheet restyles the widget even when the text is the same, so an equal one is
    // skipped.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    Q_D(KFollowWindow);
    // init() calls this before it creates the shaper.
    if (d->shaper)
        d->shaper->apply();
}

void KFollowWindow::adjustGeometry()
{
    resetGeometry();
}

void KFollowWindow::resetGeometry()
{
    Q_D(KFollowWindow);
    if (!d->target)
        return;
    d->refreshViewports();
    bool handled = false;
    QPointer<KFollowWindow> alive(this);
    // A receiver that places the window itself sets handled to true. It may also change or delete
    // the target, hence the second test of it below.
    Q_EMIT aboutToAdjust(this, &handled);
    if (!alive || handled)
        return;
    // A target in no view has no place on the screen: the window stays where it is.
    QPointF topLeft;
    if (d->target && d->target->view()
        && KFollowWindowPrivate::placementFor(
            d->direction, d->target->rectToScreen(), QSizeF(d->windowSize), &topLeft)) {
        // The offset shifts the finished placement: (40, 150) with an offset of (0, -5) becomes
        // (40, 145).
        const QRectF placed(topLeft + d->offset, QSizeF(d->windowSize));
        // A change of size can bring a resize event and with it a nested resetGeometry(). With the
        // target unmoved that one arrives at the same geometry, so it ends there.
        setGeometry(placed.toRect());
    }
    update();
}

// The flags are the full set wanted for w: whatever is missing is switched off, so empty flags end
// all listening.
void KFollowWindow::listenEvent(KWidget *w, ListenFlags flags)
{
    Q_D(KFollowWindow);
    if (!w)
        return;
    // Queued, so that the slot runs after the target has finished its change; unique, so that
    // repeated calls do not connect twice.
    if (flags & TargetVisible)
        connect(w, &QGraphicsObject::visibleChanged, this, &KFollowWindow::on_visibleChanged,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    else
        disconnect(w, &QGraphicsObject::visibleChanged, this, &KFollowWindow::on_visibleChanged);

    d->listenViewport(w, flags & TargetViewportEvent);

    // eventFilter() here lets the events of w itself pass without acting on them; an override in a
    // subclass can use them.
    if (flags & TargetEvent)
        w->installEventFilter(this);
    else
        w->removeEventFilter(this);

    if (flags & TargetScenePosition) {
        // Without this flag Qt does not tell an item about changes of its scene position,
        // including those caused by a moving parent item.
        w->setFlag(QGraphicsItem::ItemSendsScenePositionChanges, true);
        connect(w, &KWidget::scenePosition, this, &KFollowWindow::on_scenePosition,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    } else {
        w->setFlag(QGraphicsItem::ItemSendsScenePositionChanges, false);
        disconnect(w, &KWidget::scenePosition, this, &KFollowWindow::on_scenePosition);
    }
}

void KFollowWindow::on_scenePosition(QPointF pt)
{
    Q_D(KFollowWindow);
    // Calls arrive queued, so the sender may no longer be the target. Repeats of the last handled
    // position are dropped too.
    if (!d->target || sender() != d->target || pt == d->lastScenePosition || !isVisible())
        return;
    d->lastScenePosition = pt;
    resetGeometry();
}

void KFollowWindow::on_posChanged()
{
    if (isVisible())
        resetGeometry();
}

void KFollowWindow::on_visibleChanged()
{
    Q_D(KFollowWindow);
    d->refreshViewports();
    // Hides without aboutToHide(), so receivers cannot prevent it. The target is tested here
    // because it may have been replaced or shown again since the signal was queued.
    if (d->target && !d->target->isVisible() && (d->hideFlags & HideAsTargetHidden))
        QMetaObject::invokeMethod(this, "hide", Qt::QueuedConnection);
}

bool KFollowWindow::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(KFollowWindow);
    // Only viewports decide here. A graphics item's events can come from a target half way
    // through its destruction, no longer a KWidget, so they never touch the target.
    if (!watched->isWidgetType() || d->target.isNull())
        return false;
    d->requestHide(d->hideFlagFor(watched, event));
    // False lets the event go on to its receiver: a click that hides the window still works on
    // what was clicked.
    return false;
}

void KFollowWindow::resizeEvent(QResizeEvent *event)
{
    KWindow::resizeEvent(event);
    // With a target in a view, a resize from elsewhere does not last: unless a receiver handles
    // the adjustment, resetGeometry() sets the size back to windowSize.
    resetGeometry();
}

void KFollowWindow::showEvent(QShowEvent *event)
{
    Q_D(KFollowWindow);
    // Targets that were in no view when they were listened to may be shown by now.
    d->refreshViewports();
    KWindow::showEvent(event);
}
