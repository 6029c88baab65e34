/*
 * Turns rounded rectangles, ellipses and polygons into one list of spans per pixel row, in the
 * form Region::FromRows takes. Each row is sampled along its centre line y + 0.5, and the edges
 * found there are rounded to whole pixels. An ellipse is handled as a rounded rectangle whose
 * corners fill it. A row's index gives its y, so a row without pixels still gets an empty list.
 */
#include "platform/gdi/Shapes.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>

namespace tlx::gdi {

Rows RoundRectRows(const RECT& rc, int w, int h) {
    Rows rows;
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return rows;
    double width = rc.right - rc.left, height = rc.bottom - rc.top;
    double rx = std::min<double>(std::abs(w), width) / 2, ry = std::min<double>(std::abs(h), height) / 2;
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        double yc = y + 0.5;
        double inset = 0;
        double fromEdge = std::min(yc - rc.top, rc.bottom - yc); // distance to the nearer edge
        if (ry > 0 && fromEdge < ry) {
            double dy = (ry - fromEdge) / ry;
            // For a circle 10 wide the first row has fromEdge 0.5 and dy 0.9, so the inset is 5 -
            // 5 * sqrt(0.19), about 2.82, and pixels 3 to 6 are taken.
            inset = dy >= 1 ? rx : rx - rx * std::sqrt(1 - dy * dy);
        }
        double a = rc.left + inset, b = rc.right - inset;
        LONG x0 = (LONG)std::ceil(a - 0.5), x1 = (LONG)std::ceil(b - 0.5);
        rows.emplace_back();
        if (x0 < x1)
            rows.back().push_back({x0, x1});
    }
    return rows;
}

Rows EllipseRows(const RECT& rc) {
    return RoundRectRows(rc, rc.right - rc.left, rc.bottom - rc.top);
}

Rows PolygonRows(const POINT* pts, int count, int fillMode, LONG& top) {
    Rows rows;
    top = 0;
    if (count < 3)
        return rows;
    LONG minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    top = minY;
    struct Cross {
        double x;
        int dir;
    };
    for (LONG y = minY; y < maxY; ++y) {
        double yc = y + 0.5;
        std::vector<Cross> xs;
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            // A horizontal edge never crosses a centre line, and its zero height would be the
            // divisor below.
            if (a.y == b.y)
                continue;
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            if (yc < y0 || yc >= y1)
                continue;
            double x = a.x + (yc - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y);
            xs.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        std::vector<Span> spans;
        auto add = [&](double a, double b) {
            LONG x0 = (LONG)std::ceil(a - 0.5), x1 = (LONG)std::ceil(b - 0.5);
            if (x0 >= x1)
                return;
            // Spans that touch or overlap are joined, because a Band needs them disjoint and not
            // touching.
            if (!spans.empty() && x0 <= spans.back().x1)
                spans.back().x1 = std::max(spans.back().x1, x1);
            else
                spans.push_back({x0, x1});
        };
        if (fillMode == WINDING) {
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                // The sum of edge directions left of a gap is its winding number; the gap is
                // filled unless that is zero.
                wind += xs[i].dir;
                if (wind != 0)
                    add(xs[i].x, xs[i + 1].x);
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                add(xs[i].x, xs[i + 1].x);
        }
        rows.push_back(std::move(spans));
    }
    return rows;
}

} // namespace tlx::gdi
