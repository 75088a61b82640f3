#include "qwinwidget.h"

#include "core/platform/nativewindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace {

bool takesTabFocus(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled();
}

} // namespace

QWinWidget::QWinWidget(WId parentWindow, QObject *parent, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_parentWindow(parentWindow)
{
    // A widget cannot be the object child of a non-widget; it goes with its owner all the same.
    if (parent)
        connect(parent, &QObject::destroyed, this, [this] { delete this; });
    init();
}

QWinWidget::~QWinWidget()
{
    // The dialogs go with the widget without telling it: the parent must not stay blocked.
    enableParent();
    if (m_hostWindow) {
        // The wrapper of the parent holds the native window: that goes first.
        destroy();
        delete m_hostWindow;
    }
}

WId QWinWidget::parentWindow() const
{
    return m_parentWindow;
}

void QWinWidget::init()
{
    if (!m_parentWindow)
        return;
    for (int attempt = 0; attempt < 2 && !m_hostWindow; ++attempt) {
        m_hostWindow = NativeWindow::embed(this, m_parentWindow);
        if (!m_hostWindow && attempt == 0)
            QThread::msleep(10);
    }
    QEvent embedding(QEvent::EmbeddingControl);
    QCoreApplication::sendEvent(this, &embedding);
}

void QWinWidget::show()
{
    saveFocus();
    QWidget::show();
}

void QWinWidget::showCentered()
{
    center();
    saveFocus();
    QWidget::show();
}

void QWinWidget::center()
{
    const QWidget *child = findChild<QWidget *>();
    if (child && !child->isWindow())
        qWarning("QWinWidget::center: Call this function only for QWinWidgets with toplevel "
                 "children");
    const QRect parent = NativeWindow::screenRect(m_parentWindow);
    const int width = parent.width();
    const int height = parent.height();
    // Qt takes the position of a widget hosted this way as a screen position when it centres
    // a dialog on it; with size 0 x 0 the widget itself is never mapped.
    setGeometry(parent.left() + width / 2, parent.top() + height / 2, 0, 0);
}

void QWinWidget::saveFocus()
{
    if (!m_parentWindow || m_previousFocus)
        return;
    m_previousFocus = NativeWindow::focusWindow();
    if (!m_previousFocus)
        m_previousFocus = m_parentWindow;
}

void QWinWidget::resetFocus()
{
    if (!m_parentWindow)
        return;
    NativeWindow::setFocus(m_previousFocus ? m_previousFocus : m_parentWindow);
}

void QWinWidget::enableParent()
{
    if (!m_parentDisabled)
        return;
    m_parentDisabled = false;
    NativeWindow::setEnabled(m_parentWindow, true);
}

void QWinWidget::closeAccepted(QWidget *dialog)
{
    if (m_parentWindow)
        NativeWindow::activate(m_parentWindow);
    if (dialog->testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void QWinWidget::childEvent(QChildEvent *e)
{
    QObject *child = e->child();
    if (child->isWidgetType()) {
        if (e->added()) {
            child->installEventFilter(this);
        } else if (e->removed()) {
            enableParent();
            child->removeEventFilter(this);
        }
    }
    QWidget::childEvent(e);
}

bool QWinWidget::eventFilter(QObject *o, QEvent *e)
{
    QWidget *w = qobject_cast<QWidget *>(o);
    if (!w)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::Show:
        if (w->isWindow()) {
            // Qt cannot make an embedded window a dialog's owner; the native parent is.
            QWindow *dialogWindow = w->windowHandle();
            if (m_hostWindow && dialogWindow && !dialogWindow->transientParent())
                dialogWindow->setTransientParent(m_hostWindow);
            saveFocus();
            hide();
            if (w->isModal() && !m_parentDisabled && m_parentWindow) {
                NativeWindow::setEnabled(m_parentWindow, false);
                m_parentDisabled = true;
            }
        }
        break;
    case QEvent::Hide:
        // Only dialogs count: hiding this widget also hides its own children.
        if (!w->isWindow())
            break;
        enableParent();
        resetFocus();
        if (w->testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        // Closing hides a dialog only once its close was accepted.
        if (m_closingDialog == w) {
            m_closingDialog = nullptr;
            closeAccepted(w);
        }
        break;
    case QEvent::Close:
        // The dialog has not decided yet: a refused close must leave everything as it is.
        if (w->isWindow() && w->isVisible()) {
            m_closingDialog = w;
            QMetaObject::invokeMethod(
                this, [this] { m_closingDialog = nullptr; }, Qt::QueuedConnection);
        }
        break;
    case QEvent::WindowDeactivate:
        if (w->isModal() && w->isHidden() && m_parentWindow)
            NativeWindow::raise(m_parentWindow);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

bool QWinWidget::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (NativeWindow::isFocusIn(eventType, message, internalWinId())) {
        const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        QFocusEvent focusIn(QEvent::FocusIn, shift ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        QCoreApplication::sendEvent(this, &focusIn);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void QWinWidget::focusInEvent(QFocusEvent *e)
{
    const Qt::FocusReason reason = e->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    // Tab from the native parent lands on the first tab stop, Shift+Tab on the last. The
    // chain is searched here: Qt's own backward step would wrap, and a wrap in an embedded
    // window is handed back to the embedding side.
    QWidget *stop = nullptr;
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !takesTabFocus(w))
            continue;
        stop = w;
        if (reason == Qt::TabFocusReason)
            break;
    }
    if (!stop)
        return;
    stop->setFocus(reason);
    stop->setAttribute(Qt::WA_KeyboardFocusChange);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

bool QWinWidget::focusNextPrevChild(bool next)
{
    QWidget *focus = focusWidget();
    if (!m_parentWindow || !focus)
        return QWidget::focusNextPrevChild(next);
    if (next) {
        // The chain returns to a window before it reaches a tab stop: the focus leaves Qt.
        for (QWidget *w = focus->nextInFocusChain(); w != focus; w = w->nextInFocusChain()) {
            if (w->isWindow()) {
                NativeWindow::setFocus(m_parentWindow);
                return true;
            }
            if (takesTabFocus(w))
                break;
        }
        return QWidget::focusNextPrevChild(true);
    }
    if (focus->isWindow()) {
        NativeWindow::setFocus(m_parentWindow);
        return true;
    }
    // The focus widget is the first tab stop when a window follows the last tab stop before
    // it, going once around the chain.
    bool windowAfterLastTabStop = false;
    for (QWidget *w = focus->nextInFocusChain(); w != focus; w = w->nextInFocusChain()) {
        if (w->isWindow())
            windowAfterLastTabStop = true;
        else if (takesTabFocus(w))
            windowAfterLastTabStop = false;
    }
    if (windowAfterLastTabStop) {
        NativeWindow::setFocus(m_parentWindow);
        return true;
    }
    return QWidget::focusNextPrevChild(false);
}
