/*
 * Keeps a clamped scroll value and shows it as a thumb in a groove between two line buttons. A
 * button, a press on the groove, a drag, the wheel and a caller all change the value through
 * setValue and applyValue, and the resulting valueChanged repositions the thumb. Geometry comes
 * from subControlRect, which works in whole pixels and serves layout and hit testing alike, so
 * what is drawn and what is pressed agree. The range and the page step also shape the thumb, so
 * their setters finish with updateSliderPosition.
 */
#include "kscrollbar.h"

#include "kframeitem.h"
#include "kicon.h"
#include "kpushbutton.h"

#include <QtCore/QTimerEvent>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSceneWheelEvent>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The looks that differ between the two directions. The button and thumb strings list normal,
// hover and pressed images separated by '|'; iconOffset shifts the thumb's icon from the thumb's
// centre, in pixels.
struct OrientationImages {
    const char *lineAdd;
    const char *lineSub;
    const char *background;
    const char *thumb;
    const char *icon;
    QPointF iconOffset;
};

const OrientationImages verticalImages = {
    ":/image/theme/vscrollbar_lineadd_normal.png|:/image/theme/vscrollbar_lineadd_hover.png|"
    ":/image/theme/vscrollbar_lineadd_down.png",
    ":/image/theme/vscrollbar_linesub_normal.png|:/image/theme/vscrollbar_linesub_hover.png|"
    ":/image/theme/vscrollbar_linesub_down.png",
    ":/image/theme/vscrollbar_bkg.png",
    ":/image/theme/vscrollbar_thumb_normal.png|:/image/theme/vscrollbar_thumb_hover.png|"
    ":/image/theme/vscrollbar_thumb_down.png",
    ":/image/theme/vscrollbar_thumbico.png",
    QPointF(-1, 1),
};

const OrientationImages horizontalImages = {
    ":/image/theme/hscrollbar_lineadd_normal.png|:/image/theme/hscrollbar_lineadd_hover.png|"
    ":/image/theme/hscrollbar_lineadd_down.png",
    ":/image/theme/hscrollbar_linesub_normal.png|:/image/theme/hscrollbar_linesub_hover.png|"
    ":/image/theme/hscrollbar_linesub_down.png",
    ":/image/theme/hscrollbar_bkg.png",
    ":/image/theme/hscrollbar_thumb_normal.png|:/image/theme/hscrollbar_thumb_hover.png|"
    ":/image/theme/hscrollbar_thumb_down.png",
    ":/image/theme/hscrollbar_thumbico.png",
    QPointF(1, -1),
};

// Truncation toward zero that stays defined for values beyond the int range and for NaN.
int truncated(qreal value)
{
    if (std::isnan(value))
        return 0;
    if (value >= qreal(INT_MAX))
        return INT_MAX;
    if (value <= qreal(INT_MIN))
        return INT_MIN;
    return int(value);
}

