/*
 * Builds a button from a background frame with, on top of it, a content box that holds an optional
 * icon and an optional label. The frame and the box are made in the constructor and used without
 * checks; the icon and the label come into being at the first setIconPath and setText, so code
 * that touches them tests for null first. Settings kept in the private object can be given before
 * the part they concern exists. State changes arrive in updateState, which picks the frame image
 * and shifts the box, and size changes in updateLayout, which stretches both over the button.
 */
#include "kpushbutton.h"
#include "kpushbutton_p.h"

#include "kframeitem.h"
#include "kimageitem.h"
#include "klabel.h"
#include "kspacer.h"

#include <QtWidgets/QGraphicsLinearLayout>

namespace {

// One string carries all four state images, separated by '|', in the order normal, hover, pressed,
// disabled. A replacement given to setImagePath goes to the same frame, so it takes the same form.
const char *const defaultFrameImages = ":/image/theme/pushbutton_normal.png|"
                                       ":/image/theme/pushbutton_hover.png|"
                                       ":/image/theme/pushbutton_pressdown.png|"
                                       ":/image/theme/pushbutton_disable.png";

// Gives null for a null widget, a widget without a layout and a layout of another kind, so callers
// need just one check before they use the orientation.
QGraphicsLinearLayout *linearLayoutOf(const QGraphicsWidget *widget)
{
    return widget ? dynamic_cast<QGraphicsLinearLayout *>(widget->layout()) : nullptr;
}

} // namespace

KPushButton::KPushButton(QGraphicsItem *parent)
    : KAbstractButton(*new KPushButtonPrivate, parent)
{
    Q_D(KPushButton);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);

    d->frame = new KFrameItem(this);
    d->frame->setObjectName(QStringLiteral("PushButtonBk"));
    d->frame->setFrameType(KFrameItem::GridFour);
    d->frame->setZValue(1.0);
    d->frame->setImagePath(QString::fromLatin1(defaultFrameImages));

    // The box has the higher z value, 2 against 1, so the icon and text are painted over the frame
    // whatever order the children were made in.
    d->contentBox = new KSpacer(this);
    d->contentBox->setLayoutType(KWidget::HBox);
    d->contentBox->setZValue(2.0);
}

KPushButton::~KPushButton() = default;

// --- Text

QString KPushButton::text() const
{
    Q_D(const KPushButton);
    return d->label ? d->label->text() : QString();
}

// The first call makes the label, even for an empty string; later calls just replace its text. The
// alignment is kept in the private object and handed over here, so setTextAlignment may come
// before or after the first setText.
void KPushButton::setText(const QString &text)
{
    Q_D(KPushButton);
    if (d->label) {
        d->label->setText(text);
        return;
    }
    d->label = new KLabel(d->contentBox);
    d->label->setText(text);
    d->contentBox->addItem(d->label);
    d->label->setTextAlignment(Qt::Alignment(d->textAlignment));
}

QColor KPushButton::textColor() const
{
    Q_D(const KPushButton);
    return d->label ? d->label->textColor() : QColor();
}

// Without a label there is nowhere to keep the colour, so a call made before the first setText has
// no effect. The same goes for the font, the font size and the bold flag.
void KPushButton::setTextColor(const QColor &color)
{
    Q_D(KPushButton);
    if (d->label)
        d->label->setTextColor(color);
}

int KPushButton::fontSize() const
{
    Q_D(const KPushButton);
    return d->label ? d->label->fontSize() : 0;
}

void KPushButton::setFontSize(int pixelSize)
{
    Q_D(KPushButton);
    if (d->label)
        d->label->setFontSize(pixelSize);
}

bool KPushButton::textBold() const
{
    Q_D(const KPushButton);
    return d->label ? d->label->bold() : false;
}

void KPushButton::setTextBold(bool on)
{
    Q_D(KPushButton);
    if (d->label)
        d->label->setBold(on);
}

void KPushButton::setFont(const QFont &font)
{
    Q_D(KPushButton);
    if (d->label)
        d->label->setFont(font);
}

Qt::Alignment KPushButton::textAlignment() const
{
    Q_D(const KPushButton);
    return Qt::Alignment(d->textAlignment);
}

void KPushButton::setTextAlignment(Qt::Alignment alignment)
{
    Q_D(KPushButton);
    d->textAlignment = int(alignment);
    if (d->label)
        d->label->setTextAlignment(alignment);
}

QMargins KPushButton::textMargins() const
{
    Q_D(const KPushButton);
    return d->textMargins;
}

void KPushButton::setTextMargins(const QMargins &margins)
{
    Q_D(KPushButton);
    d->textMargins = margins;
    if (d->label)
        d->label->setTextMargins(margins);
}

// --- Icon

QString KPushButton::iconPath() const
{
    Q_D(const KPushButton);
    return d->icon ? d->icon->imagePath() : QString();
}

// The icon is made once and reused: a later path swaps the image but keeps the size, margins and
// alignment already in force.
void KPushButton::setIconPath(const QString &path)
{
    Q_D(KPushButton);
    if (d->icon) {
        d->icon->setImagePath(path);
        return;
    }
    d->icon = new KImageItem(d->contentBox);
    d->icon->setImagePath(path);
    // A negative size means none was chosen, so the image's width is adopted, which is why the
    // path has to be set first. With a 24 by 16 image iconSize becomes 24, and stays 24 when
    // another image follows. In a vertical box applyIconSize then uses that 24 as the height.
    if (d->iconSize < 0)
        d->iconSize = d->icon->pixmap().width();
    applyIconSize();
    d->icon->setImageMargins(d->iconMargins);
    d->contentBox->addItem(d->icon);
    d->icon->setImageAlignment(Qt::Alignment(d->iconAlignment));
}

