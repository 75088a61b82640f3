/*
 * Shows one page of a stack at a time and can slide between pages or advance by timer. Page
 * changes go through setCurrentIndex(), which either lays the pages out at once or starts a slide
 * whose end leads to _resetLayout(). The timer fires once per switch: doAutoSwitch() arms it,
 * on_autoswitch_page() selects the next page, and the timer is armed again after the immediate
 * switch or when the slide stops. Pages are added first and construct() is called afterwards to
 * show the starting page.
 */
#include "kstackedwidget.h"
#include "kstackedwidget_p.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsSceneResizeEvent>

namespace {

const int slideDuration = 300;

} // namespace

KStackedWidget::KStackedWidget(QGraphicsItem *parent)
    : KWidget(*new KStackedWidgetPrivate, parent)
{
    Q_D(KStackedWidget);
    setFlag(ItemHasNoContents, true);
    setFlag(ItemClipsChildrenToShape, true);
    d->switchTimer.setSingleShot(true);
    connect(&d->switchTimer, &QTimer::timeout, this, &KStackedWidget::on_autoswitch_page);
}

// Timer, animation and pages are cut off first, so none of their signals reaches code that uses
// the private data while the base destructors run.
KStackedWidget::~KStackedWidget()
{
    Q_D(KStackedWidget);
    d->switchTimer.stop();
    if (d->animation)
        d->animation->disconnect(this);
    for (KWidget *page : qAsConst(d->pages))
        disconnect(page, &QObject::destroyed, this, nullptr);
}

KStackedWidget::EffectType KStackedWidget::effectType() const
{
    Q_D(const KStackedWidget);
    return EffectType(d->effect);
}

void KStackedWidget::setEffectType(EffectType effect)
{
    Q_D(KStackedWidget);
    d->effect = effect;
}

int KStackedWidget::interval() const
{
    Q_D(const KStackedWidget);
    return d->interval;
}

// Read when the timer is next started; a switch already pending keeps its old delay.
void KStackedWidget::setInterval(int msec)
{
    Q_D(KStackedWidget);
    d->interval = msec;
}

bool KStackedWidget::autoSwitch() const
{
    Q_D(const KStackedWidget);
    return d->autoSwitch;
}

void KStackedWidget::setAutoSwitch(bool on)
{
    Q_D(KStackedWidget);
    d->autoSwitch = on;
    if (on)
        doAutoSwitch();
}

// An index outside the list appends, and the index really used is returned. The stack becomes the
// widget's QObject parent and so deletes it along with itself. Nothing is shown or hidden here.
int KStackedWidget::insertWidget(int index, KWidget *widget)
{
    Q_D(KStackedWidget);
    if (!widget)
        return -1;
    if (index < 0 || index > d->pages.size())
        index = d->pages.size();
    widget->setParentItem(this);
    widget->setParent(this);
    d->pages.insert(index, widget);
    // A deleted page leaves the list; nothing else is cast or touched while it dies.
    connect(widget, &QObject::destroyed, this, [d](QObject *object) {
        d->pages.removeIf(
            [object](KWidget *page) { return static_cast<QObject *>(page) == object; });
    });
    return index;
}

void KStackedWidget::addItem(KWidget *widget)
{
    insertWidget(count(), widget);
}

void KStackedWidget::removeItem(KWidget *widget)
{
    Q_D(KStackedWidget);
    if (d->pages.removeAll(widget) > 0)
        disconnect(widget, &QObject::destroyed, this, nullptr);
}

void KStackedWidget::removeItem(int index)
{
    Q_D(KStackedWidget);
    if (index < 0 || index >= d->pages.size())
        return;
    KWidget *widget = d->pages.takeAt(index);
    // The same widget can be in the list more than once, so its connection is cut only when the
    // last entry is gone.
    if (!d->pages.contains(widget))
        disconnect(widget, &QObject::destroyed, this, nullptr);
}

void KStackedWidget::construct()
{
    Q_D(KStackedWidget);
    // An index past the last page shows the last page.
    const int bounded = qBound(0, d->currentIndex, qMax(0, d->pages.size() - 1));
    // Resetting to -1 keeps setCurrentIndex() from returning early on an equal index, and makes it
    // lay out directly, since there is no previous page to slide from.
    d->currentIndex = -1;
    setCurrentIndex(bounded);
}

int KStackedWidget::count() const
{
    Q_D(const KStackedWidget);
    return d->pages.size();
}

KWidget *KStackedWidget::widgetAt(int index) const
{
    Q_D(const KStackedWidget);
    return d->pages.value(index, nullptr);
}

int KStackedWidget::widgetIndex(const KWidget *widget) const
{
    Q_D(const KStackedWidget);
    return d->pages.indexOf(const_cast<KWidget *>(widget));
}

KWidget *KStackedWidget::widgetAtByName(const QString &name) const
{
    Q_D(const KStackedWidget);
    for (KWidget *page : d->pages) {
        if (page->objectName() == name)
            return page;
    }
    return nullptr;
}

