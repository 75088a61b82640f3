/*
 * Hosts a tree of KWidgets in a QGraphicsView that owns one scene and, in it, one root widget.
 * Both constructors run setup(), which builds scene and root; from then on resizes and margin
 * changes go through fitRootWidget(), so the root follows the view. Theme changes arrive as an
 * event and are passed on to the KWidgets in the scene. Closing runs from close() through
 * closeEvent() and aboutToClose(), during which a receiver may veto by calling abortCloseWindow().
 * The state lives in the private part, whose scene and root pointers are null while the destructor
 * takes the widgets down.
 */
#include "kwindow.h"
#include "kwindow_p.h"

#include "kspacer.h"
#include "ktheme.h"
#include "kthemechangeevent.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>

KWindowPrivate::KWindowPrivate()
{
    // Applies to the whole application, not just this window: a widget that gets a native handle
    // no longer forces its siblings to become native too.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
}

KWindowPrivate::~KWindowPrivate() = default;

// Runs from setVisible() just before a hidden top-level window is shown. With minimum and maximum
// both 400x300 the hint is removed and maximizeWithheld set; if the maximum has grown by the next
// show, the hint returns. A window that never had the hint is left without it, because only a
// withheld hint is restored.
void KWindowPrivate::offerMaximizeBySize()
{
    Q_Q(KWindow);
    const Qt::WindowFlags flags = q->windowFlags();
    const bool fixed = q->minimumSize() == q->maximumSize();
    if (fixed && flags.testFlag(Qt::WindowMaximizeButtonHint)) {
        // With the customize hint the window system takes the hints as they are, not the
        // default set that includes maximize.
        q->setWindowFlags((flags & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint);
        maximizeWithheld = true;
    } else if (!fixed && maximizeWithheld) {
        q->setWindowFlags(flags | Qt::WindowMaximizeButtonHint);
        maximizeWithheld = false;
    }
}

KWindow::KWindow(QWidget *parent)
    : QGraphicsView(parent)
    , kd_ptr(new KWindowPrivate)
{
    setup(parent);
}

// Takes ownership of dd, which must come from new because the destructor deletes it. setup() runs
// before the subclass's constructor body, so virtual calls made from it do not reach the subclass.
KWindow::KWindow(KWindowPrivate &dd, QWidget *parent)
    : QGraphicsView(parent)
    , kd_ptr(&dd)
{
    setup(parent);
}

void KWindow::setup(QWidget *parent)
{
    Q_D(KWindow);
    d->q_ptr = this;
    d->closing = false;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_NativeWindow, false);
    setWindowFlags(windowFlags() & ~Qt::Window);
    setStyleSheet(QStringLiteral("QGraphicsView { border-style: none}"));

    d->scene = new QGraphicsScene(this);
    setScene(d->scene);

    KSpacer *root = new KSpacer(nullptr);
    root->setLayoutType(KWidget::VBox);
    root->setDragPolicy(KWidget::WindowMove);
    root->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    // With the scene as its QObject parent, the root is also found by the findChildren() pass in
    // the destructor.
    root->setParent(d->scene);
    d->scene->addItem(root);
    d->root = root;

    connect(&d->viewportTimer, &QTimer::timeout, this, &KWindow::on_viewport_update_bugfix);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    if (parent)
        d->scene->setFont(parent->font());
}

KWindow::~KWindow()
{
    Q_D(KWindow);
    QCoreApplication::removePostedEvents(this);
    d->viewportTimer.stop();
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, &KWindow::on_aboutToQuit);
    // The widgets go first, while the window and its private part are whole, so nothing they
    // do on their way out reaches a freed part.
    QGraphicsScene *ownScene = d->scene;
    // By now the subclasses' parts are gone: nothing the window holds may call back into it.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // Items need not be QObject children of the window, so the search above can miss them; the
    // scene's own list covers those.
    if (ownScene) {
        for (QGraphicsItem *item : ownScene->items()) {
            if (QGraphicsObject *object = item->toGraphicsObject())
                QObject::disconnect(object, nullptr, this, nullptr);
        }
    }
    // Cleared before anything is deleted: fitRootWidget(), setFont() and calcWindowPreferSize()
    // test these pointers and do nothing if a dying widget calls them. ownScene keeps the scene
    // reachable for the delete.
    d->scene = nullptr;
    d->root = nullptr;
    setScene(nullptr);
    delete ownScene;
    kd_ptr = nullptr;
    delete d;
}