// The icon's extent along the box: its height in a vertical box, else its width.
void KPushButton::applyIconSize()
{
    Q_D(KPushButton);
    if (!d->icon)
        return;
    const QGraphicsLinearLayout *box = linearLayoutOf(d->contentBox);
    if (box && box->orientation() == Qt::Vertical)
        d->icon->setFixHeight(d->iconSize);
    else
        d->icon->setFixWidth(d->iconSize);
}

int KPushButton::iconSize() const
{
    Q_D(const KPushButton);
    return d->iconSize;
}

// The size is stored even when there is no icon yet; setIconPath then finds a value that is not
// negative and applies it instead of the image's width.
void KPushButton::setIconSize(int size)
{
    Q_D(KPushButton);
    d->iconSize = size;
    applyIconSize();
}

QMargins KPushButton::iconMargins() const
{
    Q_D(const KPushButton);
    return d->iconMargins;
}

void KPushButton::setIconMargins(const QMargins &margins)
{
    Q_D(KPushButton);
    d->iconMargins = margins;
    if (d->icon)
        d->icon->setImageMargins(margins);
}

Qt::Alignment KPushButton::iconAlignment() const
{
    Q_D(const KPushButton);
    return Qt::Alignment(d->iconAlignment);
}

void KPushButton::setIconAlignment(Qt::Alignment alignment)
{
    Q_D(KPushButton);
    d->iconAlignment = int(alignment);
    if (d->icon)
        d->icon->setImageAlignment(alignment);
}

// --- Frame, content box and parts

QString KPushButton::imagePath() const
{
    Q_D(const KPushButton);
    return d->frame->imagePath();
}

void KPushButton::setImagePath(const QString &path)
{
    Q_D(KPushButton);
    if (d->frame->imagePath() != path)
        d->frame->setImagePath(path);
}

QPoint KPushButton::clickOffset() const
{
    Q_D(const KPushButton);
    return d->clickOffset;
}

void KPushButton::setClickOffset(const QPoint &offset)
{
    Q_D(KPushButton);
    d->clickOffset = offset;
}

// Horizontal is also the answer when the box has no linear layout to ask.
Qt::Orientation KPushButton::orientation() const
{
    Q_D(const KPushButton);
    const QGraphicsLinearLayout *box = linearLayoutOf(d->contentBox);
    return box ? box->orientation() : Qt::Horizontal;
}

void KPushButton::setOrientation(Qt::Orientation orientation)
{
    Q_D(KPushButton);
    if (QGraphicsLinearLayout *box = linearLayoutOf(d->contentBox))
        box->setOrientation(orientation);
}

QObject *KPushButton::buttonFrame() const
{
    Q_D(const KPushButton);
    return d->frame;
}

QObject *KPushButton::buttonIcon() const
{
    Q_D(const KPushButton);
    return d->icon;
}

QObject *KPushButton::buttonText() const
{
    Q_D(const KPushButton);
    return d->label;
}

// Acts just when the button itself sits in a linear layout; elsewhere the call leaves the size
// alone. Both width and height become fixed to those of the frame's image.
void KPushButton::setSizeToFrameImage()
{
    Q_D(KPushButton);
    if (!dynamic_cast<QGraphicsLinearLayout *>(parentLayout()))
        return;
    setFixSize(d->frame->pixmapSize());
}

// Fixes the width alone, and just for a button inside a linear layout; the height is left as it
// was. The label's auto adjustment, the margins and the sizing to children are all set before the
// box's minimum width is read, since that width is the result wanted from them.
void KPushButton::setSizeToContent(const QMargins &margins)
{
    Q_D(KPushButton);
    if (!dynamic_cast<QGraphicsLinearLayout *>(parentLayout()))
        return;
    if (d->label)
        d->label->setAutoAdjust(true);
    d->contentBox->setMargins(margins);
    d->contentBox->setSizeToChild(true);
    setFixWidth(d->contentBox->minimumSize().width());
}

void KPushButton::setSizeToContent()
{
    setSizeToContent(QMargins(0, 0, 0, 0));
}

void KPushButton::addItem(KWidget *item)
{
    Q_D(KPushButton);
    d->contentBox->addItem(item);
}

void KPushButton::removeItem(KWidget *item)
{
    Q_D(KPushButton);
    d->contentBox->removeItem(item);
}

void KPushButton::updateLayout()
{
    Q_D(KPushButton);
    const QRectF whole(QPointF(0, 0), size());
    d->frame->setGeometry(whole);
    // QGraphicsWidget bounds any geometry it is given by its minimum and maximum size. The fixed
    // size is therefore renewed first, or the box could be held to the button's former size by the
    // call that follows.
    d->contentBox->setFixSize(size());
    d->contentBox->setGeometry(whole);
}

// A disabled button shows its disabled image whatever pointer state it was left in.
void KPushButton::updateState(ButtonStates state)
{
    // The state is a set of flags, so several may be present and the order of the tests decides:
    // disabled beats pressed, pressed beats hover, hover beats normal. Pressed together with hover
    // thus shows the Down image and moves the content by clickOffset, one pixel right and down by
    // default. The normal state puts the content back at the origin.
    Q_D(KPushButton);
    if (state & StateDisable) {
        d->frame->setFrameIndex(KFrameItem::Disable);
    } else if (state & StatePressed) {
        d->frame->setFrameIndex(KFrameItem::Down);
        d->contentBox->setPos(d->clickOffset);
    } else if (state & StateHover) {
        d->frame->setFrameIndex(KFrameItem::Hover);
    } else if (state & StateNormal) {
        d->frame->setFrameIndex(KFrameItem::Normal);
        d->contentBox->setPos(0, 0);
    }
}