int KStackedWidget::currentIndex() const
{
    Q_D(const KStackedWidget);
    return d->currentIndex;
}

void KStackedWidget::setCurrentWidget(const KWidget *widget)
{
    const int index = widgetIndex(widget);
    if (index >= 0)
        setCurrentIndex(index);
}

void KStackedWidget::setCurrentIndex(int index)
{
    Q_D(KStackedWidget);
    if (index == d->currentIndex)
        return;
    const int previous = d->currentIndex;
    d->currentIndex = index;
    // An index without a page is still stored, so one set before the pages are added is available
    // to construct().
    if (index < 0 || index >= d->pages.size())
        return;
    update();
    if (d->effect == NoEffect || previous < 0 || previous >= d->pages.size()) {
        _resetLayout();
        doAutoSwitch();
        return;
    }
    if (d->pages.size() <= 1)
        return;
    // Stopping calls onAnimationStateChanged() immediately, when currentIndex already names the
    // new page.
    if (d->animation && d->animation->state() == QAbstractAnimation::Running)
        d->animation->stop();
    if (d->effect != SlideInOut)
        return;

    KWidget *incoming = d->pages.at(index);
    KWidget *outgoing = d->pages.at(previous);
    QParallelAnimationGroup *group = new QParallelAnimationGroup(this);
    d->animation = group;
    connect(group, &QAbstractAnimation::finished, this, &KStackedWidget::onAnimationFinished);
    connect(
        group, &QAbstractAnimation::stateChanged, this, &KStackedWidget::onAnimationStateChanged);

    // At a width of 200, going from page 0 to 1 moves the new page from 200 to 0 and the old one
    // from 0 to -200. Going back mirrors this, and so does the automatic wrap from the last page
    // to the first, because its index is lower.
    const qreal w = size().width();
    const bool forward = index > previous;
    QPropertyAnimation *in = new QPropertyAnimation(incoming, "pos", group);
    in->setDuration(slideDuration);
    in->setStartValue(QPointF(forward ? w : -w, 0));
    in->setEndValue(QPointF(0, 0));
    QPropertyAnimation *out = new QPropertyAnimation(outgoing, "pos", group);
    out->setDuration(slideDuration);
    out->setStartValue(QPointF(0, 0));
    out->setEndValue(QPointF(forward ? -w : w, 0));
    group->addAnimation(in);
    group->addAnimation(out);

    // The group deletes itself after stopping; the QPointer in d->animation then becomes null and
    // no stale group is asked for its state.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    d->currentIndex = index;
    // The last _resetLayout() hid this page, so it has to be made visible for the slide. The
    // outgoing page is hidden by the next one.
    incoming->show();
}

void KStackedWidget::on_autoswitch_page()
{
    Q_D(KStackedWidget);
    const int n = d->pages.size();
    if (n == 0)
        return;
    // The second modulo handles a negative index, as % keeps the sign in C++. With 3 pages, 2
    // leads to 0 and -1 also leads to 0.
    setCurrentIndex(((d->currentIndex + 1) % n + n) % n);
}

void KStackedWidget::onAnimationFinished()
{
    _resetLayout();
}

// Acts only on the change from running to stopped, which happens both at the natural end and on
// stop(). At the natural end finished follows and does the layout, so with automatic switching
// only the timer is armed here, and the interval counts from the end of the slide.
void KStackedWidget::onAnimationStateChanged(
    QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    Q_D(KStackedWidget);
    if (oldState != QAbstractAnimation::Running || newState != QAbstractAnimation::Stopped)
        return;
    if (d->autoSwitch)
        doAutoSwitch();
    else
        _resetLayout();
}

void KStackedWidget::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KStackedWidget);
    QGraphicsWidget::resizeEvent(event);
    const QSizeF newSize = event->newSize();
    // Hidden pages are resized as well, so a later switch only has to change position and
    // visibility.
    for (KWidget *page : qAsConst(d->pages)) {
        page->setFixSize(newSize);
        page->setGeometry(QRectF(QPointF(0, 0), newSize));
    }
}

// doAutoSwitch() refuses to arm the timer while the stack is hidden, so the cycle has to be picked
// up again here.
void KStackedWidget::visibleEvent(bool visible)
{
    Q_D(KStackedWidget);
    if (visible && d->autoSwitch)
        doAutoSwitch();
}

// Undoes the offsets a slide leaves behind and shows only the current page. If currentIndex
// matches no page, all of them are hidden.
void KStackedWidget::_resetLayout()
{
    Q_D(KStackedWidget);
    for (int i = 0; i < d->pages.size(); ++i) {
        KWidget *page = d->pages.at(i);
        page->setPos(0, 0);
        page->setVisible(i == d->currentIndex);
    }
}

// A timer already running is left alone, so repeated calls don't keep pushing the switch back.
void KStackedWidget::doAutoSwitch()
{
    Q_D(KStackedWidget);
    if (d->autoSwitch && d->pages.size() >= 2 && isVisible() && !d->switchTimer.isActive())
        d->switchTimer.start(d->interval);
}
