/*
 * Lets the user pick a colour by hue, saturation and lightness. A large field maps hue to x and
 * lightness to y, and a strip below it maps saturation to x. The field's image depends on the
 * saturation and the strip's on hue and lightness, so a change in one part rebuilds the image of
 * the other. Mouse picks store the values and emit colorChanged(); setColor() stores them without
 * a signal.
 */
#include "kcolortable.h"
#include "kcolortable_p.h"

#include "kcolormath.h"
#include "ktheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneMouseEvent>

namespace {

// The strip's height and the gap above it.
const int stripHeight = 15;
const int gap = 5;

} // namespace

void KColorTablePrivate::rebuildHueLightImage()
{
    Q_Q(KColorTable);
    hueLightImage
        = createHueLightImage(int(q->width()), int(q->height() - stripHeight - gap), saturation);
}

void KColorTablePrivate::rebuildSaturationImage()
{
    Q_Q(KColorTable);
    saturationImage = createSaturationImage(int(q->width()), stripHeight, hue, lightness);
}

KColorTable::KColorTable(QGraphicsItem *parent)
    : KWidget(*new KColorTablePrivate, parent)
{
    Q_D(KColorTable);
    d->selector = KTheme::getImage(QStringLiteral(":/image/theme/colorselect.png"));
    // A press picks a colour; it never drags a popup window.
    setDragPolicy(KWidget::Nothing);
    setAcceptedMouseButtons(Qt::LeftButton);
}

KColorTable::~KColorTable() = default;

// Computed from the three stored values on each call and fully opaque; the alpha of a colour given
// to setColor() is not kept.
QColor KColorTable::color() const
{
    Q_D(const KColorTable);
    quint32 packed = 0;
    hslToRgb(d->hue, d->saturation, d->lightness, 255, &packed);
    return QColor::fromRgb(QRgb(packed));
}

void KColorTable::setColor(const QColor &color)
{
    Q_D(KColorTable);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    rgbToHsl(color.rgb(), &hue, &saturation, &lightness);
    // Before the first resize there are no images to refresh; the values are just stored, and
    // resizeEvent() builds the images from them.
    if (d->hueLightImage.isNull() || d->saturationImage.isNull()) {
        d->hue = hue;
        d->saturation = saturation;
        d->lightness = lightness;
        return;
    }
    // Rebuilds just the image that the changed value affects. A stored zero matches nothing but
    // zero here, which costs at most an extra rebuild.
    if (!qFuzzyCompare(hue, d->hue) || !qFuzzyCompare(lightness, d->lightness)) {
        d->hue = hue;
        d->lightness = lightness;
        d->rebuildSaturationImage();
    }
    if (!qFuzzyCompare(saturation, d->saturation)) {
        d->saturation = saturation;
        d->rebuildHueLightImage();
    }
    update();
}

float KColorTable::hue() const
{
    Q_D(const KColorTable);
    return d->hue;
}

float KColorTable::saturation() const
{
    Q_D(const KColorTable);
    return d->saturation;
}

float KColorTable::lightness() const
{
    Q_D(const KColorTable);
    return d->lightness;
}

// From this call on each pick also becomes the theme colour. Repeated calls keep a single
// connection.
void KColorTable::connectToTheme()
{
    connect(this, &KColorTable::colorChanged, this, &KColorTable::on_colorChanged,
        Qt::UniqueConnection);
}

void KColorTable::on_colorChanged(QColor clr)
{
    KTheme::setThemeColor(clr);
}

// With a height of 200 the field covers 0 to 180, the gap 180 to 185 and the strip 185 to 200.
QRectF KColorTable::hueLightRect() const
{
    return QRectF(0, 0, width(), height() - stripHeight - gap);
}

QRectF KColorTable::satuationRect() const
{
    return QRectF(0, height() - stripHeight, width(), stripHeight);
}

void KColorTable::resizeEvent(QGraphicsSceneResizeEvent *)
{
    Q_D(KColorTable);
    // A missing image has size 0, so the first real size builds both. The strip has a fixed
    // height, so a change of height alone rebuilds only the field.
    if (width() != d->hueLightImage.width()
        || height() != d->hueLightImage.height() + stripHeight + gap)
        d->rebuildHueLightImage();
    if (width() != d->saturationImage.width() || d->saturationImage.height() != stripHeight)
        d->rebuildSaturationImage();
}

void KColorTable::drawSelector(QPainter *painter, QPointF centre)
{
    Q_D(KColorTable);
    const int halfWidth = d->selector.width() / 2;
    const int halfHeight = d->selector.height() / 2;
    painter->drawImage(
        QPoint(int(centre.x() - halfWidth), int(centre.y() - halfHeight)), d->selector);
}

void KColorTable::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KColorTable);
    painter->save();
    const QRectF field = hueLightRect();
    // The clip cuts off a marker near the edge, so that it does not reach into the gap or the
    // strip.
    painter->setClipRect(field, Qt::ReplaceClip);
    painter->drawImage(field, d->hueLightImage);
    // In a field 180 wide and 180 high, hue 90 and lightness 50 put the marker at (45, 90).
    drawSelector(painter, QPointF(width() * d->hue / 360, field.height() * d->lightness / 100));

    const QRectF strip = satuationRect();
    painter->setClipRect(strip, Qt::ReplaceClip);
    painter->drawImage(strip, d->saturationImage);
    drawSelector(painter, QPointF(width() * d->saturation / 100, height() - 7));
    painter->restore();
}

// The inverse of the marker positions in paint(): x = 45 in a field 180 wide gives hue 90. A point
// in the gap or outside the item changes nothing and emits nothing, so a drag that leaves both
// areas keeps the last colour.
void KColorTable::pick(QPointF pos)
{
    Q_D(KColorTable);
    const QRectF field = hueLightRect();
    const QRectF strip = satuationRect();
    if (field.contains(pos)) {
        d->hue = float(pos.x() / field.width() * 360);
        d->lightness = float(pos.y() / field.height() * 100);
        update(field);
        d->rebuildSaturationImage();
    } else if (strip.contains(pos)) {
        d->saturation = float(pos.x() / strip.width() * 100);
        update(strip);
        d->rebuildHueLightImage();
    } else {
        return;
    }
    Q_EMIT colorChanged(color());
}

void KColorTable::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    pick(event->pos());
}

void KColorTable::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    pick(event->pos());
}
