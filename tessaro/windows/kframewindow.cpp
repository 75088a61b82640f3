/*
 * Gives a popup window its title bar and content box during construction and presents the content
 * box as the window's root widget.
 */
#include "kframewindow.h"
#include "kframewindow_p.h"

#include "kframedbody_p.h"

KFrameWindow::KFrameWindow(QWidget *parent)
    : KPopupWindow(*new KFrameWindowPrivate, parent)
{
    init();
}

KFrameWindow::KFrameWindow(KFrameWindowPrivate &dd, QWidget *parent)
    : KPopupWindow(dd, parent)
{
    init();
}

KFrameWindow::~KFrameWindow() = default;

void KFrameWindow::init()
{
    Q_D(KFrameWindow);
    KWidget *content = nullptr;
    // The qualified call is needed: this class's own rootWidget() returns d->content, which is
    // still null until build has made the box.
    d->titlebar = KFramedBody::build(this, KWindow::rootWidget(), &content);
    d->content = content;
    // Once the description has set minimumButton and maximumButton, the buttons follow them.
    QMetaObject::invokeMethod(d->titlebar, "updateTitelbar", Qt::QueuedConnection);
}

KTitlebar *KFrameWindow::titlebar() const
{
    Q_D(const KFrameWindow);
    return d->titlebar;
}

KWidget *KFrameWindow::rootWidget()
{
    Q_D(KFrameWindow);
    return d->content;
}
