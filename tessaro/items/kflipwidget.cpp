/*
 * Shows one of two pages laid on the same spot and turns between them like a card. Setup builds a
 * state machine with one state per side; flip() only emits a signal, and the matching transition
 * runs one animation group whose targets come from the state being entered. While that group runs,
 * the view is switched to full repaints, and its old settings return when the group stops.
 * activate() reaches a side without the turn by restarting the machine.
 */
#include "kflipwidget.h"
#include "kflipwidget_p.h"

#include "klabel.h"

#include <QtCore/QPauseAnimation>
#include <QtCore/QSequentialAnimationGroup>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneResizeEvent>

namespace {

const int flipDuration = 500;

// The translation applies first, so x becomes width - x: at width 200, x = 50 lands on 150, and
// the flip of 180 degrees about the centre takes it back to 50. The result depends on the width
// and must be set again after a resize.
QTransform backPageTransform(qreal width)
{
    // Seen through the half-turned flip rotation, the back page reads unmirrored.
    return QTransform().rotate(180, Qt::YAxis).translate(-width, 0);
}

} // namespace

KFlipWidgetPrivate::~KFlipWidgetPrivate() = default;

void KFlipWidgetPrivate::setup()
{
    Q_Q(KFlipWidget);
    flipRotation = new QGraphicsRotation(q);
    spareRotationY = new QGraphicsRotation(q);
    spareRotationX = new QGraphicsRotation(q);
    flipRotation->setAxis(Qt::YAxis);
    spareRotationY->setAxis(Qt::YAxis);
    spareRotationX->setAxis(Qt::XAxis);
    q->setTransformations({ flipRotation.data(), spareRotationY.data(), spareRotationX.data() });

    front = new KWidget(q);
    back = new KWidget(q);
    front->setParent(q);
    back->setParent(q);
    back->setTransform(backPageTransform(q->width()));

    flipAnimation = new QPropertyAnimation(flipRotation.data(), "angle");
    scaleAnimation = new QPropertyAnimation(q, "scale");
    spareAnimationY = new QPropertyAnimation(spareRotationY.data(), "angle");
    spareAnimationX = new QPropertyAnimation(spareRotationX.data(), "angle");
    flipGroup = new QParallelAnimationGroup(q);
    for (QPropertyAnimation *animation : { scaleAnimation.data(), flipAnimation.data(),
             spareAnimationY.data(), spareAnimationX.data() }) {
        animation->setDuration(flipDuration);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    // Neither state assigns the scale, so these key values are its whole course: it shrinks to 0.7
    // at 250 ms, when the flip angle is at 90 degrees, and ends back at 1.
    scaleAnimation->setKeyValueAt(0.0, 1.0);
    scaleAnimation->setKeyValueAt(0.5, 0.7);
    scaleAnimation->setKeyValueAt(1.0, 1.0);
    flipGroup->addAnimation(flipAnimation);
    flipGroup->addAnimation(scaleAnimation);
    flipGroup->addAnimation(spareAnimationY);
    flipGroup->addAnimation(spareAnimationX);

    // The pages swap half-way, when the widget stands edge-on.
    auto *swap = new QSequentialAnimationGroup;
    // Neither visibility animation has an end value of its own; the entered state's assignment
    // supplies it when the transition runs. With no duration, each page changes in one step after
    // the 250 ms pause.
    auto *showBack = new QPropertyAnimation(back.data(), "visible");
    auto *showFront = new QPropertyAnimation(front.data(), "visible");
    showBack->setDuration(0);
    showFront->setDuration(0);
    swap->addPause(flipDuration / 2);
    swap->addAnimation(showBack);
    swap->addAnimation(showFront);
    flipGroup->addAnimation(swap);

    stateMachine = new QStateMachine(q);
    frontState = new QState(stateMachine);
    backState = new QState(stateMachine);
    frontState->assignProperty(back, "visible", false);
    // Both states set the spare rotations, so that their animations have an end either way.
    frontState->assignProperty(spareRotationY, "angle", 0.0);
    frontState->assignProperty(spareRotationX, "angle", 0.0);
    frontState->assignProperty(flipRotation, "angle", 0.0);
    frontState->assignProperty(front, "visible", true);
    backState->assignProperty(back, "visible", true);
    backState->assignProperty(spareRotationY, "angle", 0.0);
    backState->assignProperty(spareRotationX, "angle", 0.0);
    backState->assignProperty(flipRotation, "angle", 180.0);
    backState->assignProperty(front, "visible", false);
    stateMachine->setInitialState(frontState);

    // A signal for the side that is already active matches no transition and has no effect.
    toBackTransition = frontState->addTransition(q, &KFlipWidget::activeBack, backState);
    toFrontTransition = backState->addTransition(q, &KFlipWidget::activeFront, frontState);
    toBackTransition->addAnimation(flipGroup);
    toFrontTransition->addAnimation(flipGroup);

    QObject::connect(flipGroup.data(), &QAbstractAnimation::stateChanged, q,
        &KFlipWidget::on_animation_stateChanged);
    // The start takes effect through the event loop, so activate() can still choose another
    // initial state right after construction.
    stateMachine->start();
}

void KFlipWidgetPrivate::placePages(const QSizeF &size)
{
    const QRectF page(QPointF(0, 0), size);
    if (front)
        front->setGeometry(page);
    if (back) {
        back->setGeometry(page);
        back->setTransform(backPageTransform(size.width()));
    }
    // Turning about the centre, (100, 50) for a 200 by 100 widget, keeps the turned pages on the
    // same spot; about the left edge they would swing out of the widget.
    const QVector3D origin(float(size.width() * 0.5), float(size.height() * 0.5), 0);
    for (QGraphicsRotation *rotation :
        { flipRotation.data(), spareRotationY.data(), spareRotationX.data() }) {
        if (rotation)
            rotation->setOrigin(origin);
    }
}

void KFlipWidgetPrivate::buildExample()
{
    struct Page {
        KWidget *page;
        const char *text;
        QColor background;
    };
    const Page pages[] = { { front, "front-front-front", QColor(255, 0, 0, 50) },
        { back, "back-back-back", QColor(255, 0, 255, 50) } };
    for (const Page &p : pages) {
        if (!p.page)
            continue;
        p.page->setLayoutType(KWidget::VBox);
        p.page->setMargins(QMargins(15, 15, 15, 15));
        KLabel *label = new KLabel(p.page);
        p.page->addItem(label);
        label->setText(QString::fromLatin1(p.text));
        label->setBackgroundColor(p.background);
    }
}

KFlipWidget::KFlipWidget(QGraphicsItem *parent)
    : KWidget(*new KFlipWidgetPrivate, parent)
{
    Q_D(KFlipWidget);
    d->setup();
}

KFlipWidget::~KFlipWidget()
{
    Q_D(KFlipWidget);
    // A turn stopped by the destruction must not touch the view through a half-gone widget.
    if (d->flipGroup)
        disconnect(d->flipGroup.data(), nullptr, this, nullptr);
    on_animation_stop();
}

void KFlipWidget::setUseExample(bool)
{
    Q_D(KFlipWidget);
    d->buildExample();
}

KWidget *KFlipWidget::frontPage() const
{
    Q_D(const KFlipWidget);
    return d->front;
}

KWidget *KFlipWidget::backPage() const
{
    Q_D(const KFlipWidget);
    return d->back;
}

// Front visibility decides the direction, and it changes only half-way through a turn. A call in
// the first 250 ms therefore asks for the side already being turned to, which is ignored; a later
// one turns back.
void KFlipWidget::flip()
{
    Q_D(KFlipWidget);
    if (d->front && d->front->isVisible())
        Q_EMIT activeBack();
    else
        Q_EMIT activeFront();
}

// Entering an initial state is no transition, so its values apply without the animation.
void KFlipWidget::activate(bool front)
{
    Q_D(KFlipWidget);
    if (!d->stateMachine)
        return;
    // The machine reads its initial state when it starts. Stopping is asynchronous, so a
    // running machine starts again only once it has stopped; one still starting enters the
    // new initial state anyway.
    d->stateMachine->setInitialState(front ? d->frontState.data() : d->backState.data());
    // With a restart pending, a further call only replaces the initial state, and the last choice
    // is the one entered.
    if (!d->stateMachine->isRunning() || d->restartPending)
        return;
    d->restartPending = true;
    QStateMachine *machine = d->stateMachine;
    // Single shot, so repeated calls do not pile up restarts; the widget as context drops the
    // connection with it, since the lambda uses its private object.
    connect(
        machine, &QStateMachine::stopped, this,
        [d, machine] {
            d->restartPending = false;
            machine->start();
        },
        Qt::SingleShotConnection);
    machine->stop();
}

void KFlipWidget::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KFlipWidget);
    d->placePages(event->newSize());
}

