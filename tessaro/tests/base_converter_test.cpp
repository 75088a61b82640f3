/*
 * Checks how attribute texts of a UI description become typed property values. Most tests write a
 * text to a ValueHolder through KXmlUI::setPropertyEx and read the property back, while the
 * gradient and fallback tests also call convertAttributeValue directly. Two tables divide the
 * texts: those that give a value, even if only a default one, and those that are refused and leave
 * the property as it was. Fonts and gradients have tests of their own because their text forms are
 * richer.
 */
#include "base_app.h"

#include "kconverter_p.h"
#include "kxmlui.h"
#include "qtgradient.h"

#include <QtCore/QMargins>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <gtest/gtest.h>

#include <vector>

// An object with one property of every type a converter serves, and a few that Qt converts.
class ValueHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSizeF sizeF MEMBER sizeF)
    Q_PROPERTY(QSize size MEMBER size)
    Q_PROPERTY(QPointF pointF MEMBER pointF)
    Q_PROPERTY(QPoint point MEMBER point)
    Q_PROPERTY(QRectF rectF MEMBER rectF)
    Q_PROPERTY(QRect rect MEMBER rect)
    Q_PROPERTY(QMargins margins MEMBER margins)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(QtGradient gradient MEMBER gradient)
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(qreal real MEMBER real)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(Mode mode MEMBER mode)
    Q_PROPERTY(Options options READ getOptions WRITE setOptions)
    Q_PROPERTY(Qt::Alignment alignment MEMBER alignment)

public:
    // The values are 0, 1 and 2, so "0" is accepted as Idle, while "8" and "-1" stand for no mode
    // and are refused.
    enum Mode { Idle, Busy, Done };
    Q_ENUM(Mode)
    enum Option { NoOption = 0, First = 1, Second = 2, Third = 4 };
    // The options are the bits 1, 2 and 4: "3" is read as First and Second together, while "8"
    // matches no option and is refused.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    Options getOptions() const { return options; }
    void setOptions(Options value) { options = value; }

    // Values no converter produces, so that "unchanged" is visible.
    QSizeF sizeF { 7, 7 };
    QSize size { 7, 7 };
    QPointF pointF { 7, 7 };
    QPoint point { 7, 7 };
    QRectF rectF { 7, 7, 7, 7 };
    QRect rect { 7, 7, 7, 7 };
    QMargins margins { 7, 7, 7, 7 };
    QColor color { 1, 2, 3 };
    QFont font;
    QtGradient gradient;
    int number = 7;
    qreal real = 7;
    bool flag = false;
    QString text = QStringLiteral("seven");
    Mode mode = Busy;
    Options options = Third;
    Qt::Alignment alignment = Qt::AlignCenter;
};

namespace {

// One table row: the text is written to the named property of a fresh holder, and the outcome is
// compared as a QVariant.
struct Case {
    const char *property;
    const char *text;
    QVariant expected; // invalid: the property keeps its value
};

QColor rgba(int r, int g, int b, int a)
{
    // Alpha comes last, as it does in the texts, whereas QColor reads eight hex digits with alpha
    // first. "#ff000080" therefore expects alpha 0x80, which is 128, and a single digit after the
    // first six counts by itself: "#ff00008" gives 8, not 136.
    return QColor(r, g, b, a);
}

class ConverterTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because fonts need an application object.
    static void SetUpTestSuite() { baseTestApplication(); }
};