qint64 truncated64(qreal value)
{
    if (std::isnan(value))
        return 0;
    // The limit lies a little inside the 64-bit range, which ends near 9.22e18, because converting
    // a floating value outside that range is undefined.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The pixel offset of a value in a span of pixels; the products are taken in 64 bits so that
// long spans over large ranges do not wrap.
int sliderPositionFromValue(int min, int max, int value, int span, bool upsideDown)
{
    if (span <= 0 || value < min || max <= min)
        return 0;
    if (value > max)
        return upsideDown ? span : min;
    // Unsigned subtraction gives the right distance even where a signed one would overflow: from
    // -5 to 10 it is 15.
    const quint64 range = quint32(max) - quint32(min);
    const quint64 p = upsideDown ? quint32(max) - quint32(value) : quint32(value) - quint32(min);
    const quint64 pixels = quint64(span);
    // For ranges above 524287 the position is computed in floating point and truncated; the
    // integer branches below round to the nearest pixel.
    if (range > quint64(INT_MAX / 4096))
        return int(double(p) / (double(range) / double(pixels)));
    if (range > pixels)
        return int((2 * p * pixels + range) / (2 * range));
    // Whole pixels per unit and the remainder are handled apart, with half a unit added for
    // rounding. With a range of 3 over 10 pixels, div is 3 and mod is 1, so a distance of 2 gives
    // 6 + (4 + 3) / 6 = 7, the rounded form of 6.67.
    const quint64 div = pixels / range;
    const quint64 mod = pixels % range;
    return int(p * div + (2 * p * mod + range) / (2 * range));
}

// The value whose thumb starts at a pixel offset in a span of pixels.
int sliderValueFromPosition(int min, int max, int pos, int span, bool upsideDown)
{
    // Positions at or beyond an end map to that end's value, so a pointer outside the span still
    // gives a value in range. A span of zero or less counts as the start.
    if (span <= 0 || pos <= 0)
        return upsideDown ? max : min;
    if (pos >= span)
        return upsideDown ? min : max;
    const quint64 range = quint32(quint32(max) - quint32(min));
    const quint64 pixels = quint64(span);
    const quint64 at = quint64(pos);
    quint64 k;
    // Rounded to the nearest value in both branches. With a range of 10 over 100 pixels, position
    // 26 gives (520 + 100) / 200 = 3. With a range of 1000 over 80 pixels, position 20 gives 20 *
    // 12 + (1600 + 80) / 160 = 250.
    if (pixels > range) {
        k = (2 * at * range + pixels) / (2 * pixels);
    } else {
        const quint64 div = range / pixels;
        const quint64 mod = range % pixels;
        k = at * div + (2 * at * mod + pixels) / (2 * pixels);
    }
    return upsideDown ? int(quint32(max) - quint32(k)) : int(quint32(min) + quint32(k));
}

// Pointer positions become whole pixels by truncation, as the sub-control rectangles are.
QPoint pixelAt(const QPointF &pos)
{
    return QPoint(truncated(pos.x()), truncated(pos.y()));
}

bool isPageArea(int control)
{
    return control == QStyle::SC_ScrollBarAddPage || control == QStyle::SC_ScrollBarSubPage;
}

} // namespace

KScrollBar::KScrollBar(QGraphicsItem *parent)
    : KWidget(parent)
{
    // Z values set the stacking: background 0, line buttons 1, thumb 1000, icon 2000. The thumb
    // therefore stays visible on a bar so short that parts overlap, and its icon stays on top of
    // it.
    m_background = new KFrameItem(this);
    m_background->setFrameType(KFrameItem::GridFour);
    m_background->setZValue(0);
    addChild(m_background);

    m_slider = new KFrameItem(this);
    m_slider->setFrameType(KFrameItem::GridFour);
    m_slider->setZValue(1000);
    addChild(m_slider);

    m_icon = new KIcon(this);
    m_icon->setZValue(2000);
    addChild(m_icon);

    m_lineAdd = new KPushButton(this);
    m_lineAdd->setZValue(1);
    addChild(m_lineAdd);

    m_lineSub = new KPushButton(this);
    m_lineSub->setZValue(1);
    addChild(m_lineSub);

    // Stored as horizontal first, so that the vertical images are installed.
    m_orientation = Qt::Horizontal;
    setOrientation(Qt::Vertical);

    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(m_lineAdd, &KAbstractButton::clicked, this, &KScrollBar::on_linebutton_clicked);
    connect(m_lineSub, &KAbstractButton::clicked, this, &KScrollBar::on_linebutton_clicked);
    connect(this, &KScrollBar::valueChanged, this, &KScrollBar::on_value_changed);
    displayFullOnHover(true);
    // The size hints cached while the base class was being built are not ours.
    updateGeometry();
}

KScrollBar::~KScrollBar() = default;

// --- Value and range

void KScrollBar::applyValue(qreal value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(m_value);
}

void KScrollBar::setValue(qreal value)
{
    // NaN compares false with everything, so no bound could hold it; the value stays as it was.
    if (std::isnan(value))
        return;
    // The minimum is applied last and so wins if the bounds are crossed: with minimum 5 and
    // maximum 0, the result is 5.
    applyValue(qMax(qMin(value, m_maximum), m_minimum));
}

void KScrollBar::increase()
{
    setValue(m_value + m_singleStep);
}

void KScrollBar::decrease()
{
    setValue(m_value - m_singleStep);
}

