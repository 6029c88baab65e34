// Regions as sorted y-bands of disjoint x-spans: the shape of clip regions, window shapes and
// regions built from masks. Coordinates are half-open: a span [x0, x1) of a band [top, bottom).
#pragma once

#include "platform/win32/WinTypes.h"

#include <vector>

namespace tlx::gdi {

struct Span {
    LONG x0;
    LONG x1;
    bool operator==(const Span&) const = default;
};

struct Band {
    LONG top;
    LONG bottom;
    std::vector<Span> spans; // sorted, disjoint, not touching
};

class Region {
public:
    enum Op { And = 1, Or = 2, Xor = 3, Diff = 4 };

    Region() = default;
    explicit Region(const RECT& rc);

    static Region FromRects(const RECT* rects, size_t count);
    // Rows of spans (row y = top + index) merged into bands.
    static Region FromRows(LONG top, const std::vector<std::vector<Span>>& rows);

    bool Empty() const { return bands_.empty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION
    int Kind() const;
    RECT Box() const;
    bool Contains(LONG x, LONG y) const;
    bool Intersects(const RECT& rc) const;
    void Offset(LONG dx, LONG dy);
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return bands_; }

    static Region Combine(const Region& a, const Region& b, Op op);
    Region Intersect(const Region& b) const { return Combine(*this, b, And); }
    Region Intersect(const RECT& rc) const { return Combine(*this, Region(rc), And); }

    bool operator==(const Region& o) const;

private:
    void Append(LONG top, LONG bottom, std::vector<Span>&& spans);
    std::vector<Band> bands_;
};

} // namespace tlx::gdi
