/*
 * Converts colours between RGB, XYZ, Lab and HSL, and uses the HSL pair to tint images and fill
 * gradient images. The Lab route goes through XYZ in both directions, on a scale where white has Y
 * = 100. Tinting reads a pixel into HSL, moves it by the theme colour's values and packs it again
 * with its alpha. Packed colours in the HSL functions hold red in the lowest byte. No state is
 * kept between calls: results go to return values, output pointers or the image passed in.
 */
#include "kcolormath.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Reference white D65.
constexpr double kWhiteX = 95.047;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 108.883;

// Maps a channel to linear light from 0 to 100. Values above 255 count as 255, and the
// straight-line branch serves channels up to 10 (10 / 255 is 0.039, 11 / 255 is 0.043).
double linearise(unsigned short channel)
{
    double c = std::min<unsigned short>(channel, 255) / 255.0;
    c = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    return c * 100.0;
}

// Near 0 a straight line replaces the cube root, whose slope grows without bound there. At t = 0
// it gives 0.13793, which xyzToLab turns into a lightness of about 0 (116 * 0.13793 - 16).
double labForward(double t)
{
    return t > 0.008856 ? std::pow(t, 0.33333) : 7.787 * t + 0.13793;
}

// Undoes labForward. The limit is tested on the cube because that is the t the forward step
// compared.
double labInverse(double f)
{
    const double cube = f * f * f;
    return cube > 0.008856 ? cube : (f - 0.13793) / 7.787;
}

// Takes linear light from 0 to 1, a hundredth of linearise's scale, back to 0 to 255. The cast
// drops the fraction, so 254.9 becomes 254; the clamp must come first, as a negative value does
// not fit the unsigned type.
unsigned short compand(double c)
{
    c = c > 0.0031308 ? 1.055 * std::pow(c, 0.41667) - 0.055 : 12.92 * c;
    return static_cast<unsigned short>(std::clamp(c * 255.0, 0.0, 255.0));
}

// Lets callers pass null for results they do not need.
template <typename T> void put(T *out, T value)
{
    if (out)
        *out = value;
}

struct Hsl {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
};

Hsl hslOf(quint32 color)
{
    Hsl hsl;
    rgbToHsl(color, &hsl.hue, &hsl.saturation, &hsl.lightness);
    return hsl;
}

// Gives one RGB channel for t, a hue as a fraction of a turn: it rises from p to q over the first
// sixth, stays at q up to a half, falls back by two thirds and then stays at p. t is moved by one
// turn at most, so it must lie between -1 and 2.
float hueChannel(float p, float q, float t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0f / 3.0f - t) * 6;
    return p;
}

// Tinting with the theme's HSL and shift already worked out, so images compute them once.
quint32 tintWith(quint32 color, const Hsl &theme, float shift, int referenceHue,
    int referenceSaturation, int referenceLightness)
{
    const Hsl hsl = hslOf(color);
    // Pure black and pure white are returned as they are; a lightness shift could otherwise turn
    // them grey or coloured.
    if (hsl.lightness >= 100 || hsl.lightness <= 0)
        return color;
    const int alpha = int(color >> 24);
    quint32 result = 0;
    // With all three references at -1, the theme's hue and saturation replace the pixel's.
    // Otherwise the pixel keeps its distance from the reference: hue 200 with reference 210 and
    // theme hue 30 gives 20. Lightness moves by shift in both cases.
    if (referenceHue == -1 && referenceSaturation == -1 && referenceLightness == -1) {
        hslToRgb(theme.hue, theme.saturation, hsl.lightness + shift, alpha, &result);
    } else {
        hslToRgb(hsl.hue - referenceHue + theme.hue,
            hsl.saturation - referenceSaturation + theme.saturation, hsl.lightness + shift, alpha,
            &result);
    }
    return result;
}

} // namespace

void rgbToXyz(unsigned short r, unsigned short g, unsigned short b, double *x, double *y, double *z)
{
    const double lr = linearise(r);
    const double lg = linearise(g);
    const double lb = linearise(b);
    put(x, 0.4124 * lr + 0.3576 * lg + 0.1805 * lb);
    put(y, 0.2126 * lr + 0.7152 * lg + 0.0722 * lb);
    put(z, 0.0193 * lr + 0.1192 * lg + 0.9505 * lb);
}

