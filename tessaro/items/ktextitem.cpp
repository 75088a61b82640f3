/*
 * Shows plain or rich text through an inner QGraphicsTextItem that lays out and paints, while the
 * outer item handles the mouse. Text from setText and setFilePath is kept in source and goes
 * through showText, which picks the HTML or plain form and refreshes the geometry. Size queries
 * measure the inner item, and a resize sets its wrapping width. A pointer position becomes a
 * document position, then a text cursor, then a link address, which decides the cursor shape, the
 * hitTest answer and what a mouse release opens.
 */
#include "ktextitem.h"
#include "ktextitem_p.h"

#include "kresource.h"

#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsTextItem>

KTextItem::KTextItem(QGraphicsItem *parent)
    : KWidget(*new KTextItemPrivate, parent)
{
    Q_D(KTextItem);
    d->textItem = new QGraphicsTextItem(this);
    d->textItem->setParent(this);
    init();
}

KTextItem::KTextItem(const QString &text, QGraphicsItem *parent)
    : KWidget(*new KTextItemPrivate, parent)
{
    Q_D(KTextItem);
    d->textItem = new QGraphicsTextItem(text, this);
    d->source = text;
    init();
}

KTextItem::~KTextItem() = default;

void KTextItem::init()
{
    Q_D(KTextItem);
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    // Text wrapped at the item's width can grow taller than the item; the clip keeps the overflow
    // from being painted outside it.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);

    // All mouse handling is ours: the inner item only lays out and paints.
    d->textItem->setOpenExternalLinks(false);
    d->textItem->setTextInteractionFlags(Qt::NoTextInteraction);
    d->textItem->setAcceptedMouseButtons(Qt::NoButton);
    d->textItem->setAcceptHoverEvents(false);
}

// --- Text

QString KTextItem::toHtml() const
{
    Q_D(const KTextItem);
    return d->textItem->toHtml();
}

QString KTextItem::toText() const
{
    Q_D(const KTextItem);
    return d->textItem->toPlainText();
}

void KTextItem::showText(const QString &text, Qt::TextFormat format)
{
    Q_D(KTextItem);
    // With AutoText, "<b>Hi</b>" goes to setHtml because it looks like markup. With the default
    // PlainText the same string is shown with its tags, and so is text in formats not tested here,
    // such as Markdown.
    const bool rich
        = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich)
        d->textItem->setHtml(text);
    else
        d->textItem->setPlainText(text);
    updateGeometry();
}

void KTextItem::setText(const QString &text)
{
    Q_D(KTextItem);
    d->source = text;
    showText(text, Qt::TextFormat(d->textFormat));
}

Qt::TextFormat KTextItem::textFormat() const
{
    Q_D(const KTextItem);
    return Qt::TextFormat(d->textFormat);
}

void KTextItem::setTextFormat(Qt::TextFormat format)
{
    Q_D(KTextItem);
    if (d->textFormat == format)
        return;
    d->textFormat = format;
    // Starts again from source, since the inner document no longer holds the markup as it was
    // written.
    showText(d->source, format);
}

QColor KTextItem::textColor() const
{
    Q_D(const KTextItem);
    return d->textItem->defaultTextColor();
}

void KTextItem::setTextColor(const QColor &color)
{
    Q_D(KTextItem);
    d->textItem->setDefaultTextColor(color);
}

int KTextItem::fontSize() const
{
    Q_D(const KTextItem);
    // QFont answers -1 here while the font is sized in points rather than pixels.
    return d->textItem->font().pixelSize();
}

void KTextItem::setFontSize(int pixelSize)
{
    Q_D(KTextItem);
    if (pixelSize <= 0)
        return;
    QFont font = d->textItem->font();
    font.setPixelSize(pixelSize);
    d->textItem->setFont(font);
    updateGeometry();
}

void KTextItem::setFilePath(const QString &name)
{
    Q_D(KTextItem);
    // The 8-bit conversion of the framework: the locale's encoding, UTF-8 here.
    const QString text = QString::fromLocal8Bit(KResource::loadRawData(name));
    d->source = text;
    // The file's text is shown as AutoText whatever textFormat holds; a later change of format
    // shows the same source again in the new one.
    showText(text, Qt::AutoText);
}

bool KTextItem::idealSizeAsMinimun() const
{
    Q_D(const KTextItem);
    return d->idealSizeAsMinimum;
}

void KTextItem::setIdealSizeAsMinimum(bool on)
{
    Q_D(KTextItem);
    if (d->idealSizeAsMinimum == on)
        return;
    d->idealSizeAsMinimum = on;
    // sizeHint answers differently for the minimum size now, so the layout has to ask again.
    updateGeometry();
}

