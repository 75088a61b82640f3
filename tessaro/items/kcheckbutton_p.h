/*
 * Adds the image, the label and their order to the button state, fixing the type to toggle.
 */
#pragma once

#include "kabstractbutton_p.h"
#include "kcheckbutton.h"

class KFrameItem;
class KLabel;

class TESSARO_AUTOTEST_EXPORT KCheckButtonPrivate : public KAbstractButtonPrivate {
    Q_DECLARE_PUBLIC(KCheckButton)

public:
    KCheckButtonPrivate()
        : KAbstractButtonPrivate(KAbstractButton::TypeToggle)
    {
    }

    KFrameItem *frame = nullptr;
    /* Null until the first setText(). */
    KLabel *label = nullptr;
    bool reverse = false;
};
