/*
 * Shows one tip for any number of registered widgets, driven by the hover events that
 * eventFilter() passes to hoverEnter() and hoverLeave(). With ShowOnRest three timers hand over in
 * turn: restTimer waits for the cursor to settle, showTimer delays the tip, and leaveTimer watches
 * for the cursor moving off. With ShowOnHover the tip shows at once. Both ways go through
 * showTip(), which places the tip before showing it. The stages share target and cursorPosition,
 * the point from which travel() measures.
 */
#include "ktooltip.h"
#include "ktooltip_p.h"

#include "core/platform/compositor.h"
#include "kutility.h"

#include <QtGui/QBitmap>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

// ---------------------------------------------------------------------------------------------
// Private part

void KToolTipPrivate::init()
{
    Q_Q(KToolTip);
    trigger = KToolTip::ShowOnRest;
    // One slot serves the three timers and tells them apart by sender(). They are repeating
    // timers, so each runs on until a stage stops it.
    for (QTimer *timer : { &showTimer, &leaveTimer, &restTimer })
        QObject::connect(timer, &QTimer::timeout, q, &KToolTip::on_tipTimeout);
    showTimer.setInterval(200);
    leaveTimer.setInterval(100);
    restTimer.setInterval(100);

    direction = KFollowWindow::UnderCursor;
    q->setTranslucent(true);
    q->setAutoDeleteWhenAppQuit(true);

    // Other styles get no box or label here: frame and text stay null, which the methods using
    // them check for.
    if (style != KToolTip::TextStyle)
        return;
    KWidget *root = q->rootWidget();
    KFrameItem *box = new KFrameItem(root);
    root->addItem(box);
    box->setImagePath(QStringLiteral(":/image/theme/lineedit.png"));
    box->setFrameType(KFrameItem::GridFour);
    box->setLayoutType(KWidget::VBox);
    box->setMargins(QMargins(2, 1, 2, 2));
    KTextItem *label = new KTextItem(box);
    label->setTextFormat(Qt::AutoText);
    box->addItem(label);
    frame = box;
    text = label;
    updateUnderlay();
    if (Compositor *compositor = Compositor::instance())
        QObject::connect(
            compositor, &Compositor::translucencyChanged, q, [this] { updateUnderlay(); });
}

