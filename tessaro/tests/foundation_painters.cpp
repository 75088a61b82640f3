/*
 * Tests the KUtility functions that draw a pixmap into a rectangle by placing, tiling, stretching
 * or cutting it into pieces. One table lists the painters with probe pixels; the pixel test paints
 * each on a small canvas and looks up which source pixel landed at each probe, and the robustness
 * test runs the same table with null or tiny input. Where the number or exact rectangles of the
 * draws matter, a RecordingDevice takes the place of the canvas and its recorded calls are
 * checked.
 */
#include "foundation_support.h"
#include "paint_support.h"

#include <tessaro/kutility.h>

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <functional>

namespace {

using Painter = std::function<void(QPainter *, QRectF &, const QPixmap &)>;

// Every pixel of the 5 x 5 source has a colour of its own, so a pixel of the canvas tells
// which source pixel was drawn there.
QRgb sourceColour(int x, int y)
{
    // Pixel (2, 3) becomes (110, 150, 200). From coordinate 6 on the value passes 255 and is cut
    // to a byte, so colours can repeat in large pixmaps; those are used here only for the
    // rectangles they produce.
    return qRgb(30 + 40 * x, 30 + 40 * y, 200);
}

QPixmap sourcePixmap(int w = 5, int h = 5)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the loops must write each pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, sourceColour(x, y));
    return QPixmap::fromImage(image);
}

// Source colours have blue 200, so none of them can be mistaken for this black.
constexpr QRgb background = 0xff000000;

QImage paintOnCanvas(const Painter &paint, QRectF target, const QPixmap &pixmap)
{
    // Larger than the 41 x 31 target at (10, 5), so that drawing past its right or bottom edge
    // lands on the canvas and can be probed.
    QImage canvas(70, 50, QImage::Format_ARGB32);
    canvas.fill(background);
    QPainter painter(&canvas);
    paint(&painter, target, pixmap);
    // Painting is finished before the image is handed back.
    painter.end();
    return canvas;
}

// One canvas pixel to look at, with the source pixel that should have been drawn there.
struct Probe {
    int x, y;
    int sx, sy; // the source pixel expected there; -1 for untouched
};

// The name appears only in failure messages; paint is called through the common three-argument
// form.
struct PainterCase {
    const char *name;
    Painter paint;
    std::vector<Probe> probes;
};

// Fits the painters that take a smoothing flag to the common signature. The flag is fixed to false
// because smooth scaling would blend neighbouring source pixels, and the probes compare exact
// colours.
Painter smoothless(void (*paint)(QPainter *, QRectF &, const QPixmap &, bool))
{
    return [paint](QPainter *p, QRectF &r, const QPixmap &pm) { paint(p, r, pm, false); };
}

