/*
 * Lets the user press a key combination in a line edit and keeps it as modifier bits, a key code
 * and a display text. An event filter on the inner edit catches key presses, turns them into
 * platform-independent codes and passes them to setHotkey(), which normalises and shows them.
 * Three modifier layouts are in play: the native bits coming in, the class's own bits in storage,
 * and the exchange bits that getHotkey() hands out.
 */
#include "khotkey.h"
#include "khotkey_p.h"

#include "core/platform/winkeys.h"
#include "klineedit.h"
#include "qlineeditex.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QGraphicsSceneResizeEvent>

namespace {

// The same number means different keys in the two layouts: 1 is Ctrl here but Shift in
// ExchangeModifier, so values must be translated, never mixed.
enum OwnModifier : quint32 { OwnCtrl = 1, OwnAlt = 2, OwnShift = 4 };
enum ExchangeModifier : quint32 { ExchangeShift = 1, ExchangeCtrl = 2, ExchangeAlt = 4 };

const quint32 VkBackspace = 0x08;
const quint32 VkSpace = 0x20;
const quint32 VkDelete = 0x2E;

struct ModifierName {
    quint32 bit;
    const char *name;
};

// The names of the set bits, in the given order, joined by " + ".
template <size_t N> QString joinNames(quint32 mask, const ModifierName (&order)[N])
{
    QString text;
    for (const ModifierName &entry : order) {
        if (!(mask & entry.bit))
            continue;
        if (!text.isEmpty())
            text += QLatin1String(" + ");
        text += QLatin1String(entry.name);
    }
    return text;
}

} // namespace

KHotkey::KHotkey(QGraphicsItem *parent)
    : KWidget(*new KHotkeyPrivate, parent)
{
    Q_D(KHotkey);
    d->edit = new KLineEdit(this);
    d->edit->setText(tr("Hotkey"));
    QObject *inner = d->edit->realLineEdit();
    inner->installEventFilter(this);
    // The cast is unchecked: realLineEdit() must return a QLineEditEx.
    connect(static_cast<QLineEditEx *>(inner), &QLineEditEx::focusOut, this, &KHotkey::focusOut);
    setDragPolicy(KWidget::Nothing);
}

KHotkey::~KHotkey() = default;

quint32 KHotkey::modifierToVirtualKey(quint32 nativeModifiers)
{
    quint32 own = 0;
    // Either bit of a pair is enough. 0x21 meets the Ctrl and Shift masks and gives 1 + 4 = 5.
    if (nativeModifiers & 0x22)
        own |= OwnCtrl;
    if (nativeModifiers & 0x44)
        own |= OwnAlt;
    if (nativeModifiers & 0x11)
        own |= OwnShift;
    return own;
}

quint32 KHotkey::virtualKeyToModifier(quint32 ownModifiers)
{
    // Own 5, Ctrl and Shift, becomes 3. Each exchange bit also lies in the native mask of the same
    // key, so a result can be given back to setHotkey().
    quint32 exchange = 0;
    if (ownModifiers & OwnCtrl)
        exchange |= ExchangeCtrl;
    if (ownModifiers & OwnAlt)
        exchange |= ExchangeAlt;
    if (ownModifiers & OwnShift)
        exchange |= ExchangeShift;
    return exchange;
}

void KHotkey::setHotkey(quint32 nativeModifiers, quint32 virtualKey)
{
    Q_D(KHotkey);
    d->modifiers = modifierToVirtualKey(nativeModifiers);
    // Space never counts as the key, but its modifiers stay. Backspace and Delete clear the whole
    // hotkey, whatever is held with them.
    d->virtualKey = virtualKey == VkSpace ? 0 : virtualKey;
    if (d->virtualKey == VkBackspace || d->virtualKey == VkDelete) {
        d->virtualKey = 0;
        d->modifiers = 0;
    }
    QString text = _getModifierKeyName(d->modifiers);
    // With modifiers alone the text keeps the trailing separator, as in "Ctrl + ", and the key is
    // 0.
    if (!text.isEmpty())
        text += QLatin1String(" + ");
    const QString keyName = getVirtualKeyName(d->virtualKey);
    // A key without a name is not stored, so the key code set here agrees with what is shown.
    if (keyName.isEmpty())
        d->virtualKey = 0;
    text += keyName;
    if (text.isEmpty())
        text = tr("N/A");
    d->hotkeyText = text;
    d->edit->setText(text);
}

void KHotkey::getHotkey(quint32 &modifiers, quint32 &virtualKey) const
{
    Q_D(const KHotkey);
    modifiers = virtualKeyToModifier(d->modifiers);
    virtualKey = d->virtualKey;
}

QString KHotkey::getHotkey() const
{
    Q_D(const KHotkey);
    return d->hotkeyText;
}