// Without a picture that has alpha, the base class's region applies. The picture is painted from
// the origin, so the shape is moved back by the margins: with margins of 4, painted pixel (0, 0)
// becomes (4, 4) in the window.
QRegion KToolTipPrivate::visibleRegion() const
{
    Q_Q(const KToolTip);
    const QRect body = q->rect().marginsRemoved(q->sceneMargins());
    const QPixmap picture = frame ? frame->currentPixmap() : QPixmap();
    if (picture.isNull() || !picture.hasAlphaChannel() || body.isEmpty())
        return KFollowWindowPrivate::visibleRegion();
    // The box fills the body: its picture, laid out as the box paints it, gives the shape.
    QImage painted(body.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    QRectF whole(QPointF(0, 0), QSizeF(body.size()));
    KUtility::drawGridFour(&painter, whole, picture);
    painter.end();
    return QRegion(QBitmap::fromImage(painted.createAlphaMask())).translated(body.topLeft());
}

void KToolTipPrivate::updateUnderlay()
{
    Q_Q(KToolTip);
    const QPixmap picture = frame ? frame->currentPixmap() : QPixmap();
    const bool shaped = q->translucent() && !Compositor::translucencyAvailable();
    if (!shaped || picture.isNull()) {
        q->setBackgroundBrush(Qt::NoBrush);
        return;
    }
    // The shape cuts away what lies outside the box, so the whole window may be filled.
    const QImage image = picture.toImage();
    // The centre pixel gives the face colour: a 9 by 9 picture is sampled at (4, 4). Its alpha is
    // forced to 255 because a see-through fill would not cover what lies beneath.
    QColor face = image.pixelColor(image.width() / 2, image.height() / 2);
    face.setAlpha(255);
    q->setBackgroundBrush(face);
}

// A null w matches an entry whose widget was destroyed, so addTarget() and removeTarget() test w
// themselves.
int KToolTipPrivate::indexOfTarget(const KWidget *w) const
{
    for (int i = 0; i < targets.size(); ++i) {
        if (targets.at(i) == w)
            return i;
    }
    return -1;
}

void KToolTipPrivate::stopTimers()
{
    showTimer.stop();
    leaveTimer.stop();
    restTimer.stop();
}

// Each axis counts on its own: from (100, 100) to (97, 102) gives (3, 2), which is still resting.
QPoint KToolTipPrivate::travel() const
{
    const QPoint now = QCursor::pos();
    return QPoint(qAbs(now.x() - cursorPosition.x()), qAbs(now.y() - cursorPosition.y()));
}

void KToolTipPrivate::hoverEnter(KWidget *w)
{
    Q_Q(KToolTip);
    target = w;
    // The tip may still be showing for another target, with that target's text.
    q->hide();
    if (trigger == KToolTip::ShowOnRest) {
        stopTimers();
        cursorPosition = QCursor::pos();
        restTimer.start();
    } else if (trigger == KToolTip::ShowOnHover) {
        showTip();
    }
}

void KToolTipPrivate::hoverLeave()
{
    Q_Q(KToolTip);
    q->hide();
    if (trigger == KToolTip::ShowOnRest) {
        stopTimers();
        cursorPosition = QPoint(0, 0);
    }
}

bool KToolTipPrivate::showTip()
{
    Q_Q(KToolTip);
    // Receivers of aboutToShow() and aboutToAdjust() may delete the tip.
    QPointer<KToolTip> alive(q);
    Q_EMIT q->aboutToShow();
    if (!alive)
        return false;
    q->resetGeometry();
    if (!alive)
        return false;
    // A target destroyed meanwhile leaves nothing to show.
    if (target)
        q->show();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tip

KToolTip::KToolTip(TipStyle style)
    : KFollowWindow(*new KToolTipPrivate, nullptr)
{
    // init() reads the style to decide whether to build the text box, so it is set first.
    Q_D(KToolTip);
    d->style = style;
    d->init();
}

KToolTip::~KToolTip()
{
    Q_D(KToolTip);
    d->stopTimers();
    removeAllTarget();
}

KToolTip *KToolTip::textTipInstance()
{
    // The pointer turns null when the tip is deleted, so the next call makes a new one.
    static QPointer<KToolTip> shared;
    if (!shared)
        shared = new KToolTip(TextStyle);
    return shared;
}

bool KToolTip::addTarget(KWidget *w)
{
    Q_D(KToolTip);
    // Refusing a widget already listed keeps it to one entry and one destroyed() connection.
    if (!w || d->indexOfTarget(w) >= 0 || !w->parentItem())
        return false;
    listenEvent(w, TargetEvent | TargetVisible | TargetViewportEvent);
    d->targets.append(w);
    // The tip hides rather than speak for a widget that is gone.
    connect(w, &QObject::destroyed, this, [this] {
        Q_D(KToolTip);
        // QObject clears its QPointers before it emits destroyed(), so the widget's entry is
        // already null and is removed as such.
        d->targets.removeAll(QPointer<KWidget>());
        if (!d->target) {
            d->stopTimers();
            hide();
        }
    });
    return true;
}

void KToolTip::removeTarget(KWidget *w)
{
    Q_D(KToolTip);
    const int index = d->indexOfTarget(w);
    if (index < 0 || !w)
        return;
    listenEvent(w, {});
    // The lambda cannot be named here, so the connection is dropped by signal and receiver.
    disconnect(w, &QObject::destroyed, this, nullptr);
    d->targets.removeAt(index);
}

void KToolTip::removeAllTarget()
{
    Q_D(KToolTip);
    for (const QPointer<KWidget> &w : std::as_const(d->targets)) {
        if (!w)
            continue;
        listenEvent(w, {});
        disconnect(w, &QObject::destroyed, this, nullptr);
    }
    d->targets.clear();
}

void KToolTip::setTrigger(TipTrigger trigger)
{
    Q_D(KToolTip);
    d->trigger = trigger;
}

bool KToolTip::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(KToolTip);
    KWidget *w = qobject_cast<KWidget *>(watched);
    if (!w || d->indexOfTarget(w) < 0)
        return KFollowWindow::eventFilter(watched, event);
    if (event->type() == QEvent::GraphicsSceneHoverEnter)
        d->hoverEnter(w);
    else if (event->type() == QEvent::GraphicsSceneHoverLeave)
        d->hoverLeave();
    // The event is not consumed: the widget still gets its own hover handling.
    return false;
}

void KToolTip::on_tipTimeout()
{
    Q_D(KToolTip);
    QObject *timer = sender();
    if (timer == &d->restTimer) {
        // After a larger move the timer keeps running and measures from the new point. A cursor
        // that stays still gets its tip about 300 ms after entering: 100 here and 200 in
        // showTimer.
        const QPoint moved = d->travel();
        if (moved.x() <= KToolTipPrivate::RestDistance
            && moved.y() <= KToolTipPrivate::RestDistance) {
            d->restTimer.stop();
            d->showTimer.start();
        } else {
            d->cursorPosition = QCursor::pos();
        }
    } else if (timer == &d->showTimer) {
        d->showTimer.stop();
        if (!d->target)
            return;
        const QPoint moved = d->travel();
        if (moved.x() <= KToolTipPrivate::RestDistance
            && moved.y() <= KToolTipPrivate::RestDistance) {
            // On false the tip and d are gone, so leaveTimer must not be touched.
            if (d->showTip())
                d->leaveTimer.start();
        }
    } else if (timer == &d->leaveTimer) {
        // One axis is enough: from (100, 100), a move to (107, 107) keeps the tip, while (108,
        // 100) hides it.
        const QPoint moved = d->travel();
        if (!d->target || moved.x() >= KToolTipPrivate::LeaveDistance
            || moved.y() >= KToolTipPrivate::LeaveDistance) {
            d->cursorPosition = QPoint(0, 0);
            hide();
            d->leaveTimer.stop();
        }
    }
}

void KToolTip::resetGeometry()
{
    Q_D(KToolTip);
    // A call that comes back in while the tip is being placed, say from a receiver of
    // aboutToAdjust(), ends here instead of recursing.
    if (d->placing)
        return;
    if (!d->target) {
        hide();
        return;
    }
    d->placing = true;
    QPointer<KToolTip> alive(this);
    if (d->style == TextStyle && d->text) {
        // The order matters: the label's ideal size follows from the new text, and the window's
        // size from the label.
        d->text->setText(d->target->toolTip());
        d->text->setFixSize(d->text->idealSize());
        setWindowSize(calcWindowPreferSize().toSize());
    }
    if (d->direction == UnderCursor) {
        // A receiver that places the tip itself sets handled. Otherwise the tip goes 20 pixels
        // below the cursor: (300, 400) puts its corner at (300, 420).
        bool handled = false;
        Q_EMIT aboutToAdjust(this, &handled);
        if (alive && !handled)
            setGeometry(QRect(QCursor::pos() + QPoint(0, 20), d->windowSize));
    } else {
        KFollowWindow::resetGeometry();
    }
    // d is deleted along with the tip, so the flag is reset only while the tip lives.
    if (alive)
        d->placing = false;
}
