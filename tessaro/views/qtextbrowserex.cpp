/*
 * Extends QTextBrowser into an editor with a length limit, configurable Enter keys, hit testing in
 * document coordinates and coloured scroll bars. A key press goes first to the keyEvent signal,
 * then through the Enter rules and the length check, and only then to Qt. Typing and input methods
 * both measure the space left with roomForInsertion(), which counts the selection about to be
 * replaced as free. The link and format queries rest on positionFromPoint(), which adds the scroll
 * offsets to a widget point.
 */
#include "qtextbrowserex.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFocusEvent>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

namespace {
constexpr Qt::TextInteractionFlags EditableFlags = Qt::TextSelectableByMouse
    | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse | Qt::TextEditable;
constexpr Qt::TextInteractionFlags ReadOnlyFlags
    = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;

QString borderOf(const QColor &border, const QColor &background)
{
    // name() drops the alpha value, so a fully transparent black border would be painted as solid
    // #000000. The background colour hides the border instead.
    return (border.isValid() && border.alpha() > 0 ? border : background).name();
}

// One scroll bar sheet; orientation is "vertical" or "horizontal".
QString scrollBarSheet(const char *orientation, const char *extent, const char *minimum,
    const QColor &border, const QColor &normal, const QColor &hover, const QColor &pressed,
    int width)
{
    const QString o = QLatin1String(orientation);
    // The first two markers are replaced by themselves, so only the size property is filled in
    // here; the loop below fills in colour and border for each state.
    const QString handle
        = QStringLiteral("{background:%1;border:1px solid %2;border-radius:3px;%3:20px;}")
              .arg(QStringLiteral("%1"), QStringLiteral("%2"), QLatin1String(minimum));
    QString sheet = QStringLiteral("QScrollBar:%1{border:1px;background:transparent;%2:%3px}")
                        .arg(o, QLatin1String(extent))
                        .arg(width);
    // Pressed comes after hover because a pressed handle is usually hovered too, and of two
    // equally specific rules the later one wins.
    const struct {
        const char *state;
        const QColor &color;
    } states[] = { { "", normal }, { ":hover", hover }, { ":pressed", pressed } };
    for (const auto &s : states) {
        sheet += QStringLiteral("QScrollBar::handle:%1%2").arg(o, QLatin1String(s.state))
            + handle.arg(s.color.name(), borderOf(border, s.color));
    }
    sheet += QStringLiteral("QScrollBar::add-line:%1,QScrollBar::sub-line:%1{background: none;}")
                 .arg(o);
    sheet += QStringLiteral("QScrollBar::add-page:%1,QScrollBar::sub-page:%1{background: none;}")
                 .arg(o);
    return sheet;
}
} // namespace

QTextBrowserEx::QTextBrowserEx(QWidget *parent)
    : QTextBrowser(parent)
    , m_maxLength(-1)
    , m_ctrlEnterAsEnter(true)
    , m_acceptEnter(true)
    , m_editingFinishKey(Qt::Key_unknown)
    , m_editingFinishModifiers(Qt::NoModifier)
    , m_pasteFlags(All)
{
    init();
    connect(this, &QTextBrowser::anchorClicked, this, &QTextBrowserEx::on_link_clicked);
    setTabChangesFocus(false);
}

QTextBrowserEx::~QTextBrowserEx() = default;

void QTextBrowserEx::init()
{
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Keeps the browser from navigating on a click; the click still arrives through anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(true);
    // QTextBrowser starts out read-only. The interaction flags must be set afterwards, since this
    // call replaces them.
    QTextEdit::setReadOnly(false);
    setTextInteractionFlags(EditableFlags | Qt::LinksAccessibleByKeyboard);
}

// When on, Ctrl+Enter submits and plain Enter starts a new paragraph; when off, the two swap
// roles.
void QTextBrowserEx::makeCtrlEnterAsEnter(bool on)
{
    m_ctrlEnterAsEnter = on;
}

// A length of -1 means no limit. Text already in the document is not shortened here.
void QTextBrowserEx::setMaxLength(int length)
{
    m_maxLength = length;
}

int QTextBrowserEx::maxLength() const
{
    return m_maxLength;
}

