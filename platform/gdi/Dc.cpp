// Device contexts: creation, selection, attributes, origins, saving and clipping.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Surface.h"

#include <set>

namespace tlx::gdi {

namespace {

// Keeps the device contexts and prepares their drawing: an HDC resolves to a DcObj, whose DcState
// holds the selected handles, colours, origins and clip. MakeTarget condenses that state into a
// bitmap, a final clip and an offset, which the brush fills and visibility queries use. The
// exported functions take the GDI lock, usually through DC_OR, before they touch a DC. This set
// holds raw pointers to the live DCs so that selection checks can search them; NewDc adds an entry
// and DeleteDC removes it before freeing the handle.
std::set<DcObj*>& AllDcs() {
    static std::set<DcObj*>* dcs = new std::set<DcObj*>; // never destroyed, like the handle tables
    return *dcs;
}

// The clip is not compared, because the state holds a copy of the region and no handle.
bool StateUses(const DcState& s, HGDIOBJ h) {
    return s.pen == h || s.brush == h || s.font == h || s.bitmap == h;
}

// Clip rectangles and regions are combined with "everything" when the DC has no clip yet.
Region WholeDevice(const DcObj& dc) {
    // The result is relative to the DC origin, like the stored clip: a 100 by 80 bitmap with
    // origin (10, 20) gives (-10, -20, 90, 60). Without a bitmap it is empty.
    auto bmp = DcBitmap(dc);
    if (!bmp)
        return Region();
    RECT rc{-dc.origin.x, -dc.origin.y, bmp->canvas.width - dc.origin.x, bmp->canvas.height - dc.origin.y};
    return Region(rc);
}

// Stops at device coordinates; the DC origin inside the bitmap is added separately by MakeTarget.
// With winOrg.x 10 and vpOrg.x 3, logical 15 becomes 8.
POINT LogicalToDevice(const DcState& s, LONG x, LONG y) {
    return {x - s.winOrg.x + s.vpOrg.x, y - s.winOrg.y + s.vpOrg.y};
}

} // namespace

// The cast relies on the handle kind, so only DcObj objects may be stored under HandleKind::Dc.
// The shared pointer keeps the DC alive while the caller works on it.
std::shared_ptr<DcObj> GetDc(HDC h) {
    return std::static_pointer_cast<DcObj>(LookupHandle(HandleKind::Dc, (ULONG_PTR)h));
}

std::shared_ptr<BitmapObj> DcBitmap(const DcObj& dc) {
    return GetBitmap(dc.s.bitmap);
}

// Saved states count too, since RestoreDC can bring their handles back. The search takes no lock
// itself, so the caller must hold it.
bool IsSelectedAnywhere(HGDIOBJ h) {
    for (DcObj* dc : AllDcs()) {
        if (StateUses(dc->s, h))
            return true;
        for (const DcState& s : dc->saved)
            if (StateUses(s, h))
                return true;
    }
    return false;
}

// Looks at current selections only; a bitmap held just in a saved state is checked again by
// RestoreDC. The stock bitmap is exempt because each new memory DC starts with it.
static bool BitmapSelectedElsewhere(HGDIOBJ h, const DcObj* except) {
    if (h == StockBitmap())
        return false;
    for (DcObj* dc : AllDcs())
        if (dc != except && dc->s.bitmap == h)
            return true;
    return false;
}

// Fills t for painting or querying in bitmap coordinates. t.dc is a plain pointer, so the caller
// must keep the GDI lock for as long as it uses the target; t.bitmap shares ownership of the
// pixels.
bool MakeTarget(HDC hdc, Target& t, bool drawing) {
    auto dc = GetDc(hdc);
    if (!dc)
        return false;
    // Queries pass false, so that merely asking about the clip does not mark the DC as drawn.
    if (drawing)
        dc->drawn = true;
    t.dc = dc.get();
    t.bitmap = DcBitmap(*dc);
    if (!t.bitmap)
        return false;
    t.canvas = &t.bitmap->canvas;
    // Starting from the bitmap bounds keeps later spans inside the pixel memory, which Canvas::Put
    // does not check.
    Region clip(RECT{0, 0, t.canvas->width, t.canvas->height});
    if (dc->visible)
        clip = clip.Intersect(*dc->visible);
    if (dc->s.clip) {
        // The selected clip is relative to the DC origin while the visible region is already in
        // bitmap coordinates, so only the clip is shifted. The shift works on a copy, leaving the
        // DC's own clip as it was.
        Region c = *dc->s.clip;
        c.Offset(dc->origin.x, dc->origin.y);
        clip = clip.Intersect(c);
    }
    t.clip = std::move(clip);
    // One offset from logical to bitmap coordinates: vpOrg 5, winOrg 2 and origin 10 give 13, so
    // logical 4 lands on pixel 17.
    t.dx = dc->s.vpOrg.x - dc->s.winOrg.x + dc->origin.x;
    t.dy = dc->s.vpOrg.y - dc->s.winOrg.y + dc->origin.y;
    return true;
}

// The colour is fixed at construction, so a later SetDCBrushColor does not affect this painter.
// The pattern origin includes the DC origin, which makes hatches and patterns move with the DC. A
// null brush returns early, and callers must test Valid before using At.
BrushPainter::BrushPainter(const Target& t, const BrushObj* b) : brush(b), dc(t.dc) {
    if (!b)
        return;
    solid = ColorToPixel(b->dcBrush ? dc->s.dcBrush : b->color);
    ox = dc->origin.x + dc->s.brushOrg.x;
    oy = dc->origin.y + dc->s.brushOrg.y;
}

// Gives the brush colour for one bitmap pixel; false means the brush leaves that pixel alone, and
// pixel is then not set.
bool BrushPainter::At(LONG bx, LONG by, DWORD& pixel) const {
    switch (brush->style) {
    case BS_SOLID:
        pixel = solid;
        return true;
    case BS_HATCHED: {
        // Hatches repeat every 8 pixels. The mask also wraps positions left of or above the
        // origin: -1 & 7 is 7.
        int u = (int)((bx - ox) & 7), v = (int)((by - oy) & 7);
        bool on = false;
        switch (brush->hatch) {
        case HS_HORIZONTAL:
            on = v == 4;
            break;
        case HS_VERTICAL:
            on = u == 4;
            break;
        case HS_FDIAGONAL:
            on = u == v;
            break;
        case HS_BDIAGONAL:
            on = u == 7 - v;
            break;
        case HS_CROSS:
            on = u == 4 || v == 4;
            break;
        case HS_DIAGCROSS:
            on = u == v || u == 7 - v;
            break;
        }
        if (on) {
            pixel = solid;
            return true;
        }
        // Gaps between hatch lines are filled with the background colour only in opaque mode.
        if (dc->s.bkMode == TRANSPARENT)
            return false;
        pixel = ColorToPixel(dc->s.bk);
        return true;
    }
    case BS_PATTERN: {
        const Canvas& c = brush->pattern->canvas;
        if (c.width <= 0 || c.height <= 0)
            return false;
        // The remainder keeps the sign of the dividend, so -1 % 8 is -1 and the correction below
        // makes it 7.
        LONG u = (bx - ox) % c.width, v = (by - oy) % c.height;
        if (u < 0)
            u += c.width;
        if (v < 0)
            v += c.height;
        // A monochrome pattern has no colours of its own: set pixels take the DC's background
        // colour, clear ones its text colour, both read at paint time.
        if (brush->pattern->mono) {
            bool one = (c.Get(u, v) & 0xFFFFFF) != 0;
            pixel = ColorToPixel(one ? dc->s.bk : dc->s.text);
        } else {
            pixel = c.Get(u, v) & 0xFFFFFF;
        }
        return true;
    }
    default:
        return false;
    }
}

// The R2 codes run from 1 to 16, and the code minus one is a truth table with one bit per
// combination of pen and destination. R2_XORPEN is 7, so table 6 selects ~p & d and p & ~d, which
// together are p ^ d. The final mask removes the top byte that the inversions set.
DWORD ApplyRop2(int rop2, DWORD p, DWORD d) {
    int table = rop2 - 1;
    DWORD r = 0;
    if (table & 1)
        r |= ~p & ~d;
    if (table & 2)
        r |= ~p & d;
    if (table & 4)
        r |= p & ~d;
    if (table & 8)
        r |= p & d;
    return r & 0xFFFFFF;
}

// Bit i of the table covers the case where pattern, source and destination spell i as 4, 2 and 1.
// Table 0xCC has bits 2, 3, 6 and 7, the cases with the source set, so the result is s. The top
// byte is not masked here, unlike in ApplyRop2.
DWORD ApplyRop3(BYTE table, DWORD p, DWORD s, DWORD d) {
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(table & (1 << i)))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

// rc is in bitmap coordinates; callers with logical ones convert first. Clipping is left to
// ForEachSpan, which passes half-open runs x0 to x1.
void FillRectBrush(const Target& t, const RECT& rc, const BrushObj* brush, int rop2) {
    BrushPainter bp(t, brush);
    if (!bp.Valid() || rop2 == R2_NOP)
        return;
    Canvas& c = *t.canvas;
    // Whole runs can be written only when the stored pixel equals the computed one: a solid
    // colour, plain copy and 32 bits in the default layout. Other cases go pixel by pixel through
    // Put.
    bool fast = brush->style == BS_SOLID && rop2 == R2_COPYPEN && c.bitCount == 32 && !c.masks[0];
    ForEachSpan(t.clip, rc, [&](LONG x0, LONG x1, LONG y) {
        if (fast) {
            DWORD* row = reinterpret_cast<DWORD*>(c.Row(y));
            std::fill(row + x0, row + x1, bp.solid);
            return;
        }
        for (LONG x = x0; x < x1; ++x) {
            DWORD p;
            if (!bp.At(x, y, p))
                continue;
            // The destination is read only when the raster operation may need it.
            c.Put(x, y, rop2 == R2_COPYPEN ? p : ApplyRop2(rop2, p, c.Get(x, y)));
        }
    });
}

// Paints an arbitrary shape by turning its rows, the first one at y = top, into a region and
// narrowing the clip to it. The brush fill then covers just the bounding box. The target is copied
// so the caller's clip stays unchanged.
void FillRows(const Target& t, LONG top, const std::vector<std::vector<Span>>& rows, const BrushObj* brush, int rop2) {
    Region shape = Region::FromRows(top, rows);
    Target sub = t;
    sub.clip = t.clip.Intersect(shape);
    FillRectBrush(sub, shape.Box(), brush, rop2);
}

} // namespace tlx::gdi

