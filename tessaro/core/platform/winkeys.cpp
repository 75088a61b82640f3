/*
 * Translates Qt key codes and modifier flags into Windows virtual-key codes and modifier bits.
 * virtualKey computes digits, letters and function keys from their position in a range and looks
 * up the rest in hash tables built from the arrays below. modifiers works on its own and needs no
 * table. Neither function looks at the keyboard layout; the punctuation entries assume the US one.
 */
#include "winkeys.h"

#include <QtCore/QHash>

namespace {

// One table row. Several Qt keys may share a code, as Tab and Backtab share 0x09, so the tables
// cannot be reversed without losing keys.
struct KeyCode {
    int qtKey;
    quint32 vk;
};

// Keys with a fixed code; letters, digits and function keys are ranges (see virtualKey).
const KeyCode MainKeys[] = {
    { Qt::Key_Backspace, 0x08 },
    { Qt::Key_Tab, 0x09 },
    { Qt::Key_Backtab, 0x09 },
    { Qt::Key_Clear, 0x0C },
    { Qt::Key_Return, 0x0D },
    { Qt::Key_Enter, 0x0D },
    { Qt::Key_Shift, 0x10 },
    { Qt::Key_Control, 0x11 },
    { Qt::Key_Alt, 0x12 },
    { Qt::Key_AltGr, 0x12 },
    { Qt::Key_Pause, 0x13 },
    { Qt::Key_CapsLock, 0x14 },
    { Qt::Key_Escape, 0x1B },
    { Qt::Key_Space, 0x20 },
    { Qt::Key_PageUp, 0x21 },
    { Qt::Key_PageDown, 0x22 },
    { Qt::Key_End, 0x23 },
    { Qt::Key_Home, 0x24 },
    { Qt::Key_Left, 0x25 },
    { Qt::Key_Up, 0x26 },
    { Qt::Key_Right, 0x27 },
    { Qt::Key_Down, 0x28 },
    { Qt::Key_Select, 0x29 },
    { Qt::Key_Printer, 0x2A },
    { Qt::Key_Execute, 0x2B },
    { Qt::Key_Print, 0x2C },
    { Qt::Key_Insert, 0x2D },
    { Qt::Key_Delete, 0x2E },
    { Qt::Key_Help, 0x2F },
    { Qt::Key_Meta, 0x5B },
    { Qt::Key_Super_L, 0x5B },
    { Qt::Key_Super_R, 0x5C },
    { Qt::Key_Menu, 0x5D },
    { Qt::Key_Sleep, 0x5F },
    { Qt::Key_NumLock, 0x90 },
    { Qt::Key_ScrollLock, 0x91 },
    { Qt::Key_Back, 0xA6 },
    { Qt::Key_Forward, 0xA7 },
    { Qt::Key_Refresh, 0xA8 },
    { Qt::Key_Stop, 0xA9 },
    { Qt::Key_Search, 0xAA },
    { Qt::Key_Favorites, 0xAB },
    { Qt::Key_HomePage, 0xAC },
    { Qt::Key_VolumeMute, 0xAD },
    { Qt::Key_VolumeDown, 0xAE },
    { Qt::Key_VolumeUp, 0xAF },
    { Qt::Key_MediaNext, 0xB0 },
    { Qt::Key_MediaPrevious, 0xB1 },
    { Qt::Key_MediaStop, 0xB2 },
    { Qt::Key_MediaPlay, 0xB3 },
    { Qt::Key_MediaTogglePlayPause, 0xB3 },
    { Qt::Key_LaunchMail, 0xB4 },
    { Qt::Key_LaunchMedia, 0xB5 },
    { Qt::Key_Launch0, 0xB6 },
    { Qt::Key_Launch1, 0xB7 },
    // Punctuation keys of the US layout, unshifted and shifted.
    { Qt::Key_Semicolon, 0xBA },
    { Qt::Key_Colon, 0xBA },
    { Qt::Key_Equal, 0xBB },
    { Qt::Key_Plus, 0xBB },
    { Qt::Key_Comma, 0xBC },
    { Qt::Key_Less, 0xBC },
    { Qt::Key_Minus, 0xBD },
    { Qt::Key_Underscore, 0xBD },
    { Qt::Key_Period, 0xBE },
    { Qt::Key_Greater, 0xBE },
    { Qt::Key_Slash, 0xBF },
    { Qt::Key_Question, 0xBF },
    { Qt::Key_QuoteLeft, 0xC0 },
    { Qt::Key_AsciiTilde, 0xC0 },
    { Qt::Key_BracketLeft, 0xDB },
    { Qt::Key_BraceLeft, 0xDB },
    { Qt::Key_Backslash, 0xDC },
    { Qt::Key_Bar, 0xDC },
    { Qt::Key_BracketRight, 0xDD },
    { Qt::Key_BraceRight, 0xDD },
    { Qt::Key_Apostrophe, 0xDE },
    { Qt::Key_QuoteDbl, 0xDE },
    // Shifted digits of the US layout.
    { Qt::Key_ParenRight, 0x30 },
    { Qt::Key_Exclam, 0x31 },
    { Qt::Key_At, 0x32 },
    { Qt::Key_NumberSign, 0x33 },
    { Qt::Key_Dollar, 0x34 },
    { Qt::Key_Percent, 0x35 },
    { Qt::Key_AsciiCircum, 0x36 },
    { Qt::Key_Ampersand, 0x37 },
    { Qt::Key_Asterisk, 0x38 },
    { Qt::Key_ParenLeft, 0x39 },
};

// Keys of the number pad that differ from the main keys' codes.
const KeyCode PadKeys[] = {
    { Qt::Key_Asterisk, 0x6A },
    { Qt::Key_Plus, 0x6B },
    { Qt::Key_Comma, 0x6C },
    { Qt::Key_Minus, 0x6D },
    { Qt::Key_Period, 0x6E },
    { Qt::Key_Slash, 0x6F },
};

// The array is taken by reference so that its length N is deduced and rows can be added without
// keeping a count. If a Qt key were listed twice in one array, the later row would win.
template <size_t N> QHash<int, quint32> tableOf(const KeyCode (&entries)[N])
{
    QHash<int, quint32> table;
    for (const KeyCode &entry : entries)
        table.insert(entry.qtKey, entry.vk);
    return table;
}

} // namespace

