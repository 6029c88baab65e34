// Scanline rasterisation of the filled shapes (ellipses, rounded rectangles, polygons): one list of
// spans per pixel row, pixels taken when their centre lies inside the shape.
#pragma once

#include "platform/gdi/Region.h"

#include <vector>

namespace tlx::gdi {

using Rows = std::vector<std::vector<Span>>;

// Rows from `rc.top` to `rc.bottom` - 1 of the ellipse inscribed in `rc`.
Rows EllipseRows(const RECT& rc);
// Rows of the rectangle `rc` with corners rounded by ellipses of `w` x `h`.
Rows RoundRectRows(const RECT& rc, int w, int h);
// Rows of a polygon from `top` (returned) with the fill mode ALTERNATE or WINDING.
Rows PolygonRows(const POINT* pts, int count, int fillMode, LONG& top);

} // namespace tlx::gdi