KWidget *KWindow::rootWidget()
{
    Q_D(KWindow);
    return d->root;
}

// buildWindow() calls this after the attributes are applied and the children built, so the first
// theme pass reaches the whole tree.
void KWindow::construct()
{
    doThemeChange();
}

QMargins KWindow::sceneMargins() const
{
    Q_D(const KWindow);
    return d->sceneMargins;
}

void KWindow::setSceneMargins(const QMargins &margins)
{
    Q_D(KWindow);
    d->sceneMargins = margins;
    fitRootWidget();
}

void KWindow::fitRootWidget()
{
    Q_D(KWindow);
    if (!d->scene || !d->root)
        return;
    const QRectF whole(rect());
    d->scene->setSceneRect(whole);
    const QMargins &m = d->sceneMargins;
    // An 800x600 view with margins of 10 on each side gives the root the rectangle at (10, 10)
    // sized 780x580, while the scene rectangle stays 800x600.
    const QRectF inner = whole.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    d->root->setGeometry(inner);
    d->root->setFixSize(inner.size());
}

// Adds the margins to the root's minimum size: 300x200 with margins of 10 gives 320x220. The
// layout is invalidated before the minimum is read. The call is not a pure query, as
// setSizeToChild(true) stays in force afterwards. Without a root the result is an invalid size.
QSizeF KWindow::calcWindowPreferSize()
{
    Q_D(KWindow);
    if (!d->root)
        return QSizeF();
    d->root->setSizeToChild(true);
    d->root->invalidateLayout();
    const QMargins &m = d->sceneMargins;
    return d->root->minimumSize() + QSizeF(m.left() + m.right(), m.top() + m.bottom());
}

// QWidget::setFont() is not virtual, so a call through a QWidget pointer bypasses this method and
// leaves the scene's font unchanged. The size, name and bold setters come through here to keep
// both in step.
void KWindow::setFont(const QFont &font)
{
    Q_D(KWindow);
    QWidget::setFont(font);
    if (d->scene)
        d->scene->setFont(font);
}

int KWindow::fontSize() const
{
    // Gives -1 when the font's size was set in points.
    return font().pixelSize();
}

void KWindow::setFontSize(int pixelSize)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
}

QString KWindow::fontName() const
{
    return font().family();
}

void KWindow::setFontName(const QString &family)
{
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

bool KWindow::bold() const
{
    return font().bold();
}

void KWindow::setBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

void KWindow::setRealWindow(bool on)
{
    setAttribute(Qt::WA_NativeWindow, on);
    setWindowFlags(windowFlags() & ~Qt::Window);
}

void KWindow::abortCloseWindow()
{
    Q_D(KWindow);
    d->closeAborted = true;
}

void KWindow::skipMyCloseExecution()
{
    Q_D(KWindow);
    d->skipCloseHandling = true;
}

void KWindow::setAutoDeleteWhenAppQuit(bool on)
{
    if (!qApp)
        return;
    // The unique connection keeps repeated calls from connecting twice, which would run the
    // deleting slot more than once.
    if (on)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &KWindow::on_aboutToQuit,
            Qt::UniqueConnection);
    else
        disconnect(qApp, &QCoreApplication::aboutToQuit, this, &KWindow::on_aboutToQuit);
}

void KWindow::setSkinName(const QString &name)
{
    KTheme::setSkinName(this, name);
}