// The target is (10, 5) 41 x 31: centring a 5 x 5 pixmap lands on whole pixels, and the cuts
// of the odd-sized pixmap are at 2 (left/top part 2 pixels, right/bottom part 3).
const std::vector<PainterCase> &painterCases()
{
    // Built on the first call and kept, so the returned reference stays valid. Probes usually take
    // the first and last pixel of a piece and one just outside it. For the single placements,
    // right-aligned x is 10 + 41 - 5 = 46, bottom-aligned y is 5 + 31 - 5 = 31, and the centred
    // position is 10 + 18 = 28 across and 5 + 13 = 18 down. Nine tiles reach x 10 + 45 - 1 = 54
    // and seven reach y 5 + 35 - 1 = 39, beyond the target.
    static const std::vector<PainterCase> cases = {
        { "OneTopLeft", KUtility::drawOneTopLeft,
            { { 10, 5, 0, 0 }, { 14, 9, 4, 4 }, { 15, 5, -1, -1 }, { 10, 10, -1, -1 } } },
        { "OneTopRight", KUtility::drawOneTopRight,
            { { 46, 5, 0, 0 }, { 50, 9, 4, 4 }, { 45, 5, -1, -1 } } },
        { "OneBotLeft", KUtility::drawOneBotLeft,
            { { 10, 31, 0, 0 }, { 14, 35, 4, 4 }, { 10, 30, -1, -1 } } },
        { "OneBotRight", KUtility::drawOneBotRight,
            { { 46, 31, 0, 0 }, { 50, 35, 4, 4 }, { 45, 35, -1, -1 } } },
        { "OneHCenter", KUtility::drawOneHCenter,
            { { 28, 5, 0, 0 }, { 32, 9, 4, 4 }, { 27, 5, -1, -1 } } },
        { "OneVCenter", KUtility::drawOneVCenter,
            { { 10, 18, 0, 0 }, { 14, 22, 4, 4 }, { 10, 17, -1, -1 } } },
        { "OneHVCenter", KUtility::drawOneHVCenter,
            { { 28, 18, 0, 0 }, { 32, 22, 4, 4 }, { 27, 18, -1, -1 } } },
        // 41 / 5 + 1 = 9 copies across, 31 / 5 + 1 = 7 down; the last one is not cut.
        { "TileH", KUtility::drawTileH,
            { { 10, 5, 0, 0 }, { 27, 7, 2, 2 }, { 54, 9, 4, 4 }, { 55, 5, -1, -1 },
                { 10, 10, -1, -1 } } },
        { "TileV", KUtility::drawTileV,
            { { 10, 5, 0, 0 }, { 12, 22, 2, 2 }, { 14, 39, 4, 4 }, { 10, 40, -1, -1 },
                { 15, 5, -1, -1 } } },
        { "TileHV", KUtility::drawTileHV,
            { { 10, 5, 0, 0 }, { 27, 22, 2, 2 }, { 54, 39, 4, 4 }, { 55, 39, -1, -1 },
                { 54, 40, -1, -1 } } },
        { "StretchH", smoothless(KUtility::drawStretchH),
            { { 10, 5, 0, 0 }, { 30, 7, 2, 2 }, { 50, 9, 4, 4 }, { 51, 5, -1, -1 },
                { 10, 10, -1, -1 } } },
        { "StretchV", smoothless(KUtility::drawStretchV),
            { { 10, 5, 0, 0 }, { 12, 20, 2, 2 }, { 14, 35, 4, 4 }, { 15, 5, -1, -1 },
                { 10, 36, -1, -1 } } },
        { "StretchHV", smoothless(KUtility::drawStretchHV),
            { { 10, 5, 0, 0 }, { 30, 20, 2, 2 }, { 50, 35, 4, 4 }, { 51, 35, -1, -1 } } },
        // Centre at x 28..32, outer columns stretched to 10..27 and 33..50.
        { "StretchHTwo", smoothless(KUtility::drawStretchHTwo),
            { { 10, 7, 0, 2 }, { 27, 7, 0, 2 }, { 28, 5, 0, 0 }, { 32, 9, 4, 4 }, { 33, 7, 4, 2 },
                { 50, 7, 4, 2 }, { 51, 7, -1, -1 }, { 20, 10, -1, -1 } } },
        { "StretchVTwo", smoothless(KUtility::drawStretchVTwo),
            { { 12, 5, 2, 0 }, { 12, 17, 2, 0 }, { 10, 18, 0, 0 }, { 14, 22, 4, 4 },
                { 12, 23, 2, 4 }, { 12, 35, 2, 4 }, { 12, 36, -1, -1 }, { 15, 20, -1, -1 } } },
        // Halves of 2 and 3 pixels at the ends, the column (row) at the cut between them.
        { "StretchHMiddle", smoothless(KUtility::drawStretchHMiddle),
            { { 10, 5, 0, 0 }, { 11, 9, 1, 4 }, { 12, 5, 2, 0 }, { 47, 9, 2, 4 }, { 48, 5, 2, 0 },
                { 50, 9, 4, 4 }, { 51, 5, -1, -1 }, { 30, 10, -1, -1 } } },
        { "StretchVMiddle", smoothless(KUtility::drawStretchVMiddle),
            { { 10, 5, 0, 0 }, { 14, 6, 4, 1 }, { 12, 7, 2, 2 }, { 12, 32, 2, 2 }, { 14, 33, 4, 2 },
                { 14, 35, 4, 4 }, { 12, 36, -1, -1 }, { 15, 20, -1, -1 } } },
        { "GridFour", KUtility::drawGridFour,
            { { 10, 5, 0, 0 }, { 11, 6, 1, 1 }, { 12, 5, 2, 0 }, { 47, 6, 2, 1 }, { 48, 5, 2, 0 },
                { 50, 6, 4, 1 }, { 10, 7, 0, 2 }, { 11, 32, 1, 2 }, { 30, 20, 2, 2 },
                { 50, 20, 4, 2 }, { 10, 33, 0, 2 }, { 11, 35, 1, 4 }, { 30, 35, 2, 4 },
                { 50, 35, 4, 4 }, { 51, 20, -1, -1 }, { 30, 36, -1, -1 } } },
        { "GridFrameFour", KUtility::drawGridFrameFour,
            { { 10, 5, 0, 0 }, { 12, 5, 2, 0 }, { 50, 6, 4, 1 }, { 10, 7, 0, 2 },
                { 30, 20, -1, -1 }, { 12, 7, -1, -1 }, { 47, 32, -1, -1 }, { 50, 20, 4, 2 },
                { 30, 35, 2, 4 }, { 50, 35, 4, 4 } } },
        // Thirds onto thirds: source margins 1, target margins 13 across and 10 down.
        { "GridNine", KUtility::drawGridNine,
            { { 10, 5, 0, 0 }, { 22, 14, 0, 0 }, { 30, 20, 2, 2 }, { 38, 26, 4, 4 },
                { 50, 35, 4, 4 }, { 51, 35, -1, -1 }, { 30, 36, -1, -1 } } },
    };
    return cases;
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override { foundationApp(); }
};

