#pragma once

#include "klistitem.h"

class KShapeItem;

// A colour combo box's row: one swatch of the colour the row's text names, no text, no icon.
class TESSARO_AUTOTEST_EXPORT KColorComboBoxItem : public KListItem {
    Q_OBJECT

public:
    explicit KColorComboBoxItem(KListWidget *list);
    ~KColorComboBoxItem() override;

    KShapeItem *swatch() const { return m_swatch; }

    // Fills a swatch with color, outlined at half its brightness; the content swatch of the
    // combo box shows its colour the same way.
    static void showColor(KShapeItem *swatch, const QColor &color);

protected:
    void itemReset() override;

private:
    Q_DISABLE_COPY(KColorComboBoxItem)

    KShapeItem *m_swatch = nullptr;
};
