// Text, cursor, scrolling and format operations of the rich text edit.
#include "ktextedit.h"

#include "qtextbrowserex.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

// Content.
QString KTextEdit::toText() const
{
    // toText, plainText and toPlainText return the same string, so a change to one has to be made
    // in all three.
    return edit->toPlainText();
}
QString KTextEdit::plainText() const
{
    return edit->toPlainText();
}
QString KTextEdit::toPlainText() const
{
    return edit->toPlainText();
}
void KTextEdit::setText(const QString &text)
{
    // QTextEdit guesses here whether the string is plain text or HTML, so one that holds tags is
    // taken as markup; setPlainText keeps the characters as they are.
    edit->setText(text);
}
void KTextEdit::setPlainText(const QString &text)
{
    edit->setPlainText(text);
}
QString KTextEdit::htmlText() const
{
    // The HTML is generated from the document, so it need not match the string once given to
    // setHtmlText.
    return edit->toHtml();
}
QString KTextEdit::toHtml() const
{
    return edit->toHtml();
}
void KTextEdit::setHtmlText(const QString &html)
{
    edit->setHtml(html);
}
void KTextEdit::insertText(const QString &text)
{
    edit->insertPlainText(text);
}
void KTextEdit::insertHtml(const QString &html)
{
    edit->insertHtml(html);
}
void KTextEdit::clear()
{
    // This drops the undo history too, so undo cannot bring the text back.
    edit->clear();
}
void KTextEdit::selectAll()
{
    edit->selectAll();
}

// Editing.
void KTextEdit::copy()
{
    edit->copy();
}
void KTextEdit::cut()
{
    edit->cut();
}
void KTextEdit::paste()
{
    edit->paste();
}
void KTextEdit::undo()
{
    edit->undo();
}
void KTextEdit::redo()
{
    edit->redo();
}
void KTextEdit::setUndoRedoEnabled(bool on)
{
    // Turning this off also discards the steps recorded so far.
    edit->setUndoRedoEnabled(on);
}
void KTextEdit::setOverwriteMode(bool on)
{
    edit->setOverwriteMode(on);
}
bool KTextEdit::overwriteMode() const
{
    return edit->overwriteMode();
}
void KTextEdit::setTabChangesFocus(bool on)
{
    edit->setTabChangesFocus(on);
}
void KTextEdit::setAcceptDrops(bool on)
{
    edit->setAcceptDrops(on);
}
void KTextEdit::setFocus()
{
    edit->setFocus();
}
bool KTextEdit::hasFocus() const
{
    return edit->hasFocus();
}
void KTextEdit::setMaxLength(int length)
{
    edit->setMaxLength(length);
}
void KTextEdit::makeCtrlEnterAsEnter(bool on)
{
    edit->makeCtrlEnterAsEnter(on);
}
void KTextEdit::setAcceptEnter(bool on)
{
    edit->setAcceptEnter(on);
}

void KTextEdit::deleteText()
{
    // The cursor is a copy, but it edits the same document, so nothing has to be handed back. A
    // selection is deleted if there is one, otherwise the character after the caret: with the
    // caret between b and c in "abcd", "abd" is left.
    QTextCursor cursor = edit->textCursor();
    cursor.deleteChar();
}

// Cursor and positions.
KTextCursor KTextEdit::textCursor() const
{
    // Moving the returned cursor leaves the visible caret alone until the cursor goes through
    // setTextCursor.
    return KTextCursor(edit->textCursor());
}
KTextCursor KTextEdit::cursorForPosition(const QPoint &p) const
{
    return KTextCursor(edit->cursorFromPoint(p));
}
void KTextEdit::setTextCursor(const QTextCursor &cursor)
{
    edit->setTextCursor(cursor);
}
int KTextEdit::exactPositionFromPoint(const QPoint &p) const
{
    return edit->exactPositionFromPoint(p);
}
bool KTextEdit::isLinkObject(const QPoint &p) const
{
    return edit->isLinkObject(p);
}
int KTextEdit::horizontalOffset() const
{
    return edit->horizontalOffset();
}
int KTextEdit::verticalOffset() const
{
    return edit->verticalOffset();
}
QPointF KTextEdit::mapToContents(const QPointF &p) const
{
    // The point is rounded to whole pixels before it is mapped: (10.6, 4.4) is looked up as (11,
    // 4).
    return QPointF(edit->mapToContents(p.toPoint()));
}

