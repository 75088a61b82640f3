#pragma once

#include "klistitem.h"

#include <QtCore/QPointer>

class KLabel;

// A text combo box's row: what KListItem shows (the icon, if any, and the text) after a
// label of its own that nothing fills, kept for subclasses' looks.
class TESSARO_AUTOTEST_EXPORT KCommonComboBoxItem : public KListItem {
    Q_OBJECT

public:
    explicit KCommonComboBoxItem(KListWidget *list);
    ~KCommonComboBoxItem() override;

protected:
    void itemReset() override;
    void setSelected(const QVariant &background) override;
    void setUnselected(const QVariant &background) override;
    void setHovered(const QVariant &background) override;

private:
    Q_DISABLE_COPY(KCommonComboBoxItem)

    QPointer<KLabel> m_label;
};