void QTextBrowserEx::setAcceptEnter(bool on)
{
    m_acceptEnter = on;
}

void QTextBrowserEx::setEditingFinishKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_editingFinishKey = key;
    m_editingFinishModifiers = modifiers;
}

void QTextBrowserEx::setPasteFlags(EPasteFlags flags)
{
    m_pasteFlags = flags;
}

QTextBrowserEx::EPasteFlags QTextBrowserEx::pasteFlags() const
{
    return m_pasteFlags;
}

void QTextBrowserEx::setReadOnly(bool readOnly)
{
    QTextEdit::setReadOnly(readOnly);
    // Must follow the base call, which sets interaction flags of its own.
    setTextInteractionFlags(readOnly ? ReadOnlyFlags : EditableFlags);
}

void QTextBrowserEx::scrollToEnd()
{
    if (QScrollBar *bar = verticalScrollBar())
        bar->setValue(bar->maximum());
    else
        scrollContentsBy(0, 0x7fffffff);
}

void QTextBrowserEx::scrollToTop()
{
    if (QScrollBar *bar = verticalScrollBar())
        bar->setValue(bar->minimum());
    else
        scrollContentsBy(0, 0);
}

int QTextBrowserEx::horizontalOffset() const
{
    const QScrollBar *bar = horizontalScrollBar();
    if (!bar)
        return 0;
    // In a right-to-left layout the bar's maximum is the left edge of the content: with maximum
    // 300, value 300 gives offset 0.
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int QTextBrowserEx::verticalOffset() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar ? bar->value() : 0;
}

QPoint QTextBrowserEx::mapToContents(const QPoint &p) const
{
    return p + QPoint(horizontalOffset(), verticalOffset());
}

QRect QTextBrowserEx::documentExposeRect() const
{
    return QRect(horizontalOffset(), verticalOffset(), width(), height());
}

int QTextBrowserEx::positionFromPoint(const QPoint &p)
{
    // An exact hit test gives -1 where no text lies under the point, so callers must expect that
    // value.
    return document()->documentLayout()->hitTest(QPointF(mapToContents(p)), Qt::ExactHit);
}

int QTextBrowserEx::exactPositionFromPoint(const QPoint &p)
{
    return positionFromPoint(p);
}

QTextCursor QTextBrowserEx::cursorFromPoint(const QPoint &p)
{
    QTextCursor cursor = textCursor();
    // One past the hit, because a cursor's format is that of the character before it. A miss of -1
    // becomes 0, which is still a valid position.
    cursor.setPosition(positionFromPoint(p) + 1);
    return cursor;
}