void KScrollBar::setMinimum(qreal minimum)
{
    // After the bound changes, the present value is set again to clamp it. If it still fits, no
    // valueChanged is emitted, so the thumb has to be updated explicitly because its length and
    // place depend on the range.
    if (minimum == m_minimum)
        return;
    m_minimum = minimum;
    Q_EMIT minimumChanged(m_minimum);
    setValue(m_value);
    updateSliderPosition();
}

void KScrollBar::setMaximum(qreal maximum)
{
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    Q_EMIT maximumChanged(m_maximum);
    setValue(m_value);
    updateSliderPosition();
}

// Both bounds are stored before the value is clamped, so it is tested once against the new pair
// and not against a mix of old and new. A slot on minimumChanged still sees the former maximum,
// though, since that signal goes out first.
void KScrollBar::setRange(qreal minimum, qreal maximum)
{
    bool changed = false;
    if (minimum != m_minimum) {
        m_minimum = minimum;
        Q_EMIT minimumChanged(m_minimum);
        changed = true;
    }
    if (maximum != m_maximum) {
        m_maximum = maximum;
        Q_EMIT maximumChanged(m_maximum);
        changed = true;
    }
    if (!changed)
        return;
    setValue(m_value);
    updateSliderPosition();
}

void KScrollBar::setSingleStep(qreal step)
{
    m_singleStep = step;
    updateSliderPosition();
}

void KScrollBar::setPageStep(qreal step)
{
    m_pageStep = step;
    updateSliderPosition();
}

void KScrollBar::setDeltaFactor(qreal factor)
{
    m_deltaFactor = factor;
}

// --- Looks

void KScrollBar::setOrientation(Qt::Orientation orientation)
{
    // Installs the whole image set for the direction, so images set one by one earlier are
    // replaced by a change of direction. The size hint swaps its width and height, hence
    // updateGeometry.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    const OrientationImages &images
        = orientation == Qt::Horizontal ? horizontalImages : verticalImages;
    m_lineAdd->setImagePath(QString::fromLatin1(images.lineAdd));
    m_lineSub->setImagePath(QString::fromLatin1(images.lineSub));
    m_background->setImagePath(QString::fromLatin1(images.background));
    m_slider->setImagePath(QString::fromLatin1(images.thumb));
    m_icon->setIconPath(QString::fromLatin1(images.icon));
    m_thumbIconOffset = images.iconOffset;
    updateGeometry();
}

void KScrollBar::setButtonHeight(qreal height)
{
    if (height == m_buttonHeight)
        return;
    m_buttonHeight = height;
    updateGeometry();
    resetLayout();
}

void KScrollBar::setSliderMinimumHeight(qreal height)
{
    if (height == m_sliderMinimumHeight)
        return;
    m_sliderMinimumHeight = height;
    updateGeometry();
    resetLayout();
}

void KScrollBar::setFrameThickness(qreal thickness)
{
    if (thickness == m_frameThickness)
        return;
    m_frameThickness = thickness;
    updateGeometry();
    Q_EMIT thicknessChanged();
}

void KScrollBar::setShowFullOnHover(bool on)
{
    m_showFullOnHover = on;
}

QString KScrollBar::lineAddImage() const
{
    return m_lineAdd->imagePath();
}

void KScrollBar::setLineAddImage(const QString &path)
{
    m_lineAdd->setImagePath(path);
}

QString KScrollBar::lineSubImage() const
{
    return m_lineSub->imagePath();
}

void KScrollBar::setLineSubImage(const QString &path)
{
    m_lineSub->setImagePath(path);
}

QString KScrollBar::thumbImage() const
{
    return m_slider->imagePath();
}

void KScrollBar::setThumbImage(const QString &path)
{
    m_slider->setImagePath(path);
}

QString KScrollBar::thumbIcon() const
{
    return m_icon->iconPath();
}

void KScrollBar::setThumbIcon(const QString &path)
{
    m_icon->setIconPath(path);
}

// Takes effect when the thumb next changes its geometry, as the icon is placed just then.
void KScrollBar::setThumbIconOffset(const QPointF &offset)
{
    m_thumbIconOffset = offset;
}

QString KScrollBar::backgroundImage() const
{
    return m_background->imagePath();
}

void KScrollBar::setBackgroundImage(const QString &path)
{
    m_background->setImagePath(path);
}

QObject *KScrollBar::lineAdd() const
{
    return m_lineAdd;
}

