#include "kcommoncomboboxitem.h"

#include "klabel.h"

KCommonComboBoxItem::KCommonComboBoxItem(KListWidget *list)
    : KListItem(list)
{
    setLayoutType(KWidget::HBox);
    m_label = new KLabel(this);
    // Empty, it would take half the row from the text behind it.
    m_label->setFixWidth(0);
    addItem(m_label);
}

KCommonComboBoxItem::~KCommonComboBoxItem() = default;
