#pragma once

#include "core/kwidget_p.h"
#include "kabstractbutton.h"

class TESSARO_AUTOTEST_EXPORT KAbstractButtonPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KAbstractButton)

public:
    explicit KAbstractButtonPrivate(KAbstractButton::ButtonType buttonType)
        : type(buttonType)
    {
    }

    int type;
    int state = KAbstractButton::StateNormal;
};
