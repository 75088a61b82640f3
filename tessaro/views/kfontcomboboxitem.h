#pragma once

#include "klistitem.h"

class KLabel;

// A font combo box's row: the family's name in the label's own font, then a sample drawn in
// that family.
class TESSARO_AUTOTEST_EXPORT KFontComboBoxItem : public KListItem {
    Q_OBJECT

public:
    explicit KFontComboBoxItem(KListWidget *list);
    ~KFontComboBoxItem() override;

    KLabel *nameLabel() const { return m_nameLabel; }
    KLabel *sampleLabel() const { return m_sampleLabel; }

protected:
    void itemReset() override;

private:
    Q_DISABLE_COPY(KFontComboBoxItem)

    KLabel *m_nameLabel = nullptr;
    KLabel *m_sampleLabel = nullptr;
};
