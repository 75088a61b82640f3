/*
 * Draws the theme's images in memory and returns them as a map from PNG file name to picture.
 * paintThemeImages passes one map through a painter per group of controls, and each painter only
 * inserts, under names of its own. The popup's mask and frame are set pixel by pixel; the other
 * painters go through picture, which prepares a transparent canvas and runs a drawing lambda on
 * it. State variants come from tables indexed normal, hover, down and disabled, so the colour and
 * name tables must keep the same order.
 */
#include "themeimages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <cmath>
#include <functional>

// One flat look in soft gray and blue: near-white faces, gray-blue borders, the default theme
// blue for what is pressed or chosen. Theming recolours every pixel but pure white and black
// toward the theme, so the pictures carry their own lightness and little else.
namespace {

// faceLooks is built from these colours, so they have to stay declared above it.
const QColor accent(0x3a, 0x6e, 0xa5);
const QColor accentLight(0x6b, 0x97, 0xc7);
const QColor glyph(0x4a, 0x5a, 0x6b);
const QColor glyphDisabled(0xa9, 0xb2, 0xbc);

// The colours of one control state. An invalid QColor handed on to box means "leave this part
// out", so a fill or border can be absent as well as coloured.
struct Look {
    QColor fill;
    QColor border;
    QColor mark;
};

// normal, hover, down, disabled
const Look faceLooks[4] = {
    { QColor(0xfb, 0xfc, 0xfd), QColor(0x9a, 0xab, 0xbd), glyph },
    { QColor(0xea, 0xf1, 0xf8), accentLight, glyph },
    { QColor(0xd3, 0xe2, 0xf1), accent, accent },
    { QColor(0xee, 0xf0, 0xf2), QColor(0xc8, 0xce, 0xd5), glyphDisabled },
};

// Indexed in step with faceLooks; these words become part of the file names, so changing one
// renames pictures. Push buttons and check boxes bring their own list, with "pressdown" in the
// third place.
const char *const stateNames[4] = { "normal", "hover", "down", "disable" };

using Paint = std::function<void(QPainter &)>;

// Runs paint on a transparent canvas with antialiasing already on. The lambda is called before
// this returns, so callers can capture loop variables by reference. Drawing happens in the
// premultiplied format, which suits QPainter's blending; the result is converted to straight
// alpha.
QImage picture(int width, int height, const Paint &paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this the undrawn parts would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Painting has to be finished before the image is read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A box whose 1-pixel border lies on whole pixels.
void box(QPainter &p, const QRect &r, qreal radius, const QColor &fill, const QColor &border)
{
    // A default-constructed QColor is invalid and switches the border off here, and the fill on
    // the next line.
    p.setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    // The half-pixel inset centres the pen inside the edge pixels: an 11 x 11 box gets an outline
    // from 0.5 to 10.5, whose stroke covers 0 to 1 and 10 to 11 exactly. Without a border the fill
    // still ends at the half pixel, so the outermost pixels come out about half covered and look
    // soft.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The box fills the whole picture; a radius of 0 gives square corners.
QImage boxImage(int w, int h, qreal radius, const QColor &fill, const QColor &border)
{
    return picture(w, h, [&](QPainter &p) { box(p, QRect(0, 0, w, h), radius, fill, border); });
}

void triangle(QPainter &p, const QPolygonF &points, const QColor &colour)
{
    // With no pen the shape ends exactly at the given points instead of growing by half a line
    // width.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(points);
}

QImage transposed(const QImage &image)
{
    // The matrix swaps x and y, so pixel (x, y) lands on (y, x) and a 15 x 14 picture becomes 14 x
    // 15. This is a mirror, not a rotation: the top left corner stays put, and a line along the
    // left edge ends up along the top.
    return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

// Inserts one picture per state, putting names[i] in place of %1 and passing make the matching
// look and its index. count must not exceed 4, the length of the tables; a count of 3 leaves out
// the disabled picture.
void addStates(QMap<QString, QImage> &out, const QString &pattern, int count,
    const std::function<QImage(const Look &, int)> &make, const char *const *names = stateNames)
{
    for (int i = 0; i < count; ++i)
        out.insert(pattern.arg(QLatin1String(names[i])), make(faceLooks[i], i));
}

// Raised or sunken translucent frame: one colour on the upper left, another on the lower right.
QImage bevelFrame(const QColor &fill, const QColor &upper, const QColor &lower)
{
    // The fill goes down first without a pen, then the same outline is stroked twice, each time
    // clipped to one half of the square. The fill reaches under the inner half of the line, so a
    // translucent line blends with it there.
    return picture(11, 11, [&](QPainter &p) {
        const QRectF r(0.5, 0.5, 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 3, 3);
        p.setBrush(Qt::NoBrush);
        // The two triangles share the diagonal from the upper right to the lower left corner,
        // which is where the colours meet. save and restore confine the clip and pen to one pass.
        for (int side = 0; side < 2; ++side) {
            p.save();
            QPolygonF half;
            if (side == 0)
                half << QPointF(0, 0) << QPointF(11, 0) << QPointF(0, 11);
            else
                half << QPointF(11, 0) << QPointF(11, 11) << QPointF(0, 11);
            p.setClipRegion(QRegion(half.toPolygon()));
            p.setPen(QPen(side == 0 ? upper : lower, 1));
            p.drawRoundedRect(r, 3, 3);
            p.restore();
        }
    });
}

void paintFrames(QMap<QString, QImage> &out)
{
    // Only the third name differs from stateNames.
    const char *const pushNames[4] = { "normal", "hover", "pressdown", "disable" };
    addStates(
        out, QStringLiteral("pushbutton_%1.png"), 4,
        [](const Look &look, int) { return boxImage(11, 11, 3, look.fill, look.border); },
        pushNames);
    // The face stays white in these three states, and only the border colour tells them apart.
    addStates(out, QStringLiteral("roundframe_%1.png"), 3,
        [](const Look &look, int) { return boxImage(11, 11, 3, Qt::white, look.border); });
    addStates(out, QStringLiteral("rectframe_%1.png"), 3,
        [](const Look &look, int) { return boxImage(9, 9, 0, Qt::white, look.border); });
    // Flat translucent, raised, sunken and transparent round frames: normal and hover.
    for (int hover = 0; hover < 2; ++hover) {
        const QString state = QLatin1String(stateNames[hover]);
        // Hover raises the opacity of both parts: the fill's alpha goes from 90 to 140 and the
        // border's from 150 to 220.
        out.insert(QStringLiteral("roundframe2_%1.png").arg(state),
            boxImage(11, 11, 3, QColor(255, 255, 255, hover ? 140 : 90),
                QColor(255, 255, 255, hover ? 220 : 150)));
        // A light upper left and a dark lower right edge make the frame look raised; roundframe4
        // below swaps them to look sunken.
        out.insert(QStringLiteral("roundframe3_%1.png").arg(state),
            bevelFrame(QColor(255, 255, 255, hover ? 120 : 70), QColor(255, 255, 255, 210),
                QColor(0x20, 0x30, 0x40, 80)));
        out.insert(QStringLiteral("roundframe4_%1.png").arg(state),
            bevelFrame(QColor(0x20, 0x30, 0x40, hover ? 45 : 25), QColor(0x20, 0x30, 0x40, 90),
                QColor(255, 255, 255, 190)));
        // In the normal state the invalid fill leaves just the outline; hover adds a faint tint
        // with alpha 90.
        out.insert(QStringLiteral("roundframe5_%1.png").arg(state),
            boxImage(11, 11, 3, hover ? QColor(0xea, 0xf1, 0xf8, 90) : QColor(),
                faceLooks[hover].border));
    }
    out.insert(
        QStringLiteral("lineedit.png"), boxImage(9, 9, 2, Qt::white, QColor(0x9a, 0xab, 0xbd)));
    out.insert(
        QStringLiteral("listbox_bk.png"), boxImage(9, 9, 0, Qt::white, QColor(0x9a, 0xab, 0xbd)));
    out.insert(QStringLiteral("menuhover.png"),
        boxImage(9, 9, 2, QColor(0xdb, 0xe7, 0xf4), QColor(0xb3, 0xcb, 0xe6)));

    // Tabs: rounded on top, open at the bottom; the chosen one carries a blue top line.
    struct Tab {
        const char *name;
        QColor fill, border;
        bool chosen;
    };
    const Tab tabs[] = {
        { "unselect", QColor(0xe9, 0xed, 0xf2), QColor(0xb5, 0xc1, 0xcd), false },
        { "hover", QColor(0xf3, 0xf7, 0xfb), accentLight, false },
        { "select", Qt::white, QColor(0x9a, 0xab, 0xbd), true },
        { "disable", QColor(0xee, 0xf0, 0xf2), QColor(0xd0, 0xd5, 0xdb), false },
    };
    for (const Tab &tab : tabs) {
        out.insert(QStringLiteral("tabframe_%1.png").arg(QLatin1String(tab.name)),
            picture(11, 11, [&](QPainter &p) {
                // The box is 16 high in a picture of 11, so its bottom border and lower corners
                // fall outside. The side lines run straight to the lower edge, which leaves the
                // tab open there.
                box(p, QRect(0, 0, 11, 16), 3, tab.fill, tab.border);
                if (tab.chosen) {
                    // Redrawing the same box in blue through a clip of two rows colours just its
                    // top, and the blue follows the rounded corners. The clip needs no reset
                    // because nothing is drawn after it.
                    p.setClipRect(QRect(0, 0, 11, 2));
                    box(p, QRect(0, 0, 11, 16), 3, accent, accent);
                }
            }));
    }

    // The combo box's drop button: no face until the mouse is over it.
    addStates(out, QStringLiteral("comboboxbutton_%1.png"), 3, [](const Look &look, int state) {
        // Both colours are invalid in the normal state, so that picture is fully transparent.
        // Hover and down get a face but no border.
        return boxImage(11, 11, 2, state == 0 ? QColor() : look.fill, QColor());
    });
    out.insert(QStringLiteral("comboboxbutton_icon.png"), picture(9, 5, [](QPainter &p) {
        triangle(p, QPolygonF({ QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 5) }), glyph);
    }));
}

void paintSliders(QMap<QString, QImage> &out)
{
    // A radius of 5 on a height of 11 rounds the ends almost to half circles. The vertical track
    // is this picture transposed, 11 x 33.
    const QImage track = boxImage(33, 11, 5, QColor(0xdf, 0xe5, 0xec), QColor(0xb8, 0xc3, 0xcf));
    out.insert(QStringLiteral("hslider_bkg.png"), track);
    out.insert(QStringLiteral("vslider_bkg.png"), transposed(track));
    out.insert(
        QStringLiteral("slider_select.png"), boxImage(9, 9, 4, QColor(0x4f, 0x86, 0xbf), accent));
    addStates(out, QStringLiteral("hsliderthumb_%1.png"), 3, [](const Look &look, int state) {
        // The normal thumb is pure white rather than the near-white of faceLooks; by the note on
        // theming above, pure white keeps its colour.
        return boxImage(9, 15, 3, state == 0 ? QColor(Qt::white) : look.fill, look.border);
    });
    addStates(out, QStringLiteral("vsliderthumb_%1.png"), 3, [](const Look &look, int state) {
        return boxImage(15, 9, 3, state == 0 ? QColor(Qt::white) : look.fill, look.border);
    });
}

void paintScrollBars(QMap<QString, QImage> &out)
{
    const QColor trackFill(0xf1, 0xf3, 0xf6);
    const QColor trackLine(0xdd, 0xe3, 0xea);
    // Vertical pictures are drawn first; the horizontal ones are their mirror images across
    // the diagonal, so an arrow pointing down becomes one pointing right.
    const auto background = [&](int w, int h) {
        // The separating line is the leftmost column, so transposing moves it to the top row of
        // the horizontal bar. The rectangles lie on whole pixels and stay sharp despite
        // antialiasing.
        return picture(w, h, [&](QPainter &p) {
            p.fillRect(QRect(0, 0, w, h), trackFill);
            p.fillRect(QRect(0, 0, 1, h), trackLine);
        });
    };
    out.insert(QStringLiteral("vscrollbar_bkg.png"), background(15, 4));
    // Transposed, 15 x 5 becomes 5 wide and 15 high.
    out.insert(QStringLiteral("hscrollbar_bkg.png"), transposed(background(15, 5)));

    // This and the next table are indexed by state: normal, hover, down. The invalid first face
    // means an arrow at rest sits directly on the track.
    const QColor arrowColours[3] = { QColor(0x7d, 0x8b, 0x99), glyph, accent };
    const QColor buttonFaces[3] = { QColor(), QColor(0xe1, 0xe8, 0xf0), QColor(0xc9, 0xd8, 0xe8) };
    for (int down = 0; down < 2; ++down) {
        // "linesub" is the arrow pointing up, or left once transposed; "lineadd" points down, or
        // right.
        const char *kind = down ? "lineadd" : "linesub";
        for (int state = 0; state < 3; ++state) {
            const QImage button = picture(15, 14, [&](QPainter &p) {
                // The button brings its own piece of track, in the same colours and with the same
                // edge line as the background picture, so the two match where they meet.
                p.fillRect(QRect(0, 0, 15, 14), trackFill);
                p.fillRect(QRect(0, 0, 1, 14), trackLine);
                if (buttonFaces[state].isValid())
                    box(p, QRect(2, 1, 12, 12), 2, buttonFaces[state], QColor());
                // The arrows mirror each other about y = 7, the middle of the 14 rows: 5.5 pairs
                // with 8.5, and 9 with 5. Both are centred on x = 8, as is the button face, which
                // spans 2 to 14.
                const QPolygonF arrow = down
                    ? QPolygonF({ QPointF(4.5, 5.5), QPointF(11.5, 5.5), QPointF(8, 9) })
                    : QPolygonF({ QPointF(4.5, 8.5), QPointF(11.5, 8.5), QPointF(8, 5) });
                triangle(p, arrow, arrowColours[state]);
            });
            const QString state_ = QLatin1String(stateNames[state]);
            out.insert(
                QStringLiteral("vscrollbar_%1_%2.png").arg(QLatin1String(kind), state_), button);
            out.insert(QStringLiteral("hscrollbar_%1_%2.png").arg(QLatin1String(kind), state_),
                transposed(button));
        }
    }

    const QColor thumbFaces[3]
        = { QColor(0xc5, 0xcd, 0xd6), QColor(0xa9, 0xb6, 0xc4), QColor(0x7f, 0x9a, 0xb6) };
    for (int state = 0; state < 3; ++state) {
        // The thumb covers x from 3 to 12 and y from 1 to 15, so a transparent margin lets the
        // track show round it, 3 pixels at the sides and 1 at the ends.
        const QImage face = picture(15, 16,
            [&](QPainter &p) { box(p, QRect(3, 1, 9, 14), 4, thumbFaces[state], QColor()); });
        const QString state_ = QLatin1String(stateNames[state]);
        out.insert(QStringLiteral("vscrollbar_thumb_%1.png").arg(state_), face);
        out.insert(QStringLiteral("hscrollbar_thumb_%1.png").arg(state_), transposed(face));
    }
    // Rows 1, 3 and 5 are filled, which gives three grip lines with an empty row around and
    // between them.
    const QImage grip = picture(5, 7, [](QPainter &p) {
        for (int y = 1; y < 7; y += 2)
            p.fillRect(QRect(0, y, 5, 1), QColor(255, 255, 255, 220));
    });
    out.insert(QStringLiteral("vscrollbar_thumbico.png"), grip);
    out.insert(QStringLiteral("hscrollbar_thumbico.png"), transposed(grip));
}

void paintChecks(QMap<QString, QImage> &out)
{
    const char *const names[4] = { "normal", "hover", "pressdown", "disable" };
    // Faces for the ticked or chosen state, in the order of names; the unchosen pictures take
    // their colours from faceLooks instead.
    const QColor chosenFaces[4]
        = { accent, QColor(0x4f, 0x86, 0xbf), QColor(0x2f, 0x5a, 0x88), QColor(0xb7, 0xc3, 0xcf) };
    for (int state = 0; state < 4; ++state) {
        const Look &look = faceLooks[state];
        const QString name = QLatin1String(names[state]);
        const QColor boxFill = state == 0 ? QColor(Qt::white) : look.fill;
        out.insert(QStringLiteral("checkbox_default_%1.png").arg(name),
            picture(15, 15,
                [&](QPainter &p) { box(p, QRect(1, 1, 13, 13), 2, boxFill, look.border); }));
        out.insert(
            QStringLiteral("checkbox_selected_%1.png").arg(name), picture(15, 15, [&](QPainter &p) {
                // Fill and border share one colour, so the ticked box reads as a solid block under
                // the white tick.
                box(p, QRect(1, 1, 13, 13), 2, chosenFaces[state], chosenFaces[state]);
                QPainterPath tick;
                tick.moveTo(4, 7.5);
                tick.lineTo(6.5, 10);
                tick.lineTo(11, 4.5);
                p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
            }));
        out.insert(
            QStringLiteral("radiobox_default_%1.png").arg(name), picture(15, 15, [&](QPainter &p) {
                p.setPen(QPen(look.border, 1));
                p.setBrush(boxFill);
                // With its one-pixel pen the ring covers 1 to 14 in both directions, the same
                // extent as the check box, so the two controls line up.
                p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
            }));
        out.insert(
            QStringLiteral("radiobox_selected_%1.png").arg(name), picture(15, 15, [&](QPainter &p) {
                p.setPen(QPen(chosenFaces[state], 1));
                p.setBrush(boxFill);
                p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
                // The pen is switched off so that the dot keeps its radius of 3.5; it shares the
                // ring's centre at 7.5.
                p.setPen(Qt::NoPen);
                p.setBrush(chosenFaces[state]);
                p.drawEllipse(QPointF(7.5, 7.5), 3.5, 3.5);
            }));
    }
}

void paintTitleBar(QMap<QString, QImage> &out)
{
    // Translucent white for hover and translucent black for down lighten or darken whatever title
    // bar lies underneath. The close button uses opaque reds instead.
    const QColor faces[3] = { QColor(), QColor(255, 255, 255, 50), QColor(0, 0, 0, 40) };
    const QColor closeFaces[3] = { QColor(), QColor(0xe0, 0x50, 0x4b), QColor(0xb8, 0x3b, 0x37) };
    const QPen line(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const auto button = [&](int width, const QColor &face, const Paint &glyphs) {
        return picture(width, 22, [&](QPainter &p) {
            if (face.isValid())
                p.fillRect(QRect(0, 0, width, 22), face);
            // The line glyphs use whole-number coordinates. With antialiasing on, a one-pixel line
            // there would straddle two rows and blur, so it is turned off before glyphs runs.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            glyphs(p);
        });
    };
    for (int state = 0; state < 3; ++state) {
        const QString name = QLatin1String(stateNames[state]);
        out.insert(QStringLiteral("framemin_%1.png").arg(name),
            button(28, faces[state], [](QPainter &p) { p.drawLine(9, 14, 18, 14); }));
        out.insert(
            QStringLiteral("framemax_%1.png").arg(name), button(28, faces[state], [](QPainter &p) {
                // An outlined rectangle reaches one pixel past its size, so this covers columns 9
                // to 18, the same width as the minimise line. The extra line in row 7 doubles the
                // top edge into a title strip.
                p.drawRect(9, 6, 9, 9);
                p.drawLine(9, 7, 18, 7);
            }));
        out.insert(QStringLiteral("framerestore_%1.png").arg(name),
            button(28, faces[state], [](QPainter &p) {
                // The rear window is an open line that starts and ends on the front window's
                // border, at (11, 8) and (16, 13). The corner hidden behind the front window is
                // therefore never drawn.
                p.drawPolyline(QPolygon({ QPoint(11, 8), QPoint(11, 5), QPoint(19, 5),
                    QPoint(19, 13), QPoint(16, 13) }));
                p.drawRect(8, 8, 8, 8);
            }));
        out.insert(QStringLiteral("frameclose_%1.png").arg(name),
            button(43, closeFaces[state], [](QPainter &p) {
                // Diagonals need smoothing, so the close glyph turns antialiasing back on and
                // replaces the pen set by button. This works because button calls glyphs last.
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(17.5, 6.5), QPointF(25.5, 14.5));
                p.drawLine(QPointF(25.5, 6.5), QPointF(17.5, 14.5));
            }));
    }

    // The message box's close button: its light body needs a dark glyph.
    out.insert(QStringLiteral("msgbox_close_normal.png"), picture(43, 22, [](QPainter &p) {
        // Same cross and same size as frameclose. It is drawn through picture directly, so
        // antialiasing is still on.
        p.setPen(QPen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17.5, 6.5), QPointF(25.5, 14.5));
        p.drawLine(QPointF(25.5, 6.5), QPointF(17.5, 14.5));
    }));

    // The program's emblem: a microphone on the theme blue.
    out.insert(QStringLiteral("titleicon.png"), picture(38, 37, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(2, 2, 34, 33), 8, 8);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(15, 7, 8, 14), 4, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock. The arc runs
        // from 200 to 340 degrees through the bottom, a cradle open at the top whose lowest point,
        // y = 24, is where the stem begins.
        p.drawArc(QRectF(12, 10, 14, 14), 200 * 16, 140 * 16);
        p.drawLine(QPointF(19, 24), QPointF(19, 28));
        p.drawLine(QPointF(15, 29), QPointF(23, 29));
    }));
}

