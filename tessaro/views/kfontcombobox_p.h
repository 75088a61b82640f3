#pragma once

#include "kcomboboxwidget_p.h"
#include "kfontcombobox.h"

#include <QtCore/QPointer>

class KLabel;

class TESSARO_AUTOTEST_EXPORT KFontComboBoxPrivate : public KComboBoxWidgetPrivate {
    Q_DECLARE_PUBLIC(KFontComboBox)

public:
    ~KFontComboBoxPrivate() override;

    // The family name in the content area.
    QPointer<KLabel> label;
};
