/*
 * Draws a text in a widget, either shortened to fit or with the width fitted to the text, and can
 * open a link when clicked. The full and the displayed text are kept apart: setters that affect
 * measuring call updateElideText, which derives the displayed text, and paint draws only that. The
 * drop shadow and the grey look of a disabled label compete for the item's single graphics effect,
 * so installShadow, setDropShadow and setEnabled keep shadowEffect in step with what is installed.
 * A release opens the link if isPermittedLink accepts it and then emits clicked.
 */
#include "klabel.h"
#include "klabel_p.h"

#include "ktheme.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QGraphicsLayout>
#include <QtWidgets/QGraphicsSceneMouseEvent>

namespace {

// Covers the horizontal and vertical alignment flags in textFlags. Qt::AlignBaseline, 0x100, falls
// outside it; that bit is also Qt::TextSingleLine.
constexpr int AlignmentMask = 0xFF;

QRectF shrunk(const QRectF &rect, const QMargins &m)
{
    return rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

} // namespace

KLabel::KLabel(QGraphicsItem *parent)
    : KWidget(*new KLabelPrivate, parent)
{
}

KLabel::~KLabel() = default;

QString KLabel::text() const
{
    Q_D(const KLabel);
    return d->text;
}

void KLabel::setText(const QString &text)
{
    Q_D(KLabel);
    if (d->text == text)
        return;
    d->text = text;
    updateElideText();
    update();
}

QString KLabel::displayText() const
{
    Q_D(const KLabel);
    return d->displayText;
}

bool KLabel::autoAdjust() const
{
    Q_D(const KLabel);
    return d->autoAdjust;
}

void KLabel::setAutoAdjust(bool on)
{
    Q_D(KLabel);
    if (d->autoAdjust == on)
        return;
    d->autoAdjust = on;
    updateElideText();
}

QString KLabel::linkUrl() const
{
    Q_D(const KLabel);
    return d->link;
}

void KLabel::setLinkUrl(const QString &url)
{
    // Stored unchecked; the link is tested on release, so a later change of linkSchemes applies to
    // it too.
    Q_D(KLabel);
    d->link = url;
}

QStringList KLabel::linkSchemes() const
{
    Q_D(const KLabel);
    return d->linkSchemes;
}

void KLabel::setLinkSchemes(const QStringList &schemes)
{
    Q_D(KLabel);
    d->linkSchemes = parseLinkSchemes(schemes);
}

QColor KLabel::textColor() const
{
    Q_D(const KLabel);
    return d->textColor;
}

void KLabel::setTextColor(const QColor &color)
{
    Q_D(KLabel);
    if (d->textColor == color)
        return;
    d->textColor = color;
    update();
}

// The font setters go through here because the width of the text depends on the font. Each changes
// a copy of the current font, so the other attributes stay as they were.
void KLabel::applyFont(const QFont &font)
{
    setFont(font);
    updateElideText();
}

int KLabel::fontSize() const
{
    return font().pixelSize();
}

void KLabel::setFontSize(int pixelSize)
{
    QFont changed = font();
    changed.setPixelSize(pixelSize);
    applyFont(changed);
}

QString KLabel::fontName() const
{
    return font().family();
}

void KLabel::setFontName(const QString &family)
{
    QFont changed = font();
    changed.setFamily(family);
    applyFont(changed);
}

bool KLabel::bold() const
{
    return font().bold();
}

void KLabel::setBold(bool on)
{
    if (font().bold() == on)
        return;
    QFont changed = font();
    changed.setBold(on);
    applyFont(changed);
}

bool KLabel::acceptClick() const
{
    Q_D(const KLabel);
    return d->acceptClick;
}

void KLabel::setAcceptClick(bool on)
{
    Q_D(KLabel);
    d->acceptClick = on;
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

bool KLabel::underlineOnHover() const
{
    Q_D(const KLabel);
    return d->underlineOnHover;
}

void KLabel::setUnderlineOnHover(bool on)
{
    Q_D(KLabel);
    d->underlineOnHover = on;
    setAcceptHoverEvents(on);
}

bool KLabel::handCursorOnHover() const
{
    Q_D(const KLabel);
    return d->handCursorOnHover;
}

void KLabel::setHandCursorOnHover(bool on)
{
    Q_D(KLabel);
    d->handCursorOnHover = on;
}

bool KLabel::dropShadow() const
{
    Q_D(const KLabel);
    return d->dropShadow;
}

// Builds the effect from the stored colour, offset and radius, so values set while no shadow was
// installed take effect here.
void KLabel::installShadow()
{
    Q_D(KLabel);
    QGraphicsDropShadowEffect *effect = new QGraphicsDropShadowEffect(this);
    effect->setBlurRadius(d->shadowBlurRadius);
    effect->setColor(d->shadowColor);
    effect->setOffset(d->shadowOffset);
    // Installing deletes the effect installed before, which may be the one the handle names.
    d->shadowEffect = nullptr;
    setGraphicsEffect(effect);
    d->shadowEffect = effect;
}

void KLabel::setDropShadow(bool on)
{
    Q_D(KLabel);
    if (on) {
        installShadow();
        d->dropShadow = true;
        return;
    }
    d->dropShadow = false;
    d->shadowEffect = nullptr;
    setGraphicsEffect(nullptr);
}

QColor KLabel::shadowColor() const
{
    Q_D(const KLabel);
    return d->shadowColor;
}

void KLabel::setShadowColor(const QColor &color)
{
    Q_D(KLabel);
    d->shadowColor = color;
    // Without a live shadow the value is only stored, and installShadow picks it up later.
    if (d->shadowEffect)
        d->shadowEffect->setColor(color);
}

QPointF KLabel::shadowOffset() const
{
    Q_D(const KLabel);
    return d->shadowOffset;
}

void KLabel::setShadowOffset(const QPointF &offset)
{
    Q_D(KLabel);
    d->shadowOffset = offset;
    if (d->shadowEffect)
        d->shadowEffect->setOffset(offset);
}

qreal KLabel::shadowBlurRadius() const
{
    Q_D(const KLabel);
    return d->shadowBlurRadius;
}

void KLabel::setShadowBlurRadius(qreal radius)
{
    Q_D(KLabel);
    d->shadowBlurRadius = radius;
    if (d->shadowEffect)
        d->shadowEffect->setBlurRadius(radius);
}

Qt::Alignment KLabel::textAlignment() const
{
    Q_D(const KLabel);
    return Qt::Alignment(d->textFlags & AlignmentMask);
}

void KLabel::setTextAlignment(Qt::Alignment alignment)
{
    Q_D(KLabel);
    // Only the low eight bits are replaced, so the word wrap flag is kept: 0x1081 with right and
    // top, 0x22, becomes 0x1022.
    const int flags = int(alignment) & AlignmentMask;
    if (flags == (d->textFlags & AlignmentMask))
        return;
    d->textFlags = (d->textFlags & ~AlignmentMask) | flags;
    updateElideText();
}

Qt::TextElideMode KLabel::textElideMode() const
{
    Q_D(const KLabel);
    return Qt::TextElideMode(d->elideMode);
}

void KLabel::setTextElidedMode(Qt::TextElideMode mode)
{
    Q_D(KLabel);
    d->elideMode = mode;
    updateElideText();
}

bool KLabel::wordWrap() const
{
    Q_D(const KLabel);
    return d->textFlags & Qt::TextWordWrap;
}

void KLabel::setWordWrap(bool on)
{
    Q_D(KLabel);
    if (on)
        d->textFlags |= Qt::TextWordWrap;
    else
        d->textFlags &= ~Qt::TextWordWrap;
    updateElideText();
}

QMargins KLabel::textMargins() const
{
    Q_D(const KLabel);
    return d->textMargins;
}

void KLabel::setTextMargins(const QMargins &margins)
{
    Q_D(KLabel);
    if (d->textMargins == margins)
        return;
    d->textMargins = margins;
    updateElideText();
}

bool KLabel::antialiase() const
{
    Q_D(const KLabel);
    return d->antialiase;
}

void KLabel::setAntialiase(bool on)
{
    Q_D(KLabel);
    if (d->antialiase == on)
        return;
    d->antialiase = on;
    update();
}

// Disabling replaces the current effect with a grey one. dropShadow is left as it was, so enabling
// can tell whether to build the shadow again or to leave the item without an effect.
void KLabel::setEnabled(bool enable)
{
    Q_D(KLabel);
    if (isEnabled() == enable)
        return;
    QGraphicsItem::setEnabled(enable);
    if (!enable) {
        QGraphicsColorizeEffect *gray = new QGraphicsColorizeEffect(this);
        gray->setColor(Qt::gray);
        d->shadowEffect = nullptr;
        setGraphicsEffect(gray);
    } else if (d->dropShadow) {
        installShadow();
    } else {
        d->shadowEffect = nullptr;
        setGraphicsEffect(nullptr);
    }
}

void KLabel::doSkinChange() { }

// Derives displayText from text, and must run after a change of text, font, margins, flags, elide
// mode or width. With autoAdjust the width follows the text; otherwise the text is made to suit
// the width.
void KLabel::updateElideText()
{
    Q_D(KLabel);
    const QFontMetrics metrics(font());
    if (d->autoAdjust) {
        d->displayText = d->text;
        // A text 80 wide with margins of 4 and 6 wants a width of 90.
        const int wanted
            = metrics.horizontalAdvance(d->text) + d->textMargins.left() + d->textMargins.right();
        // In a layout the wanted width is set as a fixed width; a free label resizes itself. That
        // resize comes back here through resizeEvent, where the width already matches, so the
        // recursion ends.
        if (parentLayout()) {
            if (wanted != preferredWidth())
                setFixWidth(wanted);
        } else if (wanted != width()) {
            resize(wanted, height());
        }
        return;
    }
    const int available = int(shrunk(rect(), d->textMargins).width());
    const auto elided = [&] {
        return metrics.elidedText(d->text, Qt::TextElideMode(d->elideMode), available, 0);
    };
    // Word wrap is tested first, so wrapped text is not shortened whatever its alignment; centred
    // text is also kept whole.
    if (d->textFlags & Qt::TextWordWrap)
        d->displayText = d->text;
    else if (d->textFlags & Qt::AlignLeft)
        d->displayText = elided();
    else if (d->textFlags & Qt::AlignHCenter)
        d->displayText = d->text;
    else
        // Right-aligned text, and text without a horizontal flag, which is drawn from the left.
        d->displayText = elided();
}

void KLabel::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    // The available width has changed, so text cut earlier may now fit in full, or the other way
    // round.
    updateElideText();
}

void KLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KLabel);
    const QRectF textRect = shrunk(rect(), d->textMargins);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, d->antialiase);
    painter->setFont(font());
    painter->setPen(hasTheme() ? KTheme::convertToThemeColor(d->textColor) : d->textColor);
    // TextSingleLine is added only here and makes line breaks count as spaces.
    painter->drawText(textRect, d->textFlags | Qt::TextSingleLine, d->displayText);
    painter->restore();
}

void KLabel::hoverMoveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KLabel);
    // Plain setFont is enough here: an underline does not change the width of the text, so nothing
    // has to be elided again.
    if (d->underlineOnHover) {
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
    }
    if (d->handCursorOnHover)
        setCursor(Qt::PointingHandCursor);
}

void KLabel::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KLabel);
    if (d->underlineOnHover) {
        QFont plain = font();
        plain.setUnderline(false);
        setFont(plain);
    }
    if (d->handCursorOnHover)
        unsetCursor();
}

void KLabel::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KLabel);
    // Accepting the press makes the label the mouse grabber, which is what brings it the release
    // that emits clicked.
    event->setAccepted(d->acceptClick);
}

void KLabel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KLabel);
    // Qt sends this in place of the second press, so accepting it lets the second release emit
    // clicked as well.
    event->setAccepted(d->acceptClick);
}

void KLabel::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KLabel);
    if (!d->acceptClick)
        return;
    event->accept();
    if (!d->link.isEmpty()) {
        const QUrl url(d->link);
        // A link that is not permitted is skipped silently, and clicked is emitted in either case.
        if (isPermittedLink(url, d->linkSchemes))
            QDesktopServices::openUrl(url);
    }
    Q_EMIT clicked();
}
