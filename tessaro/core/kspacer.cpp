/*
 * Draws nothing but passes mouse and hover events on through one signal, so that other objects can
 * react to an empty area. The item's accepted buttons and hover flag are the only switches; no
 * copy of them is kept.
 */
#include "kspacer.h"

#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

KSpacer::KSpacer(QGraphicsItem *parent)
    : KWidget(parent)
{
    setFlag(ItemHasNoContents, true);
}

bool KSpacer::acceptClick() const
{
    return acceptedMouseButtons() != Qt::NoButton;
}

// When off, no button is accepted and presses go to the items beneath.
void KSpacer::setAcceptClick(bool on)
{
    setAcceptedMouseButtons(
        on ? Qt::MouseButtons(Qt::LeftButton | Qt::RightButton) : Qt::MouseButtons(Qt::NoButton));
}

bool KSpacer::acceptHover() const
{
    return acceptHoverEvents();
}

void KSpacer::setAcceptHover(bool on)
{
    setAcceptHoverEvents(on);
}

// The base handlers are not called: a press stays accepted and the spacer grabs the mouse.
void KSpacer::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_EMIT mouseEvent(event);
}

void KSpacer::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_EMIT mouseEvent(event);
}

void KSpacer::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Q_EMIT mouseEvent(event);
}

void KSpacer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    Q_EMIT mouseEvent(event);
}

// Receivers tell enter from leave by the event's type.
void KSpacer::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    Q_EMIT mouseEvent(event);
}

void KSpacer::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_EMIT mouseEvent(event);
}
