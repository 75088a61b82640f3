#pragma once

#include "kcommonlistwidget.h"
#include "klistwidget_p.h"

class KCommonListModel;

class TESSARO_AUTOTEST_EXPORT KCommonListWidgetPrivate : public KListWidgetPrivate {
    Q_DECLARE_PUBLIC(KCommonListWidget)

public:
    KCommonListWidgetPrivate();
    ~KCommonListWidgetPrivate() override;

    // Made without a parent and deleted here: the only model the widget ever deletes.
    KCommonListModel *model = nullptr;
};
