// Three-dimensional edges, focus rectangles and the standard frame controls (check boxes, radio
// buttons, push buttons, scroll arrows, caption buttons, menu marks), in the system colours.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/SysColor.h"
#include "platform/gdi/Shapes.h"

#include <algorithm>

using namespace tlx::gdi;

namespace {

// Paints edges and controls as solid rectangles and rows of spans, while the focus rectangle
// inverts canvas pixels directly. Fill and Ring take logical rectangles, whereas FillRows takes
// bitmap coordinates, so shapes built from spans convert their rectangle first. DrawFrameControl
// usually lets DrawEdge draw the border and shrink the rectangle to its inside, then puts the mark
// there. It calls DrawEdge while already holding GDI_LOCK, so that lock must allow the same thread
// to enter again.
void Fill(const Target& t, const RECT& logical, COLORREF color) {
    BrushObj b;
    b.color = color;
    FillRectBrush(t, t.ToBitmap(logical), &b, R2_COPYPEN);
}

// One ring of an edge: top/left in one colour, bottom/right in another.
void Ring(const Target& t, RECT& rc, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
    // Bottom and right are painted after top and left, so the top-right and bottom-left corners
    // take the bottomRight colour.
    if (flags & BF_TOP)
        Fill(t, RECT{rc.left, rc.top, rc.right, rc.top + 1}, topLeft);
    if (flags & BF_LEFT)
        Fill(t, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, topLeft);
    if (flags & BF_BOTTOM)
        Fill(t, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, bottomRight);
    if (flags & BF_RIGHT)
        Fill(t, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, bottomRight);
    // The rectangle shrinks after all sides are drawn, and just on the sides drawn, so a second
    // call nests inside the first.
    if (flags & BF_TOP)
        rc.top++;
    if (flags & BF_LEFT)
        rc.left++;
    if (flags & BF_BOTTOM)
        rc.bottom--;
    if (flags & BF_RIGHT)
        rc.right--;
}

// rows[i] holds the spans of bitmap row top + i.
void FillRows(const Target& t, LONG top, const std::vector<std::vector<Span>>& rows, COLORREF color) {
    BrushObj b;
    b.color = color;
    tlx::gdi::FillRows(t, top, rows, &b, R2_COPYPEN);
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) centred in rc.
void Arrow(const Target& t, const RECT& rc, int dir, COLORREF color) {
    RECT b = t.ToBitmap(rc);
    // A quarter of the shorter side, at least 2: a 16 by 16 rectangle gives 4.
    int size = std::max(2, (int)std::min(b.right - b.left, b.bottom - b.top) / 4);
    LONG cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    std::vector<std::vector<Span>> rows;
    LONG top;
    if (dir <= 1) {
        top = cy - size / 2;
        for (int i = 0; i < size; ++i) {
            // For size 4 the rows of an up arrow are 1, 3, 5 and 7 pixels wide; a down arrow has
            // them in reverse.
            int half = dir == 0 ? i : size - 1 - i;
            rows.push_back({{cx - half, cx + half + 1}});
        }
    } else {
        top = cy - size + 1;
        for (int i = 0; i < 2 * size - 1; ++i) {
            // Rows grow to the middle and shrink again: size 4 gives lengths 1, 2, 3, 4, 3, 2, 1.
            int len = size - std::abs(i - (size - 1));
            // A left arrow keeps its right ends in line and a right arrow its left ends, which
            // puts the tip on the opposite side.
            LONG x0 = dir == 2 ? cx - size / 2 + (size - len) : cx - size / 2;
            rows.push_back({{x0, x0 + len}});
        }
    }
    FillRows(t, top, rows, color);
}

// A check mark inside rc.
void CheckMark(const Target& t, const RECT& rc, COLORREF color) {
    RECT b = t.ToBitmap(rc);
    int w = b.right - b.left, h = b.bottom - b.top;
    // Leaves about 2 pixels free on each side but does not go below 3: a 13-pixel square gives 9.
    int size = std::max(3, std::min(w, h) - 4);
    LONG x0 = b.left + (w - size) / 2, y0 = b.top + (h - size) / 2;
    std::vector<std::vector<Span>> rows(size);
    // Down-stroke over the first third, up-stroke over the rest, 2 pixels thick.
    int knee = size / 3;
    for (int x = 0; x < size; ++x) {
        // For size 9 the knee is at x = 3: y runs from 4 down to 7 there, then up to 0 at x = 8.
        // The max keeps the divisor from being zero.
        int y =
            x <= knee ? size / 2 + x : size / 2 + knee - (x - knee) * (size / 2 + knee) / std::max(1, size - 1 - knee);
        for (int dy = 0; dy < 2; ++dy) {
            // Clamping keeps both pixels inside the rows. At y = 0 they land in the same row,
            // which leaves a duplicate span for the merge below.
            int row = std::clamp(y + dy - 1, 0, size - 1);
            rows[row].push_back({x0 + x, x0 + x + 1});
        }
    }
    // Sorts each row and joins spans that touch or overlap, so repeated pixels become one run.
    for (auto& r : rows) {
        std::sort(r.begin(), r.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        std::vector<Span> merged;
        for (const Span& s : r)
            if (!merged.empty() && s.x0 <= merged.back().x1)
                merged.back().x1 = std::max(merged.back().x1, s.x1);
            else
                merged.push_back(s);
        r = merged;
    }
    FillRows(t, y0, rows, color);
}

} // namespace

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t))
        return FALSE;
    // Rings shrink this copy; the caller's rectangle changes just with BF_ADJUST.
    RECT r = *rc;
    bool flat = flags & (BF_FLAT | BF_MONO);
    COLORREF outerTL, outerBR, innerTL, innerBR;
    // Tested before flat, since BF_MONO also sets flat and would otherwise get the shadow colours.
    if (flags & BF_MONO) {
        outerTL = outerBR = innerTL = innerBR = GetSysColor(COLOR_WINDOWFRAME);
    } else if (flat) {
        outerTL = outerBR = GetSysColor(COLOR_3DSHADOW);
        innerTL = innerBR = GetSysColor(COLOR_3DFACE);
    } else {
        // BF_SOFT swaps the two light colours on the top and left of raised rings; sunken rings
        // are unaffected.
        bool soft = flags & BF_SOFT;
        outerTL = (edge & BDR_RAISEDOUTER) ? GetSysColor(soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT)
                                           : GetSysColor(COLOR_3DSHADOW);
        outerBR = (edge & BDR_RAISEDOUTER) ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_3DHILIGHT);
        innerTL = (edge & BDR_RAISEDINNER) ? GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT)
                                           : GetSysColor(COLOR_3DDKSHADOW);
        innerBR = (edge & BDR_RAISEDINNER) ? GetSysColor(COLOR_3DSHADOW) : GetSysColor(COLOR_3DLIGHT);
    }
    // The outer ring must come first: it moves r inward to where the inner ring, and then the
    // middle, belong.
    if (edge & BDR_OUTER)
        Ring(t, r, flags, outerTL, outerBR);
    if (edge & BDR_INNER)
        Ring(t, r, flags, innerTL, innerBR);
    if (flags & BF_MIDDLE)
        Fill(t, r, GetSysColor(flat ? COLOR_WINDOW : COLOR_3DFACE));
    if (flags & BF_ADJUST)
        *rc = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t))
        return FALSE;
    RECT b = t.ToBitmap(*rc);
    // An empty rectangle has nothing to draw and counts as success.
    if (b.right <= b.left || b.bottom <= b.top)
        return TRUE;
    Canvas& c = *t.canvas;
    // Every other pixel of the border is inverted, so a second call restores the picture.
    auto dot = [&](LONG x, LONG y) {
        // The pattern follows bitmap coordinates, not the rectangle's corner, so the same pixels
        // are chosen whenever the same rectangle is drawn.
        if (((x + y) & 1) == 0 && t.clip.Contains(x, y))
            c.Put(x, y, c.Get(x, y) ^ 0xFFFFFF);
    };
    for (LONG x = b.left; x < b.right; ++x) {
        dot(x, b.top);
        // In a rectangle one row high, top and bottom are the same row; inverting it twice would
        // erase the dots. The columns below have the same check.
        if (b.bottom - 1 != b.top)
            dot(x, b.bottom - 1);
    }
    // Starts and ends one row in, because the corners were already inverted by the horizontal
    // pass.
    for (LONG y = b.top + 1; y < b.bottom - 1; ++y) {
        dot(b.left, y);
        if (b.right - 1 != b.left)
            dot(b.right - 1, y);
    }
    return TRUE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t))
        return FALSE;
    RECT r = *rc;
    bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
    COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    switch (type) {
    case DFC_BUTTON: {
        // The low byte names the shape; pushed, checked and inactive are higher bits.
        UINT kind = state & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
            return TRUE;
        }
        int size = (int)std::min(r.right - r.left, r.bottom - r.top);
        // A square at the left edge, centred vertically: a rectangle 13 wide and 21 high gets a
        // 13-pixel box 4 down from the top.
        RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size,
                 r.top + (r.bottom - r.top - size) / 2 + size};
        COLORREF face = GetSysColor(pushed || inactive ? COLOR_3DFACE : COLOR_WINDOW);
        if (kind & DFCS_BUTTONRADIO) {
            RECT bb = t.ToBitmap(box);
            FillRows(t, bb.top, EllipseRows(bb), GetSysColor(COLOR_3DSHADOW));
            // The second ellipse, one pixel smaller on each side, covers all but the rim of the
            // first and so leaves the outline.
            RECT inner{bb.left + 1, bb.top + 1, bb.right - 1, bb.bottom - 1};
            FillRows(t, inner.top, EllipseRows(inner), face);
            if (checked) {
                // The dot is a third of the box, at least 2: in a 13-pixel box it is 4 wide and
                // starts 4 pixels in.
                LONG d = std::max(2, size / 3);
                RECT dotRc{bb.left + (size - d) / 2, bb.top + (size - d) / 2, 0, 0};
                dotRc.right = dotRc.left + d;
                dotRc.bottom = dotRc.top + d;
                FillRows(t, dotRc.top, EllipseRows(dotRc), ink);
            }
            return TRUE;
        }
        // BF_ADJUST takes both rings off box, 2 pixels a side, so the fill and the mark stay
        // inside the border: 13 becomes 9.
        DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // A checked three-state box gets the face colour here and a shadow-coloured mark, which
        // sets it apart from a plain check.
        Fill(t, box, (kind & DFCS_BUTTON3STATE) && checked ? GetSysColor(COLOR_3DFACE) : face);
        if (checked)
            CheckMark(t, box, (kind & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_3DSHADOW) : ink);
        return TRUE;
    }
    case DFC_SCROLL: {
        UINT kind = state & 0xFF;
        DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED,
                 BF_RECT | BF_MIDDLE | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
        // Kinds other than up, left and right get the down arrow.
        int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        Arrow(t, r, dir, ink);
        return TRUE;
    }
    case DFC_CAPTION: {
        DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        RECT b = t.ToBitmap(r);
        // The mark keeps a margin of a quarter of the shorter side, at least 2: inside 16 by 16 it
        // spans 4 to 12.
        int w = b.right - b.left, h = b.bottom - b.top, m = std::max(2, std::min(w, h) / 4);
        LONG x0 = b.left + m, y0 = b.top + m, x1 = b.right - m, y1 = b.bottom - m;
        BrushObj pen;
        pen.color = ink;
        switch (state & 0xFF) {
        case DFCS_CAPTIONCLOSE: {
            std::vector<std::vector<Span>> rows;
            for (LONG y = y0; y < y1; ++y) {
                // a follows one diagonal and z mirrors it. With x and y from 4 to 12, row 4 has a
                // = 4 and z = 11, each drawn 2 pixels wide.
                LONG a = x0 + (y - y0) * (x1 - x0) / std::max<LONG>(1, y1 - y0), z = x1 - 1 - (a - x0);
                rows.push_back({{std::min(a, z), std::min(a, z) + 2}, {std::max(a, z), std::max(a, z) + 2}});
                // Near the crossing the two spans meet: in row 7 they are 7 to 9 and 8 to 10, and
                // become the single span 7 to 10.
                if (rows.back()[0].x1 >= rows.back()[1].x0)
                    rows.back() = {{rows.back()[0].x0, rows.back()[1].x1}};
            }
            tlx::gdi::FillRows(t, y0, rows, &pen, R2_COPYPEN);
            break;
        }
        case DFCS_CAPTIONMIN:
            // These coordinates are already in bitmap space, so FillRectBrush is called directly;
            // Fill would convert them again.
            FillRectBrush(t, RECT{x0, y1 - 2, x1, y1}, &pen, R2_COPYPEN);
            break;
        default:
            // Other caption kinds get a window outline whose 2-pixel top edge stands for its title
            // bar.
            FillRectBrush(t, RECT{x0, y0, x1, y0 + 2}, &pen, R2_COPYPEN);
            FillRectBrush(t, RECT{x0, y1 - 1, x1, y1}, &pen, R2_COPYPEN);
            FillRectBrush(t, RECT{x0, y0, x0 + 1, y1}, &pen, R2_COPYPEN);
            FillRectBrush(t, RECT{x1 - 1, y0, x1, y1}, &pen, R2_COPYPEN);
            break;
        }
        return TRUE;
    }
    case DFC_MENU: {
        switch (state & 0xFF) {
        case DFCS_MENUCHECK:
            CheckMark(t, r, ink);
            break;
        case DFCS_MENUBULLET: {
            RECT b = t.ToBitmap(r);
            LONG d = std::max<LONG>(2, std::min(b.right - b.left, b.bottom - b.top) / 3);
            // Centres the bullet: between 0 and 16 its diameter is 5, so it runs from 5 to 10.
            RECT dotRc{(b.left + b.right - d) / 2, (b.top + b.bottom - d) / 2, 0, 0};
            dotRc.right = dotRc.left + d;
            dotRc.bottom = dotRc.top + d;
            FillRows(t, dotRc.top, EllipseRows(dotRc), ink);
            break;
        }
        default:
            // Other menu marks are drawn as a right-pointing arrow.
            Arrow(t, r, 3, ink);
            break;
        }
        return TRUE;
    }
    default:
        // An unknown type draws nothing and reports failure.
        return FALSE;
    }
}
