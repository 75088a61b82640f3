// Mouse handling, links and inline objects of the rich text editor.
#include "ktextcursor.h"
#include "ktextobject.h"
#include "qtextbrowserex.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextDocument>

// Receivers of mouseEvent() see the event first. One that sets handled to true keeps it from the
// text object under the mouse.
void QTextBrowserEx::offerMouseEvent(QMouseEvent *e)
{
    bool handled = false;
    Q_EMIT mouseEvent(e, &handled);
    if (!handled)
        textObjectEvent(e);
}

void QTextBrowserEx::mousePressEvent(QMouseEvent *e)
{
    QTextBrowser::mousePressEvent(e);
    // Runs after the base class, which has by then moved the cursor for this press, so
    // hasSelection() sees the selection as it is now.
    selectImageOnMousePress(e->pos());
    // Kept for on_link_clicked(), which receives only the URL and looks up the link's format at
    // this point.
    m_pressPoint = e->pos();
    offerMouseEvent(e);
}

void QTextBrowserEx::mouseReleaseEvent(QMouseEvent *e)
{
    QTextBrowser::mouseReleaseEvent(e);
    offerMouseEvent(e);
}

void QTextBrowserEx::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTextEdit::mouseDoubleClickEvent(e);
    offerMouseEvent(e);
}

void QTextBrowserEx::mouseMoveEvent(QMouseEvent *e)
{
    QTextBrowser::mouseMoveEvent(e);
    offerMouseEvent(e);
}

void QTextBrowserEx::selectImageOnMousePress(const QPoint &p)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    const int pos = positionFromPoint(p);
    if (pos < 0)
        return;
    const QTextCharFormat format = exactCharFormat(pos);
    // A linked image stays unselected so that its link can be clicked.
    if (!format.isImageFormat() || format.isAnchor())
        return;
    cursor.setPosition(pos);
    // An image takes up one character of the document, so an image at position 4 is selected from
    // 4 to 5.
    cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void QTextBrowserEx::textObjectEvent(QMouseEvent *e)
{
    const QTextCharFormat format = cursorFromPoint(e->pos()).charFormat();
    // A format without the property converts to 0, so 0 stands for no text object.
    const unsigned int id = format.property(KRichText::TextObjectIdProperty).toUInt();
    const int type = format.objectType();
    // Types below UserObject belong to Qt's own objects, such as images and tables.
    if (id == 0 || type < QTextFormat::UserObject)
        return;
    QTextObjectInterface *handler = document()->documentLayout()->handlerForObject(type);
    // Handlers of other classes may be registered for the type; they get nothing.
    if (auto *object = dynamic_cast<KTextObject *>(handler))
        object->commonEvent(e, id);
}

void QTextBrowserEx::on_link_clicked(const QUrl &url)
{
    const QTextCharFormat format = cursorFromPoint(m_pressPoint).charFormat();
    if (!format.isValid() || !format.isAnchor())
        return;
    const QString value = url.toString();
    // The stored key, not the URL, decides which signal goes out; an empty but present key still
    // counts as a key.
    const QVariant key = format.property(KRichText::LinkKeyProperty);
    if (key.isValid())
        Q_EMIT clickedLink(key.toString(), value);
    else
        Q_EMIT htmlLinkClicked(value);
}

void QTextBrowserEx::removeLinkInfo(const QString &key, const QString &text)
{
    QTextDocument *doc = document();
    QTextCursor start(doc);
    // The format at the start, without any link, even when the document starts with one.
    QTextCharFormat base = start.charFormat();
    // setCharFormat() replaces the whole format of the match, so besides the link the text also
    // loses its own font and colour for those of the document's start.
    base.setAnchor(false);
    base.clearProperty(QTextFormat::AnchorHref);
    base.clearProperty(QTextFormat::AnchorName);
    base.clearProperty(KRichText::LinkKeyProperty);
    int from = start.position();
    for (;;) {
        // find() ignores case by default and gives a null cursor for an empty text, which ends the
        // loop at once.
        QTextCursor match = doc->find(text, from);
        if (match.isNull())
            return;
        // The cursor stands at the end of the match, so this is the format of the match's last
        // character.
        const QTextCharFormat format = match.charFormat();
        // A missing property also reads as an empty string; with an empty key, only hasProperty()
        // tells a keyed link from one without a key.
        if (format.isAnchor() && format.property(KRichText::LinkKeyProperty).toString() == key
            && format.hasProperty(KRichText::LinkKeyProperty)) {
            match.setCharFormat(base);
            // Only the first matching link is changed; a later one with the same key and text
            // stays.
            return;
        }
        from = match.selectionEnd();
    }
}
