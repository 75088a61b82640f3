#pragma once

#include "klistitem.h"

#include <QtCore/QPointer>

class KLabel;

// A text combo box's row: the icon, if any, and the text, as KListItem shows them, after an
// empty label of its own that takes no room.
class TESSARO_AUTOTEST_EXPORT KCommonComboBoxItem : public KListItem {
    Q_OBJECT

public:
    explicit KCommonComboBoxItem(KListWidget *list);
    ~KCommonComboBoxItem() override;

private:
    Q_DISABLE_COPY(KCommonComboBoxItem)

    QPointer<KLabel> m_label;
};
