/*
 * Draws a pixmap into a target rectangle in one of four ways: once at a corner or centre, tiled,
 * stretched as a whole, or cut into pieces so that parts keep their size while the rest grows. The
 * public functions work out positions and sizes, then pass them to the helpers in the unnamed
 * namespace. A null painter or null pixmap is turned away by canDraw() before anything is painted.
 * No state is kept between calls, and the target is only read, although it comes in as a non-const
 * reference.
 */
#include "kutility.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

// A piece with no extent is skipped: QPainter reads a zero source width or height as "to the
// pixmap's edge", and a negative target as a mirror, and neither is what a frame means.
void drawPiece(QPainter *painter, const QRectF &target, const QPixmap &pixmap, const QRectF &source)
{
    // This check also drops the middle pieces when a target is no larger than the pixmap, because
    // the callers' "target minus pixmap" extents are then zero or negative.
    if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return;
    painter->drawPixmap(target, pixmap, source);
}

// A pixmap that is not null is at least one pixel wide and high, so code that runs after this
// check may divide by its size.
bool canDraw(QPainter *painter, const QPixmap &pixmap)
{
    return painter && !pixmap.isNull();
}

// The pixmap is neither scaled nor clipped to the target, so one larger than the target hangs over
// its edges.
void drawOneAt(QPainter *painter, qreal x, qreal y, const QPixmap &pixmap)
{
    if (canDraw(painter, pixmap))
        painter->drawPixmap(QPointF(x, y), pixmap);
}

// How many whole copies cover the extent, counting one beyond it; none for empty extents.
int copiesOver(qreal extent, int size)
{
    // With 30-pixel copies an extent of 100 gives floor(4.33) = 4 copies, or 120 pixels, and an
    // exact fit of 90 also gives 4. Tiles can therefore paint past the far edge unless the painter
    // is clipped.
    const double copies = std::floor(extent / size + 1.0);
    // The cap of 16,777,216 is applied while the count is still a double, because converting a
    // double beyond the range of int is undefined.
    return copies < 1 ? 0 : int(std::min(copies, double(1 << 24)));
}

// The copies are laid as one tiled draw, which costs the same for a 1-pixel pixmap as for a
// large one, however many copies the area holds.
void drawTiles(
    QPainter *painter, const QRectF &target, const QPixmap &pixmap, int columns, int rows)
{
    if (columns < 1 || rows < 1)
        return;
    // The area is made of whole copies and starts at the target's corner: 4 by 1 copies of a 30 by
    // 10 pixmap fill 120 by 10.
    const QRectF area(
        target.topLeft(), QSizeF(qreal(columns) * pixmap.width(), qreal(rows) * pixmap.height()));
    painter->drawTiledPixmap(area, pixmap);
}

void drawStretched(QPainter *painter, const QRectF &target, const QPixmap &pixmap, bool smooth)
{
    if (!canDraw(painter, pixmap))
        return;
    // The hint belongs to the caller's painter, so its old value is saved here and put back after
    // the draw.
    const bool wasSmooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    drawPiece(painter, target, pixmap, QRectF(pixmap.rect()));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, wasSmooth);
}