TEST_F(PainterTest, EveryFrameTypePutsTheExpectedPixelsAtItsPieces)
{
    const QPixmap pixmap = sourcePixmap();
    for (const PainterCase &c : painterCases()) {
        QRectF target(10, 5, 41, 31);
        const QImage canvas = paintOnCanvas(c.paint, target, pixmap);
        EXPECT_EQ(target, QRectF(10, 5, 41, 31)) << c.name; // never modified
        for (const Probe &p : c.probes) {
            // A negative sx alone marks a pixel that must still show the background.
            const QRgb expected = p.sx < 0 ? background : sourceColour(p.sx, p.sy);
            EXPECT_EQ(canvas.pixel(p.x, p.y), expected)
                << c.name << " at (" << p.x << ", " << p.y << ") expected source (" << p.sx << ", "
                << p.sy << ")";
        }
    }
}

TEST_F(PainterTest, NullPixmapsAndTinyTargetsDrawNothingAndNeverFail)
{
    // The picture of a canvas nobody painted on; image equality compares the contents, so one
    // stray pixel would fail.
    QImage empty(70, 50, QImage::Format_ARGB32);
    empty.fill(background);
    for (const PainterCase &c : painterCases()) {
        // A normal, an empty and a negative target, each with a null pixmap, which must leave the
        // canvas as it was.
        for (const QRectF &target :
            { QRectF(10, 5, 41, 31), QRectF(10, 5, 0, 0), QRectF(10, 5, -8, -8) })
            EXPECT_EQ(paintOnCanvas(c.paint, target, QPixmap()), empty) << c.name;
        // A null painter is tolerated as well.
        QRectF target(0, 0, 10, 10);
        c.paint(nullptr, target, sourcePixmap());
        // One-pixel pixmaps cut into empty halves.
        paintOnCanvas(c.paint, QRectF(10, 5, 41, 31), sourcePixmap(1, 1));
        // A 2 x 2 pixmap does not fit a one-pixel target. The image is thrown away: this call and
        // the two before it only have to return.
        paintOnCanvas(c.paint, QRectF(10, 5, 1, 1), sourcePixmap(2, 2));
    }
}

TEST_F(PainterTest, TilingAOnePixelPixmapOverALargeAreaIsOneDraw)
{
    const QPixmap dot = sourcePixmap(1, 1);
    const Painter tilers[] = { KUtility::drawTileH, KUtility::drawTileV, KUtility::drawTileHV };
    // The lengths follow the rule of whole copies plus one: 50000 / 1 + 1 = 50001 across and 40000
    // / 1 + 1 = 40001 down. The one-way tilers stay one pixel thick in the other direction. The
    // entries are in the same order as the tilers.
    const QRectF covered[]
        = { QRectF(0, 0, 50001, 1), QRectF(0, 0, 1, 40001), QRectF(0, 0, 50001, 40001) };
    for (int i = 0; i < 3; ++i) {
        // A new device for each tiler, so that the counts below belong to one call.
        RecordingDevice device;
        QPainter painter(&device);
        QRectF target(0, 0, 50000, 40000);
        tilers[i](&painter, target, dot);
        painter.end();
        // Drawing each dot by itself would take about two billion calls for the two-way tiler; the
        // whole area must arrive as a single tiled draw, with no plain pixmap draws.
        EXPECT_TRUE(device.engine.pixmaps.isEmpty());
        ASSERT_EQ(device.engine.tiles.size(), 1);
        EXPECT_EQ(device.engine.tiles.first(), covered[i]);
    }
}

