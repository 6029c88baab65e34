// Region objects: creation, combination, queries and painting.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Shapes.h"

#include <algorithm>

using namespace tlx::gdi;

namespace {

// Takes the region by value so that a temporary can be moved into the new object rather than
// copied. The create functions here build their region first and get their handle through this
// one.
HRGN NewRegion(Region r) {
    auto o = std::make_shared<RegionObj>();
    o->rgn = std::move(r);
    return (HRGN)AddObject(o);
}

// Lets callers give the corners in any order: (10, 20, 0, 5) becomes left 0, top 5, right 10,
// bottom 20.
RECT Normalized(int l, int t, int r, int b) {
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

} // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) {
    return NewRegion(Region(Normalized(l, t, r, b)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) {
    RECT rc = Normalized(l, t, r, b);
    return NewRegion(Region::FromRows(rc.top, EllipseRows(rc)));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    RECT rc = Normalized(l, t, r, b);
    return NewRegion(Region::FromRows(rc.top, RoundRectRows(rc, w, h)));
}

// PolygonRows sets `top` before FromRows reads it. With fewer than three points it gives no rows
// and a top of 0, so a region object is still created.
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
    if (!pts || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    LONG top;
    Rows rows = PolygonRows(pts, count, fillMode, top);
    return NewRegion(Region::FromRows(top, rows));
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
    // A transform is not supported, so a non-null `xform` fails the call instead of being ignored.
    if (xform || !data || data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES)
        return nullptr;
    // The rectangles must lie within the bytes the caller says it passes.
    if (count < data->rdh.dwSize || (count - data->rdh.dwSize) / sizeof(RECT) < data->rdh.nCount)
        return nullptr;
    // The rectangles start at `dwSize`, which may be larger than the header structure. The check
    // above divides the remaining bytes instead of multiplying `nCount`, which could overflow: 64
    // bytes with a 32-byte header leave room for 32 / 16 = 2 rectangles.
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty()) // an empty region has no rectangles to copy
        std::memcpy(rects.data(), reinterpret_cast<const BYTE*>(data) + data->rdh.dwSize, rects.size() * sizeof(RECT));
    return NewRegion(Region::FromRects(rects.data(), rects.size()));
}

DWORD GetRegionData(HRGN rgn, DWORD count, LPRGNDATA data) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    if (!r)
        return 0;
    std::vector<RECT> rects = r->rgn.Rects();
    // Two rectangles need 32 + 2 * 16 = 64 bytes. A null `data` asks for this size only; a buffer
    // that is too small gets 0 and is left unwritten.
    DWORD needed = sizeof(RGNDATAHEADER) + (DWORD)(rects.size() * sizeof(RECT));
    if (!data)
        return needed;
    if (count < needed)
        return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)rects.size();
    data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->rgn.Box();
    if (!rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return needed;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    GDI_LOCK;
    auto d = GetRegion(dst), a = GetRegion(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // Copying uses one source, so it is handled before `src2` is looked up and that handle may be
    // null here. It also has no counterpart in Region::Op.
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return d->rgn.Kind();
    }
    auto b = GetRegion(src2);
    if (!b)
        return ERROR;
    // RGN_AND to RGN_DIFF have the same values 1 to 4 as Region::Op, which makes the cast valid.
    // Combine returns a new region before the assignment, so `dst` may be one of the sources.
    d->rgn = Region::Combine(a->rgn, b->rgn, (Region::Op)mode);
    return d->rgn.Kind();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    if (!r)
        return ERROR;
    r->rgn.Offset(dx, dy);
    return r->rgn.Kind();
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
    GDI_LOCK;
    auto o = GetRegion(rgn);
    if (!o)
        return FALSE;
    // Only the shape inside the object is replaced, so the caller's handle stays the same.
    o->rgn = Region(Normalized(l, t, r, b));
    return TRUE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    return r && r->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    if (!r || !rc)
        return FALSE;
    return r->rgn.Intersects(Normalized(rc->left, rc->top, rc->right, rc->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    GDI_LOCK;
    auto ra = GetRegion(a), rb = GetRegion(b);
    if (!ra || !rb)
        return ERROR;
    return ra->rgn == rb->rgn ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    if (!r || !rc)
        return ERROR;
    *rc = r->rgn.Box();
    return r->rgn.Kind();
}

// Painting a region: the region is in logical coordinates of the DC.
static BOOL FillRegionWith(HDC hdc, const Region& rgn, const BrushObj* brush, int rop2) {
    Target t;
    if (!MakeTarget(hdc, t))
        return FALSE;
    // The move from logical to target coordinates is done on a copy, since the caller's region
    // object must keep its position.
    Region shape = rgn;
    shape.Offset(t.dx, t.dy);
    Target sub = t;
    // The shape becomes part of the clip, and the fill below then covers just its bounding box.
    // The clip cuts that box down to the shape and keeps the limits the target already had.
    sub.clip = t.clip.Intersect(shape);
    FillRectBrush(sub, shape.Box(), brush, rop2);
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    auto b = GetBrush(brush);
    if (!r || !b)
        return FALSE;
    return FillRegionWith(hdc, r->rgn, b.get(), R2_COPYPEN);
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc)
        return FALSE;
    // FillRgn takes GDI_LOCK again while it is held here, so the lock must allow the same thread
    // to enter twice.
    return FillRgn(hdc, rgn, (HBRUSH)dc->s.brush);
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    if (!r)
        return FALSE;
    // R2_NOT inverts the destination pixels without using the brush colour; the default brush only
    // fills the parameter.
    BrushObj black;
    return FillRegionWith(hdc, r->rgn, &black, R2_NOT);
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
    GDI_LOCK;
    auto r = GetRegion(rgn);
    auto b = GetBrush(brush);
    if (!r || !b || w <= 0 || h <= 0)
        return FALSE;
    // The frame is the region minus the region shrunk by w and h: a pixel stays inside the shrunk
    // region when the region holds the pixels w across and h up and down from it.
    Region inner = r->rgn;
    // Each shifted copy starts from the original region, not from `inner`, so the test looks at
    // original pixels. For x from 0 to 10 and w = 2, [0, 10), [-2, 8) and [2, 12) meet in [2, 8),
    // which leaves two pixels of frame on each side.
    for (int dx : {-w, w}) {
        Region s = r->rgn;
        s.Offset(dx, 0);
        inner = inner.Intersect(s);
    }
    for (int dy : {-h, h}) {
        Region s = r->rgn;
        s.Offset(0, dy);
        inner = inner.Intersect(s);
    }
    return FillRegionWith(hdc, Region::Combine(r->rgn, inner, Region::Diff), b.get(), R2_COPYPEN);
}
