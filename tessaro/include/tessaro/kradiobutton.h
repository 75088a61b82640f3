#pragma once

#include "kcheckbutton.h"

// A check button with the radio images. Alone, a click toggles it like a check box; inside a
// KButtonGroup the group keeps exactly the clicked one checked.
class TESSARO_EXPORT KRadioButton : public KCheckButton {
    Q_OBJECT

public:
    explicit KRadioButton(QGraphicsItem *parent = nullptr);
    ~KRadioButton() override;

private:
    Q_DISABLE_COPY(KRadioButton)
};