// Dividing by the reference white brings the white of rgbToXyz out at about l = 100, a = 0, b = 0.
void xyzToLab(double x, double y, double z, double *l, double *a, double *b)
{
    const double fx = labForward(x / kWhiteX);
    const double fy = labForward(y / kWhiteY);
    const double fz = labForward(z / kWhiteZ);
    put(l, 116.0 * fy - 16.0);
    put(a, 500.0 * (fx - fy));
    put(b, 200.0 * (fy - fz));
}

void labToXyz(double l, double a, double b, double *x, double *y, double *z)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    put(x, kWhiteX * labInverse(fx));
    put(y, kWhiteY * labInverse(fy));
    put(z, kWhiteZ * labInverse(fz));
}

void xyzToRgb(double x, double y, double z, unsigned short *r, unsigned short *g, unsigned short *b)
{
    // Even after this clamp the matrix can give channels below 0 or above 1, for colours RGB
    // cannot show; compand cuts those off.
    x = std::clamp(x, 0.0, kWhiteX) / 100.0;
    y = std::clamp(y, 0.0, kWhiteY) / 100.0;
    z = std::clamp(z, 0.0, kWhiteZ) / 100.0;
    put(r, compand(3.2406 * x - 1.5372 * y - 0.4986 * z));
    put(g, compand(-0.9689 * x + 1.8758 * y + 0.0415 * z));
    put(b, compand(0.0557 * x - 0.204 * y + 1.057 * z));
}

void rgbToLab(int r, int g, int b, double *l, double *a, double *bOut)
{
    // The clamp comes before the cast, where -1 would wrap to 65535 and count as full intensity.
    const auto channel = [](int c) { return static_cast<unsigned short>(std::clamp(c, 0, 255)); };
    double x, y, z;
    rgbToXyz(channel(r), channel(g), channel(b), &x, &y, &z);
    xyzToLab(x, y, z, l, a, bOut);
}

void labToRgb(
    double l, double a, double b, unsigned short *r, unsigned short *g, unsigned short *bOut)
{
    double x, y, z;
    labToXyz(l, a, b, &x, &y, &z);
    xyzToRgb(x, y, z, r, g, bOut);
}

// Gives hue in degrees and the other two in percent, ignoring alpha. For 0x0080ff red is 255,
// green 128 and blue 0, so lightness is 50, saturation 100 and hue 60 * 0.502, about 30.
// Saturation is written only when lightness is asked for too.
void rgbToHsl(quint32 color, float *hue, float *saturation, float *lightness)
{
    // Worked out in double and handed out as float.
    const double r = double(color & 0xff) / 255.0;
    const double g = double((color >> 8) & 0xff) / 255.0;
    const double b = double((color >> 16) & 0xff) / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double delta = max - min;
    const double l = std::clamp((max + min) / 2.0, 0.0, 1.0);

    double h = 0;
    double s = 0;
    // Greys keep hue and saturation at 0, and the test keeps the divisions below away from a zero
    // delta.
    if (float(delta) >= 0.00001f) {
        s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
        s = std::clamp(s, 0.0, 1.0);
        if (std::fabs(max - r) < 0.00001) {
            h = 60.0 * (g - b) / delta;
            // Blue exceeds green here, so the angle is negative and moves to between 300 and 360.
            if (h < 0)
                h += 360.0;
        } else if (std::fabs(max - g) < 0.00001) {
            h = 60.0 * (b - r) / delta + 120.0;
        } else {
            h = 60.0 * (r - g) / delta + 240.0;
        }
        h = std::clamp(h, 0.0, 360.0);
    }
    put(hue, float(h));
    if (lightness) {
        *lightness = float(l * 100.0);
        put(saturation, float(s * 100.0));
    }
}

// Takes degrees and percentages. A lightness outside 0 to 100, which a tint's shift can produce,
// ends as black or white because pack clamps each channel.
void hslToRgb(float hue, float saturation, float lightness, int alpha, quint32 *color)
{
    if (!color)
        return;
    const float s = saturation / 100.0f;
    const float l = lightness / 100.0f;
    const float h = hue / 360.0f;
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    const float third = 1.0f / 3.0f;
    const auto pack = [](float c) { return quint32(std::clamp(c * 255.0f, 0.0f, 255.0f)); };
    *color = pack(hueChannel(p, q, h + third)) | pack(hueChannel(p, q, h)) << 8
        | pack(hueChannel(p, q, h - third)) << 16 | quint32(alpha & 0xff) << 24;
}