void KHotkey::setHotKey(const QString &text)
{
    Q_D(KHotkey);
    // Changes the shown text only; the stored key, modifiers and getHotkey() text stay as they
    // were.
    d->edit->setText(text);
}

void KHotkey::setEnableHotKey(bool enable)
{
    Q_D(KHotkey);
    // Off, the filter lets key presses through and the field takes them as ordinary typing.
    d->hotkeyEnabled = enable;
}

QString KHotkey::backgroundImage() const
{
    Q_D(const KHotkey);
    return d->edit->frameImage();
}

void KHotkey::setBackgroundImage(const QString &imageList)
{
    Q_D(KHotkey);
    d->edit->setFrameImage(imageList);
}

void KHotkey::setFocus()
{
    Q_D(KHotkey);
    d->edit->setFocus(true);
}

KLineEdit *KHotkey::lineEdit() const
{
    Q_D(const KHotkey);
    return d->edit;
}

QString KHotkey::getVirtualKeyName(quint32 vk)
{
    // These codes equal the character codes, so 0x41 is "A".
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return QString(QChar(char16_t(vk)));
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num%1").arg(vk - 0x60);
    // 0x70 gives F1 and 0x7B F12; later function keys have no name here and setHotkey() drops
    // them.
    if (vk >= 0x70 && vk <= 0x7B)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    switch (vk) {
    case 0x08:
        return QStringLiteral("Backspace");
    case 0x14:
        return QStringLiteral("Caps Lock");
    case 0x20:
        return QStringLiteral("Space");
    case 0x21:
        return QStringLiteral("PageUp");
    case 0x22:
        return QStringLiteral("PageDown");
    case 0x23:
        return QStringLiteral("End");
    case 0x24:
        return QStringLiteral("Home");
    case 0x25:
        return QStringLiteral("Left");
    case 0x26:
        return QStringLiteral("Up");
    case 0x27:
        return QStringLiteral("Right");
    case 0x28:
        return QStringLiteral("Down");
    case 0x2D:
        return QStringLiteral("Insert");
    case 0x2E:
        return QStringLiteral("Delete");
    case 0x6A:
        return QStringLiteral("Num*");
    case 0x6B:
        return QStringLiteral("Num+");
    case 0x6D:
        return QStringLiteral("Num-");
    case 0x6E:
        return QStringLiteral("Num.");
    case 0x6F:
        return QStringLiteral("Num/");
    case 0x90:
        return QStringLiteral("Num Lock");
    case 0xBA:
        return QStringLiteral(";");
    case 0xBB:
        return QStringLiteral("=");
    case 0xBC:
        return QStringLiteral(",");
    case 0xBD:
        return QStringLiteral("-");
    case 0xBE:
        return QStringLiteral(".");
    case 0xBF:
        return QStringLiteral("/");
    case 0xC0:
        return QStringLiteral("`");
    case 0xDB:
        return QStringLiteral("[");
    case 0xDC:
        return QStringLiteral("\\");
    case 0xDD:
        return QStringLiteral("]");
    case 0xDE:
        return QStringLiteral("'");
    default:
        return QString();
    }
}

QString KHotkey::getModifierKeyName(quint32 modifiers)
{
    // Takes exchange bits and names Shift first: 3 reads "Shift + Ctrl", while the own-bit version
    // writes "Ctrl + Shift".
    static const ModifierName order[]
        = { { ExchangeShift, "Shift" }, { ExchangeCtrl, "Ctrl" }, { ExchangeAlt, "Alt" } };
    return joinNames(modifiers, order);
}

QString KHotkey::_getModifierKeyName(quint32 modifiers)
{
    static const ModifierName order[]
        = { { OwnCtrl, "Ctrl" }, { OwnAlt, "Alt" }, { OwnShift, "Shift" } };
    return joinNames(modifiers, order);
}

bool KHotkey::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(KHotkey);
    if (!d->hotkeyEnabled || watched != d->edit->realLineEdit())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key is the field's own while it captures, so no shortcut takes it away.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Our own table, never the window system's codes: stored values mean the same everywhere.
    setHotkey(WinKeys::modifiers(key->key(), key->modifiers()),
        WinKeys::virtualKey(key->key(), key->modifiers()));
    // Sends the bits in the class's own layout, unlike getHotkey(), which translates them.
    Q_EMIT hotkeyChanged(d->modifiers, d->virtualKey);
    // Consumed, so the edit does not type the character into the hotkey text.
    return true;
}

void KHotkey::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KHotkey);
    KWidget::resizeEvent(event);
    // Rounded to whole pixels: 120.6 by 24.4 becomes 121 by 24.
    d->edit->setGeometry(QRectF(QPointF(0, 0), QSizeF(event->newSize().toSize())));
}
