/*
 * Builds a list row that holds one colour swatch and recolours it from the row's text when the
 * item is reset.
 */
#include "kcolorcomboboxitem.h"

#include "kshapeitem.h"

KColorComboBoxItem::KColorComboBoxItem(KListWidget *list)
    : KListItem(list)
{
    setLayoutType(KWidget::HBox);
    m_swatch = new KShapeItem(this);
    m_swatch->setPenWidth(1);
    m_swatch->setPenStyle(Qt::SolidLine);
    m_swatch->setBrushStyle(Qt::SolidPattern);
    addItem(m_swatch);
}

KColorComboBoxItem::~KColorComboBoxItem() = default;

void KColorComboBoxItem::showColor(KShapeItem *swatch, const QColor &color)
{
    // Null is accepted, as the combo box passes a guarded pointer whose swatch may already be
    // deleted.
    if (!swatch)
        return;
    swatch->setBrushColor(color);
    swatch->setPenColor(color.darker(200));
    swatch->update();
}

void KColorComboBoxItem::itemReset()
{
    showColor(m_swatch, QColor(itemText()));
}