QObject *KScrollBar::lineSub() const
{
    return m_lineSub;
}

QObject *KScrollBar::sliderIcon() const
{
    return m_icon;
}

QObject *KScrollBar::slider() const
{
    return m_slider;
}

// --- Geometry

int KScrollBar::grooveLength() const
{
    // The button length is truncated before doubling, exactly as in subControlRect, so both agree
    // on where the groove ends. The result is negative when the bar is shorter than its two
    // buttons.
    const qreal length = m_orientation == Qt::Horizontal ? width() : height();
    return truncated(length - 2 * truncated(m_buttonHeight));
}

int KScrollBar::sliderPixels() const
{
    const int groove = grooveLength();
    // With an empty range there is nothing to scroll, and the thumb fills the groove.
    if (m_minimum == m_maximum)
        return groove;
    const quint32 range = quint32(quint64(truncated64(m_maximum - m_minimum)));
    const qreal denominator = qreal(range) + m_pageStep;
    // A range under one unit with no page step: everything is in view, as with an empty range.
    if (denominator == 0 || std::isnan(denominator))
        return groove;
    // The thumb's share of the groove is the page's share of range plus page. With a groove of
    // 200, a range of 300 and a page step of 100, it is 100 * 200 / 400 = 50 pixels.
    int length = truncated(qreal(truncated64(m_pageStep) * qint64(groove)) / denominator);
    if (length < truncated(m_sliderMinimumHeight) || range > 0x3FFFFFFFu)
        length = truncated(m_sliderMinimumHeight);
    // Applied after the minimum length, so a thumb that needs more room than there is shrinks to
    // the groove.
    if (length > groove)
        length = groove;
    return length;
}

QRect KScrollBar::subControlRect(QStyle::SubControl control) const
{
    const int w = qRound(width());
    const int h = qRound(height());
    const int b = truncated(m_buttonHeight);
    const int g = grooveLength();
    const int t = sliderPixels();
    // The thumb can travel over the groove less its own length, and the button length moves the
    // result into the bar's coordinates. For a bar 240 long with buttons of 20, a thumb of 50 and
    // the value 150 in 0 to 300, the offset is 75 of 150, so p is 95.
    const int p = sliderPositionFromValue(
                      truncated(m_minimum), truncated(m_maximum), truncated(m_value), g - t, false)
        + b;
    const bool horizontal = m_orientation == Qt::Horizontal;
    // On a short bar each button gets at most half the length, so the two do not overlap: with a
    // length of 30 and buttons of 20, each gets 15.
    const int a = qMin(b, (horizontal ? w : h) / 2);

    // Start and length along the bar; the other axis always spans the whole thickness.
    int start = 0;
    int length = 0;
    switch (control) {
    case QStyle::SC_ScrollBarSubLine:
        start = 0;
        length = a;
        break;
    case QStyle::SC_ScrollBarAddLine:
        start = (horizontal ? w : h) - a;
        length = a;
        break;
    // The two page areas fill the groove on either side of the thumb. In the example above, the
    // first runs 75 pixels from 20, the thumb 50 from 95, and the second 75 from 145 up to the
    // button at 220.
    case QStyle::SC_ScrollBarSubPage:
        start = b;
        length = p - b;
        break;
    case QStyle::SC_ScrollBarSlider:
        start = p;
        length = t;
        break;
    case QStyle::SC_ScrollBarAddPage:
        start = p + t;
        length = g + b - p - t;
        break;
    case QStyle::SC_ScrollBarGroove:
        start = b;
        length = (horizontal ? w : h) - 2 * b;
        break;
    default:
        return QRect();
    }
    return horizontal ? QRect(start, 0, length, h) : QRect(0, start, w, length);
}

QStyle::SubControl KScrollBar::hitTestComplexControl(const QPoint &point) const
{
    // The first match wins. Controls with no rectangle here, such as First and Last, and page
    // areas of zero length give invalid rectangles and are passed over.
    static const QStyle::SubControl order[]
        = { QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
              QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast,
              QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarGroove };
    for (QStyle::SubControl control : order) {
        const QRect r = subControlRect(control);
        if (r.isValid() && r.contains(point))
            return control;
    }
    return QStyle::SC_None;
}