TEST_F(PainterTest, PositionsAreNotRoundedOutsideTheGridPainters)
{
    RecordingDevice device;
    QPainter painter(&device);
    QRectF target(0, 0, 25, 25);
    KUtility::drawOneHVCenter(&painter, target, sourcePixmap(10, 10));
    QRectF fractional(10.5, 0, 20.4, 10);
    KUtility::drawGridFour(&painter, fractional, sourcePixmap(4, 4));
    painter.end();
    ASSERT_FALSE(device.engine.pixmaps.isEmpty());
    // Centring gives (25 - 10) / 2 = 7.5, and the half pixel must be kept.
    EXPECT_EQ(device.engine.pixmaps.first().first, QRectF(7.5, 7.5, 10, 10));
    // The grid target is rounded first: x 11 and width 20.
    EXPECT_EQ(device.engine.pixmaps.at(1).first, QRectF(11, 0, 2, 2));
    // Record 0 belongs to the centring call, so the grid's pieces start at 1. The 4 x 4 pixmap is
    // cut at 2, which puts the right corner at 11 + 20 - 2 = 29.
    EXPECT_EQ(device.engine.pixmaps.at(3).first, QRectF(29, 0, 2, 2));
}

TEST_F(PainterTest, PiecesWithoutExtentAreSkipped)
{
    // A target narrower than the pixmap: the corners overlap, nothing is mirrored.
    RecordingDevice device;
    QPainter painter(&device);
    QRectF narrow(0, 0, 3, 30);
    // The cut at 2 leaves side pieces of 2 and 3 pixels, so the middle column would be 3 - 2 - 3 =
    // -2 wide. Three rows of two side pieces remain.
    KUtility::drawGridFour(&painter, narrow, sourcePixmap(5, 5));
    QRectF tooShort(0, 0, 30, 4);
    // The sides would be (30 - 40) / 2 = -5 wide, so only the centre piece is drawn.
    KUtility::drawStretchHTwo(&painter, tooShort, sourcePixmap(40, 4), false);
    // The halves take 20 + 20 of the 30 pixels, so the middle of -10 is dropped and two pieces are
    // drawn.
    KUtility::drawStretchHMiddle(&painter, tooShort, sourcePixmap(40, 4), false);
    painter.end();
    // Each record pairs the target rectangle with the source rectangle, and both must have a
    // positive size.
    for (const auto &[target, source] : device.engine.pixmaps) {
        EXPECT_GT(target.width(), 0);
        EXPECT_GT(target.height(), 0);
        EXPECT_GT(source.width(), 0);
        EXPECT_GT(source.height(), 0);
    }
    // Grid: corners and edges of the two sides; no top, centre or bottom fill (width -2).
    EXPECT_EQ(device.engine.pixmaps.size(), 6 + 1 + 2);
}

TEST_F(PainterTest, StretchPaintersLeaveThePainterAsTheyFoundIt)
{
    using Stretch = void (*)(QPainter *, QRectF &, const QPixmap &, bool);
    const Stretch stretches[] = { KUtility::drawStretchH, KUtility::drawStretchV,
        KUtility::drawStretchHV, KUtility::drawStretchHTwo, KUtility::drawStretchVTwo,
        KUtility::drawStretchHMiddle, KUtility::drawStretchVMiddle };
    // Left unfilled, because only the painter's hint is examined and not the pixels.
    QImage canvas(40, 40, QImage::Format_ARGB32);
    const QPixmap pixmap = sourcePixmap();
    for (Stretch stretch : stretches) {
        // All four pairs of earlier and requested hint are tried. A painter that set the hint
        // without restoring it would fail when the two differ, and one that always switched it off
        // afterwards would fail when it was on before.
        for (bool before : { false, true }) {
            for (bool smooth : { false, true }) {
                // A new painter for each pair, so a hint left behind by one call cannot affect the
                // next.
                QPainter painter(&canvas);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, before);
                QRectF target(0, 0, 30, 30);
                stretch(&painter, target, pixmap, smooth);
                EXPECT_EQ(painter.testRenderHint(QPainter::SmoothPixmapTransform), before);
            }
        }
    }
}

} // namespace
