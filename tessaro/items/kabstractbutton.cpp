/*
 * Turns scene hover and mouse events into one set of state bits in the private part and hands each
 * result to updateState(). Hover, press and leave go through moveTo(), which replaces the pointer
 * bits; a release goes back to normal and flips the checked bit of a toggle before released() and
 * clicked() are emitted. Handlers of those signals may delete the button or open a menu, so the
 * release path guards its own object and records whether the pointer left meanwhile. The next
 * hover events use that record to tell an echo from a real hover.
 */
#include "kabstractbutton.h"
#include "kabstractbutton_p.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

bool KAbstractButtonPrivate::pointerOver(QWidget *viewport) const
{
    Q_Q(const KAbstractButton);
    auto *view = viewport ? qobject_cast<QGraphicsView *>(viewport->parentWidget()) : nullptr;
    if (!view)
        return false;
    const QPoint global = QCursor::pos();
    // A menu or another window on top at this point makes widgetAt() return some other widget, so
    // the button does not count as hovered even where its shape lies under the pointer.
    if (QApplication::widgetAt(global) != viewport)
        return false;
    const QPointF inScene = view->mapToScene(viewport->mapFromGlobal(global));
    return q->contains(q->mapFromScene(inScene));
}

bool KAbstractButtonPrivate::isStaleHover(const QGraphicsSceneHoverEvent *event)
{
    if (!echoPending)
        return false;
    // The scene hovers the release point again once the click's handler returns; by then a
    // menu or box has taken the pointer and let it go elsewhere. A hover from anywhere else
    // is the pointer's own.
    if (event->screenPos() == releasePoint && !pointerOver(event->widget()))
        return true;
    // The first hover that is no echo ends the wait, so a later hover at the release point counts
    // as real. An echo leaves the flag set, because the scene may repeat it.
    echoPending = false;
    return false;
}

KAbstractButton::KAbstractButton(QGraphicsItem *parent, ButtonType type)
    : KWidget(*new KAbstractButtonPrivate(type), parent)
{
    init();
}

KAbstractButton::KAbstractButton(KAbstractButtonPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    init();
}

KAbstractButton::~KAbstractButton() = default;

void KAbstractButton::init()
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // A press on a button never moves its window.
    setDragPolicy(Nothing);
}

KAbstractButton::ButtonType KAbstractButton::buttonType() const
{
    Q_D(const KAbstractButton);
    return ButtonType(d->type);
}

KAbstractButton::ButtonStates KAbstractButton::buttonState() const
{
    Q_D(const KAbstractButton);
    return ButtonStates(d->state);
}

bool KAbstractButton::checked() const
{
    Q_D(const KAbstractButton);
    return d->state & StateChecked;
}

void KAbstractButton::setChecked(bool checked)
{
    Q_D(KAbstractButton);
    const int state = checked ? (d->state | StateChecked) : (d->state & ~StateChecked);
    if (state == d->state)
        return;
    d->state = state;
    updateState(ButtonStates(state));
}

bool KAbstractButton::enabled() const
{
    Q_D(const KAbstractButton);
    return !(d->state & StateDisable);
}

void KAbstractButton::setEnabled(bool enabled)
{
    Q_D(KAbstractButton);
    if (enabled)
        d->state &= ~StateDisable;
    else
        d->state |= StateDisable;
    QGraphicsItem::setEnabled(enabled);
    updateState(ButtonStates(d->state));
}

void KAbstractButton::resizeEvent(QGraphicsSceneResizeEvent *)
{
    updateLayout();
}

// One pointer transition: a toggle button keeps its checked and disabled flags (and flips the
// checked flag on a release), a push button takes the pointer state alone; any other type
// changes nothing.
void KAbstractButton::moveTo(int pointerState, bool toggle)
{
    Q_D(KAbstractButton);
    if (d->type == TypeToggle) {
        // A checked toggle that is hovered, then pressed, goes from checked and hover to checked
        // and pressed; its release then gives unchecked and normal.
        int state = (d->state & CheckMask) | pointerState;
        if (toggle)
            state ^= StateChecked;
        d->state = state;
    } else if (d->type == TypePush) {
        d->state = pointerState;
    }
    updateState(ButtonStates(d->state));
}

void KAbstractButton::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KAbstractButton);
    event->accept();
    if (d->isStaleHover(event))
        return;
    moveTo(StateHover);
}

void KAbstractButton::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KAbstractButton);
    event->accept();
    if (d->isStaleHover(event))
        return;
    moveTo(StateHover);
}

void KAbstractButton::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KAbstractButton);
    event->accept();
    // A leave can arrive inside clicked() when the handler runs an event loop of its own, as a
    // menu does.
    if (d->releasing)
        d->leftWhileReleasing = true;
    moveTo(StateNormal);
}

void KAbstractButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KAbstractButton);
    event->accept();
    d->echoPending = false;
    moveTo(StatePressed);
    QPointF pos = event->pos();
    Q_EMIT pressed(pos);
}

void KAbstractButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KAbstractButton);
    event->accept();
    // The state changes before the signals, so a handler that calls checked() reads the new value.
    moveTo(StateNormal, true);
    QPointF pos = event->pos();
    // A handler may delete the button, and the private part goes with it; after each signal
    // nothing of either is touched unless this pointer is still set.
    const QPointer<KAbstractButton> alive(this);
    d->releasing = true;
    d->leftWhileReleasing = false;
    Q_EMIT released(pos);
    if (!alive)
        return;
    Q_EMIT clicked();
    if (!alive)
        return;
    d->releasing = false;
    d->echoPending = d->leftWhileReleasing;
    d->releasePoint = event->screenPos();
}
