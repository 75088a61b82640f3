#pragma once

#include "kwidget.h"

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QTextCursor>

class KTextItemPrivate;
class QGraphicsTextItem;
class QTextDocument;

// A block of plain or rich text that wraps to the item's width, with clickable links: the
// cursor becomes a hand over a link and a release over it opens the link with the desktop's
// handler. It reports the text's ideal size so that dialogs can size themselves to a message,
// and a press over a link is no window drag.
//
// Text given through setText is shown as plain text unless the caller asks for rich text with
// textFormat (RichText, or AutoText to let Qt::mightBeRichText decide): a message that carries
// a file name or a server's answer is never interpreted as HTML by accident. A text loaded
// through "file" is the program's own resource and is shown as rich text when it looks like it.
class TESSARO_EXPORT KTextItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ toHtml WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QString file READ filePath WRITE setFilePath)
    Q_PROPERTY(bool idealSizeAsMinimun READ idealSizeAsMinimun WRITE setIdealSizeAsMinimum)
    Q_PROPERTY(QObject *edit READ graphicsText)
    Q_PROPERTY(Qt::TextFormat textFormat READ textFormat WRITE setTextFormat)
    Q_PROPERTY(QStringList linkSchemes READ linkSchemes WRITE setLinkSchemes)

public:
    explicit KTextItem(QGraphicsItem *parent = nullptr);
    // The text is taken as plain text.
    explicit KTextItem(const QString &text, QGraphicsItem *parent = nullptr);
    ~KTextItem() override;

    QString toHtml() const;
    QString toText() const;
    // Shown as textFormat says (plain text unless the caller asked otherwise).
    void setText(const QString &text);
    Qt::TextFormat textFormat() const;
    // Shows the last text given to setText again in the new format.
    void setTextFormat(Qt::TextFormat format);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    int fontSize() const;
    void setFontSize(int pixelSize);
    // Reading always gives an empty string; the loaded text stays shown.
    QString filePath() const { return QString(); }
    // Loads the text from a resource name; one that cannot be read gives an empty text.
    void setFilePath(const QString &name);
    bool idealSizeAsMinimun() const;
    // Makes the ideal size the minimum size hint.
    void setIdealSizeAsMinimum(bool on);
    // The URL schemes a click may open (default http, https, mailto); entries may also be
    // joined by "," or "|" (for descriptions).
    QStringList linkSchemes() const;
    void setLinkSchemes(const QStringList &schemes);
    QObject *graphicsText() const;

    // The size of the text laid out at its natural width.
    QSizeF idealSize();
    // The size of the text wrapped at width; the wrapping width stays until the next resize.
    QSizeF hitTextSize(int width);
    // The link target under a point in item coordinates, or an empty string.
    QString urlFromPoint(const QPoint &pos) const;

    DragPolicy hitTest(const QPointF &scenePos) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KTextItem)
    Q_DISABLE_COPY(KTextItem)
    void init();
    void showText(const QString &text, Qt::TextFormat format);
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    int positionFromPoint(const QPoint &pos) const;
    QTextCursor cursorFromPoint(const QPoint &pos) const;
    bool isLinkObject(const QPoint &pos) const;
    void updateCursorAt(const QPointF &pos);
};
