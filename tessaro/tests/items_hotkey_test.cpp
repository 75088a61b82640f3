/*
 * Checks an editor that turns key presses into a hotkey, along with the naming and the key table
 * behind it. Most tests use a helper that shows the editor in an active view with focus and sends
 * keys through that view, so they pass the same event path as real typing. Results are read in
 * three forms: the shown text, the stored hotkey and the numbers in the change signal. The signal
 * and getHotkey() number the modifiers differently, so their values must not be mixed. The last
 * tests call the naming and mapping functions directly and load the editor from a description.
 */
#include "items_support.h"

#include "core/platform/winkeys.h"
#include "khotkey.h"
#include "klineedit.h"
#include "kxmlui.h"
#include "qlineeditex.h"

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsView>

#include <gtest/gtest.h>

namespace {

class HotkeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
};

// The cast is unchecked and relies on the line edit inside the hotkey being a QLineEditEx.
QLineEditEx *innerEdit(const KHotkey &hotkey)
{
    return static_cast<QLineEditEx *>(hotkey.lineEdit()->realLineEdit());
}

// A hotkey editor with the keyboard focus in a shown view; keys go in through the view.
class FocusedHotkey {
public:
    // The order counts: the item must be in the scene and the window active before it takes focus,
    // or keys sent to the view would not reach it. EXPECT is used because the ASSERT macros return
    // from the function, which a constructor does not allow.
    FocusedHotkey()
        : view(&scene)
    {
        hotkey = new KHotkey;
        hotkey->resize(160, 24);
        scene.addItem(hotkey);
        view.resize(200, 60);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        hotkey->setFocus();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view, key, modifiers);
    }

    QString shown() const { return hotkey->lineEdit()->text(); }
    // Both values start at 99, which no test expects, so an argument that getHotkey() leaves
    // unwritten shows up as a failure.
    QPair<quint32, quint32> exchanged() const
    {
        quint32 modifiers = 99;
        quint32 key = 99;
        hotkey->getHotkey(modifiers, key);
        return { modifiers, key };
    }

    // Declared before the view, which is built on it; members are destroyed in reverse, so the
    // view goes first. The scene owns the hotkey.
    QGraphicsScene scene;
    QGraphicsView view;
    KHotkey *hotkey = nullptr;
};

using Codes = QPair<quint32, quint32>;

// Needs at least one recorded signal, since last() on an empty list is not allowed. The first
// number is the modifiers, the second the key.
Codes lastChange(const QSignalSpy &spy)
{
    return { spy.last().at(0).value<quint32>(), spy.last().at(1).value<quint32>() };
}

