// Inside the drawing library: the objects behind the handles, the handle tables and the lock that
// serialises every call.
#pragma once

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tlx::gdi {

// One lock for the whole library: calls may come from worker threads drawing off-screen pictures.
std::recursive_mutex& Lock();
#define GDI_LOCK std::lock_guard<std::recursive_mutex> gdiLockGuard_(::tlx::gdi::Lock())

struct Object {
    explicit Object(DWORD t) : type(t) {}
    virtual ~Object() = default;
    DWORD type;
    bool permanent = false;
};

struct PenObj : Object {
    PenObj() : Object(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false; // the DC_PEN stock object: colour comes from the DC
};

struct BitmapObj;

struct BrushObj : Object {
    BrushObj() : Object(OBJ_BRUSH) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<BitmapObj> pattern;
    bool dcBrush = false; // the DC_BRUSH stock object
};

struct BitmapObj : Object {
    BitmapObj() : Object(OBJ_BITMAP) {}
    ~BitmapObj() override { std::free(storage); }
    Canvas canvas;
    bool dibSection = false;
    bool mono = false; // a monochrome device bitmap: colours come from the DC on blits
    BYTE* storage = nullptr;
    BITMAPINFOHEADER header{}; // for DIB sections
    std::vector<RGBQUAD> palette;
    DWORD masks[3] = {0, 0, 0};
};

struct FontFace; // FreeType face at one pixel size, see Font.cpp

struct FontObj : Object {
    FontObj() : Object(OBJ_FONT) {}
    LOGFONT lf{};
    std::shared_ptr<FontFace> face; // resolved on first use
};

struct RegionObj : Object {
    RegionObj() : Object(OBJ_REGION) {}
    Region rgn;
};

// Handle tables. Handles are 31-bit values: a kind tag, a generation and a slot; a freed slot is
// reused only after thousands of other slots were freed, and then with the next generation.
enum class HandleKind { Object = 1, Dc = 2, Icon = 3 };
ULONG_PTR AllocHandle(HandleKind kind, std::shared_ptr<void> target);
std::shared_ptr<void> LookupHandle(HandleKind kind, ULONG_PTR handle);
bool FreeHandle(HandleKind kind, ULONG_PTR handle);

HGDIOBJ AddObject(std::shared_ptr<Object> obj);
std::shared_ptr<Object> GetObj(HGDIOBJ h);
template <class T> std::shared_ptr<T> GetTyped(HGDIOBJ h, DWORD type) {
    auto o = GetObj(h);
    if (!o || o->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<BitmapObj> GetBitmap(HGDIOBJ h) {
    return GetTyped<BitmapObj>(h, OBJ_BITMAP);
}
inline std::shared_ptr<RegionObj> GetRegion(HGDIOBJ h) {
    return GetTyped<RegionObj>(h, OBJ_REGION);
}
inline std::shared_ptr<BrushObj> GetBrush(HGDIOBJ h) {
    return GetTyped<BrushObj>(h, OBJ_BRUSH);
}
inline std::shared_ptr<PenObj> GetPen(HGDIOBJ h) {
    return GetTyped<PenObj>(h, OBJ_PEN);
}
inline std::shared_ptr<FontObj> GetFont(HGDIOBJ h) {
    return GetTyped<FontObj>(h, OBJ_FONT);
}

// A bitmap of the given format with its own zeroed storage (rows padded to 4 bytes).
// The largest bitmap made: sides up to 65536 pixels, 2^28 pixels in all (larger requests fail).
inline bool BitmapSizeAllowed(int64_t width, int64_t height) {
    return width <= (1 << 16) && height <= (1 << 16) && width * height <= (1 << 28);
}
std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bitCount, bool topDown);
// A bitmap holding a copy of DIB bits in their own format; null when the header is not usable.
std::shared_ptr<BitmapObj> NewBitmapFromDib(const BITMAPINFO* bmi, const void* bits, UINT usage);
// The stock 1 x 1 monochrome bitmap every new memory DC holds.
HBITMAP StockBitmap();

struct DcState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0), bk = RGB(255, 255, 255);
    COLORREF dcBrush = RGB(255, 255, 255), dcPen = RGB(0, 0, 0);
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    POINT vpOrg{0, 0}, winOrg{0, 0}, brushOrg{0, 0}, pos{0, 0};
    std::optional<Region> clip; // device coordinates of the DC
};

struct DcObj {
    DcState s;
    std::vector<DcState> saved;
    bool surfaceDc = false;
    bool drawn = false;            // drawn through, or its bitmap handed out (see SurfaceDCDrawn)
    POINT origin{0, 0};            // device (0, 0) within the bitmap
    std::optional<Region> visible; // bitmap coordinates
};

std::shared_ptr<DcObj> GetDc(HDC h);
// Whether any DC has the object selected (such objects cannot be deleted).
bool IsSelectedAnywhere(HGDIOBJ h);
std::shared_ptr<BitmapObj> DcBitmap(const DcObj& dc);

// Everything a rasterising call needs: the target pixels, the effective clip in bitmap
// coordinates and the mapping from logical coordinates.
struct Target {
    DcObj* dc = nullptr;
    std::shared_ptr<BitmapObj> bitmap;
    Canvas* canvas = nullptr;
    Region clip;
    LONG dx = 0, dy = 0; // bitmap = logical + (dx, dy)

    POINT ToBitmap(LONG x, LONG y) const { return {x + dx, y + dy}; }
    RECT ToBitmap(const RECT& rc) const { return {rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy}; }
};
// False when the DC is invalid. A target that is drawn into marks its DC drawn; one that is only read
// or asked about (a blit's source, the clip, measured text) does not.
bool MakeTarget(HDC hdc, Target& t, bool drawing = true);

// The pixel value a COLORREF gives on a canvas (0xAARRGGBB form for true colour).
inline DWORD ColorToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF PixelToColor(DWORD p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// Spans of the target's clip intersecting `rc` (bitmap coordinates): f(x0, x1, y).
template <class F> void ForEachSpan(const Region& clip, const RECT& rc, F&& f) {
    for (const Band& b : clip.Bands()) {
        if (b.bottom <= rc.top)
            continue;
        if (b.top >= rc.bottom)
            break;
        LONG y0 = b.top > rc.top ? b.top : rc.top, y1 = b.bottom < rc.bottom ? b.bottom : rc.bottom;
        for (const Span& s : b.spans) {
            LONG x0 = s.x0 > rc.left ? s.x0 : rc.left, x1 = s.x1 < rc.right ? s.x1 : rc.right;
            if (x0 >= x1)
                continue;
            for (LONG y = y0; y < y1; ++y)
                f(x0, x1, y);
        }
    }
}

// Brush and pen colours at a pixel, honouring DC_BRUSH, hatches and patterns. Returns false where
// a hatched brush leaves the pixel alone (transparent background mode).
struct BrushPainter {
    BrushPainter(const Target& t, const BrushObj* brush);
    bool Valid() const { return brush != nullptr && brush->style != BS_NULL; }
    bool At(LONG bx, LONG by, DWORD& pixel) const; // bitmap coordinates
    const BrushObj* brush;
    const DcObj* dc;
    DWORD solid = 0;
    LONG ox = 0, oy = 0; // brush origin in bitmap coordinates
};

// ROP2 applied to a pen/brush value over the destination.
DWORD ApplyRop2(int rop2, DWORD pen, DWORD dst);
// The generic ternary raster operation (the code's high word byte is the truth table).
DWORD ApplyRop3(BYTE table, DWORD pattern, DWORD source, DWORD dst);

// Fills a bitmap-coordinate rectangle (clipped) with the brush under a ROP2 (R2_COPYPEN = plain).
void FillRectBrush(const Target& t, const RECT& rc, const BrushObj* brush, int rop2);
// Fills spans (bitmap coordinates, one vector per row from `top`) with the brush or a colour.
void FillRows(const Target& t, LONG top, const std::vector<std::vector<Span>>& rows, const BrushObj* brush, int rop2);

} // namespace tlx::gdi
