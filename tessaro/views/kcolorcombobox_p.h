/*
 * Adds the content swatch to the combo box's private data, guarded so that it reads null once
 * deleted.
 */
#pragma once

#include "kcolorcombobox.h"
#include "kcomboboxwidget_p.h"

#include <QtCore/QPointer>

class KShapeItem;

class TESSARO_AUTOTEST_EXPORT KColorComboBoxPrivate : public KComboBoxWidgetPrivate {
    Q_DECLARE_PUBLIC(KColorComboBox)

public:
    ~KColorComboBoxPrivate() override;

    // The colour in the content area.
    QPointer<KShapeItem> swatch;
};
