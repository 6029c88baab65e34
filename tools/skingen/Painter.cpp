// Anti-aliased drawing by coverage: shapes are sampled 4 x 4 per pixel or measured by distance.
#include "tools/skingen/Painter.h"

#include "platform/imaging/PixelPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skingen {

// Paints into pictures with colours packed as 0xRRGGBB. RoundRect, Polygon and Circle work out how
// much of a pixel they cover and hand that to Plot, which blends over what the picture already
// holds, so later shapes lie on top of earlier ones. Rect and Grain set pixels outright, and Text
// draws through GDI on the picture's device context.
DWORD Rgb(int r, int g, int b) {
    return ((DWORD)std::clamp(r, 0, 255) << 16) | ((DWORD)std::clamp(g, 0, 255) << 8) | (DWORD)std::clamp(b, 0, 255);
}

// Channels are blended apart and rounded to nearest: 0x00 and 0xFF at t = 0.5 give 127.5, stored
// as 128.
DWORD Mix(DWORD a, DWORD b, double t) {
    auto ch = [&](int shift) {
        const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return (DWORD)std::lround(std::clamp(x, 0.0, 255.0)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

void Plot(CxImage& img, int x, int y, DWORD colour, double coverage) {
    // Shapes may hang over the picture's edge, because pixels outside it are dropped here.
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight() || coverage <= 0)
        return;
    img.SetPixel(x, y, Mix(img.GetPixel(x, y), colour, std::min(coverage, 1.0)));
}

double RoundRectCoverage(const Box& b, double radius, int x, int y) {
    double hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            if (px < b.left || py < b.top || px > b.right || py > b.bottom)
                continue;
            // Nearest point of the box shrunk by the radius; beside a straight edge one difference
            // is zero, so only corners are rounded. The radius must not exceed half the shorter
            // side, since clamp needs ordered bounds.
            const double cx = std::clamp(px, b.left + radius, b.right - radius);
            const double cy = std::clamp(py, b.top + radius, b.bottom - radius);
            if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius)
                hits += 1;
        }
    return hits / 16;
}

void RoundRect(CxImage& img, const Box& b, double radius, DWORD top, DWORD bottom, DWORD border) {
    const Box inner{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            const double outer = RoundRectCoverage(b, radius, x, y);
            if (outer <= 0)
                continue;
            // Zero on a straight edge, which leaves pure border, and one further in, which leaves
            // pure fill.
            const double in = RoundRectCoverage(inner, std::max(radius - 1, 0.0), x, y);
            // With height 5 the rows get 0, 0.25, 0.5, 0.75 and 1; a single row takes the top
            // colour instead of dividing by zero.
            const DWORD fill = Mix(top, bottom, b.Height() > 1 ? double(y - b.top) / (b.Height() - 1) : 0);
            Plot(img, x, y, Mix(border, fill, in), outer);
        }
}

void Polygon(CxImage& img, const std::vector<PointF>& pts, DWORD colour) {
    // With no points the minimum stays above the maximum, so the loops never run.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const PointF& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (int y = (int)std::floor(minY); y <= (int)std::ceil(maxY); ++y)
        for (int x = (int)std::floor(minX); x <= (int)std::ceil(maxX); ++x) {
            int hits = 0;
            for (int s = 0; s < 16; ++s) {
                const double px = x + (s % 4 + 0.5) / 4, py = y + (s / 4 + 0.5) / 4;
                bool inside = false;
                // Even-odd test: each edge crossed to the right of the sample flips the result, so
                // doubly covered areas become holes. Starting j at the last point closes the
                // outline, and horizontal edges fail the first condition, which keeps the division
                // from zero.
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
                    if ((pts[i].y > py) != (pts[j].y > py) &&
                        px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                        inside = !inside;
                hits += inside;
            }
            Plot(img, x, y, colour, hits / 16.0);
        }
}

void Circle(CxImage& img, double cx, double cy, double r, DWORD colour) {
    for (int y = (int)(cy - r - 1); y <= (int)(cy + r + 1); ++y)
        for (int x = (int)(cx - r - 1); x <= (int)(cx + r + 1); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The edge fades over one pixel: for r = 5, a distance of 4.5 gives 1, 5 gives 0.5 and
            // 5.5 gives 0.
            Plot(img, x, y, colour, std::clamp(r - d + 0.5, 0.0, 1.0));
        }
}

void Rect(CxImage& img, const Box& b, DWORD colour) {
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            img.SetPixel(x, y, colour);
}

void Text(CxImage& img, const Box& box, const char* text, DWORD colour, int height, int weight, UINT format) {
    HDC dc = img.GetDC();
    HFONT font = CreateFont(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // GDI keeps red in the low byte, so the channels are taken apart and repacked.
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    RECT r{box.left, box.top, box.right, box.bottom};
    DrawText(dc, text, -1, &r, format);
    // The font must be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

void Grain(CxImage& img, DWORD base, int amplitude, unsigned seed) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + seed * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // Amplitude 3 gives offsets from -3 to 3, the same for a given position and seed.
            const int d = (int)((h >> 16) % (2 * amplitude + 1)) - amplitude;
            img.SetPixel(
                x, y, Rgb((int)((base >> 16) & 0xFF) + d, (int)((base >> 8) & 0xFF) + d, (int)(base & 0xFF) + d + 1));
        }
}

} // namespace skingen