using namespace tlx::gdi;

namespace {

// Expects the bitmap to be set already and selects the stock defaults for the rest, so a new DC
// can be drawn with at once.
HDC NewDc(std::shared_ptr<DcObj> dc) {
    dc->s.pen = GetStockObject(BLACK_PEN);
    dc->s.brush = GetStockObject(WHITE_BRUSH);
    dc->s.font = GetStockObject(SYSTEM_FONT);
    AllDcs().insert(dc.get());
    return (HDC)AllocHandle(HandleKind::Dc, dc);
}

// Expands to several statements on purpose: the lock and the variable dc must live in the calling
// function's scope until it returns. Use it once per function, before other work on the DC.
#define DC_OR(hdc, fail)                                                                                               \
    GDI_LOCK;                                                                                                          \
    auto dc = GetDc(hdc);                                                                                              \
    if (!dc)                                                                                                           \
        return fail;

// The region kind that the clipping functions return, after limiting the clip to the bitmap. The
// visible region of a surface DC is not counted.
int ClipResult(DcObj& dc) {
    Region whole = WholeDevice(dc);
    return dc.s.clip ? dc.s.clip->Intersect(whole).Kind() : whole.Kind();
}

} // namespace

// The argument is ignored. The DC starts on the shared stock bitmap until another one is selected.
HDC CreateCompatibleDC(HDC) {
    GDI_LOCK;
    auto dc = std::make_shared<DcObj>();
    dc->s.bitmap = StockBitmap();
    return NewDc(dc);
}