QStringList KTextItem::linkSchemes() const
{
    Q_D(const KTextItem);
    return d->linkSchemes;
}

void KTextItem::setLinkSchemes(const QStringList &schemes)
{
    Q_D(KTextItem);
    d->linkSchemes = parseLinkSchemes(schemes);
}

QObject *KTextItem::graphicsText() const
{
    Q_D(const KTextItem);
    return d->textItem;
}

QTextDocument *KTextItem::document() const
{
    Q_D(const KTextItem);
    return d->textItem->document();
}

QTextCursor KTextItem::textCursor() const
{
    Q_D(const KTextItem);
    return d->textItem->textCursor();
}

// --- Sizes

// Measured at the natural width; the wrapping width the item had is put back, so asking for
// the ideal size (a layout does, through sizeHint) never rewraps the text shown.
QSizeF KTextItemPrivate::measureIdealSize() const
{
    // The width is -1 while the text is not wrapped, and handing -1 back to setTextWidth restores
    // exactly that state.
    const qreal shownWidth = textItem->textWidth();
    textItem->adjustSize();
    const QSizeF ideal = textItem->boundingRect().size();
    textItem->setTextWidth(shownWidth);
    return ideal;
}

QSizeF KTextItem::idealSize()
{
    Q_D(const KTextItem);
    return d->measureIdealSize();
}

QSizeF KTextItem::hitTextSize(int width)
{
    Q_D(KTextItem);
    // Unlike idealSize, this leaves the inner item wrapped at the given width; the next
    // resizeEvent sets it from the item's own width again.
    d->textItem->setTextWidth(width);
    return d->textItem->boundingRect().size();
}

void KTextItem::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KTextItem);
    KWidget::resizeEvent(event);
    d->textItem->setPos(0, 0);
    d->textItem->setTextWidth(size().width());
}

QSizeF KTextItem::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    Q_D(const KTextItem);
    if (d->idealSizeAsMinimum && which == Qt::MinimumSize)
        return d->measureIdealSize();
    return KWidget::sizeHint(which, constraint);
}

// --- Links

// The character under pos is the one before the returned position; -1 where there is none.
int KTextItem::positionFromPoint(const QPoint &pos) const
{
    // The point can be used as a document position because resizeEvent keeps the inner item at
    // 0,0. The added 1 is needed because QTextCursor::charFormat describes the character before
    // the cursor: for a link on characters 4 to 7, a hit on 4 gives position 5, which reads
    // character 4, while position 4 would read character 3 and miss the link.
    const int position = document()->documentLayout()->hitTest(QPointF(pos), Qt::ExactHit);
    return position < 0 ? -1 : position + 1;
}

QTextCursor KTextItem::cursorFromPoint(const QPoint &pos) const
{
    const int position = positionFromPoint(pos);
    if (position < 0)
        return QTextCursor();
    QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph separator, so the last valid cursor position
    // is one less: "Hi" counts 3 characters and allows positions 0 to 2.
    cursor.setPosition(qMin(position, document()->characterCount() - 1));
    return cursor;
}

QString KTextItem::urlFromPoint(const QPoint &pos) const
{
    const QTextCursor cursor = cursorFromPoint(pos);
    return cursor.isNull() ? QString() : cursor.charFormat().anchorHref();
}

bool KTextItem::isLinkObject(const QPoint &pos) const
{
    return !urlFromPoint(pos).isEmpty();
}

KWidget::DragPolicy KTextItem::hitTest(const QPointF &scenePos)
{
    return isLinkObject(mapFromScene(scenePos).toPoint()) ? Nothing : AskParent;
}

void KTextItem::updateCursorAt(const QPointF &pos)
{
    setCursor(isLinkObject(pos.toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void KTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent *) { }

void KTextItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    updateCursorAt(event->pos());
}

void KTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::ArrowCursor);
}

// Accepting the press makes the item the mouse grabber, so the release comes here wherever
// it happens.
void KTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

void KTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Hover events stop while this item grabs the mouse, so the cursor shape is updated here as
    // long as the button is held.
    updateCursorAt(event->pos());
}

void KTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KTextItem);
    // The address is read where the button is released, so a press dragged off the text opens
    // nothing.
    const QString href = urlFromPoint(event->pos().toPoint());
    if (href.isEmpty())
        return;
    const QUrl url(href);
    // Rich text can carry an address of any scheme; only one that isPermittedLink accepts for this
    // item's scheme list is handed to the desktop.
    if (isPermittedLink(url, d->linkSchemes))
        QDesktopServices::openUrl(url);
}