void paintMessageIcons(QMap<QString, QImage> &out)
{
    const QPen bar(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Leaves the painter without a pen, so a caller that strokes lines afterwards has to set bar
    // first. dot does the same.
    const auto disc = [](QPainter &p, const QColor &colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(1, 1, 34, 34));
    };
    const auto dot = [](QPainter &p, QPointF centre) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 2, 2);
    };
    out.insert(QStringLiteral("messagbox_error.png"), picture(36, 36, [&](QPainter &p) {
        disc(p, QColor(0xd9, 0x53, 0x4f));
        p.setPen(bar);
        p.drawLine(QPointF(12.5, 12.5), QPointF(23.5, 23.5));
        p.drawLine(QPointF(23.5, 12.5), QPointF(12.5, 23.5));
    }));
    out.insert(QStringLiteral("messagebox_warning.png"), picture(36, 36, [&](QPainter &p) {
        // The pen has the colour of the fill: its round joins soften the triangle's corners and
        // widen it by one pixel on each side.
        p.setPen(QPen(QColor(0xf0, 0xad, 0x4e), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xf0, 0xad, 0x4e));
        p.drawPolygon(QPolygonF({ QPointF(18, 3), QPointF(34, 32), QPointF(2, 32) }));
        p.setPen(bar);
        // The round caps add 1.5 at each end, so the bar shows from 11 to 23 and clears the dot,
        // which starts at 25.
        p.drawLine(QPointF(18, 12.5), QPointF(18, 21.5));
        dot(p, QPointF(18, 27));
    }));
    out.insert(QStringLiteral("messagebox_question.png"), picture(36, 36, [&](QPainter &p) {
        disc(p, accent);
        QPainterPath hook;
        // The curve starts at the left, arches over to the right side and comes back to the middle
        // at (18, 21.5), straight above the dot.
        hook.moveTo(13, 14);
        hook.cubicTo(13, 7.5, 23, 7.5, 23, 13.5);
        hook.cubicTo(23, 18, 18, 17.5, 18, 21.5);
        p.setPen(bar);
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        dot(p, QPointF(18, 27));
    }));
    out.insert(QStringLiteral("messagebox_infomation.png"), picture(36, 36, [&](QPainter &p) {
        disc(p, accent);
        dot(p, QPointF(18, 10.5));
        // Must follow the dot, which has just switched the pen off; otherwise the line would not
        // appear.
        p.setPen(bar);
        p.drawLine(QPointF(18, 16), QPointF(18, 26));
    }));
}

