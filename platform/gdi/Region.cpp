/*
 * Represents an area of the plane as horizontal bands, each holding the spans covered across its
 * height, and builds, combines and queries such areas. Bands run top to bottom without overlap,
 * and spans run left to right without touching; both are half-open. The builders feed Append in
 * ascending order, and it joins adjacent bands with equal spans, so equal areas end up with equal
 * bands. Kind, Contains and the comparison depend on that form. Set operations cut both operands
 * at all their edges and decide each piece separately.
 */
#include "platform/gdi/Region.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <climits>

namespace tlx::gdi {

namespace {

// Right and bottom are exclusive, so zero-width and inverted rectangles are both empty.
bool EmptyRect(const RECT& rc) {
    return rc.left >= rc.right || rc.top >= rc.bottom;
}

// The spans of a band combined with the spans of another under `op`.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Region::Op op) {
    // Every span edge is a cut, so between two neighbouring cuts membership in a and b is
    // constant. With a = [0,10) and b = [5,15) the cuts are 0, 5, 10, 15; Xor keeps [0,5) and
    // [10,15), while Or keeps all three pieces and joins them into [0,15).
    std::vector<LONG> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    for (const Span& s : b) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        LONG x = xs[i];
        // The cuts ascend, so both indexes only move forward. This needs each input sorted and
        // free of overlaps.
        while (ia < a.size() && a[ia].x1 <= x)
            ++ia;
        while (ib < b.size() && b[ib].x1 <= x)
            ++ib;
        bool inA = ia < a.size() && a[ia].x0 <= x;
        bool inB = ib < b.size() && b[ib].x0 <= x;
        bool in = false;
        switch (op) {
        case Region::And:
            in = inA && inB;
            break;
        case Region::Or:
            in = inA || inB;
            break;
        case Region::Xor:
            in = inA != inB;
            break;
        case Region::Diff:
            in = inA && !inB;
            break;
        }
        if (!in)
            continue;
        // Joins a piece that continues the last span, so the output has no touching spans.
        if (!out.empty() && out.back().x1 == x)
            out.back().x1 = xs[i + 1];
        else
            out.push_back({x, xs[i + 1]});
    }
    return out;
}

// The cursor only moves forward, so calls sharing one must pass y in ascending order. Returns null
// when y lies in a gap or outside the bands.
const std::vector<Span>* SpansAt(const std::vector<Band>& bands, size_t& cursor, LONG y) {
    while (cursor < bands.size() && bands[cursor].bottom <= y)
        ++cursor;
    if (cursor < bands.size() && bands[cursor].top <= y)
        return &bands[cursor].spans;
    return nullptr;
}

} // namespace

Region::Region(const RECT& rc) {
    if (!EmptyRect(rc))
        bands_.push_back({rc.top, rc.bottom, {{rc.left, rc.right}}});
}

void Region::Append(LONG top, LONG bottom, std::vector<Span>&& spans) {
    if (spans.empty() || top >= bottom)
        return;
    // A band that continues the last one with the same spans just lengthens it. Bands must arrive
    // top to bottom; an empty one is dropped above and leaves a gap.
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back({top, bottom, std::move(spans)});
}

