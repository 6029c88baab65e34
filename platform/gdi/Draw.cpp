// Fills, frames, lines, shapes and single pixels.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/SysColor.h"
#include "platform/gdi/Shapes.h"

#include <algorithm>
#include <cstdlib>

using namespace tlx::gdi;

namespace {

// A brush handle, or a system colour index + 1 as FillRect accepts it.
std::shared_ptr<BrushObj> BrushOrSysColor(HBRUSH h) {
    ULONG_PTR v = (ULONG_PTR)h;
    // The small values are colour indexes in disguise: 6 gives GetSysColor(5). The brush made for
    // one is temporary and lives as long as the caller keeps the returned pointer, whereas larger
    // values and 0 go through the handle lookup.
    if (v >= 1 && v <= 31) {
        auto b = std::make_shared<BrushObj>();
        b->color = GetSysColor((int)v - 1);
        return b;
    }
    return GetBrush(h);
}

// Sorts each pair of edges so that callers may give the corners in either order: (10, 20, 4, 8)
// becomes left 4, top 8, right 10, bottom 20.
RECT Ordered(int l, int t, int r, int b) {
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Draws the pen's pixels along lines, honouring width, style and ROP2.
struct PenPainter {
    // Accepts a null pen, but Dot reads the pen unchecked, so callers must ask Visible() before
    // calling Line.
    PenPainter(const Target& t, const PenObj* pen) : t(t), pen(pen) {
        if (pen)
            color = ColorToPixel(pen->dcPen ? t.dc->s.dcPen : pen->color);
    }
    bool Visible() const { return pen && pen->style != PS_NULL; }

    // The clip test comes before the canvas is touched, for reading as well as writing. R2_COPYPEN
    // skips the read, since its result doesn't depend on the old pixel.
    void Plot(LONG x, LONG y, DWORD p) {
        if (!t.clip.Contains(x, y))
            return;
        Canvas& c = *t.canvas;
        int rop2 = t.dc->s.rop2;
        if (rop2 == R2_NOP)
            return;
        c.Put(x, y, rop2 == R2_COPYPEN ? p : ApplyRop2(rop2, p, c.Get(x, y)));
    }

    void Dot(LONG x, LONG y) {
        int w = pen->width;
        // Dash styles apply only up to width 1; a wider pen with such a style draws solid.
        bool styled = w <= 1 && pen->style >= PS_DASH && pen->style <= PS_DASHDOTDOT;
        if (styled) {
            // Each pattern alternates drawn and blank runs in pixels, starting with a drawn one,
            // so even indexes are ink and odd ones gaps. PS_DASH has no case below because it is
            // the preset.
            static const int dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6},
                             dashdotdot[] = {9, 3, 3, 3, 3, 3};
            const int* pattern = dash;
            int n = 2;
            switch (pen->style) {
            case PS_DOT:
                pattern = dot;
                break;
            case PS_DASHDOT:
                pattern = dashdot;
                n = 4;
                break;
            case PS_DASHDOTDOT:
                pattern = dashdotdot;
                n = 6;
                break;
            }
            int total = 0;
            for (int i = 0; i < n; ++i)
                total += pattern[i];
            // Finds the run that holds this step. For PS_DASH the total is 24: step 20 gives pos
            // 20, which loses 18 and leaves 2 in run 1, a gap. The counter advances for clipped
            // pixels too, so clipping doesn't shift the pattern.
            int pos = step++ % total, seg = 0;
            while (pos >= pattern[seg])
                pos -= pattern[seg++];
            // In a gap, opaque background mode paints the background colour and transparent mode
            // leaves the pixel as it was.
            if (seg & 1) {
                if (t.dc->s.bkMode == OPAQUE)
                    Plot(x, y, ColorToPixel(t.dc->s.bk));
                return;
            }
        }
        if (w <= 1) {
            Plot(x, y, color);
            return;
        }
        // Stamps a w by w square around the point. Width 3 at y 10 covers rows 9 to 11; an even
        // width leans up and left, so width 4 covers 8 to 11.
        for (LONG yy = y - w / 2; yy < y - w / 2 + w; ++yy)
            for (LONG xx = x - w / 2; xx < x - w / 2 + w; ++xx)
                Plot(xx, yy, color);
    }

    // Bresenham from a to b, the end point excluded.
    void Line(POINT a, POINT b) {
        // `dy` is kept negative so that one error term serves both axes. From (0,0) to (3,1), err
        // starts at 2 and the dots are (0,0), (1,0) and (2,1). Leaving the end out lets the next
        // line of a chain start there without plotting the joint twice, which would show with an
        // XOR mode. Equal points draw nothing.
        LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
        int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        LONG err = dx + dy, x = a.x, y = a.y;
        while (x != b.x || y != b.y) {
            Dot(x, y);
            LONG e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    // Held by reference, so the target must outlive the painter.
    const Target& t;
    const PenObj* pen;
    DWORD color = 0;
    // Position in the dash pattern, never reset, so a pattern runs on around the corners when one
    // painter draws several lines.
    int step = 0;
};

// A closed shape given as rows of spans for the whole figure and for its interior (the figure
// shrunk by the pen width): the ring takes the pen, the interior the brush.
void DrawShape(const Target& t, LONG top, const Rows& outer, LONG innerTop, const Rows& inner) {
    const DcObj& dc = *t.dc;
    auto pen = GetPen(dc.s.pen);
    auto brush = GetBrush(dc.s.brush);
    if (brush)
        FillRows(t, innerTop, inner, brush.get(), dc.s.rop2);
    if (pen && pen->style != PS_NULL) {
        // Subtracting the interior from the outline keeps pen and brush off each other's pixels.
        // With a ROP2 that mixes with the destination, an overlap would combine twice.
        Region ring = Region::Combine(Region::FromRows(top, outer), Region::FromRows(innerTop, inner), Region::Diff);
        BrushObj penBrush;
        penBrush.color = pen->dcPen ? dc.s.dcPen : pen->color;
        // The clip is narrowed on a copy, leaving the caller's target as it was. The fill below
        // covers the ring's whole box, and this clip alone confines it to the ring.
        Target sub = t;
        sub.clip = t.clip.Intersect(ring);
        FillRectBrush(sub, ring.Box(), &penBrush, dc.s.rop2);
    }
}

// The rectangle a shape call covers, in bitmap coordinates; a null pen makes it one pixel
// smaller at the right and bottom. `penWidth` is 0 for a null pen.
bool ShapeBox(HDC hdc, Target& t, int l, int tp, int r, int b, RECT& box, int& penWidth) {
    if (!MakeTarget(hdc, t))
        return false;
    box = t.ToBitmap(Ordered(l, tp, r, b));
    auto pen = GetPen(t.dc->s.pen);
    penWidth = pen && pen->style != PS_NULL ? pen->width : 0;
    if (!penWidth) {
        box.right -= 1;
        box.bottom -= 1;
    }
    return true;
}

// Nothing is clamped: a box from 0 to 4 shrunk by 3 comes back as left 3, right 1, and is passed
// on that way to the row builders.
RECT Shrunk(const RECT& rc, int w) {
    return RECT{rc.left + w, rc.top + w, rc.right - w, rc.bottom - w};
}

} // namespace

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    GDI_LOCK;
    Target t;
    auto b = BrushOrSysColor(brush);
    if (!rc || !b || !MakeTarget(hdc, t))
        return 0;
    // A plain copy, whatever ROP2 is set in the DC.
    FillRectBrush(t, t.ToBitmap(*rc), b.get(), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    GDI_LOCK;
    Target t;
    auto b = BrushOrSysColor(brush);
    if (!rc || !b || !MakeTarget(hdc, t))
        return 0;
    RECT r = t.ToBitmap(*rc);
    // An empty or reversed rectangle counts as success with nothing drawn; the corners are not put
    // in order here.
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    // The top and bottom rows take the corners and the side columns start one row in. For {0, 0,
    // 10, 5} that is rows 0 and 4 in full, then columns 0 and 9 over rows 1 to 3.
    FillRectBrush(t, RECT{r.left, r.top, r.right, r.top + 1}, b.get(), R2_COPYPEN);
    FillRectBrush(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b.get(), R2_COPYPEN);
    FillRectBrush(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b.get(), R2_COPYPEN);
    FillRectBrush(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b.get(), R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t))
        return FALSE;
    // R2_NOT computes its result from the destination alone, so the brush's colour is irrelevant;
    // one is passed only because the fill needs a brush.
    BrushObj any;
    FillRectBrush(t, t.ToBitmap(*rc), &any, R2_NOT);
    return TRUE;
}

// A shape inside a box: `rows(rc, inset)` gives the rows of the shape fitted into `rc`, whose
// corners are made `inset` pixels smaller on each side for the interior.
template <class RowsOf> BOOL DrawBoxShape(HDC hdc, int l, int tp, int r, int b, RowsOf rows) {
    GDI_LOCK;
    Target t;
    RECT box;
    int w;
    // Fills in target, box and pen width together; none of them may be used if it fails. The lock
    // is taken in this function, so the shape calls built on it don't take it themselves.
    if (!ShapeBox(hdc, t, l, tp, r, b, box, w))
        return FALSE;
    RECT in = Shrunk(box, w);
    DrawShape(t, box.top, rows(box, 0), in.top, rows(in, w));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int tp, int r, int b) {
    return DrawBoxShape(hdc, l, tp, r, b, [](const RECT& rc, int) { return RoundRectRows(rc, 0, 0); });
}

BOOL RoundRect(HDC hdc, int l, int tp, int r, int b, int cw, int ch) {
    // The interior's corners shrink with the pen so that the ring follows the curve: a corner
    // width of 20 with a pen of 3 leaves 14 for the interior.
    return DrawBoxShape(hdc, l, tp, r, b,
                        [&](const RECT& rc, int inset) { return RoundRectRows(rc, cw - 2 * inset, ch - 2 * inset); });
}

BOOL Ellipse(HDC hdc, int l, int tp, int r, int b) {
    // The interior is an ellipse of its own, fitted into the shrunk box, so the inset isn't
    // needed.
    return DrawBoxShape(hdc, l, tp, r, b, [](const RECT& rc, int) { return EllipseRows(rc); });
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    GDI_LOCK;
    Target t;
    if (!pts || count < 2 || !MakeTarget(hdc, t))
        return FALSE;
    // Converted once into a copy, so the fill and the outline work from the same bitmap
    // coordinates and the caller's points stay unchanged.
    std::vector<POINT> dev(pts, pts + count);
    for (POINT& p : dev)
        p = t.ToBitmap(p.x, p.y);
    auto brush = GetBrush(t.dc->s.brush);
    if (brush) {
        LONG top;
        // `top` is set by this call and says at which bitmap row the spans begin. The fill mode is
        // fixed to ALTERNATE.
        Rows rows = PolygonRows(dev.data(), count, ALTERNATE, top);
        FillRows(t, top, rows, brush.get(), t.dc->s.rop2);
    }
    auto pen = GetPen(t.dc->s.pen);
    PenPainter pp(t, pen.get());
    // The modulo closes the figure by joining the last point to the first. Drawn after the fill,
    // the outline lies on top of it.
    if (pp.Visible())
        for (int i = 0; i < count; ++i)
            pp.Line(dev[i], dev[(i + 1) % count]);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    GDI_LOCK;
    Target t;
    if (!pts || count < 2 || !MakeTarget(hdc, t))
        return FALSE;
    auto pen = GetPen(t.dc->s.pen);
    PenPainter pp(t, pen.get());
    // Stays open, so the very last point is not plotted: each line leaves out its end and no other
    // line starts there.
    if (pp.Visible())
        for (int i = 0; i + 1 < count; ++i)
            pp.Line(t.ToBitmap(pts[i].x, pts[i].y), t.ToBitmap(pts[i + 1].x, pts[i + 1].y));
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->s.pos;
    // Kept in the DC's own coordinates and converted only when LineTo draws, so `old` also gets
    // unconverted values.
    dc->s.pos = {x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    GDI_LOCK;
    Target t;
    if (!MakeTarget(hdc, t))
        return FALSE;
    auto pen = GetPen(t.dc->s.pen);
    PenPainter pp(t, pen.get());
    if (pp.Visible())
        pp.Line(t.ToBitmap(t.dc->s.pos.x, t.dc->s.pos.y), t.ToBitmap(x, y));
    // The position moves even when the pen is invisible, so a run of LineTo calls keeps its path.
    t.dc->s.pos = {x, y};
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    GDI_LOCK;
    Target t;
    if (!MakeTarget(hdc, t))
        return CLR_INVALID;
    POINT p = t.ToBitmap(x, y);
    if (!t.clip.Contains(p.x, p.y))
        return CLR_INVALID;
    return PixelToColor(t.canvas->Get(p.x, p.y) & 0xFFFFFF);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    GDI_LOCK;
    Target t;
    if (!MakeTarget(hdc, t))
        return CLR_INVALID;
    POINT p = t.ToBitmap(x, y);
    if (!t.clip.Contains(p.x, p.y))
        return CLR_INVALID;
    t.canvas->Put(p.x, p.y, ColorToPixel(color));
    // Read back from the canvas instead of returning the argument, so the caller learns the colour
    // the bitmap really holds.
    return PixelToColor(t.canvas->Get(p.x, p.y) & 0xFFFFFF);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    GDI_LOCK;
    Target t;
    if (!MakeTarget(hdc, t))
        return FALSE;
    // Ordering the edges allows negative sizes: x 10 with w -4 covers 6 to 10.
    RECT rc = t.ToBitmap(Ordered(x, y, x + w, y + h));
    // The ROP3 truth table sits in bits 16 to 23; PATCOPY, 0x00F00021, gives 0xF0.
    BYTE table = (BYTE)(rop >> 16);
    auto brush = GetBrush(t.dc->s.brush);
    // Stands in when the DC has no brush, so the painter always gets a valid pointer.
    BrushObj none;
    none.style = BS_NULL;
    BrushPainter bp(t, brush ? brush.get() : &none);
    Canvas& c = *t.canvas;
    ForEachSpan(t.clip, rc, [&](LONG x0, LONG x1, LONG yy) {
        for (LONG xx = x0; xx < x1; ++xx) {
            DWORD p = 0;
            // Two cases differ here: a painter that is valid but yields no colour for the pixel
            // leaves it alone, while one that isn't valid goes on with pattern 0, so operations on
            // the destination alone, such as DSTINVERT, still work. The source operand is always
            // 0.
            if (bp.Valid() && !bp.At(xx, yy, p))
                continue;
            c.Put(xx, yy, ApplyRop3(table, p, 0, c.Get(xx, yy)) & 0xFFFFFF);
        }
    });
    return TRUE;
}
