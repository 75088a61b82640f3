#pragma once

#include "kframewindow.h"
#include "kpopupwindow_p.h"

#include <QtCore/QPointer>

class TESSARO_AUTOTEST_EXPORT KFrameWindowPrivate : public KPopupWindowPrivate {
    Q_DECLARE_PUBLIC(KFrameWindow)

public:
    // Graphics children of the root widget; guarded, as a description may remove them.
    QPointer<KTitlebar> titlebar;
    QPointer<KWidget> content;
};
