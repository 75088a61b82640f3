#include "kdialogbase.h"
#include "kdialogbase_p.h"

#include "core/platform/nativewindow.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

QWidget *KDialogBasePrivate::ownerWindow() const
{
    Q_Q(const KDialogBase);
    QWidget *owner = q->parentWidget() ? q->parentWidget()->window() : QApplication::activeWindow();
    if (!owner || owner == q || !owner->windowHandle())
        return nullptr;
    return owner;
}

void KDialogBasePrivate::setOwner(QWidget *owner)
{
    Q_Q(KDialogBase);
    q->winId();
    if (QWindow *handle = q->windowHandle())
        handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

void KDialogBasePrivate::claimNativeOwner(QWidget *owner)
{
    Q_Q(KDialogBase);
    // Qt writes WM_TRANSIENT_FOR only for dialog-like window types, and drops it again at
    // every show of a plain window: so it goes on after the show.
    if (owner && q->windowHandle() && NativeWindow::available())
        NativeWindow::setTransientFor(q->winId(), owner->effectiveWinId());
}

bool KDialogBasePrivate::blocks(const QWindow *window) const
{
    Q_Q(const KDialogBase);
    const QWindow *own = q->windowHandle();
    for (const QWindow *owner = own ? own->transientParent() : nullptr; owner;
         owner = owner->transientParent()) {
        if (owner == window)
            return true;
    }
    return false;
}

void KDialogBasePrivate::reclaimFocus(QWindow *focused)
{
    Q_Q(KDialogBase);
    // Qt drops the keys of a window that a modal one blocks, yet answers a click on it by
    // activating it, and a window manager may activate it too: the keyboard then goes back to
    // the dialog. A dialog that another one blocks in turn leaves the keyboard to that one.
    const QWindow *topModal = QGuiApplication::modalWindow();
    if (topModal && topModal != q->windowHandle())
        return;
    if (loop && focused && q->isVisible() && blocks(focused))
        q->activateWindow();
}

KDialogBase::KDialogBase(QWidget *parent)
    : KPopupWindow(*new KDialogBasePrivate, parent)
{
}

KDialogBase::KDialogBase(KDialogBasePrivate &dd, QWidget *parent)
    : KPopupWindow(dd, parent)
{
}

KDialogBase::~KDialogBase()
{
    Q_D(KDialogBase);
    if (d->loop) {
        d->loop->exit(0);
        d->loop = nullptr;
    }
}

int KDialogBase::doModal(KWidget *center, bool activate, bool deleteLater)
{
    Q_D(KDialogBase);
    if (d->loop) {
        qWarning("KDialogBase::doModal: the dialog already runs modally");
        return 0;
    }
    construct();
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowModal, true);
    setWindowModality(Qt::WindowModal);
    // A modal window must not sink below the window it blocks, or that window looks frozen.
    const QPointer<QWidget> owner = d->ownerWindow();
    const bool borrowedOwner = owner && !parentWidget();
    if (owner)
        d->setOwner(owner);
    moveCenter(center, false);

    QPointer<KDialogBase> alive(this);
    show();
    if (alive)
        d->claimNativeOwner(owner);
    Q_EMIT dialogShow();
    if (!alive)
        return 0;
    if (activate)
        activateWindow();

    int code = d->result;
    // A receiver of dialogShow() may have closed the dialog already: no loop would end then.
    if (isVisible()) {
        QEventLoop loop;
        d->loop = &loop;
        const QMetaObject::Connection reclaim = connect(qApp, &QGuiApplication::focusWindowChanged,
            this, [d](QWindow *focused) { d->reclaimFocus(focused); });
        code = loop.exec(QEventLoop::DialogExec);
        if (!alive)
            return code;
        disconnect(reclaim);
        d->loop = nullptr;
    }

    hide();
    setAttribute(Qt::WA_ShowModal, false);
    setWindowModality(Qt::NonModal);
    // The active window was only lent for this run.
    if (borrowedOwner)
        d->setOwner(nullptr);
    if (deleteLater)
        QMetaObject::invokeMethod(this, "deleteLater", Qt::QueuedConnection);
    return code;
}

void KDialogBase::endDialog(int result)
{
    done(result);
}

bool KDialogBase::accepted() const
{
    Q_D(const KDialogBase);
    return d->result == 1;
}

bool KDialogBase::rejected() const
{
    Q_D(const KDialogBase);
    return d->result == 0;
}

int KDialogBase::result() const
{
    Q_D(const KDialogBase);
    return d->result;
}

void KDialogBase::setAccepted()
{
    done(1);
}

void KDialogBase::setRejected()
{
    done(0);
}

void KDialogBase::done(int result)
{
    Q_D(KDialogBase);
    d->result = result;
    close();
}

void KDialogBase::exit()
{
    QObject *button = sender();
    if (!button) {
        setAccepted();
        return;
    }
    bool number = false;
    const int result = button->objectName().toInt(&number, 10);
    done(number ? result : 0);
}

void KDialogBase::closeEvent(QCloseEvent *event)
{
    Q_D(KDialogBase);
    if (event->spontaneous() && !closeOnF4()) {
        event->ignore();
        return;
    }
    QPointer<KDialogBase> alive(this);
    KPopupWindow::closeEvent(event);
    if (!alive)
        return;
    // A refusing receiver of aboutToClose() cannot keep a dialog open; a delete-on-close
    // dialog that closed is then deleted as any other.
    event->accept();
    d->closeAborted = false;
    if (QEventLoop *running = d->loop) {
        d->loop = nullptr;
        running->exit(d->result);
    }
}
