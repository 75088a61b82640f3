#pragma once

#include "tessaro_global.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtWidgets/QTextBrowser>

class KTextCursor;
class QMimeData;

// The framework's rich text editor: an editable QTextBrowser with its own Enter rules, an
// optional length limit, hooks that let a receiver take over key and mouse events, keyed links,
// and a clipboard format ("MIME/TextEdit") that keeps every fragment's full character format.
class TESSARO_EXPORT QTextBrowserEx : public QTextBrowser {
    Q_OBJECT
    Q_PROPERTY(EPasteFlags pasteFlags READ pasteFlags WRITE setPasteFlags)

public:
    enum EPasteFlag {
        NotSupport = 0,
        Text = 1,
        Url = 2,
        Image = 4,
        Html = 8,
        Custom = 16,
        All = -1
    };
    Q_DECLARE_FLAGS(EPasteFlags, EPasteFlag)
    Q_FLAG(EPasteFlags)

    explicit QTextBrowserEx(QWidget *parent = nullptr);
    ~QTextBrowserEx() override;

    void makeCtrlEnterAsEnter(bool on);
    void setMaxLength(int length);
    int maxLength() const;
    void setAcceptEnter(bool on);
    // Stored for clients; the editor itself does not act on it.
    void setEditingFinishKey(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void setPasteFlags(EPasteFlags flags);
    EPasteFlags pasteFlags() const;
    void setReadOnly(bool readOnly);

    void scrollToEnd();
    void scrollToTop();
    int horizontalOffset() const;
    int verticalOffset() const;
    QPoint mapToContents(const QPoint &p) const;
    QRect documentExposeRect() const;

    // Positions take viewport points; -1 is "on no character".
    int exactPositionFromPoint(const QPoint &p);
    // A cursor whose charFormat() is that of the character under the point.
    QTextCursor cursorFromPoint(const QPoint &p);
    QTextCharFormat exactCharFormat(int position);
    QTextCharFormat exactCharFormat(const QPoint &p);
    bool isLinkObject(const QPoint &p);

    // Turns the first keyed link showing text back into plain text.
    void removeLinkInfo(const QString &key, const QString &text);

    void getTextFragments(
        int start, int length, QList<QPair<QString, QTextCharFormat>> &fragments) const;
    void getTextFragments(QList<QPair<QString, QTextCharFormat>> &fragments) const;
    void getSelectTextFragments(QList<QPair<QString, QTextCharFormat>> &fragments) const;

    void setVerticalScrollBarStyleColor(const QColor &border, const QColor &normal,
        const QColor &hover, const QColor &pressed, int width);
    void setHorizontalScrollBarStyleColor(const QColor &border, const QColor &normal,
        const QColor &hover, const QColor &pressed, int width);

    // Largest file a drop of a URL inserts as text.
    static constexpr qint64 MaxDroppedTextFileSize = 1024 * 1024;

    // While pasted or dropped data from another program goes in, only regular files of sane
    // size are read for the resources it names: never devices, pipes or folders.
    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    void insertMimiData(QTextCursor &tc, QString txt, QTextCharFormat fmt, bool &bHandled);
    void returnPressed();
    void contextMenu(QContextMenuEvent *event);
    void clickedLink(QString linkKey, QString linkValue);
    void htmlLinkClicked(QString url);
    void mouseEvent(QEvent *e, bool *pbHandled);
    void keyEvent(QEvent *e, bool *pbHandled);

public Q_SLOTS:
    void on_link_clicked(const QUrl &url);
    // Cuts addText so that the plain text stays within the maximum length; true when cut.
    bool on_edit_aboutToInsertText(QString &addText, const QTextCharFormat &format);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void init();
    int positionFromPoint(const QPoint &p);
    void selectImageOnMousePress(const QPoint &p);
    void textObjectEvent(QMouseEvent *e);
    void offerMouseEvent(QMouseEvent *e);
    void insertFiles(KTextCursor &cursor, const QList<QUrl> &urls);
    // Room left for text that replaces the current selection.
    int roomForInsertion() const;
    // Cuts text to the room left, where there is a maximum length.
    void fitToRoom(QString &text) const;
    // Removes the end of what was just inserted between start and end until the document is
    // back within the maximum length.
    void cutInsertionToMaxLength(int start, int end);
    // Removes the images between start and end whose names foreign data may not use.
    void removeForeignImages(int start, int end);

    int m_maxLength;
    bool m_ctrlEnterAsEnter;
    QPoint m_pressPoint;
    bool m_acceptEnter;
    Qt::Key m_editingFinishKey;
    Qt::KeyboardModifiers m_editingFinishModifiers;
    EPasteFlags m_pasteFlags;
    bool m_foreignInsertion = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QTextBrowserEx::EPasteFlags)