void KScrollBar::resetLayout()
{
    // Each part is compared with its target first, so a relayout that changes nothing sets no
    // geometry.
    const QRectF addLine = subControlRect(QStyle::SC_ScrollBarAddLine);
    if (m_lineAdd->geometry() != addLine)
        m_lineAdd->setGeometry(addLine);
    const QRectF subLine = subControlRect(QStyle::SC_ScrollBarSubLine);
    if (m_lineSub->geometry() != subLine)
        m_lineSub->setGeometry(subLine);
    updateSliderPosition();
    if (m_background->geometry() != rect())
        m_background->setGeometry(rect());
}

void KScrollBar::updateSliderPosition()
{
    const QRect thumb = subControlRect(QStyle::SC_ScrollBarSlider);
    // The icon is placed along with the thumb, so an unchanged thumb leaves it alone as well.
    if (m_slider->geometry() == QRectF(thumb))
        return;
    m_slider->setGeometry(thumb);
    const QSize iconSize = m_icon->actualSize(thumb.size(), KIcon::Normal, KIcon::Off);
    const QPoint centre = thumb.center();
    const QPointF topLeft(
        centre.x() - iconSize.width() * 0.5, centre.y() - iconSize.height() * 0.5);
    m_icon->setGeometry(QRectF(topLeft + m_thumbIconOffset, QSizeF(iconSize)));
}

QSizeF KScrollBar::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    if (which != Qt::MinimumSize && which != Qt::PreferredSize)
        return KWidget::sizeHint(which, constraint);
    // The least length holds both buttons and the shortest thumb; the thickness goes across.
    // Maximum and other hints are left to the base class.
    const int thickness = truncated(m_frameThickness);
    const int length = truncated(2 * m_buttonHeight + m_sliderMinimumHeight);
    return m_orientation == Qt::Vertical ? QSizeF(thickness, length) : QSizeF(length, thickness);
}

void KScrollBar::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    resetLayout();
}

// --- Actions

void KScrollBar::performSubControlAction(QStyle::SubControl control)
{
    switch (control) {
    case QStyle::SC_ScrollBarAddLine:
        setValue(m_value + m_singleStep);
        break;
    case QStyle::SC_ScrollBarSubLine:
        setValue(m_value - m_singleStep);
        break;
    case QStyle::SC_ScrollBarAddPage: {
        qreal target = m_value + m_pageStep;
        // A held press pages toward the pressed point and stops there. From 0 with a page of 100
        // and a target of 250 the values are 100, 200 and then 250. Clearing m_pressedControl
        // makes later timer ticks fall into the default case, which leaves the value unchanged.
        if (!(target <= m_pageTarget)) {
            target = m_pageTarget;
            m_pressedControl = QStyle::SC_None;
        }
        setValue(target);
        break;
    }
    case QStyle::SC_ScrollBarSubPage: {
        const qreal target = m_value - m_pageStep;
        // The whole step is taken, also past the target.
        if (target < m_pageTarget)
            m_pressedControl = QStyle::SC_None;
        setValue(target);
        break;
    }
    case QStyle::SC_ScrollBarSlider:
        // mouseMoveEvent computes from this starting value, so it must be recorded before the
        // first move.
        m_dragStartValue = m_value;
        m_dragArmed = true;
        break;
    default:
        m_dragStartValue = -1;
        m_dragArmed = false;
        break;
    }
}

void KScrollBar::on_linebutton_clicked()
{
    if (sender() == m_lineAdd)
        setValue(m_value + m_singleStep);
    else
        setValue(m_value - m_singleStep);
}

void KScrollBar::on_value_changed(qreal)
{
    updateSliderPosition();
}

void KScrollBar::handleMouseWheelEvent(QGraphicsSceneWheelEvent *event)
{
    wheelEvent(event);
}

// --- Events

void KScrollBar::timerEvent(QTimerEvent *event)
{
    // The repeat interval has to be shorter than the delay: each firing here restarts the repeat
    // timer, and a longer interval would be put off again before it ran out.
    if (event->timerId() == m_repeatDelayTimer.timerId()) {
        // The delay timer keeps running and restarts the repetition at each firing.
        m_repeatTimer.start(m_repeatInterval, this);
    } else if (event->timerId() == m_repeatTimer.timerId()) {
        performSubControlAction(QStyle::SubControl(m_pressedControl));
    } else {
        KWidget::timerEvent(event);
    }
}