// Scrolling.
void KTextEdit::scrollToEnd()
{
    edit->scrollToEnd();
}
void KTextEdit::scrollToTop()
{
    edit->scrollToTop();
}
void KTextEdit::scrollToLeft()
{
    // The bar's own minimum is used, so this does not rely on the range starting at 0.
    edit->horizontalScrollBar()->setValue(edit->horizontalScrollBar()->minimum());
}
QScrollBar *KTextEdit::verticalScrollBar() const
{
    return edit->verticalScrollBar();
}
QScrollBar *KTextEdit::horizontalScrollBar() const
{
    return edit->horizontalScrollBar();
}
Qt::ScrollBarPolicy KTextEdit::verticalScrollBarPolicy() const
{
    return edit->verticalScrollBarPolicy();
}
Qt::ScrollBarPolicy KTextEdit::horizontalScrollBarPolicy() const
{
    return edit->horizontalScrollBarPolicy();
}
void KTextEdit::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    edit->setVerticalScrollBarPolicy(policy);
}
void KTextEdit::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    edit->setHorizontalScrollBarPolicy(policy);
}
int KTextEdit::verticalSliderPosition() const
{
    return edit->verticalScrollBar()->sliderPosition();
}
void KTextEdit::setVerticalSliderPosition(int position)
{
    // Qt clamps the position to the bar's range, so a value past the end lands on the maximum.
    edit->verticalScrollBar()->setSliderPosition(position);
}
int KTextEdit::horizontalSliderPostion() const
{
    return edit->horizontalScrollBar()->sliderPosition();
}
void KTextEdit::setHorizontalSliderPostion(int position)
{
    edit->horizontalScrollBar()->setSliderPosition(position);
}
bool KTextEdit::hasScrollbar() const
{
    // This reads the policies, not the bars on screen: with ScrollBarAsNeeded on both axes the
    // answer is false even while a bar is showing.
    return edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
        || edit->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}
void KTextEdit::setScrollbarVisible(bool visible)
{
    // Both axes end up forced on or forced off; a ScrollBarAsNeeded policy set earlier is lost
    // either way.
    const Qt::ScrollBarPolicy policy = visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    edit->setVerticalScrollBarPolicy(policy);
    edit->setHorizontalScrollBarPolicy(policy);
}

// Appearance.
void KTextEdit::setFrameShape(QFrame::Shape shape)
{
    edit->setFrameShape(shape);
}
void KTextEdit::setStyleSheet(const QString &sheet)
{
    edit->setStyleSheet(sheet);
}
void KTextEdit::setWordWrapMode(QTextOption::WrapMode mode)
{
    edit->setWordWrapMode(mode);
}
QFontMetrics KTextEdit::fontMetrics() const
{
    return edit->fontMetrics();
}

