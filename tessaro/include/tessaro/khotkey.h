#pragma once

#include "kwidget.h"

class KHotkeyPrivate;
class KLineEdit;

// A field in which the user defines a keyboard shortcut by pressing it. The key is kept as a
// Windows virtual-key code with Ctrl, Alt and Shift flags and shown as its names joined by
// " + ". Space, Backspace and Delete are not hotkeys: Backspace and Delete clear the field.
//
// Modifier masks come in three layouts: the input of setHotkey (bits of Windows key events:
// Ctrl 0x22, Alt 0x44, Shift 0x11), the editor's own (Ctrl 1, Alt 2, Shift 4), used by
// hotkeyChanged(), and the exchange layout of Windows hot-key controls (Shift 1, Ctrl 2, Alt 4),
// used by getHotkey(quint32 &, quint32 &) and getModifierKeyName().
class TESSARO_EXPORT KHotkey : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)

public:
    explicit KHotkey(QGraphicsItem *parent = nullptr);
    ~KHotkey() override;

    // Stores and shows the hotkey of a key event; emits nothing.
    void setHotkey(quint32 nativeModifiers, quint32 virtualKey);
    // Modifiers in the exchange layout, and the virtual-key code (0 for none).
    void getHotkey(quint32 &modifiers, quint32 &virtualKey) const;
    // The text of the last stored hotkey; empty before the first.
    QString getHotkey() const;
    // Shows the text only; the stored hotkey stays as it is.
    void setHotKey(const QString &text);
    // While off, key presses are typed into the field.
    void setEnableHotKey(bool enable);

    QString backgroundImage() const;
    void setBackgroundImage(const QString &imageList);
    void setFocus();
    KLineEdit *lineEdit() const;

    // The key's name; empty for a code without one.
    static QString getVirtualKeyName(quint32 vk);
    // Names of a mask in the exchange layout, "Shift + Ctrl + Alt" order.
    static QString getModifierKeyName(quint32 modifiers);

Q_SIGNALS:
    // Modifiers in the editor's own layout.
    void hotkeyChanged(quint32 modifierKey, quint32 virtualKey);
    void focusOut();

protected:
    // Names of a mask in the editor's own layout, "Ctrl + Alt + Shift" order.
    static QString _getModifierKeyName(quint32 modifiers);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KHotkey)
    Q_DISABLE_COPY(KHotkey)
    static quint32 modifierToVirtualKey(quint32 nativeModifiers);
    static quint32 virtualKeyToModifier(quint32 ownModifiers);
};
