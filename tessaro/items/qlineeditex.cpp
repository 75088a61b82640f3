/*
 * Extends QLineEdit with signals for keys, mouse buttons and focus, a measured content size, and a
 * context menu with either QLineEdit's own captions or Chinese ones. showContextMenu picks the
 * captions by a property, and runContextMenu builds the one menu both share from the current state
 * of the edit. The key, mouse and focus handlers let QLineEdit act first and emit afterwards, so
 * receivers see the updated edit.
 */
#include "qlineeditex.h"

#include "kmenu.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>

namespace {

// The choice is stored as a QObject property of this name; an unset value reads as false and gives
// QLineEdit's own captions.
const char ChineseMenuProperty[] = "chineseMenu";

QString withShortcut(const QString &caption, QKeySequence::StandardKey key)
{
    // Qt menus show what follows the tab in the shortcut column, as in "Cu&t", tab, "Ctrl+X". This
    // is display only: the action itself gets no shortcut.
    return caption + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

// The captions of one language; both menus share the same entries and conditions.
struct QLineEditEx::MenuTexts {
    // Both caption builders fill these fields by position, so reordering them here would put
    // captions on the wrong entries.
    QString undo;
    QString redo;
    QString cut;
    QString copy;
    QString paste;
    QString del;
    QString selectAll;
};

QLineEditEx::QLineEditEx(QWidget *parent)
    : QLineEdit(parent)
{
}

QLineEditEx::~QLineEditEx() = default;

bool QLineEditEx::chineseContextMenu() const
{
    return property(ChineseMenuProperty).toBool();
}

void QLineEditEx::setChineseContextMenu(bool chinese)
{
    setProperty(ChineseMenuProperty, chinese);
}

QSize QLineEditEx::contentSize() const
{
    const QFontMetrics metrics(font());
    // The leading is added once for each side: an advance of 40 with a leading of 2 gives a width
    // of 44.
    return QSize(metrics.horizontalAdvance(text()) + 2 * metrics.leading(), metrics.height());
}

void QLineEditEx::showContextMenu()
{
    if (chineseContextMenu())
        showCnContextMenu();
    else
        showEnContextMenu();
}

void QLineEditEx::showEnContextMenu()
{
    runContextMenu({ withShortcut(QLineEdit::tr("&Undo"), QKeySequence::Undo),
        withShortcut(QLineEdit::tr("&Redo"), QKeySequence::Redo),
        withShortcut(QLineEdit::tr("Cu&t"), QKeySequence::Cut),
        withShortcut(QLineEdit::tr("&Copy"), QKeySequence::Copy),
        withShortcut(QLineEdit::tr("&Paste"), QKeySequence::Paste), QLineEdit::tr("Delete"),
        withShortcut(QLineEdit::tr("Select All"), QKeySequence::SelectAll) });
}

void QLineEditEx::showCnContextMenu()
{
    runContextMenu({ withShortcut(QStringLiteral("撤销"), QKeySequence::Undo),
        withShortcut(QStringLiteral("重复"), QKeySequence::Redo),
        withShortcut(QStringLiteral("剪切"), QKeySequence::Cut),
        withShortcut(QStringLiteral("复制"), QKeySequence::Copy),
        withShortcut(QStringLiteral("粘贴"), QKeySequence::Paste), QStringLiteral("清空"),
        withShortcut(QStringLiteral("选择全部"), QKeySequence::SelectAll) });
}

void QLineEditEx::runContextMenu(const MenuTexts &texts)
{
    KMenu *menu = KMenu::createPopupMenu(0);
    const auto add = [this, menu](const QString &text, bool enabled, auto slot) {
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const bool editable = !isReadOnly();
    // QLineEdit cuts and copies only in Normal echo mode, so both entries are greyed out for a
    // password even when text is selected.
    const bool visibleSelection = hasSelectedText() && echoMode() == QLineEdit::Normal;
    // A read-only edit is left with Copy and, where offered, Select All.
    if (editable) {
        add(texts.undo, isUndoAvailable(), &QLineEdit::undo);
        add(texts.redo, isRedoAvailable(), &QLineEdit::redo);
        menu->addSeparator();
        add(texts.cut, visibleSelection, &QLineEdit::cut);
    }
    add(texts.copy, visibleSelection, &QLineEdit::copy);
    if (editable) {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        add(texts.paste, !clipboard->text(QClipboard::Clipboard).isEmpty(), &QLineEdit::paste);
        // Deletes the selected text only; the entry is offered only while there is a selection.
        add(texts.del, !text().isEmpty() && hasSelectedText(), &QLineEdit::del);
    }
    // Offered unless all of a text is selected already; disabled on an empty text.
    if (text().isEmpty() || selectedText() != text())
        add(texts.selectAll, !text().isEmpty(), &QLineEdit::selectAll);
    menu->exec();
}

void QLineEditEx::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored event goes on to the parent widget, and QLineEdit's standard menu does not open;
    // the menu built here appears only through showContextMenu.
    event->ignore();
}

void QLineEditEx::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    const int key = event->key();
    if (echoMode() == QLineEdit::Password && key == Qt::Key_CapsLock)
        Q_EMIT capsLockChanged();
    else if (key == Qt::Key_Up)
        Q_EMIT updownKeyClicked(true);
    else if (key == Qt::Key_Down)
        Q_EMIT updownKeyClicked(false);
    // QLineEdit ignores keys it has no use for, such as Up and Down; accepting the event keeps
    // them from reaching the parent widget.
    event->accept();
    // Emitted for each key press, after the more specific signals. The event lives only for this
    // call, so a receiver must not keep the pointer.
    Q_EMIT clicked(event);
}

void QLineEditEx::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    Q_EMIT buttonClicked(event->button());
}

void QLineEditEx::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusIn();
}

void QLineEditEx::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusOut();
}