void KFlipWidget::on_animation_stateChanged(
    QAbstractAnimation::State newState, QAbstractAnimation::State)
{
    if (newState == QAbstractAnimation::Running)
        on_animation_start();
    else
        on_animation_stop();
}

void KFlipWidget::on_animation_start()
{
    Q_D(KFlipWidget);
    QGraphicsView *view = this->view();
    // Shown in no view: the turn runs all the same, with nothing to switch.
    if (!view || view->viewportUpdateMode() == QGraphicsView::FullViewportUpdate)
        return;
    // Saved before either setting changes. A view already in full mode returned above, so a
    // repeated start in the same view cannot overwrite the saved originals with the switched
    // values.
    d->savedView = view;
    d->savedUpdateMode = view->viewportUpdateMode();
    d->savedRenderHints = int(view->renderHints());
    view->setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void KFlipWidget::on_animation_stop()
{
    Q_D(KFlipWidget);
    // A second call ends here, as -1 means nothing is saved.
    if (d->savedUpdateMode < 0)
        return;
    if (d->savedView) {
        d->savedView->setRenderHints(QPainter::RenderHints(d->savedRenderHints));
        d->savedView->setViewportUpdateMode(QGraphicsView::ViewportUpdateMode(d->savedUpdateMode));
    }
    d->savedView.clear();
    d->savedUpdateMode = -1;
}