// For (0,0,10,10) and (5,5,15,15) the bands are 0 to 5 with [0,10), 5 to 10 with [0,15), and 10 to
// 15 with [5,15).
Region Region::FromRects(const RECT* rects, size_t count) {
    // Sweep the rectangles by their horizontal edges: each band holds the union of the spans of
    // the rectangles that cover it.
    std::vector<LONG> ys;
    for (size_t i = 0; i < count; ++i) {
        if (EmptyRect(rects[i]))
            continue;
        ys.push_back(rects[i].top);
        ys.push_back(rects[i].bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<const RECT*> sorted;
    for (size_t i = 0; i < count; ++i)
        if (!EmptyRect(rects[i]))
            sorted.push_back(&rects[i]);
    std::sort(sorted.begin(), sorted.end(), [](const RECT* a, const RECT* b) { return a->top < b->top; });
    Region r;
    std::vector<const RECT*> active;
    size_t next = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        while (next < sorted.size() && sorted[next]->top <= y0)
            active.push_back(sorted[next++]);
        // Rectangles ending at y0 leave here. Those that remain cover the full band, since their
        // bottom edges are also cuts.
        std::erase_if(active, [&](const RECT* rc) { return rc->bottom <= y0; });
        std::vector<Span> spans;
        for (const RECT* rc : active)
            spans.push_back({rc->left, rc->right});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        std::vector<Span> merged;
        for (const Span& s : spans) {
            // The <= also joins spans that merely touch, such as [0,5) and [5,9).
            if (!merged.empty() && s.x0 <= merged.back().x1)
                merged.back().x1 = std::max(merged.back().x1, s.x1);
            else
                merged.push_back(s);
        }
        r.Append(y0, y1, std::move(merged));
    }
    return r;
}

// Each row is one unit high, and equal neighbouring rows collapse into one band. The spans in a
// row must already be sorted and apart, as nothing here merges them.
Region Region::FromRows(LONG top, const std::vector<std::vector<Span>>& rows) {
    Region r;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<Span> spans = rows[i];
        r.Append(top + (LONG)i, top + (LONG)i + 1, std::move(spans));
    }
    return r;
}

int Region::Kind() const {
    if (bands_.empty())
        return NULLREGION;
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Box() const {
    if (bands_.empty())
        return RECT{0, 0, 0, 0};
    // Top and bottom come from the first and last band because bands are in order; left and right
    // can lie in any band, so all are scanned.
    RECT box{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
    for (const Band& b : bands_) {
        box.left = std::min(box.left, b.spans.front().x0);
        box.right = std::max(box.right, b.spans.back().x1);
    }
    return box;
}

bool Region::Contains(LONG x, LONG y) const {
    // Finds the first band whose bottom is below y. With bands 0 to 5 and 8 to 10, y = 5 finds the
    // second, whose top of 8 shows that y is in the gap.
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](LONG v, const Band& b) { return v < b.bottom; });
    if (it == bands_.end() || it->top > y)
        return false;
    for (const Span& s : it->spans)
        if (x >= s.x0 && x < s.x1)
            return true;
    return false;
}

bool Region::Intersects(const RECT& rc) const {
    if (EmptyRect(rc))
        return false;
    for (const Band& b : bands_) {
        if (b.bottom <= rc.top || b.top >= rc.bottom)
            continue;
        for (const Span& s : b.spans)
            if (s.x1 > rc.left && s.x0 < rc.right)
                return true;
    }
    return false;
}

void Region::Offset(LONG dx, LONG dy) {
    for (Band& b : bands_) {
        b.top += dy;
        b.bottom += dy;
        for (Span& s : b.spans) {
            s.x0 += dx;
            s.x1 += dx;
        }
    }
}

// The rectangles do not overlap and come top to bottom, then left to right; they need not match
// those given to FromRects.
std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const Band& b : bands_)
        for (const Span& s : b.spans)
            out.push_back({s.x0, b.top, s.x1, b.bottom});
    return out;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
    std::vector<LONG> ys;
    for (const Band& band : a.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const std::vector<Span> none;
    Region r;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<Span>* sa = SpansAt(a.bands_, ca, ys[i]);
        const std::vector<Span>* sb = SpansAt(b.bands_, cb, ys[i]);
        // Where neither operand has a band, every operation yields nothing.
        if (!sa && !sb)
            continue;
        r.Append(ys[i], ys[i + 1], CombineSpans(sa ? *sa : none, sb ? *sb : none, op));
    }
    return r;
}

// Comparing the bands directly is enough because equal areas are stored alike.
bool Region::operator==(const Region& o) const {
    if (bands_.size() != o.bands_.size())
        return false;
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].top != o.bands_[i].top || bands_[i].bottom != o.bands_[i].bottom ||
            bands_[i].spans != o.bands_[i].spans)
            return false;
    return true;
}

} // namespace tlx::gdi
