#pragma once
// Keys as the hotkey values of Windows programs store them: virtual-key codes and the
// modifier bits of Windows key events (Shift 0x01, Ctrl 0x02, Alt 0x04), derived from Qt's own
// key and modifier values, so that stored hotkeys never depend on the windowing system's codes.

#include "tessaro_global.h"

#include <QtCore/Qt>
#include <QtCore/QtGlobal>

namespace WinKeys {

enum Modifier : quint32 { ShiftBit = 0x01, CtrlBit = 0x02, AltBit = 0x04 };

// The virtual-key code of a Qt key; the keypad modifier picks the number pad's codes. Shifted
// symbols of the US layout give the code of the key that carries them ('!' is the key '1').
// 0 for a key without a code.
TESSARO_AUTOTEST_EXPORT quint32 virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The modifier bits of the held Ctrl, Alt and Shift keys, counting the pressed key itself when
// it is one of them (a window system may report the state from before the press).
TESSARO_AUTOTEST_EXPORT quint32 modifiers(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace WinKeys
