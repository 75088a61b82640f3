#pragma once

#include "kdialogbase.h"
#include "kpopupwindow_p.h"

class QEventLoop;

class TESSARO_AUTOTEST_EXPORT KDialogBasePrivate : public KPopupWindowPrivate {
    Q_DECLARE_PUBLIC(KDialogBase)

public:
    // The loop of a running doModal (on its stack), null while idle.
    QEventLoop *loop = nullptr;
    int result = 0;
};
