#include "kpopuplistwindow.h"

#include "kcommonlistwidget.h"
#include "kframeitem.h"

KPopupListWindow::KPopupListWindow(QWidget *parent)
    : KFollowWindow(parent)
{
    KWidget *root = rootWidget();
    m_background = new KFrameItem(root);
    m_background->setFrameType(KFrameItem::GridFour);
    m_background->setImagePath(QStringLiteral(":/image/theme/listbox_bk.png"));
    m_background->setLayoutType(KWidget::VBox);
    m_listWidget = new KCommonListWidget(m_background);
    root->addItem(m_background);
    m_background->addItem(m_listWidget);
    // The list leaves the frame's one-pixel border visible.
    m_background->setMargins(QMargins(1, 1, 1, 1));
}

KPopupListWindow::~KPopupListWindow() = default;

KCommonListWidget *KPopupListWindow::listWidget() const
{
    return m_listWidget;
}

void KPopupListWindow::setTarget(KWidget *w)
{
    if (KWidget *old = target())
        listenEvent(old, {});
    // Not the target's own events: the box's view reports presses, moves and deactivation.
    listenEvent(w, TargetScenePosition | TargetVisible | TargetViewportEvent);
    KFollowWindow::setTarget(w);
}
