/*
 * Tests conversions between RGB, XYZ, Lab and HSL, and the tinting, gray and colour-table
 * functions that work on packed colours and images. Expected values are either fixed numbers or
 * come from sending a colour out and back through the inverse function. Tolerances cover the loss
 * from returning to whole channel values. QImage works without an application object, so these are
 * plain tests with no fixture.
 */
#include <tessaro/kcolormath.h>

#include <gtest/gtest.h>

#include <QtGui/QColor>

namespace {

// An RGB input with its expected Lab values; bb is the Lab b, named apart from the blue channel.
// The tolerance is set per case because white is held less tightly than black or red.
struct LabCase {
    int r, g, b;
    double l, a, bb, tolerance;
};

TEST(ColorMath, RgbToLabReferenceValues)
{
    const LabCase cases[] = {
        { 255, 0, 0, 53.233, 80.109, 67.220, 0.002 },
        { 255, 255, 255, 100.0, 0.0, 0.0, 0.02 },
        { 0, 0, 0, 0.0, 0.0, 0.0, 0.001 },
    };
    for (const LabCase &c : cases) {
        double l, a, b;
        rgbToLab(c.r, c.g, c.b, &l, &a, &b);
        EXPECT_NEAR(l, c.l, c.tolerance) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(a, c.a, c.tolerance) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(b, c.bb, c.tolerance) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColorMath, RgbToXyzTreatsChannelsAbove255As255)
{
    double x1, y1, z1, x2, y2, z2;
    // 256 is the first value past the range and 1000 is far beyond it; all three channels must act
    // as 255.
    rgbToXyz(300, 1000, 256, &x1, &y1, &z1);
    rgbToXyz(255, 255, 255, &x2, &y2, &z2);
    EXPECT_DOUBLE_EQ(x1, x2);
    EXPECT_DOUBLE_EQ(y1, y2);
    EXPECT_DOUBLE_EQ(z1, z2);
    // Pins white to Y = 100, so that two equally wrong results cannot pass the comparisons above.
    EXPECT_NEAR(y2, 100.0, 0.001);
}

TEST(ColorMath, XyzToLabUsesLinearBranchAtThreshold)
{
    double l;
    // Each coordinate is its white value times 0.008856, which puts the ratios on the threshold.
    // The linear formula gives about 7.99943 and a cube root about 7.99959, so the 1e-9 tolerance
    // tells the branches apart. The null pointers also show that a and b may be left out.
    xyzToLab(95.047 * 0.008856, 100.0 * 0.008856, 108.883 * 0.008856, &l, nullptr, nullptr);
    EXPECT_NEAR(l, 116.0 * (7.787 * 0.008856 + 0.13793) - 16.0, 1e-9);
}

TEST(ColorMath, XyzToRgbOfWhiteAndClamping)
{
    struct Case {
        double x, y, z;
        unsigned short r, g, b;
    };
    const Case cases[] = {
        { 95.047, 100.0, 108.883, 255, 255, 254 },
        // Out of gamut: red far above 255, green and blue below 0, clamped instead of wrapping.
        { 95.0, 0.0, 0.0, 255, 0, 65 },
        { 0.0, 0.0, 108.883, 0, 59, 255 },
        { -5.0, -5.0, -5.0, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        unsigned short r, g, b;
        xyzToRgb(c.x, c.y, c.z, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(g, c.g) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(b, c.b) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(ColorMath, LabRoundTripKeepsInGamutColours)
{
    const int colours[][3]
        = { { 255, 0, 0 }, { 12, 200, 99 }, { 58, 110, 165 }, { 128, 128, 128 } };
    for (const auto &c : colours) {
        double l, a, b;
        rgbToLab(c[0], c[1], c[2], &l, &a, &b);
        unsigned short r, g, bl;
        labToRgb(l, a, b, &r, &g, &bl);
        // Two steps per channel are allowed, because the way back ends in whole numbers.
        EXPECT_NEAR(r, c[0], 2);
        EXPECT_NEAR(g, c[1], 2);
        EXPECT_NEAR(bl, c[2], 2);
    }
}

TEST(ColorMath, RgbToHslReferenceAndOptionalOutputs)
{
    // -1 lies outside the results expected here, so an output that was not written would show.
    float h = -1, s = -1, l = -1;
    rgbToHsl(0xff3a6ea5, &h, &s, &l);
    // The low byte plays the part of red: 165, 110, 58. Lightness is (165 + 58) / 510 = 43.73 %,
    // saturation is 107 / 223 = 47.98 %, and hue is 60 * (110 - 58) / 107 = 29.16.
    EXPECT_NEAR(h, 29.16, 0.01);
    EXPECT_NEAR(s, 47.98, 0.01);
    EXPECT_NEAR(l, 43.73, 0.01);

    // Channel order: a QRgb blue has hue 0, a QRgb red hue 240.
    rgbToHsl(0xff0000ff, &h, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h, 0);
    rgbToHsl(0xffff0000, &h, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h, 240);

    // The saturation is written only together with the lightness.
    s = -1;
    rgbToHsl(0xff3a6ea5, nullptr, &s, nullptr);
    EXPECT_FLOAT_EQ(s, -1);

    // Gray has neither hue nor saturation.
    rgbToHsl(0xff808080, &h, &s, &l);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(s, 0);
}

TEST(ColorMath, HslToRgbReferenceValues)
{
    struct Case {
        float h, s, l;
        int alpha;
        quint32 expected;
    };
    // Lightness 120 and -10 end as white and black whatever the hue. The last row keeps alpha
    // 0x80, and its half-bright gray of 127.5 becomes 0x7f, not 0x80.
    const Case cases[] = {
        { 0, 100, 50, 255, 0xff0000ff },
        { 120, 100, 50, 255, 0xff00ff00 },
        { 240, 100, 50, 255, 0xffff0000 },
        { 200, 50, 120, 255, 0xffffffff },
        { 200, 50, -10, 255, 0xff000000 },
        { 0, 0, 50, 0x80, 0x807f7f7f },
    };
    for (const Case &c : cases) {
        quint32 colour = 0;
        hslToRgb(c.h, c.s, c.l, c.alpha, &colour);
        EXPECT_EQ(colour, c.expected) << c.h << "," << c.s << "," << c.l;
    }
    // Back from the HSL of 0xff3a6ea5: one step lost to truncation.
    float h, s, l;
    rgbToHsl(0xff3a6ea5, &h, &s, &l);
    quint32 back = 0;
    hslToRgb(h, s, l, 255, &back);
    // Only the 0x3a byte changes, to 0x39; the other bytes come back exactly.
    EXPECT_EQ(back, 0xff396ea5u);
    // No output pointer: nothing to write, no crash.
    hslToRgb(0, 0, 0, 255, nullptr);
}

TEST(ColorMath, HslRoundTripLosesAtMostOneStep)
{
    const quint32 colours[] = { 0xff3a6ea5, 0xff102030, 0xffe0c0a0, 0xff00ff80 };
    for (quint32 c : colours) {
        float h, s, l;
        rgbToHsl(c, &h, &s, &l);
        quint32 back = 0;
        hslToRgb(h, s, l, 255, &back);
        // Shifts 0, 8 and 16 visit the three colour bytes; alpha is passed in as 255 and is not
        // compared.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((back >> shift) & 0xff), int((c >> shift) & 0xff), 1) << std::hex << c;
    }
}

TEST(ColorMath, LightnessShift)
{
    EXPECT_FLOAT_EQ(lightnessShift(50), 0);
    EXPECT_NEAR(lightnessShift(0), -31.2675, 0.001);
    EXPECT_NEAR(lightnessShift(100), 31.2675, 0.001);
    // 43.73 is the lightness of 0xff3a6ea5, the theme colour used in the tint tests below.
    EXPECT_NEAR(lightnessShift(43.73f), -5.03, 0.01);
}

TEST(ColorMath, TintColorReferenceValues)
{
    struct Case {
        quint32 colour, theme, expected;
    };
    // In the second row a gray of lightness 50.2 takes the theme's hue and saturation and moves
    // down by about 5: 0x3b and 0xaa average to a lightness of about 45.
    const Case cases[] = {
        { 0x80404040, 0xff3a6ea5, 0x801a324b }, // alpha kept
        { 0xff808080, 0xff3a6ea5, 0xff3b71aa },
        { 0xffffffff, 0xff3a6ea5, 0xffffffff }, // pure white stays
        { 0xff000000, 0xff3a6ea5, 0xff000000 }, // pure black stays
        { 0x00000000, 0xff3a6ea5, 0x00000000 }, // transparent black stays
    };
    for (const Case &c : cases)
        EXPECT_EQ(tintColor(c.colour, c.theme), c.expected) << std::hex << c.colour;
}

TEST(ColorMath, ThemeOfLightnessFiftyKeepsLightness)
{
    // Pure red has lightness exactly 50: the shift is 0.
    const quint32 inputs[] = { 0xff808080, 0xff204060, 0xffc0d0e0 };
    for (quint32 c : inputs) {
        float l0, s0, l1, h1, s1;
        rgbToHsl(c, nullptr, &s0, &l0);
        const quint32 tinted = tintColor(c, 0xffff0000);
        rgbToHsl(tinted, &h1, &s1, &l1);
        // One channel step is 100 / 255, about 0.39 of lightness, so 0.4 lets both the brightest
        // and the darkest channel lose one step.
        EXPECT_NEAR(l1, l0, 0.4f) << std::hex << c;
        EXPECT_NEAR(h1, 240, 1) << std::hex << c;
    }
}

TEST(ColorMath, TintColorWithReferencesKeepsRelativeHue)
{
    // With the theme's own hue and saturation as references the colour keeps its hue.
    float h0, h1, s, l;
    rgbToHsl(0xff3050a0, &h0, &s, &l);
    const quint32 tinted = tintColor(0xff3050a0, 0xffff0000, 240, 100, 0);
    rgbToHsl(tinted, &h1, &s, &l);
    // The source hue is about 17, so a result taken straight from the theme's hue of 240 would
    // fail clearly.
    EXPECT_NEAR(h1, h0, 1);
}

TEST(ColorMath, TintImageConvertsEveryPixel)
{
    EXPECT_TRUE(tintImage(QImage(), 0xff3a6ea5).isNull());

    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, 0xff808080);
    image.setPixel(1, 0, 0xffffffff);
    const QImage tinted = tintImage(image, 0xff3a6ea5);
    EXPECT_EQ(tinted.format(), QImage::Format_ARGB32);
    // The same gray and theme as in the tintColor table, so the image result must match the
    // single-colour result.
    EXPECT_EQ(tinted.pixel(0, 0), 0xff3b71aau);
    EXPECT_EQ(tinted.pixel(1, 0), 0xffffffffu);
}

TEST(ColorMath, ColourTablePictures)
{
    // At this size one column is one degree of hue and one row is one percent of lightness, so
    // pixel (120, 50) is hue 120, lightness 50, and row 0 is black.
    const QImage field = createHueLightImage(360, 100, 100);
    ASSERT_EQ(field.size(), QSize(360, 100));
    quint32 expected = 0;
    hslToRgb(120, 100, 50, 255, &expected);
    EXPECT_EQ(field.pixel(120, 50), expected);
    EXPECT_EQ(field.pixel(0, 0), 0xff000000u);

    const QImage strip = createSaturationImage(100, 15, 0, 50);
    hslToRgb(0, 40, 50, 255, &expected);
    // The strip is 100 wide, so column 40 stands for saturation 40 at the given hue 0 and
    // lightness 50.
    EXPECT_EQ(strip.pixel(40, 7), expected);

    // Narrow and empty pictures: no division by a zero step, no crash.
    for (int size : { 0, 1, 2, 359 }) {
        const QImage narrow = createHueLightImage(size, size, 50);
        EXPECT_EQ(narrow.width(), size);
        createSaturationImage(size, 15, 90, 50);
    }
    // A null image and an 8-bit image only have to be survived; no result is compared.
    fillHueLightImage(nullptr, 50);
    QImage wrongDepth(4, 4, QImage::Format_Grayscale8);
    fillSaturationImage(&wrongDepth, 0, 50);
}

TEST(ColorMath, GrayAndColorize)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(qRgba(255, 0, 0, 128));
    QImage gray(2, 2, QImage::Format_ARGB32);
    gray.fill(0);
    grayImage(&gray, source, QRect());
    // qGray() weights red by 11 / 32, so 255 becomes 87. The alpha of 128 must come through
    // unchanged. The empty rectangle passed above selects the whole picture.
    const int g = qGray(qRgb(255, 0, 0));
    EXPECT_EQ(gray.pixel(1, 1), qRgba(g, g, g, 128));

    // Only the area, within the destination's bounds.
    QImage partial(2, 2, QImage::Format_ARGB32);
    partial.fill(0);
    // The area runs past the right edge of the 2-pixel image, which leaves only pixel (1, 0) to
    // convert.
    grayImage(&partial, source, QRect(1, 0, 5, 1));
    EXPECT_EQ(partial.pixel(0, 0), 0u);
    EXPECT_EQ(partial.pixel(1, 0), qRgba(g, g, g, 128));
    EXPECT_EQ(partial.pixel(1, 1), 0u);

    QImage opaque(1, 1, QImage::Format_ARGB32);
    opaque.fill(qRgb(0, 0, 0));
    const QImage colourised = colorizeImage(opaque, qRgb(0, 0, 200));
    EXPECT_EQ(colourised.pixel(0, 0), qRgb(0, 0, 200)); // screen over black gives the colour
    EXPECT_TRUE(colorizeImage(QImage(), qRgb(1, 2, 3)).isNull());
}

} // namespace