bool KTextEdit::isSelectable() const
{
    // Either way of selecting is enough for true.
    return edit->textInteractionFlags()
        & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void KTextEdit::setSelectable(bool on)
{
    const Qt::TextInteractionFlags selecting
        = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    Qt::TextInteractionFlags flags = edit->textInteractionFlags();
    // Just the two selection bits change, so editing and link flags survive a switch off and on
    // again.
    flags = on ? (flags | selecting) : (flags & ~selecting);
    edit->setTextInteractionFlags(flags);
}

// The current character format.
void KTextEdit::setFontBold(bool bold)
{
    // Switching bold off sets the normal weight, not the weight the text had before.
    edit->setFontWeight(bold ? QFont::Bold : QFont::Normal);
}
bool KTextEdit::fontBold() const
{
    // The weight must be exactly Bold; a lighter or heavier one such as DemiBold or Black gives
    // false.
    return edit->fontWeight() == QFont::Bold;
}
void KTextEdit::setFontItalic(bool italic)
{
    edit->setFontItalic(italic);
}
bool KTextEdit::fontItalic() const
{
    return edit->fontItalic();
}
void KTextEdit::setFontUnderline(bool underline)
{
    edit->setFontUnderline(underline);
}
bool KTextEdit::fontUnderline() const
{
    return edit->fontUnderline();
}
void KTextEdit::setFontStrikeOut(bool strikeOut)
{
    // The format carries the strike-out property alone, so merging it leaves the font, colour and
    // link of the text untouched.
    QTextCharFormat format;
    format.setFontStrikeOut(strikeOut);
    edit->mergeCurrentCharFormat(format);
}
bool KTextEdit::fontStrikeOut() const
{
    return edit->textCursor().charFormat().fontStrikeOut();
}
void KTextEdit::setFontPointSize(int size)
{
    edit->setFontPointSize(size);
}
int KTextEdit::fontPointSize() const
{
    // The fraction is cut off, not rounded: 10.5 points are reported as 10.
    return int(edit->fontPointSize());
}
void KTextEdit::setFontFamily(const QString &family)
{
    edit->setFontFamily(family);
}
QString KTextEdit::fontFamily() const
{
    return edit->fontFamily();
}
void KTextEdit::setTextColor(const QColor &color)
{
    edit->setTextColor(color);
}
QColor KTextEdit::textColor() const
{
    return edit->textColor();
}
void KTextEdit::setTextBackgroundColor(const QColor &color)
{
    edit->setTextBackgroundColor(color);
}
QColor KTextEdit::textBackgroundColor() const
{
    return edit->textBackgroundColor();
}
void KTextEdit::setCurrentFont(const QFont &font)
{
    // The whole font is replaced, including any bold, italic or size set through the methods
    // above.
    edit->setCurrentFont(font);
}
QFont KTextEdit::currentFont() const
{
    return edit->currentFont();
}
void KTextEdit::setTextAlignment(Qt::Alignment alignment)
{
    // Alignment belongs to the paragraph, so whole paragraphs move even when a few characters are
    // selected.
    edit->setAlignment(alignment);
}
Qt::Alignment KTextEdit::textAlignment() const
{
    return edit->alignment();
}

// Find and replace.
bool KTextEdit::findText(const QString &text, bool caseSensitive, bool wholeWords, bool forward)
{
    // With no flag set the search ignores case, matches inside words and runs forward.
    QTextDocument::FindFlags flags;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (!forward)
        flags |= QTextDocument::FindBackward;
    // The search starts at the current cursor and does not wrap round. A match becomes the
    // selection, which replaceText relies on; without one the cursor stays put.
    return edit->find(text, flags);
}

bool KTextEdit::replaceText(const QString &text, const QString &replacement, bool caseSensitive,
    bool wholeWords, bool forward)
{
    if (!findText(text, caseSensitive, wholeWords, forward))
        return false;
    // findText has left the match selected, so inserting at this cursor overwrites it. One match
    // is replaced per call, and a caller wanting them all repeats the call until it returns false.
    KTextCursor cursor = textCursor();
    cursor.insertText(replacement);
    return true;
}

// The document and its format.
QTextDocument *KTextEdit::document() const
{
    // Null when there is no edit; KTextObject tests the result before taking the document as its
    // parent.
    return edit ? edit->document() : nullptr;
}
bool KTextEdit::isModified() const
{
    return edit->document()->isModified();
}

void KTextEdit::setDocumentCharFormat(const QTextCharFormat &format)
{
    if (!format.isValid())
        return;
    // Merging below changes the document, and on_contentsChanged returns early while this is set;
    // otherwise it would apply the unique format again from inside its own merge.
    formatGuard = true;
    QTextCursor cursor = edit->textCursor();
    const int position = cursor.position();
    cursor.select(QTextCursor::Document);
    // An empty document gives no selection and is left unformatted. Merging keeps properties that
    // the given format does not set, so link targets survive.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    cursor.clearSelection();
    cursor.setPosition(position);
    formatGuard = false;
}

QFont KTextEdit::documentDefaultFont() const
{
    return edit->document()->defaultFont();
}

void KTextEdit::setDocumentDefaultFont(const QFont &font)
{
    // The default font shows only where text has no font of its own. makeUniqueTextFormat writes
    // the font into the text itself, so text treated that way follows a new default only when the
    // format is applied again.
    edit->document()->setDefaultFont(font);
    if (m_autoUniqueTextFormat)
        makeUniqueTextFormat();
}

int KTextEdit::documentDefaultFontSize() const
{
    // Qt returns -1 here when the font was given a pixel size.
    return edit->document()->defaultFont().pointSize();
}

void KTextEdit::setDocumentDefaultFontSize(int size)
{
    // The document hands out its font by value, so the changed copy has to be set back.
    QFont font = edit->document()->defaultFont();
    font.setPointSize(size);
    edit->document()->setDefaultFont(font);
}

void KTextEdit::makeUniqueTextFormat()
{
    makeUniqueTextFormat(documentDefaultFont(), m_uniqueTextColor);
}

void KTextEdit::makeUniqueTextFormat(const QFont &font, const QColor &color)
{
    // setFont fills in every font property, so the merge also overrides bold or italic on single
    // words, and the foreground replaces the colour of links.
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QBrush(color));
    setDocumentCharFormat(format);
}