// Cuts the pixmap at its middle into four corners that keep their size, and fills the gaps between
// them with strips one pixel thick, stretched from column a and row b. For a pixmap 9 wide in a
// target 100 wide, the left corners take 4 pixels, the stretched middle 91, and the right corners
// start at 95.
void drawGrid(QPainter *painter, const QRectF &target, const QPixmap &pixmap, bool interior)
{
    if (!canDraw(painter, pixmap))
        return;
    // Rounding once, before the cuts, puts the pieces on whole pixels, so neighbours share exact
    // edges and no seam shows.
    const QRect t = target.toRect();
    const int X = t.x(), Y = t.y(), RW = t.width(), RH = t.height();
    const int w = pixmap.width(), h = pixmap.height();
    const int a = w / 2, b = h / 2;
    // The right and bottom halves take the odd pixel, which keeps a + a2 equal to w and b + b2
    // equal to h.
    const int a2 = w - a, b2 = h - b;
    const auto piece = [&](QRect to, QRect from) { drawPiece(painter, to, pixmap, from); };

    piece(QRect(X, Y, a, b), QRect(0, 0, a, b));
    piece(QRect(X + a, Y, RW - w, b), QRect(a, 0, 1, b));
    piece(QRect(X + RW - a2, Y, a2, b), QRect(a, 0, a2, b));
    piece(QRect(X, Y + b, a, RH - h), QRect(0, b, a, 1));
    // The centre is the single pixel at (a, b) spread over the inside. Without it, whatever was
    // painted there before stays visible.
    if (interior)
        piece(QRect(X + a, Y + b, RW - w, RH - h), QRect(a, b, 1, 1));
    piece(QRect(X + RW - a2, Y + b, a2, RH - h), QRect(a, b, a2, 1));
    piece(QRect(X, Y + RH - b2, a, b2), QRect(0, b, a, b2));
    piece(QRect(X + a, Y + RH - b2, RW - w, b2), QRect(a, b, 1, b2));
    piece(QRect(X + RW - a2, Y + RH - b2, a2, b2), QRect(a, b, a2, b2));
}

} // namespace

void KUtility::drawOneTopLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawOneAt(painter, target.x(), target.y(), pixmap);
}

void KUtility::drawOneTopRight(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    // The position is worked out before the pixmap is checked, which is harmless because a null
    // pixmap reports a width of 0.
    drawOneAt(painter, target.x() + target.width() - pixmap.width(), target.y(), pixmap);
}

void KUtility::drawOneBotLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawOneAt(painter, target.x(), target.y() + target.height() - pixmap.height(), pixmap);
}

void KUtility::drawOneBotRight(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawOneAt(painter, target.x() + target.width() - pixmap.width(),
        target.y() + target.height() - pixmap.height(), pixmap);
}

void KUtility::drawOneHCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    // Half of the spare width goes on each side: 30 pixels in 100 start at 35. A pixmap wider than
    // the target overhangs both sides equally.
    drawOneAt(painter, target.x() + (target.width() - pixmap.width()) * 0.5, target.y(), pixmap);
}

void KUtility::drawOneVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawOneAt(painter, target.x(), target.y() + (target.height() - pixmap.height()) * 0.5, pixmap);
}

void KUtility::drawOneHVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawOneAt(painter, target.x() + (target.width() - pixmap.width()) * 0.5,
        target.y() + (target.height() - pixmap.height()) * 0.5, pixmap);
}

void KUtility::drawTileH(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    // The check has to come first, because copiesOver() divides by the pixmap's width.
    if (canDraw(painter, pixmap))
        drawTiles(painter, target, pixmap, copiesOver(target.width(), pixmap.width()), 1);
}

void KUtility::drawTileV(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    if (canDraw(painter, pixmap))
        drawTiles(painter, target, pixmap, 1, copiesOver(target.height(), pixmap.height()));
}

void KUtility::drawTileHV(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    // Each axis is counted on its own: a 100 by 50 target with a 30 by 20 pixmap gets 4 columns
    // and 3 rows.
    if (canDraw(painter, pixmap))
        drawTiles(painter, target, pixmap, copiesOver(target.width(), pixmap.width()),
            copiesOver(target.height(), pixmap.height()));
}

void KUtility::drawStretchH(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth)
{
    // Only the width follows the target. The height is the pixmap's own, whatever the target's
    // height is.
    drawStretched(
        painter, QRectF(target.x(), target.y(), target.width(), pixmap.height()), pixmap, smooth);
}

void KUtility::drawStretchV(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth)
{
    drawStretched(
        painter, QRectF(target.x(), target.y(), pixmap.width(), target.height()), pixmap, smooth);
}

void KUtility::drawStretchHV(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth)
{
    drawStretched(painter, target, pixmap, smooth);
}