HBITMAP CreateSurfaceBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || !BitmapSizeAllowed(width, height))
        return nullptr;
    GDI_LOCK;
    return (HBITMAP)AddObject(NewBitmap(width, height, 32, true));
}

// Makes a DC that is tied to one bitmap; SelectObject refuses to swap it. The visible region is
// copied, so the caller may change or delete its handle afterwards; null means no limit beyond the
// bitmap. Invalid handles return before NewDc, so nothing has been registered by then.
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN visible) {
    GDI_LOCK;
    if (!GetBitmap(surface))
        return nullptr;
    auto dc = std::make_shared<DcObj>();
    dc->surfaceDc = true;
    dc->s.bitmap = surface;
    dc->origin = origin;
    if (visible) {
        auto r = GetRegion(visible);
        if (!r)
            return nullptr;
        dc->visible = r->rgn;
    }
    return NewDc(dc);
}

// Repositions an existing surface DC without touching its pens, colours or saved states. The
// selected clip is relative to the origin and so moves with it.
BOOL SetSurfaceDCVisible(HDC hdc, POINT origin, HRGN visible) {
    DC_OR(hdc, FALSE);
    if (!dc->surfaceDc)
        return FALSE;
    dc->origin = origin;
    dc->visible.reset();
    if (visible) {
        auto r = GetRegion(visible);
        if (!r)
            return FALSE;
        dc->visible = r->rgn;
    }
    return TRUE;
}