void KTextEdit::setUniqueTextFormat(const QFont &font, const QColor &color)
{
    // The colour and the default font are stored first because makeUniqueTextFormat() reads both
    // back.
    m_uniqueTextColor = color;
    edit->document()->setDefaultFont(font);
    if (m_autoUniqueTextFormat)
        makeUniqueTextFormat();
}

bool KTextEdit::autoUniqueTextFormat() const
{
    return m_autoUniqueTextFormat;
}
void KTextEdit::setAutoUniqueTextFormat(bool on)
{
    // Text already present is not touched; the flag is next read when the default font or the
    // content changes.
    m_autoUniqueTextFormat = on;
}
QColor KTextEdit::uniqueTextColor() const
{
    return m_uniqueTextColor;
}
void KTextEdit::setUniqueTextColor(const QColor &color)
{
    // The colour reaches the text with the next makeUniqueTextFormat().
    m_uniqueTextColor = color;
}

void KTextEdit::getTextFragments(int start, int length, Fragments &fragments) const
{
    edit->getTextFragments(start, length, fragments);
}
void KTextEdit::getTextFragments(Fragments &fragments) const
{
    edit->getTextFragments(fragments);
}
void KTextEdit::getSelectTextFragments(Fragments &fragments) const
{
    edit->getSelectTextFragments(fragments);
}

void KTextEdit::on_contentsChange(int position, int charsRemoved, int charsAdded)
{
    // QTextDocument reports contentsChange before contentsChanged, so these values are ready when
    // on_contentsChanged reads them.
    lastChangePosition = position;
    lastCharsRemoved = charsRemoved;
    lastCharsAdded = charsAdded;
}

void KTextEdit::on_contentsChanged()
{
    // A pure deletion adds no characters, so there is nothing new to format.
    if (edit->isReadOnly() || formatGuard || lastCharsAdded < 1)
        return;
    // The user's change, before re-applying the unique format records one of its own.
    const int end = lastChangePosition + lastCharsAdded;
    if (m_autoUniqueTextFormat)
        makeUniqueTextFormat();

    QTextCursor cursor = edit->textCursor();
    // characterCount includes the closing paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and ends at 3. One character typed at 5 gives end 6, and charFormat
    // there describes the character just typed.
    cursor.setPosition(qMin(end, edit->document()->characterCount() - 1));
    const QTextCharFormat format = cursor.charFormat();
    if (!format.isAnchor())
        return;
    // Text typed next to a link does not continue it.
    formatGuard = true;
    // Taking over only the font leaves the link target and the link colour behind.
    QTextCharFormat plain;
    plain.setFont(format.font());
    // Without a selection this alters no existing text, just the format of what is inserted next;
    // setTextCursor passes that on to the edit.
    cursor.setCharFormat(plain);
    edit->setTextCursor(cursor);
    formatGuard = false;
}
