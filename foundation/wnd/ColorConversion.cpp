/*
 * Converts colours both ways between a packed COLORREF and hue, saturation and value, treating the
 * hue circle as six sectors of 60 degrees.
 */
#include "foundation/wnd/ColorConversion.h"

COLORREF HsvToRgb(int hue, int saturation, int value) {
    double v = value;
    // The factor is 1/255, so d is the distance between the largest and smallest channel and m the
    // smallest. Hue 90, saturation 255, value 200 gives h = 1.5, green 200, red about 100 and blue
    // about 0.
    double d = value * saturation * 0.00392156862745098;
    double m = v - d;
    double h = hue * 0.016666666666666666;
    double r, g, b;
    if (hue <= 60) {
        r = v, g = m + d * h, b = m;
    } else if (hue < 120) {
        r = m + d * (2 - h), g = v, b = m;
    } else if (hue < 180) {
        r = m, g = v, b = m + d * (h - 2);
    } else if (hue < 240) {
        r = m, g = m + d * (4 - h), b = v;
    } else if (hue <= 300) {
        r = m + d * (h - 4), g = m, b = v;
    } else {
        r = v, g = m, b = m + d * (360 - hue) / 60;
    }
    auto byte = [](double c) { return DWORD(int(c) & 0xFF); };
    return byte(b) << 16 | byte(g) << 8 | byte(r);
}

void RgbToHsv(COLORREF color, int* hue, int* saturation, int* value) {
    double r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    double largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
    double smallest = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *value = int(largest);
    // A grey has no hue, and black would divide by zero below.
    if (largest == smallest) {
        *saturation = 0;
        *hue = 0;
        return;
    }
    double span = largest - smallest;
    *saturation = int(span / largest * 255);
    double h;
    if (r == largest)
        h = 60 * ((g - b) / span);
    else if (g == largest)
        h = 60 * ((b - r) / span + 2);
    else
        h = 60 * ((r - g) / span + 4);
    // Red largest with blue above green gives a negative angle: (200, 0, 100) yields -30, which
    // becomes 330.
    if (h < 0)
        h += 360;
    if (h == 360)
        h = 0;
    *hue = int(h);
}
