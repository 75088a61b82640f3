/*
 * Paints a frame whose look follows an index into a list of images or of outline colours. A string
 * with entries joined by "|" is split by updateTheme() into one of the two lists; the mouse and
 * hover handlers then choose an entry through setFrameIndex(), and paint() picks the drawing
 * routine from the frame type. Indexes 0 to 3 stand for the unchecked states and 4 to 7 for the
 * checked ones. An image path takes precedence over a colour string.
 */
#include "kframeitem.h"
#include "kframeitem_p.h"

#include "ktheme.h"
#include "kutility.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <array>

namespace {

using ImagePainter = void (*)(QPainter *, QRectF &, const QPixmap &, bool smooth);

// One painter per image frame type, in the order of KFrameItem::FrameType.
const std::array<ImagePainter, KFrameItem::BitmapEnd> &imagePainters()
{
    // Entries are found by position, so a new image type needs its painter at the same place. A
    // list too short would still compile and leave null pointers at the end. The lambdas drop the
    // smooth flag for helpers that are called without it.
    static const std::array<ImagePainter, KFrameItem::BitmapEnd> painters = {
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneTopLeft(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneTopRight(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneBotLeft(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneBotRight(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneHCenter(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneVCenter(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawOneHVCenter(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawTileH(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawTileV(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawTileHV(p, r, m); },
        &KUtility::drawStretchH,
        &KUtility::drawStretchV,
        &KUtility::drawStretchVTwo,
        &KUtility::drawStretchVMiddle,
        &KUtility::drawStretchHV,
        &KUtility::drawStretchHTwo,
        &KUtility::drawStretchHMiddle,
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawGridFour(p, r, m); },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) {
            KUtility::drawGridFrameFour(p, r, m);
        },
        [](QPainter *p, QRectF &r, const QPixmap &m, bool) { KUtility::drawGridNine(p, r, m); },
    };
    return painters;
}

// Corner radius of the rounded colour types, from RoundRect on.
qreal roundRadius(int frameType)
{
    // Needs the rounded types to follow one another in the enum: RoundRect gives 3, the next one
    // 4.
    return 3 + (frameType - KFrameItem::RoundRect);
}

// "r,g,b[,a]"; an entry with fewer than three fields gives an invalid colour.
QColor parseColorEntry(const QString &entry)
{
    const QStringList fields = entry.split(QLatin1Char(','));
    if (fields.size() < 3)
        return QColor();
    // Without a fourth field the colour is opaque. Text that is no number counts as 0, so "x,0,0"
    // is black, while a value above 255 makes setRgb() leave the colour invalid.
    const int alpha = fields.size() > 3 ? fields.at(3).toInt() : 255;
    QColor color;
    color.setRgb(fields.at(0).toInt(), fields.at(1).toInt(), fields.at(2).toInt(), alpha);
    return color;
}

} // namespace

QStringList splitStateList(const QString &list)
{
    return list.split(QLatin1Char('|'));
}

QString expandToggleStateList(const QString &list)
{
    // For each of the eight states, the given entry it shows.
    static const int fromTwo[8] = { 0, 0, 0, 0, 1, 1, 1, 1 };
    // The first four states are the unchecked ones. Three entries a, b, c become a|b|b|a|c|c|c|c,
    // so the checked states share c.
    static const int fromThree[8] = { 0, 1, 1, 0, 2, 2, 2, 2 };
    static const int fromSix[8] = { 0, 1, 2, 2, 3, 4, 5, 5 };
    const QStringList entries = splitStateList(list);
    const int *pick = nullptr;
    switch (entries.size()) {
    case 2:
        pick = fromTwo;
        break;
    case 3:
        pick = fromThree;
        break;
    case 6:
        pick = fromSix;
        break;
    default:
        return list;
    }
    QStringList states;
    for (int i = 0; i < 8; ++i)
        states.append(entries.at(pick[i]));
    return states.join(QLatin1Char('|'));
}

QByteArray KFrameItemPrivate::checkedPropertyName() const
{
    Q_Q(const KFrameItem);
    // The digits are the address of the KFrameItem. A reader must start from the same pointer
    // type, as a pointer to a second base class can hold another address.
    return QStringLiteral("KFrameItem%1").arg(qint64(quintptr(q))).toLatin1();
}

KFrameItem::KFrameItem(QGraphicsItem *parent)
    : KWidget(*new KFrameItemPrivate, parent)
{
    init();
}

KFrameItem::KFrameItem(const QString &imagePath, FrameType type, QGraphicsItem *parent)
    : KWidget(*new KFrameItemPrivate, parent)
{
    init();
    setImagePath(imagePath);
    setFrameType(type);
}

KFrameItem::KFrameItem(KFrameItemPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    init();
}

KFrameItem::~KFrameItem() = default;

void KFrameItem::init()
{
    setFlag(QGraphicsItem::ItemClipsToShape, true);
}

// Rebuilds the image list from the path, or else the colour list from the colour string.
void KFrameItem::updateTheme()
{
    Q_D(KFrameItem);
    if (!d->imagePath.isEmpty()) {
        d->images.clear();
        const bool themed = hasTheme();
        // An empty entry keeps its slot, so the image at position i belongs to state i.
        for (const QString &part : splitStateList(d->imagePath))
            d->images.append(KTheme::getPixmap(part, themed, true));
        update();
    } else if (!d->frameColor.isEmpty()) {
        d->colors.clear();
        const bool themed = hasTheme();
        for (const QString &part : splitStateList(d->frameColor)) {
            QColor color = parseColorEntry(part);
            // A dropped entry leaves no gap, so the colours after it move up: of "0,0,0|x|255,0,0"
            // red is at index 1.
            if (!color.isValid())
                continue;
            d->colors.append(themed ? KTheme::convertToThemeColor(color) : color);
        }
    }
}

QString KFrameItem::imagePath() const
{
    Q_D(const KFrameItem);
    return d->imagePath;
}

void KFrameItem::setImagePath(const QString &path)
{
    Q_D(KFrameItem);
    // The same path is not loaded again; a theme change gets round this by calling updateTheme()
    // itself.
    if (d->imagePath == path)
        return;
    d->imagePath = path;
    updateTheme();
}

QString KFrameItem::frameColor() const
{
    Q_D(const KFrameItem);
    return d->frameColor;
}

void KFrameItem::setFrameColor(const QString &colors)
{
    Q_D(KFrameItem);
    if (d->frameColor == colors)
        return;
    d->frameColor = colors;
    updateTheme();
}

KFrameItem::FrameType KFrameItem::frameType() const
{
    Q_D(const KFrameItem);
    return FrameType(d->frameType);
}

void KFrameItem::setFrameType(FrameType type)
{
    Q_D(KFrameItem);
    if (d->frameType == type)
        return;
    // The new type may paint from the other, shorter list. The index stays as it is, and painting
    // then falls back to the first entry.
    d->frameType = type;
    update();
}

bool KFrameItem::smooth() const
{
    Q_D(const KFrameItem);
    return d->smooth;
}

void KFrameItem::setSmooth(bool on)
{
    Q_D(KFrameItem);
    if (d->smooth == on)
        return;
    d->smooth = on;
    update();
}

int KFrameItem::framePixel() const
{
    Q_D(const KFrameItem);
    return d->penWidth;
}

void KFrameItem::setFramePixel(int width)
{
    Q_D(KFrameItem);
    d->penWidth = width;
}

bool KFrameItem::frameSwitch() const
{
    Q_D(const KFrameItem);
    return d->stateSwitch;
}

void KFrameItem::setFrameSwitch(bool on)
{
    Q_D(KFrameItem);
    d->stateSwitch = on;
}

bool KFrameItem::acceptClick() const
{
    return acceptedMouseButtons() & Qt::LeftButton;
}

void KFrameItem::setAcceptClick(bool on)
{
    // Replaces the whole button mask: turned on, the item takes the left button only; turned off,
    // presses and clicks no longer reach it.
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

bool KFrameItem::acceptHover() const
{
    return acceptHoverEvents();
}

void KFrameItem::setAcceptHover(bool on)
{
    setAcceptHoverEvents(on);
}

int KFrameItem::frameIndex() const
{
    Q_D(const KFrameItem);
    return d->index;
}

void KFrameItem::setFrameIndex(int index)
{
    Q_D(KFrameItem);
    // Out of range means the first entry, not the last. With three images the checked indexes 4 to
    // 7 all show image 0, and so does a state set before the list is filled.
    if (index < 0 || index >= d->paintedCount())
        index = 0;
    if (index == d->index)
        return;
    d->index = index;
    update();
}

void KFrameItem::setNormal()
{
    // Checked states lie four above their unchecked partners; the other state setters add the same
    // offset.
    setFrameIndex(Normal + (hasChecked() ? 4 : 0));
}

void KFrameItem::setHover()
{
    setFrameIndex(Hover + (hasChecked() ? 4 : 0));
}

void KFrameItem::setDown()
{
    setFrameIndex(Down + (hasChecked() ? 4 : 0));
}

void KFrameItem::setSelected()
{
    setFrameIndex(Selected + (hasChecked() ? 4 : 0));
}

void KFrameItem::setDisable()
{
    setFrameIndex(Disable + (hasChecked() ? 4 : 0));
}

bool KFrameItem::hasChecked() const
{
    Q_D(const KFrameItem);
    return property(d->checkedPropertyName().constData()).toBool();
}

void KFrameItem::setChecked(bool checked)
{
    Q_D(KFrameItem);
    setProperty(d->checkedPropertyName().constData(), checked);
    // Moves to the same state in the other half: checking at index 1 gives 5, unchecking at 5
    // gives 1, and repeating either changes nothing. The flag stays set even when the list is too
    // short for the new index.
    int index = d->index;
    if (index <= 3 && checked)
        index += 4;
    else if (index >= 4 && !checked)
        index -= 4;
    setFrameIndex(index);
}

KFrameItem::FrameState KFrameItem::frameState() const
{
    Q_D(const KFrameItem);
    return d->index <= StateMax ? FrameState(d->index) : Normal;
}

void KFrameItem::setFrameState(FrameState state)
{
    // The flag comes first so that later hover and press changes stay in the same half;
    // setFrameIndex() then sets the exact state.
    setChecked(state > 3);
    setFrameIndex(state);
}

void KFrameItem::setEnabled(bool enabled)
{
    Q_D(KFrameItem);
    QGraphicsItem::setEnabled(enabled);
    if (!d->stateSwitch)
        return;
    // A re-enabled item returns to the normal picture even under the pointer; the next hover move
    // brings the hover picture.
    if (enabled)
        setNormal();
    else
        setDisable();
}

void KFrameItem::setDefaultFrame(DefaultFrame frame)
{
    // Indexed by DefaultFrame, so the order must match the enum. Each list holds a normal, a hover
    // and a down image.
    static const char *const lists[] = {
        nullptr,
        ":/image/theme/roundframe_normal.png|:/image/theme/roundframe_hover.png|"
        ":/image/theme/roundframe_down.png",
        ":/image/theme/roundframe5_normal.png|:/image/theme/roundframe5_hover.png|"
        ":/image/theme/roundframe_down.png",
        ":/image/theme/roundframe2_normal.png|:/image/theme/roundframe2_hover.png|"
        ":/image/theme/roundframe_down.png",
        ":/image/theme/roundframe3_normal.png|:/image/theme/roundframe3_hover.png|"
        ":/image/theme/roundframe_down.png",
        ":/image/theme/roundframe4_normal.png|:/image/theme/roundframe4_hover.png|"
        ":/image/theme/roundframe_down.png",
        ":/image/theme/rectframe_normal.png|:/image/theme/rectframe_hover.png|"
        ":/image/theme/rectframe_down.png",
    };
    if (frame <= BadDefalut || frame > RectWhite)
        return;
    setImagePath(QString::fromLatin1(lists[frame]));
}

// The pixmap is not part of the image path, so the next reload from a path discards it.
void KFrameItem::appendPixmap(const QPixmap &pixmap)
{
    Q_D(KFrameItem);
    d->images.append(pixmap);
    update();
}

QPixmap KFrameItem::currentPixmap() const
{
    Q_D(const KFrameItem);
    if (d->images.isEmpty())
        return QPixmap();
    return d->images.value(d->index, d->images.first());
}

QSizeF KFrameItem::pixmapSize() const
{
    return currentPixmap().size();
}

int KFrameItem::frameCount() const
{
    Q_D(const KFrameItem);
    return d->images.size();
}

void KFrameItem::setFixSizeByPixmapSize()
{
    setFixSize(pixmapSize());
}

void KFrameItem::setFixWidthByPixmapWidth()
{
    setFixWidth(pixmapSize().width());
}

void KFrameItem::setFixHeightByPixmapHeight()
{
    setFixHeight(pixmapSize().height());
}

void KFrameItem::doThemeChange()
{
    if (!hasTheme())
        return;
    updateTheme();
    KWidget::doThemeChange();
}

void KFrameItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KFrameItem);
    const int type = d->frameType;
    if (type >= OneTopLeft && type < BitmapEnd) {
        if (d->images.isEmpty())
            return;
        // A local copy, because the painters take the rectangle by non-const reference and may
        // change it.
        QRectF target = rect();
        imagePainters()[type](painter, target, currentPixmap(), d->smooth);
    } else if (type == Rectangle) {
        drawOutline(painter, 0);
    } else if (type >= RoundRect && type <= RoundRect7Pixel) {
        drawOutline(painter, roundRadius(type));
    }
}

// The colour of the current state as an outline inset by the pen width; radius 0 draws a plain
// rectangle.
void KFrameItem::drawOutline(QPainter *painter, qreal radius)
{
    Q_D(KFrameItem);
    if (d->colors.isEmpty())
        return;
    const QColor color = d->colors.value(d->index, d->colors.first());
    painter->save();
    painter->setPen(QPen(QBrush(color), d->penWidth, Qt::SolidLine));
    QRect outline = rect().toRect();
    // The pen is centred on the line, so without the inset half of it would be clipped. A 100 by
    // 40 item with pen width 2 gets a 96 by 36 outline at (2, 2).
    outline.adjust(d->penWidth, d->penWidth, -d->penWidth, -d->penWidth);
    if (radius > 0)
        painter->drawRoundedRect(outline, radius, radius, Qt::AbsoluteSize);
    else
        painter->drawRect(outline);
    painter->restore();
}

// The handlers keep the events to themselves: an accepted press brings the matching release
// here wherever it happens.
void KFrameItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KFrameItem);
    if (d->stateSwitch)
        setHover();
    Q_EMIT enter();
}

void KFrameItem::hoverMoveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KFrameItem);
    // A release sets the normal state with the pointer still inside; the next move restores hover
    // here. Repeats cost no repaint, as setFrameIndex() ignores an unchanged index.
    if (d->stateSwitch)
        setHover();
}

void KFrameItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KFrameItem);
    if (d->stateSwitch)
        setNormal();
    Q_EMIT leave();
}

void KFrameItem::mousePressEvent(QGraphicsSceneMouseEvent *)
{
    Q_D(KFrameItem);
    if (d->stateSwitch)
        setDown();
    Q_EMIT pressed();
}

void KFrameItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    Q_D(KFrameItem);
    // The state changes before the signals, so a slot finds the item already back to normal, and
    // clicked() comes after released().
    if (d->stateSwitch)
        setNormal();
    Q_EMIT released();
    Q_EMIT clicked();
}
