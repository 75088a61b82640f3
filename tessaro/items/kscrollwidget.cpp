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

void KScrollWidget::addItem(KWidget *item)
{
    m_itemBox->addItem(item);
}

void KScrollWidget::removeItem(KWidget *item)
{
    m_itemBox->removeItem(item);
}

KWidget::LayoutType KScrollWidget::layoutType() const
{
    return m_itemBox->layoutType();
}

void KScrollWidget::setLayoutType(LayoutType type)
{
    m_itemBox->setLayoutType(type);
    if (type == VBox) {
        setHScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_itemBox->setHeightToChild(true);
    } else if (type == HBox) {
        setVScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_itemBox->setWidthToChild(true);
    }
}