void paintMenu(QMap<QString, QImage> &out)
{
    out.insert(QStringLiteral("menuarrow.png"), picture(5, 9, [](QPainter &p) {
        triangle(p, QPolygonF({ QPointF(0.5, 0.5), QPointF(4.5, 4.5), QPointF(0.5, 8.5) }), glyph);
    }));
    const auto check = [](const QColor &colour) {
        // A new painter has no brush, so the open tick is stroked and not filled.
        return picture(12, 10, [&](QPainter &p) {
            QPainterPath tick;
            tick.moveTo(1.5, 5);
            tick.lineTo(4.5, 8);
            tick.lineTo(10.5, 1.5);
            p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
        });
    };
    out.insert(QStringLiteral("menucheck.png"), check(QColor(0x2f, 0x4f, 0x70)));
    out.insert(QStringLiteral("menucheckdisable.png"), check(glyphDisabled));
    out.insert(QStringLiteral("menusperator.png"), picture(20, 5, [](QPainter &p) {
        // The line sits in the middle one of five rows and stops 2 pixels short of either end.
        p.fillRect(QRect(2, 2, 16, 1), QColor(0xd5, 0xdc, 0xe4));
    }));
}

// The popup body: opaque inside an 8-pixel transparent band, corners cut by two pixels on the
// outermost row and one on the next.
bool inBody(int x, int y, int w, int h)
{
    const int band = 8;
    // Coordinates beyond the picture also fail this test, so callers can ask about neighbours
    // without checking bounds.
    if (x < band || y < band || x >= w - band || y >= h - band)
        return false;
    // Both distances count from 0 on the body's outermost pixels. With w = 32 the body spans
    // columns 8 to 23, its top row is cut to 10 to 21 and the second to 9 to 22.
    const int fromSide = qMin(x - band, w - band - 1 - x);
    const int fromEnd = qMin(y - band, h - band - 1 - y);
    if (fromEnd == 0)
        return fromSide >= 2;
    if (fromEnd == 1)
        return fromSide >= 1;
    return true;
}

