// Drawing helpers of the skin generator: anti-aliased shapes, gradients and text on pictures of the
// image kit, and the grey zone maps.
#pragma once

#include "platform/imaging/CxImage.h"

#include <vector>

namespace skingen {

DWORD Rgb(int r, int g, int b);
DWORD Mix(DWORD a, DWORD b, double t); // t = 0 gives a

struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct PointF {
    double x, y;
};

// Blends `colour` into pixel (x, y) by coverage 0..1.
void Plot(CxImage& img, int x, int y, DWORD colour, double coverage);
// A rounded rectangle with a vertical gradient and a one-pixel border; radius 0 gives square corners.
void RoundRect(CxImage& img, const Box& box, double radius, DWORD top, DWORD bottom, DWORD border);
// Coverage of a rounded rectangle at a pixel (for alpha masks).
double RoundRectCoverage(const Box& box, double radius, int x, int y);
void Polygon(CxImage& img, const std::vector<PointF>& points, DWORD colour);
void Circle(CxImage& img, double cx, double cy, double r, DWORD colour);
void Rect(CxImage& img, const Box& box, DWORD colour);
// Text through the drawing library's fonts, centred in the box unless `format` says otherwise.
void Text(CxImage& img, const Box& box, const char* text, DWORD colour, int height, int weight,
          UINT format = 0x25 /* centred, single line */);
// A seamless, softly grained tile.
void Grain(CxImage& img, DWORD base, int amplitude, unsigned seed);

} // namespace skingen
