/*
 * Wraps a QWidget-based text browser as a scene item, so callers talk to the item while the text,
 * the cursor and the formats live in the embedded widget and its QTextDocument. Content goes in as
 * plain text, as HTML or through a KTextCursor, and can be read back as text, as HTML or as runs
 * paired with their formats. Happenings in the browser and the document arrive at the protected
 * slots, and the item's signals tell the outside; some of these let a receiver answer through a
 * reference or pointer. The item itself keeps the link, drag, menu and colour settings and the
 * extent of a document change.
 */
#pragma once

#include "ktextcursor.h"
#include "kwidget.h"

#include <QtCore/QPointer>
#include <QtGui/QTextOption>
#include <QtWidgets/QFrame>

// These types appear below just as pointers, so code that calls into a returned document, scroll
// bar or proxy has to include the matching Qt header itself.
class QGraphicsProxyWidget;
class QMenu;
class QScrollBar;
class QTextBrowserEx;
class QTextDocument;

// The rich text edit item: hosts a QTextBrowserEx in the scene, answers its context menu with
// a framework menu, shows a pointing hand over links and follows the theme.
class TESSARO_EXPORT KTextEdit : public KWidget {
    Q_OBJECT
    Q_PROPERTY(DragPolicyMode editDrag READ editDragPolicy WRITE setEditDragPolicy)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool selectable READ isSelectable WRITE setSelectable)
    Q_PROPERTY(QString text READ toText WRITE setText)
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText)
    Q_PROPERTY(QString htmlText READ htmlText WRITE setHtmlText)
    Q_PROPERTY(bool hasScrollbar READ hasScrollbar WRITE setScrollbarVisible)
    Q_PROPERTY(bool htmlUrlForWeb READ hasHtmlUrlForWeb WRITE setHasHtmlUrlForWeb)
    Q_PROPERTY(QStringList linkSchemes READ linkSchemes WRITE setLinkSchemes)
    Q_PROPERTY(Qt::ScrollBarPolicy vcrollPolicy READ verticalScrollBarPolicy WRITE
            setVerticalScrollBarPolicy)
    Q_PROPERTY(Qt::ScrollBarPolicy hcrollPolicy READ horizontalScrollBarPolicy WRITE
            setHorizontalScrollBarPolicy)
    Q_PROPERTY(QColor scrollColor READ scrollBarColor WRITE setScrollBarColor)
    Q_PROPERTY(bool hasContextMenu READ hasContextMenu WRITE setHasContextMenu)
    Q_PROPERTY(bool autoUniqueTextFormat READ autoUniqueTextFormat WRITE setAutoUniqueTextFormat)
    Q_PROPERTY(QColor uniqueTextColor READ uniqueTextColor WRITE setUniqueTextColor)
    Q_PROPERTY(QObject *edit READ realWidget)

