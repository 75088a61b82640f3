/*
 * Builds a check button from two child items in a linear layout: an image that is there from the
 * start and a label made by the first setText(). The inherited button code handles the pointer and
 * calls updateState(), which translates the state bits into calls on the image item. The button
 * paints nothing itself. The stored order flag is applied to the layout by applyOrder(), both when
 * it changes and when the label is added.
 */
#include "kcheckbutton.h"
#include "kcheckbutton_p.h"

#include "kframeitem.h"
#include "kframeitem_p.h"
#include "klabel.h"

#include <QtWidgets/QGraphicsLinearLayout>

namespace {

// One string with eight paths: four unchecked images, then four checked ones, each group in the
// order normal, hover, pressed, disabled.
const char *const checkImages = ":/image/theme/checkbox_default_normal.png|"
                                ":/image/theme/checkbox_default_hover.png|"
                                ":/image/theme/checkbox_default_pressdown.png|"
                                ":/image/theme/checkbox_default_disable.png|"
                                ":/image/theme/checkbox_selected_normal.png|"
                                ":/image/theme/checkbox_selected_hover.png|"
                                ":/image/theme/checkbox_selected_pressdown.png|"
                                ":/image/theme/checkbox_selected_disable.png";

// Gives null when the widget has no layout or one of another kind; the callers check for that.
QGraphicsLinearLayout *linearLayoutOf(const QGraphicsWidget *widget)
{
    return dynamic_cast<QGraphicsLinearLayout *>(widget->layout());
}

} // namespace

KCheckButton::KCheckButton(QGraphicsItem *parent)
    : KAbstractButton(*new KCheckButtonPrivate, parent)
{
    Q_D(KCheckButton);
    setFlag(QGraphicsItem::ItemHasNoContents, true);

    d->frame = new KFrameItem(this);
    d->frame->setParent(this);
    d->frame->setImagePath(QString::fromLatin1(checkImages));
    d->frame->setFrameType(KFrameItem::OneHVCenter);
    // Taken from the loaded picture, so the image path has to be set before this line.
    d->frame->setFixWidth(d->frame->pixmapSize().width());

    setLayoutType(HBox);
    setMargins(QMargins(2, 0, 0, 0));
    addItem(d->frame);
}

KCheckButton::~KCheckButton() = default;

QString KCheckButton::expandImageList(const QString &list)
{
    return expandToggleStateList(list);
}

QString KCheckButton::text() const
{
    Q_D(const KCheckButton);
    return d->label ? d->label->text() : QString();
}

// Until the first call there is no label: the text reads as empty, the margins as zero, and
// setTextMargins() has nothing to act on. Set the text first when margins are wanted.
void KCheckButton::setText(const QString &text)
{
    Q_D(KCheckButton);
    if (d->label) {
        d->label->setText(text);
        return;
    }
    d->label = new KLabel(this);
    d->label->setTextMargins(QMargins(3, 0, 0, 0));
    d->label->setText(text);
    addItem(d->label);
    // The new label was added after the image; a reversed button needs the image moved behind it
    // again.
    applyOrder();
}

QMargins KCheckButton::textMargins() const
{
    Q_D(const KCheckButton);
    return d->label ? d->label->textMargins() : QMargins(0, 0, 0, 0);
}

void KCheckButton::setTextMargins(const QMargins &margins)
{
    Q_D(KCheckButton);
    if (d->label)
        d->label->setTextMargins(margins);
}

QString KCheckButton::imagePath() const
{
    Q_D(const KCheckButton);
    return d->frame->imagePath();
}

// Leaves the fixed image width as it was; setImageWidth() or setAutoAdjust() adapts it to pictures
// of another size.
void KCheckButton::setImagePath(const QString &path)
{
    Q_D(KCheckButton);
    d->frame->setImagePath(expandImageList(path));
}

int KCheckButton::imageWidth() const
{
    Q_D(const KCheckButton);
    return int(d->frame->fixWidth());
}

void KCheckButton::setImageWidth(int width)
{
    Q_D(KCheckButton);
    d->frame->setFixWidth(width);
}

bool KCheckButton::autoAdjust() const
{
    Q_D(const KCheckButton);
    return d->label ? d->label->autoAdjust() : false;
}

// Also resets the image width to that of the picture, which discards a width given to
// setImageWidth(). Passing false still does this and still calls setWidthToChild(true); the
// argument reaches the label alone.
void KCheckButton::setAutoAdjust(bool on)
{
    Q_D(KCheckButton);
    if (d->label)
        d->label->setAutoAdjust(on);
    d->frame->setFixWidth(d->frame->pixmapSize().width());
    setWidthToChild(true);
}

bool KCheckButton::vertical() const
{
    const QGraphicsLinearLayout *linear = linearLayoutOf(this);
    return linear && linear->orientation() == Qt::Vertical;
}

// Changes the direction and not the order, so a reversed vertical button has its image below the
// label.
void KCheckButton::setVertical(bool on)
{
    QGraphicsLinearLayout *linear = linearLayoutOf(this);
    const Qt::Orientation orientation = on ? Qt::Vertical : Qt::Horizontal;
    if (linear && linear->orientation() != orientation)
        linear->setOrientation(orientation);
}

bool KCheckButton::reverseOrder() const
{
    Q_D(const KCheckButton);
    return d->reverse;
}

void KCheckButton::setReverseOrder(bool on)
{
    Q_D(KCheckButton);
    if (d->reverse == on)
        return;
    d->reverse = on;
    applyOrder();
}

// The image goes first, or last when reversed; a label made later follows the stored order.
void KCheckButton::applyOrder()
{
    Q_D(KCheckButton);
    QGraphicsLinearLayout *linear = linearLayoutOf(this);
    if (!linear)
        return;
    int at = -1;
    for (int i = 0; i < linear->count(); ++i) {
        if (linear->itemAt(i) == d->frame)
            at = i;
    }
    if (at < 0)
        return;
    // Reversing image, label: the image is at 0 and wanted at 1, so it is taken out and appended,
    // which gives label, image. With no label both positions are 0 and nothing moves.
    const int wanted = d->reverse ? linear->count() - 1 : 0;
    if (at == wanted)
        return;
    // removeAt() only takes the item out of the layout and does not delete it. An index of -1 in
    // insertItem() means after the last item.
    linear->removeAt(at);
    linear->insertItem(d->reverse ? -1 : 0, d->frame);
}

// Null until setText() has been called.
QObject *KCheckButton::label() const
{
    Q_D(const KCheckButton);
    return d->label;
}

QObject *KCheckButton::frame() const
{
    Q_D(const KCheckButton);
    return d->frame;
}

// The row places image and label.
void KCheckButton::updateLayout() { }

// A disabled button shows its disabled image whatever pointer state it was left in.
void KCheckButton::updateState(ButtonStates state)
{
    Q_D(KCheckButton);
    // Checked is independent of the pointer state, so it is passed on separately before one of the
    // four pointer images is chosen.
    d->frame->setChecked(state & StateChecked);
    if (state & StateDisable)
        d->frame->setDisable();
    else if (state & StatePressed)
        d->frame->setDown();
    else if (state & StateHover)
        d->frame->setHover();
    else
        d->frame->setNormal();
}