HBITMAP GetDCBitmap(HDC hdc) {
    DC_OR(hdc, nullptr);
    dc->drawn = true; // its pixels may be written directly
    return (HBITMAP)dc->s.bitmap;
}

// True means the pixels may have changed: the flag is set by MakeTarget for drawing and also when
// the bitmap handle is handed out.
BOOL SurfaceDCDrawn(HDC hdc) {
    DC_OR(hdc, FALSE);
    return dc->drawn ? TRUE : FALSE;
}

BOOL DeleteDC(HDC hdc) {
    DC_OR(hdc, FALSE);
    // Must come before the handle is freed, or the set would keep a dangling pointer for the next
    // selection search.
    AllDcs().erase(dc.get());
    return FreeHandle(HandleKind::Dc, (ULONG_PTR)hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc) {
    DC_OR(hdc, 0);
    dc->saved.push_back(dc->s);
    // The new depth doubles as the 1-based number RestoreDC accepts, which leaves 0 free to mean
    // failure.
    return (int)dc->saved.size();
}

BOOL RestoreDC(HDC hdc, int n) {
    DC_OR(hdc, FALSE);
    int count = (int)dc->saved.size();
    // Negative numbers count back from the newest: with 3 saved states, -1 gives index 2 and -3
    // gives 0, while a positive 1 also gives 0.
    int index = n < 0 ? count + n : n - 1;
    if (n == 0 || index < 0 || index >= count)
        return FALSE;
    DcState s = dc->saved[index];
    // The saved bitmap may have been deleted or selected into another DC since; then the current
    // one stays, which keeps a bitmap in one DC at a time.
    if (s.bitmap != dc->s.bitmap && (!GetBitmap(s.bitmap) || BitmapSelectedElsewhere(s.bitmap, dc.get())))
        s.bitmap = dc->s.bitmap;
    dc->s = std::move(s);
    // Drops the restored state and those saved after it, so a number can be restored only once.
    dc->saved.resize(index);
    return TRUE;
}

// The object's type decides which slot is replaced, and the previous handle is returned so the
// caller can put it back. Failure returns null and changes nothing.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    DC_OR(hdc, nullptr);
    auto o = GetObj(h);
    if (!o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->type) {
    case OBJ_PEN:
        old = dc->s.pen;
        dc->s.pen = h;
        break;
    case OBJ_BRUSH:
        old = dc->s.brush;
        dc->s.brush = h;
        break;
    case OBJ_FONT:
        old = dc->s.font;
        dc->s.font = h;
        break;
    case OBJ_BITMAP:
        // Two DCs must not draw on one bitmap, and a surface DC keeps the bitmap it was made for.
        if (dc->surfaceDc || BitmapSelectedElsewhere(h, dc.get()))
            return nullptr;
        old = dc->s.bitmap;
        dc->s.bitmap = h;
        break;
    case OBJ_REGION: {
        // The region is copied and becomes the new clip; the return value is then a region kind,
        // not a previous handle.
        dc->s.clip = std::static_pointer_cast<RegionObj>(o)->rgn;
        return (HGDIOBJ)(ULONG_PTR)ClipResult(*dc);
    }
    default:
        return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DC_OR(hdc, nullptr);
    switch (type) {
    case OBJ_PEN:
        return dc->s.pen;
    case OBJ_BRUSH:
        return dc->s.brush;
    case OBJ_FONT:
        return dc->s.font;
    case OBJ_BITMAP:
        dc->drawn = true; // its pixels may be written directly
        return dc->s.bitmap;
    default:
        return nullptr;
    }
}

// Generates a setter and getter pair. The check expression may refer to the new value as v; when
// it fails, the attribute keeps its old value and fail is returned, the same value an invalid DC
// gives.
#define DC_ATTRIBUTE(Set, Get, type, field, fail, check)                                                               \
    type Set(HDC hdc, type v) {                                                                                        \
        DC_OR(hdc, fail);                                                                                              \
        if (!(check))                                                                                                  \
            return fail;                                                                                               \
        type old = dc->s.field;                                                                                        \
        dc->s.field = v;                                                                                               \
        return old;                                                                                                    \
    }                                                                                                                  \
    type Get(HDC hdc) {                                                                                                \
        DC_OR(hdc, fail);                                                                                              \
        return dc->s.field;                                                                                            \
    }

// Colours and text alignment accept whatever is passed. The modes are limited to their defined
// ranges, which keeps the rop2 code within the 16 tables ApplyRop2 understands.
DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID, true)
DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID, true)
DC_ATTRIBUTE(SetBkMode, GetBkMode, int, bkMode, 0, v == TRANSPARENT || v == OPAQUE)
DC_ATTRIBUTE(SetROP2, GetROP2, int, rop2, 0, v >= R2_BLACK && v <= R2_WHITE)
DC_ATTRIBUTE(SetStretchBltMode, GetStretchBltMode, int, stretchMode, 0, v >= BLACKONWHITE && v <= HALFTONE)
DC_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, textAlign, GDI_ERROR, true)

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    // Takes effect through brushes flagged dcBrush, whose colour BrushPainter looks up when a fill
    // starts.
    DC_OR(hdc, CLR_INVALID);
    COLORREF old = dc->s.dcBrush;
    dc->s.dcBrush = color;
    return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    DC_OR(hdc, CLR_INVALID);
    COLORREF old = dc->s.dcPen;
    dc->s.dcPen = color;
    return old;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
    DC_OR(hdc, (int)0x80000000);
    int old = dc->s.charExtra;
    dc->s.charExtra = extra;
    return old;
}