public:
    enum DragPolicyMode { DragAtItem = 0, DragAtNoContent = 1 };
    // Registers the enumerator names with the meta-object, so the editDrag property can also be
    // written with a name such as "DragAtItem".
    Q_ENUM(DragPolicyMode)
    using Fragments = QList<QPair<QString, QTextCharFormat>>;

    explicit KTextEdit(QGraphicsItem *parent = nullptr);
    ~KTextEdit() override;

    QWidget *realWidget() const;
    QGraphicsProxyWidget *proxyWidget() const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    bool hasHtmlUrlForWeb() const;
    void setHasHtmlUrlForWeb(bool on);
    // The URL schemes a click on a plain link may open in the system browser (default http,
    // https, mailto): pasted or loaded text must not launch local files or custom handlers.
    // Entries may also be joined by "," or "|" (for descriptions).
    QStringList linkSchemes() const;
    // QVariant turns a single string into a list of one entry, which is why an entry may hold
    // several schemes: "http|https" counts as two.
    void setLinkSchemes(const QStringList &schemes);
    DragPolicyMode editDragPolicy() const;
    void setEditDragPolicy(DragPolicyMode mode);
    bool hasContextMenu() const;
    void setHasContextMenu(bool on);

    void setVerticalScrollBarStyleColor(const QColor &color);
    void setHorizontalScrollBarStyleColor(const QColor &color);
    void setVerticalScrollBarStyleColor(
        const QColor &border, const QColor &normal, const QColor &hover, const QColor &pressed);
    void setHorizontalScrollBarStyleColor(
        const QColor &border, const QColor &normal, const QColor &hover, const QColor &pressed);
    void setScrollBarColor(const QColor &color);
    QColor scrollBarColor() const;
    void updateTheme();

    // Content.
    QString toText() const;
    QString plainText() const;
    QString toPlainText() const;
    void setText(const QString &text);
    void setPlainText(const QString &text);
    QString htmlText() const;
    QString toHtml() const;
    void setHtmlText(const QString &html);
    void insertText(const QString &text);
    void insertHtml(const QString &html);
    void selectAll();

    // Editing.
    void setUndoRedoEnabled(bool on);
    void setOverwriteMode(bool on);
    bool overwriteMode() const;
    void setTabChangesFocus(bool on);
    void setAcceptDrops(bool on);
    // Hides the non-virtual QGraphicsItem::setFocus(Qt::FocusReason): a call through a
    // QGraphicsItem pointer does not come here, and a call on a KTextEdit cannot pass a reason.
    // hasFocus() and setAcceptDrops() hide their base versions in the same way.
    void setFocus();
    bool hasFocus() const;
    void setMaxLength(int length);
    void makeCtrlEnterAsEnter(bool on);
    void setAcceptEnter(bool on);

    // Cursor and positions.
    KTextCursor textCursor() const;
    KTextCursor cursorForPosition(const QPoint &p) const;
    // textCursor() returns by value, so moving that cursor or changing its selection leaves the
    // visible one alone until it is set here. Insertions and deletions made through the copy still
    // change the document at once.
    void setTextCursor(const QTextCursor &cursor);
    int exactPositionFromPoint(const QPoint &p) const;
    bool isLinkObject(const QPoint &p) const;
    int horizontalOffset() const;
    int verticalOffset() const;
    QPointF mapToContents(const QPointF &p) const;

    // Scrolling.
    QScrollBar *verticalScrollBar() const;
    QScrollBar *horizontalScrollBar() const;
    Qt::ScrollBarPolicy verticalScrollBarPolicy() const;
    Qt::ScrollBarPolicy horizontalScrollBarPolicy() const;
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    int verticalSliderPosition() const;
    void setVerticalSliderPosition(int position);
    int horizontalSliderPostion() const;
    void setHorizontalSliderPostion(int position);
    bool hasScrollbar() const;
    void setScrollbarVisible(bool visible);

    // Appearance.
    void setFrameShape(QFrame::Shape shape);
    void setStyleSheet(const QString &sheet);
    void setWordWrapMode(QTextOption::WrapMode mode);
    QFontMetrics fontMetrics() const;
    bool isSelectable() const;
    void setSelectable(bool on);

    // The current character format.
    void setFontBold(bool bold);
    bool fontBold() const;
    void setFontItalic(bool italic);
    bool fontItalic() const;
    void setFontUnderline(bool underline);
    bool fontUnderline() const;
    void setFontStrikeOut(bool strikeOut);
    bool fontStrikeOut() const;
    void setFontPointSize(int size);
    // Whole points: a fractional size such as 10.5 cannot be reported exactly.
    int fontPointSize() const;
    void setFontFamily(const QString &family);
    QString fontFamily() const;
    void setTextColor(const QColor &color);
    QColor textColor() const;
    void setTextBackgroundColor(const QColor &color);
    QColor textBackgroundColor() const;
    void setCurrentFont(const QFont &font);
    QFont currentFont() const;
    // Qt keeps alignment in the block format, so unlike the font and colour setters above it
    // concerns whole paragraphs, not single characters.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const;

    // Find and replace; one occurrence per call.
    bool findText(const QString &text, bool caseSensitive, bool wholeWords, bool forward);
    bool replaceText(const QString &text, const QString &replacement, bool caseSensitive,
        bool wholeWords, bool forward);

    // The document and its format.
    QTextDocument *document() const;
    bool isModified() const;
    void setDocumentCharFormat(const QTextCharFormat &format);
    QFont documentDefaultFont() const;
    void setDocumentDefaultFont(const QFont &font);
    int documentDefaultFontSize() const;
    void setDocumentDefaultFontSize(int size);
    void makeUniqueTextFormat();
    void makeUniqueTextFormat(const QFont &font, const QColor &color);
    void setUniqueTextFormat(const QFont &font, const QColor &color);
    bool autoUniqueTextFormat() const;
    void setAutoUniqueTextFormat(bool on);
    QColor uniqueTextColor() const;
    void setUniqueTextColor(const QColor &color);

    // The list has the type KTextCursor::insertFragment() takes, so runs read here can be inserted
    // elsewhere with their formats. Both take a non-const reference, so the list must be a named
    // variable.
    void getTextFragments(int start, int length, Fragments &fragments) const;
    void getTextFragments(Fragments &fragments) const;
    void getSelectTextFragments(Fragments &fragments) const;

    // The result is the base class's DragPolicy, a different type from DragPolicyMode, which is
    // the stored setting.
    DragPolicy hitTest(const QPointF &pos) override;
    void doThemeChange() override;
    // In item coordinates. Qt tests this path to find the item under the pointer, so it decides
    // which mouse and hover events can arrive, not what is painted.
    QPainterPath shape() const override;

