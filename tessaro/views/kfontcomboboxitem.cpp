/*
 * Shows a family's name and a sample side by side; itemReset renews the name and the sample's font
 * when the row is bound.
 */
#include "kfontcomboboxitem.h"

#include "kfontcombobox.h"
#include "klabel.h"

KFontComboBoxItem::KFontComboBoxItem(KListWidget *list)
    : KListItem(list)
{
    setLayoutType(KWidget::HBox);
    m_nameLabel = new KLabel(this);
    m_nameLabel->setAutoAdjust(true);
    m_sampleLabel = new KLabel(this);
    m_sampleLabel->setTextMargins(QMargins(0, 0, 0, 0));
    // The same text for each row, so it is set once.
    m_sampleLabel->setText(KFontComboBox::sampleText());
    addItem(m_nameLabel);
    addItem(m_sampleLabel);
}

KFontComboBoxItem::~KFontComboBoxItem() = default;

void KFontComboBoxItem::itemReset()
{
    const QString name = itemText();
    m_nameLabel->setText(name);
    m_sampleLabel->setFont(KFontComboBox::sampleFont(name));
}