void KScrollBar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF pos = event->pos();
    const QStyle::SubControl hit = hitTestComplexControl(pixelAt(pos));
    m_pressedControl = hit;
    if (isPageArea(hit)) {
        // Turns the pressed pixel into the value at which the thumb would start there;
        // performSubControlAction pages toward it. This has to come before the action, which reads
        // the target at once.
        const qreal along = m_orientation == Qt::Horizontal ? pos.x() : pos.y();
        const int offset = truncated(along) - truncated(m_buttonHeight);
        const int span = grooveLength() - sliderPixels();
        m_pageTarget = sliderValueFromPosition(
            truncated(m_minimum), truncated(m_maximum), offset, span, false);
    }
    performSubControlAction(hit);
    // Tests hit and not m_pressedControl, which the action may just have cleared. The thumb starts
    // no timer because mouseMoveEvent refuses to drag while one is active.
    if (hit != QStyle::SC_ScrollBarSlider && !m_repeatDelayTimer.isActive()
        && !m_repeatTimer.isActive())
        m_repeatDelayTimer.start(m_repeatDelay, this);
    if (m_pressedControl == QStyle::SC_ScrollBarSlider)
        m_slider->setDown();
    event->accept();
}

void KScrollBar::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_dragArmed || m_repeatDelayTimer.isActive() || m_repeatTimer.isActive())
        return;
    const QRect groove = subControlRect(QStyle::SC_ScrollBarGroove);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int grooveLength = horizontal ? groove.width() : groove.height();
    // No groove to map pixels onto: the thumb stays where it is.
    if (grooveLength <= 0)
        return;
    const QPointF moved = event->pos() - event->buttonDownPos(Qt::LeftButton);
    const qreal along = horizontal ? moved.x() : moved.y();
    // Measured from the press and not from the last move, so rounding does not add up, and after
    // overshooting an end the thumb meets the pointer again on the way back. With a page of 100, a
    // range of 300 and a groove of 200, one pixel is worth 400 / 200 = 2.
    setValue(m_dragStartValue + along * (m_pageStep + m_maximum - m_minimum) / grooveLength);
}

void KScrollBar::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    // Both timers must stop here, since nothing else ends the repetition; a page step that reaches
    // its target just makes the ticks idle.
    m_repeatDelayTimer.stop();
    m_repeatTimer.stop();
    if (m_pressedControl == QStyle::SC_ScrollBarSlider)
        m_slider->setNormal();
    m_pressedControl = QStyle::SC_None;
}

void KScrollBar::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    // A delta of 120 changes the value by m_deltaFactor, and smaller deltas by their share: 60
    // with a factor of 40 gives 20. A positive delta lowers the value.
    setValue(m_value - event->delta() * m_deltaFactor / 120.0);
}

void KScrollBar::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hoveredControl = hitTestComplexControl(pixelAt(event->pos()));
    if (m_hoveredControl == QStyle::SC_ScrollBarSlider)
        m_slider->setHover();
    displayFullOnHover(true);
}

void KScrollBar::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    m_hoveredControl = hitTestComplexControl(pixelAt(event->pos()));
}

void KScrollBar::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    // Goes by the control recorded at the last enter or move, because a leaving pointer is no
    // longer over any part.
    if (m_hoveredControl == QStyle::SC_ScrollBarSlider)
        m_slider->setNormal();
    m_hoveredControl = QStyle::SC_None;
    displayFullOnHover(false);
}

void KScrollBar::displayFullOnHover(bool show)
{
    // With the option off, the parts keep whatever visibility they have. With it on, the
    // background and line buttons come and go while the thumb and its icon remain.
    if (!m_showFullOnHover)
        return;
    m_background->setVisible(show);
    m_lineAdd->setVisible(show);
    m_lineSub->setVisible(show);
}

// QGraphicsItem's own key handlers ignore the event, which passes it on to the parent item. These
// empty ones leave it accepted, so keys end here without moving the value.
void KScrollBar::keyPressEvent(QKeyEvent *) { }

void KScrollBar::keyReleaseEvent(QKeyEvent *) { }