// Shared by the origin setters; field selects the point in the state. The previous value is stored
// before the change, and old may be null if the caller does not need it.
static BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool relative) {
    DC_OR(hdc, FALSE);
    POINT& p = dc->s.*field;
    if (old)
        *old = p;
    if (relative) {
        p.x += x;
        p.y += y;
    } else {
        p = {x, y};
    }
    return TRUE;
}

static BOOL GetPoint(HDC hdc, POINT DcState::*field, LPPOINT pt) {
    DC_OR(hdc, FALSE);
    if (!pt)
        return FALSE;
    *pt = dc->s.*field;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DcState::vpOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) {
    return GetPoint(hdc, &DcState::vpOrg, pt);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return SetPoint(hdc, &DcState::vpOrg, dx, dy, old, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DcState::winOrg, x, y, old, false);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt) {
    return GetPoint(hdc, &DcState::winOrg, pt);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return SetPoint(hdc, &DcState::winOrg, dx, dy, old, true);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DcState::brushOrg, x, y, old, false);
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT pt) {
    return GetPoint(hdc, &DcState::brushOrg, pt);
}
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
    return GetPoint(hdc, &DcState::pos, pt);
}

// Converts in place. Results are relative to the DC origin, not to the bitmap, and a count of zero
// or less succeeds without touching pts.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
    DC_OR(hdc, FALSE);
    for (int i = 0; i < count; ++i)
        pts[i] = LogicalToDevice(dc->s, pts[i].x, pts[i].y);
    return TRUE;
}