bool KWindow::close()
{
    Q_D(KWindow);
    // Bypasses the re-entrance guard and the postponed deletion below; closeEvent() still emits
    // aboutToClose() and honours a veto.
    if (d->skipCloseHandling)
        return QWidget::close();
    // A receiver of aboutToClose() that calls close() again ends here, so the signal is not
    // emitted a second time.
    if (d->closing)
        return false;
    d->closing = true;
    d->closeAborted = false;
    // Delete-on-close is held back until the outcome is known. A refused close gets the attribute
    // back; an accepted one queues deleteLater(), so the window still exists when the closing flag
    // is reset below.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    if (deleteOnClose)
        setAttribute(Qt::WA_DeleteOnClose, false);
    const bool closed = QWidget::close();
    if (deleteOnClose) {
        // Refused by a receiver of aboutToClose() or by a subclass's own closeEvent().
        if (d->closeAborted || !closed)
            setAttribute(Qt::WA_DeleteOnClose, true);
        else
            QMetaObject::invokeMethod(this, "deleteLater", Qt::QueuedConnection);
    }
    d->closing = false;
    return closed;
}

void KWindow::showNormal()
{
    QWidget::showNormal();
}

void KWindow::showMaximized()
{
    QWidget::showMaximized();
}

void KWindow::showMinimized()
{
    QWidget::showMinimized();
}

void KWindow::showMaximizeOrRestore()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void KWindow::doThemeChange()
{
    for (QGraphicsItem *item : items()) {
        // Makes the static_cast below valid, as plain graphics items are not QGraphicsWidgets; the
        // qobject_cast then picks out the KWidgets.
        if (!item->isWidget())
            continue;
        if (KWidget *widget = qobject_cast<KWidget *>(static_cast<QGraphicsWidget *>(item)))
            widget->doThemeChange();
    }
    update();
}

void KWindow::themeChange(KThemeChangeEvent *)
{
    doThemeChange();
}

bool KWindow::event(QEvent *event)
{
    if (event->type() == KThemeChangeEvent::eventType()) {
        themeChange(static_cast<KThemeChangeEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::Move) {
        Q_EMIT posChanged();
        return true;
    }
    return QGraphicsView::event(event);
}

bool KWindow::viewportEvent(QEvent *event)
{
    // A left press activates the scene, so that its items can take focus and hover even when
    // the window system did not activate the window; the press goes on as usual.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QGraphicsScene *shown = scene();
        if (shown && !shown->isActive()) {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(shown, &activate);
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void KWindow::resizeEvent(QResizeEvent *)
{
    // Fitting comes first, so receivers of resized() already see the root's new geometry.
    fitRootWidget();
    Q_EMIT resized();
}

void KWindow::closeEvent(QCloseEvent *event)
{
    Q_D(KWindow);
    // Drops a veto left from an earlier moment. Only abortCloseWindow() calls made while the
    // signal is being emitted count, so a receiver on a queued connection answers too late.
    d->closeAborted = false;
    Q_EMIT aboutToClose();
    if (d->closeAborted)
        event->ignore();
    else
        event->accept();
}

void KWindow::showEvent(QShowEvent *event)
{
    Q_D(KWindow);
    QGraphicsView::showEvent(event);
    // Ticks every 512 ms from show to hide, each tick posting an update request.
    d->viewportTimer.start(512);
    Q_EMIT visibleChanged();
}

void KWindow::hideEvent(QHideEvent *event)
{
    Q_D(KWindow);
    QWidget::hideEvent(event);
    d->viewportTimer.stop();
    Q_EMIT visibleChanged();
}

void KWindow::setVisible(bool visible)
{
    Q_D(KWindow);
    // New flags re-create the native window: they go on while it is still hidden.
    if (visible && isWindow() && !isVisible())
        d->offerMaximizeBySize();
    QGraphicsView::setVisible(visible);
}

void KWindow::on_aboutToQuit()
{
    // Requires a window created with new; reached only after setAutoDeleteWhenAppQuit(true).
    delete this;
}

void KWindow::on_viewport_update_bugfix()
{
    // The event queue takes ownership of the event, and low priority lets other pending events go
    // first.
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