TEST_F(ConverterTest, EveryTextFormGivesItsValue)
{
    // Surplus numbers are dropped, so "10,20,30" is the size 10 by 20, while too few give the
    // type's default: "10" becomes an invalid size and "3" the point 0,0. Integer points, sizes
    // and rectangles round, as 2.5 to 3 and 20.5 to 21, but margins cut the fraction, as 1.9 to 1
    // and -1.5 to -1. In the limit rows infinity is held at the largest size and nan becomes 0.
    const std::vector<Case> cases = {
        { "sizeF", "10,20,30", QSizeF(10, 20) },
        { "sizeF", "10", QSizeF() },
        { "sizeF", "1.5,x", QSizeF(1.5, 0) },
        { "size", "10.4,20.5", QSize(10, 21) },
        { "size", "10", QSize(-1, -1) },
        { "pointF", "1.25,-2", QPointF(1.25, -2) },
        { "pointF", "3", QPointF(0, 0) },
        { "point", "1.6,2.5", QPoint(2, 3) },
        { "point", "", QPoint(0, 0) },
        { "rectF", "1,2,3,4", QRectF(1, 2, 3, 4) },
        { "rect", "1.4,2.6,3,4", QRect(1, 3, 3, 4) },
        { "rect", "0,0,10", QRect(0, 0, 0, 0) },
        { "margins", "1.9,2.9,-1.5,0", QVariant::fromValue(QMargins(1, 2, -1, 0)) },
        { "margins", "5,5", QVariant::fromValue(QMargins(0, 0, 0, 0)) },
        { "margins", "3,4,5,6,7", QVariant::fromValue(QMargins(3, 4, 5, 6)) },
        { "color", "#ff000080", rgba(255, 0, 0, 128) },
        { "color", "#ff0000", rgba(255, 0, 0, 255) },
        { "color", "#f00", rgba(255, 0, 0, 255) },
        { "color", "#ff00008", rgba(255, 0, 0, 8) },
        { "color", "#ff0000zz", rgba(255, 0, 0, 0) },
        { "color", "255,0,0", rgba(255, 0, 0, 255) },
        { "color", "255,0,0,0", rgba(255, 0, 0, 0) },
        { "color", "10,20,30,40,50", rgba(10, 20, 30, 40) },
        { "color", "255,0", QColor() },
        { "color", "256,0,0", QColor() },
        { "color", "red", rgba(255, 0, 0, 255) },
        { "number", "42", 42 },
        { "real", "2.5", 2.5 },
        { "flag", "true", true },
        { "text", "any text, kept as is", QStringLiteral("any text, kept as is") },
        { "mode", "Done", QVariant::fromValue(ValueHolder::Done) },
        { "mode", "0", QVariant::fromValue(ValueHolder::Idle) },
        { "options", "First|Second",
            QVariant::fromValue(ValueHolder::Options(ValueHolder::First | ValueHolder::Second)) },
        { "alignment", "AlignLeft|AlignTop",
            QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop)) },
        { "options", "3",
            QVariant::fromValue(ValueHolder::Options(ValueHolder::First | ValueHolder::Second)) },
        // Numbers beyond Qt's largest widget size are held there: converting them to int
        // or negating them would overflow.
        { "margins", "1e10,0,-2147483648,-1e308",
            QVariant::fromValue(QMargins(16777215, 0, -16777215, -16777215)) },
        { "sizeF", "-1e308,1", QSizeF(-16777215, 1) },
        { "size", "1e10,inf", QSize(16777215, 16777215) },
        { "point", "-1e39,nan", QPoint(-16777215, 0) },
        { "rect", "0,0,3e9,1", QRect(0, 0, 16777215, 1) },
        { "rectF", "0,0,1e300,1", QRectF(0, 0, 16777215, 1) },
    };
    for (const Case &c : cases) {
        ValueHolder holder;
        // Success is expected for malformed texts such as "255,0" too: they convert to a default
        // value, here an invalid colour, which is then written like any other.
        EXPECT_TRUE(KXmlUI::setPropertyEx(&holder, c.property, c.text))
            << c.property << " " << c.text;
        EXPECT_EQ(holder.property(c.property), c.expected) << c.property << " " << c.text;
    }
}

TEST_F(ConverterTest, TextThatDoesNotConvertLeavesThePropertyUnchanged)
{
    // A QRectF takes exactly four numbers: three or five are refused, although the integer
    // rectangle turns "0,0,10" into an empty one and margins drop a fifth number. One unknown key,
    // as in "First|Fourth", refuses the whole flag text.
    const std::vector<Case> cases = {
        { "rectF", "0,0,10", {} },
        { "rectF", "1,2,3,4,5", {} },
        { "number", "many", {} },
        { "real", "much", {} },
        { "mode", "Sleeping", {} },
        { "options", "First|Fourth", {} },
        // A number stands only for a value the enumeration has.
        { "mode", "8", {} },
        { "mode", "-1", {} },
        { "options", "8", {} },
    };
    for (const Case &c : cases) {
        ValueHolder holder;
        // Read from the same holder before the attempt, so the comparison does not depend on the
        // initial values written in the class.
        const QVariant before = holder.property(c.property);
        EXPECT_FALSE(KXmlUI::setPropertyEx(&holder, c.property, c.text))
            << c.property << " " << c.text;
        EXPECT_EQ(holder.property(c.property), before) << c.property << " " << c.text;
    }
}

TEST_F(ConverterTest, FontsReadTheirOwnTextForm)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    ValueHolder holder;
    // QFont::toString separates its fields with commas, so the text must reach the font's
    // converter whole. The temporary byte array lives until the call has returned.
    ASSERT_TRUE(KXmlUI::setPropertyEx(&holder, "font", font.toString().toUtf8().constData()));
    // family() gives the name that was asked for, so the check holds even where that font is not
    // installed.
    EXPECT_EQ(holder.font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(holder.font.pixelSize(), 17);
    EXPECT_TRUE(holder.font.bold());
}

