#pragma once

#include "tessaro_global.h"

#include <QtCore/QRect>
#include <QtGui/QImage>

// Colour conversions between RGB, CIE XYZ (D65, Y 0..100), CIE L*a*b* and HSL, and the
// recolouring of colours and images toward a theme colour.
//
// Packed colours of the HSL functions hold alpha in bits 24..31 and the channels in the order
// red = bits 0..7, green = bits 8..15, blue = bits 16..23. Called with QRgb values they work on
// the colour with red and blue exchanged; converting there and back restores the colour, and
// tinting copies hue and saturation, so the results are the same as with the usual order.
// HSL values: hue in degrees (0..360), saturation and lightness in percent (0..100).
// Every output is written through a pointer; a null pointer skips that output.

TESSARO_EXPORT void rgbToXyz(
    unsigned short r, unsigned short g, unsigned short b, double *x, double *y, double *z);
TESSARO_EXPORT void xyzToLab(double x, double y, double z, double *l, double *a, double *b);
TESSARO_EXPORT void labToXyz(double l, double a, double b, double *x, double *y, double *z);
// Channels are clamped to 0..255 (colours outside the sRGB gamut saturate).
TESSARO_EXPORT void xyzToRgb(
    double x, double y, double z, unsigned short *r, unsigned short *g, unsigned short *b);
TESSARO_EXPORT void rgbToLab(int r, int g, int b, double *l, double *a, double *bOut);
TESSARO_EXPORT void labToRgb(
    double l, double a, double b, unsigned short *r, unsigned short *g, unsigned short *bOut);

// The saturation is written only when both it and the lightness are asked for.
TESSARO_EXPORT void rgbToHsl(quint32 color, float *hue, float *saturation, float *lightness);
TESSARO_EXPORT void hslToRgb(
    float hue, float saturation, float lightness, int alpha, quint32 *color);

// sign(l - 50) * |l - 50|^0.88: how far a theme of lightness l moves the lightness it tints.
TESSARO_EXPORT float lightnessShift(float lightness);

// Recolours toward the theme colour: the theme's hue and saturation, the colour's own lightness
// shifted by lightnessShift(theme lightness), the colour's alpha. Pure white and pure black stay.
// With any reference value other than -1 the colour's hue and saturation are kept relative to
// the references instead.
TESSARO_EXPORT quint32 tintColor(quint32 color, quint32 themeColor, int referenceHue = -1,
    int referenceSaturation = -1, int referenceLightness = -1);
// Every pixel tinted; the result is ARGB32. A null image comes back unchanged.
TESSARO_EXPORT QImage tintImage(const QImage &image, quint32 themeColor, int referenceHue = -1,
    int referenceSaturation = -1, int referenceLightness = -1);

// Pictures of the colour table: hue across and lightness down at one saturation, and
// saturation across at one hue and lightness. Images of zero width or height stay empty.
TESSARO_EXPORT void fillHueLightImage(QImage *image, float saturation);
TESSARO_EXPORT void fillSaturationImage(QImage *image, float hue, float lightness);
TESSARO_EXPORT QImage createHueLightImage(int width, int height, float saturation);
TESSARO_EXPORT QImage createSaturationImage(int width, int height, float hue, float lightness);

// Writes the gray version of source into destination over area (an empty area: the source's
// whole rectangle), within the destination's bounds; alpha is kept.
TESSARO_EXPORT void grayImage(QImage *destination, const QImage &source, const QRect &area);
// The gray image with the colour painted over it in screen mode.
TESSARO_EXPORT QImage colorizeImage(const QImage &image, quint32 color);
