#pragma once

#include "kcommontreewidget.h"
#include "ktreewidget_p.h"

class KCommonTreeModel;

class TESSARO_AUTOTEST_EXPORT KCommonTreeWidgetPrivate : public KTreeWidgetPrivate {
    Q_DECLARE_PUBLIC(KCommonTreeWidget)

public:
    KCommonTreeWidgetPrivate();
    ~KCommonTreeWidgetPrivate() override;

    // Made without a parent and deleted here: the only model the widget ever deletes.
    KCommonTreeModel *model = nullptr;
};