void paintPopup(QMap<QString, QImage> &out)
{
    // The body comes out 16 x 56 in opaque white, with the band and the cut corners transparent.
    QImage mask(32, 72, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (inBody(x, y, mask.width(), mask.height()))
                mask.setPixel(x, y, 0xffffffff);
    out.insert(QStringLiteral("maskimage.png"), mask);

    // A one-pixel line on the body's edge, a soft shadow fading outward, nothing inside.
    const int w = 32, h = 93;
    // Straight alpha, because setPixel stores the value as given; in a premultiplied format the
    // shadow's colour would have to be scaled by its alpha first.
    QImage frame(w, h, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    const QRgb line = qRgb(0x97, 0xa6, 0xb6);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (inBody(x, y, w, h)) {
                // A body pixel is on the edge when one of its four direct neighbours lies outside.
                // At a corner this gives (10, 8), (9, 9) and (8, 10), so the line follows the cut
                // as a staircase.
                const bool edge = !inBody(x - 1, y, w, h) || !inBody(x + 1, y, w, h)
                    || !inBody(x, y - 1, w, h) || !inBody(x, y + 1, w, h);
                if (edge)
                    frame.setPixel(x, y, line);
                continue;
            }
            // Distance to the body's bounding rectangle, 0 within its span. With w = 32 both x = 4
            // and x = 27 give 4. The cut corner pixels get 0 on both axes and so the strongest
            // shadow.
            const double dx = qMax(0, qMax(8 - x, x - (w - 9)));
            const double dy = qMax(0, qMax(8 - y, y - (h - 9)));
            const double distance = std::sqrt(dx * dx + dy * dy);
            // Combining both axes rounds the shadow at the corners: (0, 0) is about 11.3 away and
            // stays transparent.
            if (distance >= 8.5)
                continue;
            const double fade = 1.0 - distance / 8.5;
            // Squaring makes the shadow fall off quickly at first and then gently: alpha is 56 at
            // distance 0, 43 at 1, 15 at 4 and 0 at 8, so it ends without a visible rim.
            frame.setPixel(x, y, qRgba(0x10, 0x20, 0x30, int(56 * fade * fade)));
        }
    }
    out.insert(QStringLiteral("frameimage.png"), frame);
}