// The distance from mid lightness, damped by a power below 1: 50 gives 0, 100 about 31 and 0 about
// -31. The sign is put back afterwards because pow gives NaN for a negative base with a fractional
// exponent.
float lightnessShift(float lightness)
{
    const float d = lightness - 50.0f;
    const float magnitude = std::pow(std::fabs(d), 0.88f);
    return d < 0 ? -magnitude : magnitude;
}

quint32 tintColor(quint32 color, quint32 themeColor, int referenceHue, int referenceSaturation,
    int referenceLightness)
{
    const Hsl theme = hslOf(themeColor);
    return tintWith(color, theme, lightnessShift(theme.lightness), referenceHue,
        referenceSaturation, referenceLightness);
}

QImage tintImage(const QImage &image, quint32 themeColor, int referenceHue, int referenceSaturation,
    int referenceLightness)
{
    if (image.isNull())
        return image;
    // The ARGB32 copy leaves the caller's image untouched and lets each row be read as one QRgb
    // per pixel, whatever the source format.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const Hsl theme = hslOf(themeColor);
    const float shift = lightnessShift(theme.lightness);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = tintWith(
                line[x], theme, shift, referenceHue, referenceSaturation, referenceLightness);
    }
    return result;
}

// Hue runs across from 0 to just under 360 and lightness down from 0 to just under 100; in 200
// rows the last has 99.5. Rows are written as quint32, so images of another depth are left alone.
void fillHueLightImage(QImage *image, float saturation)
{
    if (!image || image->isNull() || image->depth() != 32)
        return;
    // Counts the pixels of a row from its byte stride: 400 bytes at 32 bits give 100.
    const int width = image->bytesPerLine() * 8 / image->depth();
    const int height = image->height();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image->scanLine(y));
        const float lightness = float(y) * 100.0f / float(height);
        for (int x = 0; x < width; ++x) {
            hslToRgb(float(x) * 360.0f / float(width), saturation, lightness, 255, &line[x]);
        }
    }
}

// Saturation runs across from 0 to just under 100, and the rows are all alike.
void fillSaturationImage(QImage *image, float hue, float lightness)
{
    if (!image || image->isNull() || image->depth() != 32)
        return;
    const int width = image->bytesPerLine() * 8 / image->depth();
    for (int y = 0; y < image->height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image->scanLine(y));
        for (int x = 0; x < width; ++x)
            hslToRgb(hue, float(x) * 100.0f / float(width), lightness, 255, &line[x]);
    }
}

QImage createHueLightImage(int width, int height, float saturation)
{
    // Negative sizes count as 0, which makes a null image that the fill skips and the caller
    // receives.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    fillHueLightImage(&image, saturation);
    return image;
}

QImage createSaturationImage(int width, int height, float hue, float lightness)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    fillSaturationImage(&image, hue, lightness);
    return image;
}

void grayImage(QImage *destination, const QImage &source, const QRect &area)
{
    if (!destination || destination->isNull() || source.isNull())
        return;
    const auto gray = [](QRgb pixel) {
        const int g = qGray(pixel);
        return qRgba(g, g, g, qAlpha(pixel));
    };
    // An empty area means the whole source. Cutting the region to both images keeps each access
    // inside them, and without an overlap the loops do not run.
    const QRect region = (area.isEmpty() ? source.rect() : area)
                             .intersected(source.rect())
                             .intersected(destination->rect());
    // Row access as QRgb needs both images in ARGB32; for other formats pixel and setPixel convert
    // each pixel, which is slower.
    const bool fast = destination->format() == QImage::Format_ARGB32
        && source.format() == QImage::Format_ARGB32;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        if (fast) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            auto *out = reinterpret_cast<QRgb *>(destination->scanLine(y));
            for (int x = region.left(); x <= region.right(); ++x)
                out[x] = gray(in[x]);
        } else {
            for (int x = region.left(); x <= region.right(); ++x)
                destination->setPixel(x, y, gray(source.pixel(x, y)));
        }
    }
}

// Greys a copy in place, which works because each pixel depends on itself alone, then screens the
// colour over it: with an opaque colour, black turns into that colour and white stays white. The
// colour is read here as a QRgb, with blue in the lowest byte.
QImage colorizeImage(const QImage &image, quint32 color)
{
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    grayImage(&result, result, result.rect());
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(result.rect(), QColor::fromRgba(color));
    return result;
}
