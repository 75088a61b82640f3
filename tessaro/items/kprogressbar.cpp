/*
 * Draws a progress bar from a background frame, a fill frame over it and a number label on top.
 * updateProgress derives the fill's geometry and the text from value, bounds and background size,
 * and setters for value, bounds and minimum fill end in it. setTextVisible, setNumberTextStyle and
 * setOrientation only store their choice for the layout and text, which the next update applies.
 */
#include "kprogressbar.h"
#include "kprogressbar_p.h"

#include "kframeitem.h"
#include "klabel.h"

#include <QtWidgets/QGraphicsSceneResizeEvent>

namespace {

const char *const horizontalFrameImage = ":/image/theme/hslider_bkg.png";
const char *const verticalFrameImage = ":/image/theme/vslider_bkg.png";
const char *const progressImagePath = ":/image/theme/slider_select.png";

// The raw-value style; every other style shows the percentage.
const int rawValueStyle = 2;
const int percentStyle = 1;

} // namespace

KProgressBarPrivate::~KProgressBarPrivate() = default;

void KProgressBarPrivate::updateProgress()
{
    Q_Q(KProgressBar);
    const QRectF frame = frameItem->geometry();
    const qreal fw = frame.width();
    const qreal fh = frame.height();
    const bool horizontal = orientation == Qt::Horizontal;
    // Both the fill and the percentage count from the minimum; 64 bits keep the differences
    // of extreme bounds exact.
    const qint64 span = qint64(maximum) - qint64(minimum);
    const qint64 covered = qint64(value) - qint64(minimum);

    qreal length = 0;
    // An empty or reversed range skips the division and leaves the fill at zero length.
    if (span > 0) {
        // Cut to whole pixels: 25 in a range of 0 to 100 on a width of 210 is 52.5, drawn as 52.
        length = qint64((horizontal ? fw : fh) * qreal(covered) / qreal(span));
        // Keeps small progress visible: 1 of 1000 on 210 pixels comes to 0 and is raised to
        // minSize.
        if (covered != 0 && length < minSize)
            length = minSize;
    }
    // Matters when minSize is negative, as the fill can't have a negative length.
    length = qMax<qreal>(0, length);
    // A vertical fill grows upward from the bottom edge: a length of 50 in a height of 200 starts
    // at y = 150.
    progressItem->setGeometry(
        horizontal ? QRectF(0, 0, length, fh) : QRectF(0, fh - length, fw, length));

    if (!textVisible) {
        // The label is hidden rather than deleted, and is reused when text is shown again.
        if (textLabel)
            textLabel->hide();
        return;
    }
    if (!textLabel) {
        textLabel = new KLabel(q);
        textLabel->setZValue(10);
        textLabel->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    textLabel->setGeometry(QRectF(QPointF(0, 0), frame.size()));
    QString text;
    if (numberTextStyle == rawValueStyle) {
        text = QString::number(value);
    } else {
        // An empty range has nothing covered.
        text = QString::number(span > 0 ? covered * 100 / span : 0);
        // Styles other than the raw one are stored as 1, so the getter reports 1 after such an
        // update.
        numberTextStyle = percentStyle;
    }
    textLabel->setText(text);
    textLabel->show();
}

KProgressBar::KProgressBar(QGraphicsItem *parent)
    : KWidget(*new KProgressBarPrivate, parent)
{
    init();
}

KProgressBar::~KProgressBar() = default;

void KProgressBar::init()
{
    Q_D(KProgressBar);
    d->frameItem
        = new KFrameItem(QString::fromLatin1(horizontalFrameImage), KFrameItem::GridFour, this);
    // Created after the background, so it is drawn over it while both have the same Z value.
    d->progressItem
        = new KFrameItem(QString::fromLatin1(progressImagePath), KFrameItem::GridFour, this);
    d->frameItem->setGeometry(QRectF(0, 0, 210, 9));
    d->progressItem->setGeometry(d->frameItem->rect());
}

int KProgressBar::minimum() const
{
    Q_D(const KProgressBar);
    return d->minimum;
}

// Unlike setRange, the single setters accept a bound that empties or reverses the range, which
// allows both to be moved one after the other; updateProgress copes with the state in between.
void KProgressBar::setMinimum(int minimum)
{
    Q_D(KProgressBar);
    if (minimum == d->minimum)
        return;
    d->minimum = minimum;
    d->updateProgress();
}

int KProgressBar::maximum() const
{
    Q_D(const KProgressBar);
    return d->maximum;
}

void KProgressBar::setMaximum(int maximum)
{
    Q_D(KProgressBar);
    if (maximum == d->maximum)
        return;
    d->maximum = maximum;
    d->updateProgress();
}

void KProgressBar::setRange(int minimum, int maximum)
{
    Q_D(KProgressBar);
    // Such a range is ignored as a whole and the old bounds stay.
    if (maximum <= minimum || maximum == 0)
        return;
    if (minimum == d->minimum && maximum == d->maximum)
        return;
    d->minimum = minimum;
    d->maximum = maximum;
    d->updateProgress();
}

int KProgressBar::value() const
{
    Q_D(const KProgressBar);
    return d->value;
}

// The value is stored as given, without limiting it to the range, and valueChanged is sent even
// when it is the same as before.
void KProgressBar::setValue(int value)
{
    Q_D(KProgressBar);
    d->value = value;
    d->updateProgress();
    Q_EMIT valueChanged(value);
}

// Goes back to the minimum without sending valueChanged.
void KProgressBar::reset()
{
    Q_D(KProgressBar);
    d->value = d->minimum;
    d->updateProgress();
}

bool KProgressBar::isTextVisible() const
{
    Q_D(const KProgressBar);
    return d->textVisible;
}

void KProgressBar::setTextVisible(bool visible)
{
    Q_D(KProgressBar);
    d->textVisible = visible;
}

int KProgressBar::numberTextStyle() const
{
    Q_D(const KProgressBar);
    return d->numberTextStyle;
}

void KProgressBar::setNumberTextStyle(int style)
{
    Q_D(KProgressBar);
    d->numberTextStyle = style;
}

int KProgressBar::minSize() const
{
    Q_D(const KProgressBar);
    return d->minSize;
}

void KProgressBar::setMinSize(int size)
{
    Q_D(KProgressBar);
    d->minSize = size;
    d->updateProgress();
}

QString KProgressBar::frameImage() const
{
    Q_D(const KProgressBar);
    return d->frameItem->imagePath();
}

void KProgressBar::setFrameImage(const QString &path)
{
    Q_D(KProgressBar);
    d->frameItem->setImagePath(path);
}

QString KProgressBar::progressImage() const
{
    Q_D(const KProgressBar);
    return d->progressItem->imagePath();
}

void KProgressBar::setProgressImage(const QString &path)
{
    Q_D(KProgressBar);
    d->progressItem->setImagePath(path);
}

Qt::Orientation KProgressBar::orientation() const
{
    Q_D(const KProgressBar);
    return Qt::Orientation(d->orientation);
}

void KProgressBar::setOrientation(Qt::Orientation orientation)
{
    Q_D(KProgressBar);
    if (orientation == d->orientation)
        return;
    d->orientation = orientation;
    // Both pictures return to the built-in ones, so custom images have to be set after the
    // orientation.
    d->frameItem->setImagePath(QString::fromLatin1(
        orientation == Qt::Horizontal ? horizontalFrameImage : verticalFrameImage));
    d->progressItem->setImagePath(QString::fromLatin1(progressImagePath));
}

void KProgressBar::setTextColor(const QColor &normal, const QColor &other)
{
    Q_D(KProgressBar);
    d->textColors[0] = normal;
    d->textColors[1] = other;
}

void KProgressBar::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KProgressBar);
    // The background must get the new size first, because updateProgress measures the fill from
    // it.
    d->frameItem->setGeometry(QRectF(QPointF(0, 0), event->newSize()));
    d->updateProgress();
}
