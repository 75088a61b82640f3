#pragma once

#include "core/kwidget_p.h"
#include "khotkey.h"

class TESSARO_AUTOTEST_EXPORT KHotkeyPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KHotkey)

public:
    // A child item: destroyed with the hotkey editor.
    KLineEdit *edit = nullptr;
    // The editor's own layout: 1 Ctrl, 2 Alt, 4 Shift.
    quint32 modifiers = 0;
    quint32 virtualKey = 0;
    QString hotkeyText;
    bool hotkeyEnabled = true;
};
