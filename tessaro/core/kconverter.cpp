/*
 * Turns attribute text into values of property types through a table from meta-type id to
 * converter function. Static registrations fill the table when the library loads;
 * convertAttributeValue looks the type up and runs its converter, or returns the text when there
 * is none. The geometry converters split the text at commas and read each part through number,
 * which bounds it, and they differ in what they return for the wrong number of parts. Gradient
 * text becomes a QtGradient, from which toBrush builds the brush.
 */
#include "kconverter_p.h"

#include "qtgradient.h"

#include <QtCore/QHash>
#include <QtCore/QMargins>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <algorithm>
#include <cmath>

namespace {

using ConverterTable = QHash<int, KValueConverter>;
// Made on first access, so the registrations below can fill it while the library's statics are
// still being set up.
Q_GLOBAL_STATIC(ConverterTable, converterTable)

QStringList parts(const QString &text, QChar separator = QLatin1Char(','))
{
    // Empty parts are kept so that the others hold their positions: 1,,3 has three parts, and the
    // middle one reads as 0.
    return text.split(separator, Qt::KeepEmptyParts);
}

// Qt's largest widget size. Coordinates beyond it mean nothing on screen, and the int
// arithmetic of layouts and margins overflows on values near the ends of int's range.
constexpr float MaxCoordinate = 16777215.0f;

float number(const QString &text)
{
    const float value = text.toFloat(); // not a number reads as 0
    // NaN has to go first: comparisons with it are false, so clamp would let it through.
    // Infinities end at the limits.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -MaxCoordinate, MaxCoordinate);
}

// Text with fewer than two parts gives the origin, and parts after the second are ignored:
// 10,20,30 is (10, 20).
QPointF pointF(const QString &text)
{
    const QStringList p = parts(text);
    return p.size() < 2 ? QPointF(0, 0) : QPointF(number(p.at(0)), number(p.at(1)));
}

QVariant toPointF(const QString &text)
{
    return pointF(text);
}

QVariant toPoint(const QString &text)
{
    const QPointF p = pointF(text);
    return QPoint(qRound(p.x()), qRound(p.y()));
}

// Text with fewer than two parts gives Qt's invalid size, -1 by -1, not an empty one.
QSizeF sizeF(const QString &text)
{
    const QStringList p = parts(text);
    return p.size() < 2 ? QSizeF() : QSizeF(number(p.at(0)), number(p.at(1)));
}

QVariant toSizeF(const QString &text)
{
    return sizeF(text);
}

QVariant toSize(const QString &text)
{
    const QStringList p = parts(text);
    if (p.size() < 2)
        return QSize(-1, -1);
    const QSizeF s = sizeF(text);
    return QSize(qRound(s.width()), qRound(s.height()));
}

QVariant toRectF(const QString &text)
{
    const QStringList p = parts(text);
    if (p.size() != 4)
        return QVariant(); // the property keeps its value
    return QRectF(number(p.at(0)), number(p.at(1)), number(p.at(2)), number(p.at(3)));
}

// Unlike toRectF, this answers a wrong number of parts with an empty rectangle, not an invalid
// QVariant.
QVariant toRect(const QString &text)
{
    const QStringList p = parts(text);
    if (p.size() != 4)
        return QRect(0, 0, 0, 0);
    // Rounded in double precision: a float sum near the limit would round past it.
    auto rounded = [](const QString &part) { return qRound(double(number(part))); };
    return QRect(rounded(p.at(0)), rounded(p.at(1)), rounded(p.at(2)), rounded(p.at(3)));
}

// Fractions are dropped here, while the integer points, sizes and rectangles round: 1.9 becomes 1.
// Fewer than four parts give zero margins, and extra parts are ignored.
QVariant toMargins(const QString &text)
{
    const QStringList p = parts(text);
    if (p.size() < 4)
        return QVariant::fromValue(QMargins(0, 0, 0, 0));
    return QVariant::fromValue(QMargins(
        int(number(p.at(0))), int(number(p.at(1))), int(number(p.at(2))), int(number(p.at(3)))));
}

QVariant toFont(const QString &text)
{
    QFont font;
    // The result of fromString is not checked, so text it refuses still yields a QFont and not an
    // invalid QVariant.
    font.fromString(text);
    return font;
}

// Accepts # notation, three or four decimal channels, or a colour name. Other text, such as two
// parts, gives an invalid colour.
QColor color(const QString &text)
{
    QColor c;
    if (text.startsWith(QLatin1Char('#'))) {
        // Alpha comes last here, while Qt's own eight-digit form puts it first, so the text is
        // split by hand: #FF000080 is red with alpha 128. Alpha digits that are not hexadecimal
        // give alpha 0, and shorter text goes to Qt whole.
        if (text.size() >= 8) {
            c.setNamedColor(text.left(7));
            bool ok = false;
            const int alpha = text.mid(7, 2).toInt(&ok, 16);
            if (c.isValid())
                c.setAlpha(ok ? alpha : 0);
        } else {
            c.setNamedColor(text);
        }
        return c;
    }
    const QStringList p = parts(text);
    if (p.size() >= 3) {
        // A part that is not an integer reads as 0 and so passes the range check; a missing fourth
        // part means opaque.
        const int r = p.at(0).toInt();
        const int g = p.at(1).toInt();
        const int b = p.at(2).toInt();
        const int a = p.size() > 3 ? p.at(3).toInt() : 255;
        auto inRange = [](int v) { return v >= 0 && v <= 255; };
        if (inRange(r) && inRange(g) && inRange(b) && inRange(a))
            c.setRgb(r, g, b, a);
        return c; // out of range: invalid, as QColor::setRgb makes it
    }
    if (p.size() == 1)
        c.setNamedColor(text);
    return c;
}

QVariant toColor(const QString &text)
{
    return color(text);
}

// Reads items split by | with their fields split by a colon.
// Start:0,0|Final:0,1|Color:0:#FF0000|Color:1:#0000FF is a linear gradient from (0, 0) to (0, 1)
// with two stops. Commas are left for pointF and color to split, so a stop's colour can also be
// written as 255,0,0.
QVariant toGradient(const QString &text)
{
    QtGradient g;
    auto has = [&text](const char *word) { return text.contains(QLatin1String(word)); };
    // The type has to be known before the items are read, because it decides which keys count.
    // Words are searched for anywhere in the text, case-sensitively, with Radius tested before
    // Angle and Angle before Final.
    if (has("Radius")) {
        if (has("Center"))
            g.type = QGradient::RadialGradient;
    } else if (has("Angle")) {
        if (has("Center"))
            g.type = QGradient::ConicalGradient;
    } else if (has("Final")) {
        if (has("Start"))
            g.type = QGradient::LinearGradient;
    }
    if (g.type == QGradient::NoGradient)
        return QVariant::fromValue(g);

    const bool linear = g.type == QGradient::LinearGradient;
    const bool radial = g.type == QGradient::RadialGradient;
    const bool conical = g.type == QGradient::ConicalGradient;
    for (const QString &item : parts(text, QLatin1Char('|'))) {
        const QStringList p = parts(item, QLatin1Char(':'));
        // A key without the values it needs is left out.
        if (p.size() < 2)
            continue;
        const QString &key = p.at(0);
        if (linear && key == QLatin1String("Start")) {
            const QPointF pt = pointF(p.at(1));
            g.x1 = pt.x();
            g.y1 = pt.y();
        } else if (linear && key == QLatin1String("Final")) {
            const QPointF pt = pointF(p.at(1));
            g.x2 = pt.x();
            g.y2 = pt.y();
        } else if (!linear && key == QLatin1String("Center")) {
            // The centre shares x1 and y1 with a linear gradient's start.
            const QPointF pt = pointF(p.at(1));
            g.x1 = pt.x();
            g.y1 = pt.y();
        } else if (radial && key == QLatin1String("Radius")) {
            // x2 carries the radius here and the angle for a conical gradient; toBrush relies on
            // the same use.
            g.x2 = number(p.at(1));
        } else if (conical && key == QLatin1String("Angle")) {
            g.x2 = number(p.at(1));
        } else if (key == QLatin1String("Color")) {
            if (p.size() < 3)
                continue;
            // Stops are added in the order of the text, and a repeated Color item adds another
            // one.
            g.stops.append(QGradientStop(number(p.at(1)), color(p.at(2))));
        } else if (key == QLatin1String("Spread")) {
            if (p.at(1) == QLatin1String("Pad"))
                g.spread = QGradient::PadSpread;
            else if (p.at(1) == QLatin1String("Reflect"))
                g.spread = QGradient::ReflectSpread;
            else if (p.at(1) == QLatin1String("Repeat"))
                g.spread = QGradient::RepeatSpread;
        }
    }
    return QVariant::fromValue(g);
}

// One registration per converter, made when the library loads and undone when it unloads.
class ConverterRegistration {
public:
    ConverterRegistration(int typeId, KValueConverter converter)
        : m_typeId(typeId)
    {
        // A later registration for the same id replaces the earlier converter.
        converterTable()->insert(m_typeId, converter);
    }
    ~ConverterRegistration()
    {
        // A destroyed global static must not be accessed, so removal is skipped once the table is
        // gone.
        if (!converterTable.isDestroyed())
            converterTable()->remove(m_typeId);
    }

private:
    int m_typeId;
};

// QMargins and QtGradient get their ids from function calls; registering QtGradient also makes it
// known to Qt by name.
const ConverterRegistration registrations[] = {
    { QMetaType::QSizeF, toSizeF },
    { QMetaType::QSize, toSize },
    { QMetaType::QFont, toFont },
    { QMetaType::QPointF, toPointF },
    { QMetaType::QPoint, toPoint },
    { qMetaTypeId<QMargins>(), toMargins },
    { QMetaType::QColor, toColor },
    { QMetaType::QRect, toRect },
    { QMetaType::QRectF, toRectF },
    { qRegisterMetaType<QtGradient>("QtGradient"), toGradient },
};

} // namespace