namespace WinKeys {

// Returns 0 for a key without a code. The ranges are tried first, so a table row for a digit, a
// letter or F1 to F24 would have no effect.
quint32 virtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool pad = modifiers.testFlag(Qt::KeypadModifier);
    // Key_5 gives 0x35 on the main keys and 0x65 with the keypad flag.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint32(qtKey - Qt::Key_0) + (pad ? 0x60 : 0x30);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32(qtKey - Qt::Key_A) + 0x41;
    // The range is continuous in both systems: F5 is 4 past F1 and gives 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint32(qtKey - Qt::Key_F1) + 0x70;
    // Both tables are built on the first call that gets past the ranges, and are only read
    // afterwards.
    static const QHash<int, quint32> padTable = tableOf(PadKeys);
    static const QHash<int, quint32> mainTable = tableOf(MainKeys);
    // Pad keys without a row of their own fall through to the main table. Asterisk gives 0x6A on
    // the pad and 0x38 (the 8 key) otherwise, while Enter gives 0x0D in both cases.
    if (pad && padTable.contains(qtKey))
        return padTable.value(qtKey);
    return mainTable.value(qtKey, 0);
}

quint32 modifiers(int qtKey, Qt::KeyboardModifiers modifiers)
{
    quint32 bits = 0;
    // The key itself counts as well as the flag, so Key_Shift with no modifier flags still gives
    // ShiftBit. The same holds for Control and Alt below.
    if (modifiers.testFlag(Qt::ShiftModifier) || qtKey == Qt::Key_Shift)
        bits |= ShiftBit;
    if (modifiers.testFlag(Qt::ControlModifier) || qtKey == Qt::Key_Control)
        bits |= CtrlBit;
    // Key_AltGr adds no bit by itself, although virtualKey gives it the same code as Alt. The Meta
    // modifier has no bit here either.
    if (modifiers.testFlag(Qt::AltModifier) || qtKey == Qt::Key_Alt)
        bits |= AltBit;
    return bits;
}

} // namespace WinKeys