// Keeps the pixmap at its own size in the centre and stretches its first and last columns
// outwards. With a target 100 wide and a pixmap 40 wide, each side is 30 and the centre covers 30
// to 70.
void KUtility::drawStretchHTwo(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool)
{
    if (!canDraw(painter, pixmap))
        return;
    const qreal x0 = target.x(), y0 = target.y(), W = target.width();
    const int w = pixmap.width(), h = pixmap.height();
    const qreal side = (W - w) * 0.5;
    drawPiece(painter, QRectF(x0 + side, y0, w, h), pixmap, QRectF(0, 0, w, h));
    drawPiece(painter, QRectF(x0, y0, side, h), pixmap, QRectF(0, 0, 1, h));
    drawPiece(painter, QRectF(x0 + (W + w) * 0.5, y0, side, h), pixmap, QRectF(w - 1, 0, 1, h));
}

void KUtility::drawStretchVTwo(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool)
{
    if (!canDraw(painter, pixmap))
        return;
    const qreal x0 = target.x(), y0 = target.y(), H = target.height();
    const int w = pixmap.width(), h = pixmap.height();
    // Negative when the target is shorter than the pixmap. The centre piece then overhangs top and
    // bottom equally, and drawPiece() skips both strips.
    const qreal side = (H - h) * 0.5;
    drawPiece(painter, QRectF(x0, y0 + side, w, h), pixmap, QRectF(0, 0, w, h));
    drawPiece(painter, QRectF(x0, y0, w, side), pixmap, QRectF(0, 0, w, 1));
    drawPiece(painter, QRectF(x0, y0 + (H + h) * 0.5, w, side), pixmap, QRectF(0, h - 1, w, 1));
}

// The reverse of drawStretchHTwo(): the two halves keep their size at the ends, and the single
// column at the cut is stretched over the gap between them.
void KUtility::drawStretchHMiddle(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool)
{
    if (!canDraw(painter, pixmap))
        return;
    const qreal x0 = target.x(), y0 = target.y(), W = target.width();
    const int w = pixmap.width(), h = pixmap.height();
    const int a = w / 2;
    drawPiece(painter, QRectF(x0, y0, a, h), pixmap, QRectF(0, 0, a, h));
    drawPiece(painter, QRectF(x0 + W - (w - a), y0, w - a, h), pixmap, QRectF(a, 0, w - a, h));
    drawPiece(painter, QRectF(x0 + a, y0, W - w, h), pixmap, QRectF(a, 0, 1, h));
}

void KUtility::drawStretchVMiddle(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool)
{
    if (!canDraw(painter, pixmap))
        return;
    const qreal x0 = target.x(), y0 = target.y(), H = target.height();
    const int w = pixmap.width(), h = pixmap.height();
    const int b = h / 2;
    drawPiece(painter, QRectF(x0, y0, w, b), pixmap, QRectF(0, 0, w, b));
    // The lower half is placed from the bottom edge and has h - b rows, so an odd row is not lost.
    drawPiece(painter, QRectF(x0, y0 + H - (h - b), w, h - b), pixmap, QRectF(0, b, w, h - b));
    drawPiece(painter, QRectF(x0, y0 + b, w, H - h), pixmap, QRectF(0, b, w, 1));
}

void KUtility::drawGridFour(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawGrid(painter, target, pixmap, true);
}

void KUtility::drawGridFrameFour(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    drawGrid(painter, target, pixmap, false);
}

// Cuts both pixmap and target into thirds, so unlike drawGrid() the corners grow with the target.
// A target 100 wide has outer columns of 33 and a centre of 34; a pixmap 30 wide supplies 10 to
// each.
void KUtility::drawGridNine(QPainter *painter, QRectF &target, const QPixmap &pixmap)
{
    if (!canDraw(painter, pixmap))
        return;
    const QRect t = target.toRect();
    if (t.width() <= 0 || t.height() <= 0)
        return;
    const int w = pixmap.width(), h = pixmap.height();
    qDrawBorderPixmap(painter, t,
        QMargins(t.width() / 3, t.height() / 3, t.width() / 3, t.height() / 3), pixmap,
        QRect(0, 0, w, h), QMargins(w / 3, h / 3, w / 3, h / 3),
        QTileRules(Qt::StretchTile, Qt::StretchTile));
}
