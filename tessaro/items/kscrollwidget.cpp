#include "kscrollwidget.h"

#include "kspacer.h"

KScrollWidget::KScrollWidget(QGraphicsItem *parent)
    : KScrollArea(parent)
{
    m_itemBox = new KSpacer(viewport());
    setContentWidget(m_itemBox);
    setDragContent(false);
}

KScrollWidget::~KScrollWidget() = default;

// Once the caller has deleted the box, there is nowhere to put items: they stay with the
// caller, and the layout kind reads None.
void KScrollWidget::addItem(KWidget *item)
{
    if (!m_itemBox) {
        qWarning("KScrollWidget: the item box is gone; the item is not added");
        return;
    }
    m_itemBox->addItem(item);
}

void KScrollWidget::removeItem(KWidget *item)
{
    if (m_itemBox)
        m_itemBox->removeItem(item);
}

KWidget::LayoutType KScrollWidget::layoutType() const
{
    return m_itemBox ? m_itemBox->layoutType() : None;
}

void KScrollWidget::setLayoutType(LayoutType type)
{
    if (m_itemBox)
        m_itemBox->setLayoutType(type);
    if (type == VBox) {
        setHScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (m_itemBox)
            m_itemBox->setHeightToChild(true);
    } else if (type == HBox) {
        setVScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (m_itemBox)
            m_itemBox->setWidthToChild(true);
    }
}