KValueConverter valueConverter(int metaTypeId)
{
    // Lookups made while the library's statics are torn down get null, the same answer as for an
    // unregistered type.
    if (converterTable.isDestroyed())
        return nullptr;
    return converterTable()->value(metaTypeId, nullptr);
}

// An invalid QVariant from a converter, such as toRectF's for malformed text, is passed on and not
// replaced by the text.
QVariant convertAttributeValue(int metaTypeId, const QString &text)
{
    if (KValueConverter converter = valueConverter(metaTypeId))
        return converter(text);
    return text;
}

// --- QtGradient

QBrush QtGradient::toBrush() const
{
    // Assigning a linear, radial or conical gradient to the base class loses nothing, since
    // QGradient itself stores the type and coordinates.
    QGradient gradient;
    switch (type) {
    case QGradient::LinearGradient:
        gradient = QLinearGradient(x1, y1, x2, y2);
        break;
    case QGradient::RadialGradient:
        gradient = QRadialGradient(x1, y1, x2);
        break;
    case QGradient::ConicalGradient:
        gradient = QConicalGradient(x1, y1, x2);
        break;
    default:
        // A type other than these three gives a brush that paints nothing.
        return QBrush();
    }
    // Coordinates become fractions of the painted shape's bounding box: a linear gradient from (0,
    // 0) to (1, 0) spans its full width at any size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setSpread(QGradient::Spread(spread));
    gradient.setStops(stops);
    return QBrush(gradient);
}

// Coordinates are compared exactly, without tolerance. A field added to QtGradient has to be added
// here too, or gradients that differ only in it would count as equal.
bool QtGradient::operator==(const QtGradient &other) const
{
    return type == other.type && x1 == other.x1 && y1 == other.y1 && x2 == other.x2
        && y2 == other.y2 && stops == other.stops && spread == other.spread;
}