public Q_SLOTS:
    void copy();
    void cut();
    void clear();
    void paste();
    void undo();
    void redo();
    void deleteText();
    void scrollToEnd();
    void scrollToTop();
    void scrollToLeft();

Q_SIGNALS:
    // tc and bHandled refer to the emitter's own variables, so receivers need a direct connection;
    // Qt cannot queue reference arguments. Several receivers share the one flag.
    void insertMimiData(QTextCursor &tc, QString txt, QTextCharFormat fmt, bool &bHandled);
    // Key first, then value, the reverse of KTextCursor::insertText(), which takes href before
    // key: href "42" with key "user" corresponds to ("user", "42") here.
    void linkClicked(QString linkKey, QString linkValue);
    void htmlLinkClicked(QString url);
    // The answer travels back through pbContinue, so it has to be written while the signal is
    // being delivered; a queued receiver would be too late.
    void contextMenu(QMenu *menu, bool *pbContinue);
    void returnPressed();
    void textChanged();
    void currentCharFormatChanged(QTextCharFormat f);

protected Q_SLOTS:
    void on_contextMenu(QContextMenuEvent *event);
    void on_cutAction_triggered(bool);
    void on_copyAction_triggered(bool);
    void on_pasteAction_triggered(bool);
    void on_selectAll_triggered(bool);
    void on_mouseEvent(QEvent *e, bool *pbHandled);
    void on_visibleChanged();
    void on_htmlLinkClicked(QString url);
    // A format change also makes QTextDocument emit contentsChanged(), so a handler that reformats
    // text here is entered again from inside itself and needs a guard to stop the recursion.
    void on_contentsChanged();
    // QTextDocument emits contentsChange() before contentsChanged(), and the later signal carries
    // no arguments, so a position or count needed there must be saved here.
    void on_contentsChange(int position, int charsRemoved, int charsAdded);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    Q_DISABLE_COPY(KTextEdit)
    void init();
    void resetGeometry(const QRectF &rect);

    // Qt ties an embedded widget to its proxy: destroying either destroys the other. QPointer then
    // reads as null instead of dangling, so test both before use in late calls.
    QPointer<QTextBrowserEx> edit;
    QPointer<QGraphicsProxyWidget> proxy;
    bool m_htmlUrlForWeb = true;
    QStringList m_linkSchemes;
    DragPolicyMode m_editDrag = DragAtNoContent;
    bool m_autoUniqueTextFormat = false;
    // A default-constructed QColor is invalid rather than black; isValid() tells the two apart.
    QColor m_uniqueTextColor;
    bool m_hasContextMenu = true;
    bool formatGuard = false;
    // Extent of a change in document positions. Replacing 3 characters at 5 by 4 gives 5, 3 and 4,
    // with the new text in [5, 9); a pure format change over 6 characters reports 6 removed and 6
    // added.
    int lastChangePosition = 0;
    int lastCharsRemoved = 0;
    int lastCharsAdded = 0;
    QColor m_scrollColor;
};
