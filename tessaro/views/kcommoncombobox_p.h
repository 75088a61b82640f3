/*
 * Adds the label that shows the selected text; it is guarded and reads null once deleted.
 */
#pragma once

#include "kcomboboxwidget_p.h"
#include "kcommoncombobox.h"

#include <QtCore/QPointer>

class KLabel;

class TESSARO_AUTOTEST_EXPORT KCommonComboBoxPrivate : public KComboBoxWidgetPrivate {
    Q_DECLARE_PUBLIC(KCommonComboBox)

public:
    ~KCommonComboBoxPrivate() override;

    // The text in the content area.
    QPointer<KLabel> label;
};