QTextCharFormat QTextBrowserEx::exactCharFormat(int position)
{
    QTextCursor cursor(document());
    // For the character at 4 the cursor goes to 5, whose charFormat() describes character 4.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

QTextCharFormat QTextBrowserEx::exactCharFormat(const QPoint &p)
{
    return exactCharFormat(positionFromPoint(p));
}

bool QTextBrowserEx::isLinkObject(const QPoint &p)
{
    const int position = positionFromPoint(p);
    // The test for a miss matters: -1 would be looked up at position 0 and could report a link
    // that opens the document.
    return position >= 0 && exactCharFormat(position).isAnchor();
}

// characterCount() includes the final paragraph separator, hence the -1. With a limit of 10, 10
// characters and 3 of them selected, the room is 3. It is negative when the text is over the
// limit, and means nothing when there is no limit, so callers check for -1 first.
int QTextBrowserEx::roomForInsertion() const
{
    const QTextCursor cursor = textCursor();
    return m_maxLength - (document()->characterCount() - 1)
        + (cursor.selectionEnd() - cursor.selectionStart());
}

void QTextBrowserEx::fitToRoom(QString &text) const
{
    if (m_maxLength != -1)
        text.truncate(qMax(0, roomForInsertion()));
}

// Returns true only when addText was shortened. With a limit of 10 and 8 characters present,
// "abcd" becomes "ab". Unlike roomForInsertion(), this does not count selected text as free.
bool QTextBrowserEx::on_edit_aboutToInsertText(QString &addText, const QTextCharFormat &)
{
    if (m_maxLength == -1)
        return false;
    const int room = m_maxLength - toPlainText().length();
    if (room >= addText.length())
        return false;
    if (room <= 0)
        addText.clear();
    else
        addText.truncate(room);
    return true;
}

void QTextBrowserEx::keyPressEvent(QKeyEvent *e)
{
    bool handled = false;
    // The answer is read straight after the signal, so a receiver must be connected directly and
    // set it before returning.
    Q_EMIT keyEvent(e, &handled);
    if (handled)
        return;

    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (isReadOnly() || !m_acceptEnter) {
            // An ignored event goes on to the parent widget, so a dialog can still react to Enter.
            e->ignore();
            return;
        }
        const Qt::KeyboardModifiers modifiers = e->modifiers();
        bool submit = false;
        // Shift is tested first, so Shift+Ctrl+Enter breaks the line whatever the setting.
        if (modifiers & Qt::ShiftModifier)
            submit = false;
        else if (modifiers & Qt::ControlModifier)
            submit = m_ctrlEnterAsEnter;
        else
            submit = !m_ctrlEnterAsEnter;
        if (submit) {
            e->accept();
            Q_EMIT returnPressed();
            return;
        }
        // Without modifiers Qt starts a new paragraph, never a line break inside one.
        QKeyEvent plain(
            e->type(), e->key(), Qt::NoModifier, e->text(), e->isAutoRepeat(), e->count());
        QTextBrowser::keyPressEvent(&plain);
        // The base class saw only the copy; the sender looks at the original event, so the result
        // is carried back.
        e->setAccepted(plain.isAccepted());
        return;
    }

    // Typed characters past the maximum length are dropped.
    const QString typed = e->text();
    // Backspace and other control characters are not printable and shortcuts carry a modifier, so
    // both still work when the text is full.
    if (m_maxLength != -1 && !isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && roomForInsertion() < typed.length()) {
        e->accept();
        return;
    }
    QTextBrowser::keyPressEvent(e);
}

// The event is rebuilt without its cursor attributes and with the committed text cut to the room
// left. Text still being composed is not cut; the limit applies once it is committed.
void QTextBrowserEx::inputMethodEvent(QInputMethodEvent *e)
{
    QList<QInputMethodEvent::Attribute> attributes;
    for (const QInputMethodEvent::Attribute &a : e->attributes()) {
        if (a.type != QInputMethodEvent::Cursor)
            attributes.append(a);
    }
    QInputMethodEvent filtered(e->preeditString(), attributes);
    QString commit = e->commitString();
    fitToRoom(commit);
    filtered.setCommitString(commit, e->replacementStart(), e->replacementLength());
    QTextEdit::inputMethodEvent(&filtered);
    e->setAccepted(filtered.isAccepted());
}

void QTextBrowserEx::focusInEvent(QFocusEvent *e)
{
    QTextEdit::focusInEvent(e);
}

void QTextBrowserEx::focusOutEvent(QFocusEvent *e)
{
    // The selection stays painted while a context menu is open.
    if (e->reason() == Qt::PopupFocusReason
        && qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        return;
    QTextBrowser::focusOutEvent(e);
}

void QTextBrowserEx::contextMenuEvent(QContextMenuEvent *e)
{
    // The base class is not called, so Qt's own menu does not appear. The event lives only for
    // this delivery, and receivers must not keep the pointer.
    e->accept();
    Q_EMIT contextMenu(e);
}

void QTextBrowserEx::setVerticalScrollBarStyleColor(const QColor &border, const QColor &normal,
    const QColor &hover, const QColor &pressed, int width)
{
    verticalScrollBar()->setStyleSheet(
        scrollBarSheet("vertical", "width", "min-height", border, normal, hover, pressed, width));
}

void QTextBrowserEx::setHorizontalScrollBarStyleColor(const QColor &border, const QColor &normal,
    const QColor &hover, const QColor &pressed, int width)
{
    // For the horizontal bar, width sets the sheet's height, the bar's thickness.
    horizontalScrollBar()->setStyleSheet(
        scrollBarSheet("horizontal", "height", "min-width", border, normal, hover, pressed, width));
}