void paintMarkers(QMap<QString, QImage> &out)
{
    // The dark ring covers the outer pixel and the white one begins where it ends, so the marker
    // stands out on both light and dark colours.
    out.insert(QStringLiteral("colorselect.png"), picture(11, 11, [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(QRectF(1.75, 1.75, 7.5, 7.5));
    }));

    // Eight frames of a busy indicator, 32 x 32 each, side by side: eight dots round a circle,
    // the brightest one moving a step clockwise per frame and the others fading behind it.
    const int frameSize = 32, frames = 8;
    out.insert(
        QStringLiteral("anijuhua.png"), picture(frameSize * frames, frameSize, [&](QPainter &p) {
            p.setPen(Qt::NoPen);
            for (int frame = 0; frame < frames; ++frame) {
                const QPointF centre(frame * frameSize + frameSize / 2.0, frameSize / 2.0);
                for (int dot = 0; dot < 8; ++dot) {
                    // Subtracting 90 degrees puts dot 0 at the top; since y grows downward, larger
                    // angles go clockwise.
                    const double angle = (dot * 45.0 - 90.0) * M_PI / 180.0;
                    // How many steps the dot trails the brightest one. In frame 2, dot 2 gives 0,
                    // dot 1 gives 1 and dot 3 gives 7. Adding 8 keeps the left side positive, as %
                    // would otherwise return negative values.
                    const int behind = (frame - dot + 8) % 8;
                    QColor colour = accent;
                    // Alpha falls from 255 to 59 over the seven steps, while the radius below
                    // shrinks from 2.8 to 1.75. A dot reaches at most 12.8 from the centre, so it
                    // stays inside its own 32-pixel frame.
                    colour.setAlpha(255 - behind * 28);
                    p.setBrush(colour);
                    p.drawEllipse(centre + QPointF(10 * std::cos(angle), 10 * std::sin(angle)),
                        2.8 - behind * 0.15, 2.8 - behind * 0.15);
                }
            }
        }));
}

} // namespace

// The painters never read the map, so their order does not matter. A name used twice would
// silently replace the earlier picture. QMap keeps its keys sorted, so a caller walking the result
// gets the file names in a stable order.
QMap<QString, QImage> paintThemeImages()
{
    QMap<QString, QImage> images;
    paintFrames(images);
    paintSliders(images);
    paintScrollBars(images);
    paintChecks(images);
    paintTitleBar(images);
    paintMessageIcons(images);
    paintMenu(images);
    paintPopup(images);
    paintMarkers(images);
    return images;
}