QtGradient gradientOf(const char *text)
{
    // value() falls back to a default-constructed QtGradient if the result holds another type, so
    // a caller gets a gradient to inspect in either case.
    return convertAttributeValue(qMetaTypeId<QtGradient>(), QString::fromUtf8(text))
        .value<QtGradient>();
}

TEST_F(ConverterTest, GradientsTakeTheirKindFromTheKeysPresent)
{
    // The kinds share their fields: x2 and y2 are the end point of a linear gradient, while x2 is
    // the radius of a radial one and the angle of a conical one, whose centres are in x1 and y1.
    const QtGradient linear
        = gradientOf("Start:0,0|Final:1,0.5|Color:0:#ff0000|Color:1:0,0,255|Spread:Reflect");
    EXPECT_EQ(linear.type, QGradient::LinearGradient);
    EXPECT_DOUBLE_EQ(linear.x2, 1);
    EXPECT_DOUBLE_EQ(linear.y2, 0.5);
    ASSERT_EQ(linear.stops.size(), 2);
    EXPECT_EQ(linear.stops.at(0), QGradientStop(0, QColor(255, 0, 0)));
    // Commas inside a colour belong to the colour: items split only at "|" and ":".
    EXPECT_EQ(linear.stops.at(1), QGradientStop(1, QColor(0, 0, 255)));
    EXPECT_EQ(linear.spread, QGradient::ReflectSpread);

    const QtGradient radial = gradientOf("Center:0.5,0.5|Radius:0.7|Color:0.5:white|Spread:Repeat");
    EXPECT_EQ(radial.type, QGradient::RadialGradient);
    EXPECT_DOUBLE_EQ(radial.x1, 0.5);
    // 0.7 has no exact binary form, unlike 0.5 or 0.25, so the radius is compared at float
    // precision.
    EXPECT_FLOAT_EQ(radial.x2, 0.7f);
    EXPECT_EQ(radial.spread, QGradient::RepeatSpread);

    // No colour is given, yet the kind is still set: it depends on the geometry keys and not on
    // the stops.
    const QtGradient conical = gradientOf("Angle:90|Center:0.25,0.75|Spread:Sideways");
    EXPECT_EQ(conical.type, QGradient::ConicalGradient);
    EXPECT_DOUBLE_EQ(conical.x2, 90);
    EXPECT_DOUBLE_EQ(conical.y1, 0.75);
    EXPECT_EQ(conical.spread, QGradient::PadSpread); // an unknown spread keeps the default

    // Incomplete texts give no gradient at all.
    for (const char *text : { "Color:0:#ff0000|Color:1:#00ff00", "Final:1,1|Color:0:red",
             "Radius:3|Angle:4|Start:0,0|Final:1,1", "" }) {
        // The third text has both Start and Final, yet with Radius and Angle beside them and no
        // Center it must still give no gradient.
        const QtGradient none = gradientOf(text);
        EXPECT_EQ(none.type, QGradient::NoGradient) << text;
        EXPECT_TRUE(none.stops.isEmpty()) << text;
        EXPECT_EQ(none.toBrush().style(), Qt::NoBrush);
    }

    // A stop without its colour is left out.
    EXPECT_EQ(gradientOf("Start:0,0|Final:1,1|Color:0.5|Color:1:red").stops.size(), 1);

    ValueHolder holder;
    ASSERT_TRUE(KXmlUI::setPropertyEx(&holder, "gradient", "Start:0,0|Final:0,1|Color:0:red"));
    EXPECT_EQ(holder.gradient.type, QGradient::LinearGradient);
    const QBrush brush = holder.gradient.toBrush();
    ASSERT_EQ(brush.style(), Qt::LinearGradientPattern);
    // In this mode the coordinates are fractions of the painted shape, so "Final:0,1" runs from
    // its top to its bottom at any size.
    EXPECT_EQ(brush.gradient()->coordinateMode(), QGradient::ObjectBoundingMode);
}

TEST_F(ConverterTest, TypesWithoutConverterReceiveTheText)
{
    EXPECT_EQ(valueConverter(QMetaType::Int), nullptr);
    // Without a converter the text comes back as a string and Qt's own property conversion does
    // the rest, which is how "42" becomes a number in the first table and "many" is refused in the
    // second.
    EXPECT_EQ(convertAttributeValue(QMetaType::Int, QStringLiteral("12")),
        QVariant(QStringLiteral("12")));
    EXPECT_NE(valueConverter(qMetaTypeId<QMargins>()), nullptr);
}

} // namespace

#include "base_converter_test.moc"