// The exact inverse of LogicalToDevice: with winOrg.x 10 and vpOrg.x 3, device 8 becomes 15 again.
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
    DC_OR(hdc, FALSE);
    for (int i = 0; i < count; ++i)
        pts[i] = {pts[i].x + dc->s.winOrg.x - dc->s.vpOrg.x, pts[i].y + dc->s.winOrg.y - dc->s.vpOrg.y};
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC_OR(hdc, 0);
    // Size and depth describe the bitmap selected at the moment, so the answers change with
    // SelectObject.
    auto bmp = DcBitmap(*dc);
    switch (index) {
    case HORZRES:
        return bmp ? bmp->canvas.width : 0;
    case VERTRES:
        return bmp ? bmp->canvas.height : 0;
    case BITSPIXEL:
        return bmp ? bmp->canvas.bitCount : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    default:
        return 0;
    }
}

// ---- Clipping ---------------------------------------------------------------------------------

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    DC_OR(hdc, ERROR);
    // A null region removes the clip, which makes sense only for a copy; the other modes need a
    // second operand.
    if (!rgn) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->s.clip.reset();
        return ClipResult(*dc);
    }
    auto r = GetRegion(rgn);
    // The range test also protects the cast to Region::Op below, which relies on its values
    // matching the RGN_ modes.
    if (!r || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY) {
        dc->s.clip = r->rgn;
    } else {
        Region cur = dc->s.clip ? *dc->s.clip : WholeDevice(*dc);
        dc->s.clip = Region::Combine(cur, r->rgn, (Region::Op)mode);
    }
    return ClipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

// Returns 1 with the clip copied into rgn, 0 when no clip is set, leaving rgn untouched, and -1
// for an invalid handle.
int GetClipRgn(HDC hdc, HRGN rgn) {
    DC_OR(hdc, -1);
    auto r = GetRegion(rgn);
    if (!r)
        return -1;
    if (!dc->s.clip)
        return 0;
    r->rgn = *dc->s.clip;
    return 1;
}

static int ClipRect(HDC hdc, int l, int t, int r, int b, Region::Op op) {
    DC_OR(hdc, ERROR);
    // The clip is stored in device coordinates, so later origin changes do not move it. Corners
    // may come in either order; the rectangle is sorted by min and max.
    POINT a = LogicalToDevice(dc->s, l, t), z = LogicalToDevice(dc->s, r, b);
    Region rect(RECT{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)});
    Region cur = dc->s.clip ? *dc->s.clip : WholeDevice(*dc);
    dc->s.clip = Region::Combine(cur, rect, op);
    return ClipResult(*dc);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    return ClipRect(hdc, l, t, r, b, Region::And);
}
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    return ClipRect(hdc, l, t, r, b, Region::Diff);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DC_OR(hdc, ERROR);
    // Without a clip there is nothing to move, and the kind of the whole bitmap is reported.
    if (dc->s.clip)
        dc->s.clip->Offset(dx, dy);
    return ClipResult(*dc);
}

// Unlike ClipResult, this uses the full drawing clip, including the visible region. The lock is
// taken here because the target points into the DC.
int GetClipBox(HDC hdc, LPRECT rc) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t, false))
        return ERROR;
    RECT box = t.clip.Box();
    // Handled apart so that an empty clip reports zeros and not an empty box shifted by the
    // offset.
    if (t.clip.Empty()) {
        *rc = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *rc = RECT{box.left - t.dx, box.top - t.dy, box.right - t.dx, box.bottom - t.dy};
    return t.clip.Kind();
}

BOOL PtVisible(HDC hdc, int x, int y) {
    GDI_LOCK;
    Target t;
    if (!MakeTarget(hdc, t, false))
        return FALSE;
    POINT p = t.ToBitmap(x, y);
    return t.clip.Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t, false))
        return FALSE;
    // Tests the clip's actual shape and not just its bounding box, after converting the rectangle
    // to bitmap coordinates.
    return t.clip.Intersects(t.ToBitmap(*rc)) ? TRUE : FALSE;
}