// The two number forms differ. In the signal Ctrl is 1, Alt 2 and Shift 4; from getHotkey() Shift
// is 1, Ctrl 2 and Alt 4. Ctrl + Alt + F5 is therefore signalled with 3 and read back with 6, both
// with key 0x74.
TEST_F(HotkeyTest, PressedKeysBecomeStoredHotkeys)
{
    FocusedHotkey f;
    EXPECT_EQ(f.shown(), QStringLiteral("Hotkey"));
    EXPECT_EQ(f.hotkey->getHotkey(), QString());
    QSignalSpy changed(f.hotkey, &KHotkey::hotkeyChanged);

    f.press(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + Alt + F5"));
    EXPECT_EQ(f.hotkey->getHotkey(), QStringLiteral("Ctrl + Alt + F5"));
    // The modifier keys go down first, each a press of its own.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(Codes(changed.at(0).at(0).value<quint32>(), changed.at(0).at(1).value<quint32>()),
        Codes(1, 0));
    EXPECT_EQ(Codes(changed.at(1).at(0).value<quint32>(), changed.at(1).at(1).value<quint32>()),
        Codes(3, 0));
    EXPECT_EQ(lastChange(changed), Codes(3, 0x74));
    EXPECT_EQ(f.exchanged(), Codes(6, 0x74));

    // Qt reports the shifted symbol; the stored key is the one that carries it.
    f.press(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Shift + A"));
    EXPECT_EQ(lastChange(changed), Codes(4, 0x41));
    EXPECT_EQ(f.exchanged(), Codes(1, 0x41));
    // The exclamation mark is stored as the key 1, code 0x31, with Shift as a modifier.
    f.press(Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + Shift + 1"));
    EXPECT_EQ(f.exchanged(), Codes(3, 0x31));

    // No accumulation: each press replaces the hotkey.
    f.press(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Num7"));
    EXPECT_EQ(lastChange(changed), Codes(0, 0x67));

    // Space is not taken as a key: the modifier stays and the key is 0, the same as for a modifier
    // pressed alone.
    f.press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + "));
    EXPECT_EQ(lastChange(changed), Codes(1, 0));

    // A modifier alone waits for its key.
    f.press(Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + "));
    f.press(Qt::Key_Alt, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(f.shown(), QStringLiteral("Alt + Shift + "));
    // Shift 1 plus Alt 4 gives 5, while the text puts Alt before Shift.
    EXPECT_EQ(f.exchanged(), Codes(5, 0));
}

// The rows differ in what happens to the modifiers. Backspace and Delete clear them too, while a
// key without a name leaves a held Ctrl waiting, as in the last row. The key code is 0 in each
// case.
TEST_F(HotkeyTest, BackspaceDeleteAndUnnamedKeysClearTheHotkey)
{
    FocusedHotkey f;
    QSignalSpy changed(f.hotkey, &KHotkey::hotkeyChanged);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    } cases[] = {
        { Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, "N/A" },
        { Qt::Key_Delete, Qt::AltModifier, "N/A" },
        { Qt::Key_VolumeUp, Qt::NoModifier, "N/A" },
        { Qt::Key_Comma, Qt::KeypadModifier, "N/A" }, // the pad's separator has no name
        { Qt::Key_MediaPlay, Qt::ControlModifier, "Ctrl + " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Sets a complete hotkey before each row, so that the zero key afterwards is known to come
        // from the row's own press.
        f.press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + G"));
        f.press(c.key, c.modifiers);
        EXPECT_EQ(f.shown(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.exchanged().second, 0u);
        EXPECT_EQ(lastChange(changed).second, 0u);
    }
    f.press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(lastChange(changed), Codes(0, 0));
    EXPECT_EQ(f.exchanged(), Codes(0, 0));
}

// Turning capture off makes the editor an ordinary text field that sends no change signal.
TEST_F(HotkeyTest, CapturingOffLetsTypingThroughAndShownTextIsNotTheHotkey)
{
    FocusedHotkey f;
    f.press(Qt::Key_F2, Qt::ShiftModifier);
    QSignalSpy changed(f.hotkey, &KHotkey::hotkeyChanged);

    f.hotkey->setEnableHotKey(false);
    f.hotkey->lineEdit()->setText(QString());
    QTest::keyClicks(&f.view, QStringLiteral("ab"));
    EXPECT_EQ(f.shown(), QStringLiteral("ab"));
    EXPECT_EQ(changed.count(), 0);

    f.hotkey->setEnableHotKey(true);
    // This setter, spelled with a capital K, changes the shown text alone. The stored hotkey is
    // still Shift + F2, read back as 1 and 0x71; setHotkey() is the one that stores.
    f.hotkey->setHotKey(QStringLiteral("Ctrl + Q"));
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + Q"));
    EXPECT_EQ(f.hotkey->getHotkey(), QStringLiteral("Shift + F2"));
    EXPECT_EQ(f.exchanged(), Codes(1, 0x71));
}

// An application-wide shortcut on the same keys would normally take the press first. The editor
// has to claim it, so the action stays silent and the keys appear as the hotkey.
TEST_F(HotkeyTest, CapturedKeysAreNotTakenByShortcuts)
{
    FocusedHotkey f;
    QAction quit(QStringLiteral("quit"));
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit.setShortcutContext(Qt::ApplicationShortcut);
    f.view.addAction(&quit);
    QSignalSpy triggered(&quit, &QAction::triggered);

    f.press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(f.shown(), QStringLiteral("Ctrl + Q"));
}

// Focus is taken from the inner line edit, and the outer widget has to pass the loss on exactly
// once.
TEST_F(HotkeyTest, FocusLossIsReported)
{
    FocusedHotkey f;
    QSignalSpy focusOut(f.hotkey, &KHotkey::focusOut);
    f.hotkey->lineEdit()->setFocus(false);
    EXPECT_EQ(focusOut.count(), 1);
}

// The three bits map to Ctrl, Alt and Shift, read back as 2 + 4 + 1 = 7. A Space without modifiers
// is stored as no hotkey, and setting from code sends no change signal.
TEST_F(HotkeyTest, SetHotkeyReadsWindowsModifierBitsOnBothSides)
{
    KHotkey hotkey;
    QSignalSpy changed(&hotkey, &KHotkey::hotkeyChanged);
    // Right-hand modifier bits count as well.
    hotkey.setHotkey(0x20 | 0x40 | 0x10, 0x4B);
    EXPECT_EQ(hotkey.getHotkey(), QStringLiteral("Ctrl + Alt + Shift + K"));
    quint32 modifiers = 0;
    quint32 key = 0;
    hotkey.getHotkey(modifiers, key);
    EXPECT_EQ(modifiers, 7u);
    EXPECT_EQ(key, 0x4Bu);
    hotkey.setHotkey(0, 0x20);
    EXPECT_EQ(hotkey.getHotkey(), QStringLiteral("N/A"));
    EXPECT_EQ(changed.count(), 0);
}

// An empty name means the code is not supported. The rows include the codes just outside a range,
// such as 0x2F before the digits and 0x7C after F12. The value 0x10041 checks that a code is not
// cut down to its low bits, which would make it an A.
TEST_F(HotkeyTest, KeyAndModifierNames)
{
    const struct {
        quint32 vk;
        const char *name;
    } keys[] = { { 0x08, "Backspace" }, { 0x14, "Caps Lock" }, { 0x20, "Space" },
        { 0x21, "PageUp" }, { 0x24, "Home" }, { 0x25, "Left" }, { 0x28, "Down" },
        { 0x2D, "Insert" }, { 0x2E, "Delete" }, { 0x30, "0" }, { 0x39, "9" }, { 0x41, "A" },
        { 0x5A, "Z" }, { 0x60, "Num0" }, { 0x69, "Num9" }, { 0x6A, "Num*" }, { 0x6B, "Num+" },
        { 0x6C, "" }, { 0x6D, "Num-" }, { 0x6E, "Num." }, { 0x6F, "Num/" }, { 0x70, "F1" },
        { 0x7B, "F12" }, { 0x7C, "" }, { 0x90, "Num Lock" }, { 0xBA, ";" }, { 0xBB, "=" },
        { 0xBC, "," }, { 0xBD, "-" }, { 0xBE, "." }, { 0xBF, "/" }, { 0xC0, "`" }, { 0xDB, "[" },
        { 0xDC, "\\" }, { 0xDD, "]" }, { 0xDE, "'" }, { 0x10, "" }, { 0x2F, "" }, { 0x5B, "" },
        { 0xFF, "" }, { 0x10041, "" } };
    for (const auto &k : keys)
        EXPECT_EQ(KHotkey::getVirtualKeyName(k.vk), QString::fromUtf8(k.name)) << k.vk;

    // These use the numbering of getHotkey(), with Shift 1, Ctrl 2 and Alt 4. Names come in that
    // order without a trailing separator, unlike the text in the editor, where Ctrl and Alt come
    // before Shift.
    EXPECT_EQ(KHotkey::getModifierKeyName(0), QString());
    EXPECT_EQ(KHotkey::getModifierKeyName(2), QStringLiteral("Ctrl"));
    EXPECT_EQ(KHotkey::getModifierKeyName(7), QStringLiteral("Shift + Ctrl + Alt"));
    EXPECT_EQ(KHotkey::getModifierKeyName(5), QStringLiteral("Shift + Alt"));
}

// Shifted symbols map to the key that carries them, so a closing parenthesis gives the code of 0.
// The keypad modifier separates keys that share a symbol: the asterisk is 0x38 on the main block
// and 0x6A on the pad. Keys without an entry give 0.
TEST_F(HotkeyTest, QtKeysMapToWindowsCodesThroughOurTable)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 vk;
    } cases[] = {
        { Qt::Key_F24, {}, 0x87 },
        { Qt::Key_Return, {}, 0x0D },
        { Qt::Key_Enter, Qt::KeypadModifier, 0x0D },
        { Qt::Key_Asterisk, {}, 0x38 },
        { Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A },
        { Qt::Key_Minus, {}, 0xBD },
        { Qt::Key_Minus, Qt::KeypadModifier, 0x6D },
        { Qt::Key_Home, Qt::KeypadModifier, 0x24 },
        { Qt::Key_BraceRight, {}, 0xDD },
        { Qt::Key_QuoteDbl, {}, 0xDE },
        { Qt::Key_AsciiTilde, {}, 0xC0 },
        { Qt::Key_ParenRight, {}, 0x30 },
        { Qt::Key_Adiaeresis, {}, 0 },
        { Qt::Key_unknown, {}, 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(WinKeys::virtualKey(c.key, c.modifiers), c.vk) << c.key;
    // The Meta key has no bit here and is dropped, leaving Shift.
    EXPECT_EQ(WinKeys::modifiers(Qt::Key_A, Qt::ShiftModifier | Qt::MetaModifier), 0x01u);
    // The pressed key counts as a modifier itself, even when the event's modifiers do not include
    // it: Shift 1 plus Ctrl 2 gives 3.
    EXPECT_EQ(WinKeys::modifiers(Qt::Key_Shift, Qt::ControlModifier), 0x03u);
    EXPECT_EQ(WinKeys::modifiers(Qt::Key_A, Qt::AltModifier | Qt::ControlModifier), 0x06u);
}

// Fractional sizes are rounded to whole pixels, 90.6 to 91 and 20.2 to 20, so that the graphics
// item and the real edit inside it have the same geometry.
TEST_F(HotkeyTest, DescriptionsCreateTheEditorAndItsBackground)
{
    KWidget root;
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KHotkey objectName=\"key\" backgroundImage=\":/image/theme/lineedit.png\"/>"
        "</uitree>",
        &root));
    auto *hotkey = qobject_cast<KHotkey *>(root.findObject(QStringLiteral("key")));
    ASSERT_NE(hotkey, nullptr);
    EXPECT_EQ(hotkey->backgroundImage(), QStringLiteral(":/image/theme/lineedit.png"));
    hotkey->resize(90.6, 20.2);
    EXPECT_EQ(hotkey->lineEdit()->geometry(), QRectF(0, 0, 91, 20));
    EXPECT_EQ(innerEdit(*hotkey)->geometry(), QRect(0, 0, 91, 20));
}

} // namespace
