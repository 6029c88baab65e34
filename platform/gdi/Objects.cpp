// The handle tables, stock objects, pens, brushes, GetObject and DeleteObject.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Surface.h"

#include <cstdlib>
#include <deque>
#include <new>

namespace tlx::gdi {

// The mutex is recursive because functions that hold GDI_LOCK call others that take it again:
// DeleteObject, for one, goes through LookupHandle and FreeHandle.
std::recursive_mutex& Lock() {
    // Never destroyed: other libraries' static objects may still draw or free objects at exit.
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

namespace {

// A handle packs three fields: slot + 1 in the low 20 bits, the generation in the next 8, and the
// HandleKind from bit 28 up. Kind 1, generation 2, slot 4 gives 0x10200005. Storing slot + 1
// leaves 0 in the low bits to mean "no slot".
constexpr int kSlotBits = 20;
constexpr int kGenBits = 8;
constexpr ULONG_PTR kSlotMask = (1u << kSlotBits) - 1;
constexpr ULONG_PTR kGenMask = (1u << kGenBits) - 1;

struct Table {
    struct Entry {
        ULONG_PTR gen = 0;
        // Null while the slot is free. FindEntry relies on this to refuse a freed handle whose
        // slot has not been reused yet and so still has the same generation.
        std::shared_ptr<void> target;
    };
    std::vector<Entry> entries;
    std::deque<size_t> freeSlots;
};

// Kinds index the array from 1, so a HandleKind must lie in 1 to 3.
Table& TableFor(HandleKind kind) {
    static Table* tables = new Table[3]; // never destroyed, like the lock
    return tables[(int)kind - 1];
}

} // namespace

// The table shares ownership of the target until FreeHandle. Returns 0 when the table cannot grow
// and no freed slot is left.
ULONG_PTR AllocHandle(HandleKind kind, std::shared_ptr<void> target) {
    GDI_LOCK;
    Table& t = TableFor(kind);
    size_t slot;
    // Freed slots wait in line behind thousands of others before they are used again (with the
    // next generation), so a stale handle does not name a new object; the table stays small.
    constexpr size_t kReuseAfter = 4096;
    // Grows even while freed slots exist, until 4096 of them wait. The limit of kSlotMask
    // (1048575) entries keeps slot + 1 within its 20 bits; once it is reached, freed slots are
    // taken however few are waiting.
    if (t.entries.size() < kSlotMask && t.freeSlots.size() < kReuseAfter) {
        slot = t.entries.size();
        t.entries.emplace_back();
    } else if (!t.freeSlots.empty()) {
        slot = t.freeSlots.front();
        t.freeSlots.pop_front();
        // The mask wraps generation 255 to 0, so it cannot spill into the kind bits.
        t.entries[slot].gen = (t.entries[slot].gen + 1) & kGenMask;
    } else {
        return 0;
    }
    t.entries[slot].target = std::move(target);
    return ((ULONG_PTR)kind << (kSlotBits + kGenBits)) | (t.entries[slot].gen << kSlotBits) | (slot + 1);
}

// Call with GDI_LOCK held, and use the result before another AllocHandle of that kind:
// emplace_back may move the entries.
static Table::Entry* FindEntry(HandleKind kind, ULONG_PTR h) {
    if ((h >> (kSlotBits + kGenBits)) != (ULONG_PTR)kind)
        return nullptr;
    size_t slot = (h & kSlotMask);
    if (slot == 0)
        return nullptr;
    Table& t = TableFor(kind);
    if (slot - 1 >= t.entries.size())
        return nullptr;
    Table::Entry& e = t.entries[slot - 1];
    if (!e.target || e.gen != ((h >> kSlotBits) & kGenMask))
        return nullptr;
    return &e;
}

// The returned shared_ptr is a reference of its own, so the object outlives a FreeHandle that
// happens while the caller still uses it.
std::shared_ptr<void> LookupHandle(HandleKind kind, ULONG_PTR h) {
    GDI_LOCK;
    Table::Entry* e = FindEntry(kind, h);
    return e ? e->target : nullptr;
}

// Drops only the table's reference; the object dies with its last shared_ptr. A repeated call
// finds the null target and returns false, so the slot is not queued twice.
bool FreeHandle(HandleKind kind, ULONG_PTR h) {
    GDI_LOCK;
    Table::Entry* e = FindEntry(kind, h);
    if (!e)
        return false;
    e->target.reset();
    TableFor(kind).freeSlots.push_back((h & kSlotMask) - 1);
    return true;
}

// The argument becomes a pointer to Object before it becomes one to void, which is what makes the
// cast back to Object in GetObj valid for derived types.
HGDIOBJ AddObject(std::shared_ptr<Object> obj) {
    return (HGDIOBJ)AllocHandle(HandleKind::Object, std::move(obj));
}

std::shared_ptr<Object> GetObj(HGDIOBJ h) {
    return std::static_pointer_cast<Object>(LookupHandle(HandleKind::Object, (ULONG_PTR)h));
}

// The bitmap has no handle yet: callers finish it, then pass it to AddObject or keep it inside
// another object, as a pattern brush does. Throws std::bad_alloc when the pixels cannot be
// allocated.
std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bitCount, bool topDown) {
    auto b = std::make_shared<BitmapObj>();
    Canvas& c = b->canvas;
    c.width = width;
    c.height = height;
    c.bitCount = bitCount;
    c.stride = Canvas::Stride(width, bitCount);
    c.topDown = topDown;
    // Widened before multiplying so the size is not computed in int. An empty bitmap still asks
    // for one byte, because calloc(0) may return null and would look like a failure.
    size_t bytes = (size_t)c.stride * height;
    // Zeroed by calloc, which need not clear memory fresh from the system: a large picture that is
    // decoded or drawn over at once is not written twice.
    b->storage = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
    if (!b->storage)
        throw std::bad_alloc();
    c.bits = b->storage;
    // Entries start out black, 2 for 1-bit up to 256 for 8-bit; only the 1-bit palette gets a
    // white entry. The canvas points into this vector, so whoever replaces the palette must set
    // the pointer and size again.
    if (bitCount <= 8) {
        b->palette.resize(1u << bitCount);
        if (bitCount == 1)
            b->palette[1] = RGBQUAD{255, 255, 255, 0};
        c.palette = b->palette.data();
        c.paletteSize = (int)b->palette.size();
    }
    return b;
}

// Every call returns the same 1x1 monochrome bitmap, which DeleteObject leaves alone because it is
// permanent.
HBITMAP StockBitmap() {
    static HBITMAP h = [] {
        auto b = NewBitmap(1, 1, 1, true);
        b->mono = true;
        b->permanent = true;
        return (HBITMAP)AddObject(b);
    }();
    return h;
}

// The flag is set before the handle exists, so no caller can delete the object in between.
HGDIOBJ MakePermanentObject(std::shared_ptr<Object> o) {
    o->permanent = true;
    return AddObject(std::move(o));
}

} // namespace tlx::gdi

using namespace tlx::gdi;

namespace {

// Widths below 1, including 0, become 1, and bits of the style outside PS_STYLE_MASK are dropped.
std::shared_ptr<Object> MakePen(int style, int width, COLORREF color) {
    auto p = std::make_shared<PenObj>();
    p->style = style & PS_STYLE_MASK;
    p->width = width < 1 ? 1 : width;
    p->color = color & 0xFFFFFF;
    return p;
}

std::shared_ptr<BrushObj> MakeBrush(int style, COLORREF color) {
    auto b = std::make_shared<BrushObj>();
    b->style = style;
    b->color = color & 0xFFFFFF;
    return b;
}

std::shared_ptr<FontObj> MakeFont(int height, int weight, const char* face) {
    auto f = std::make_shared<FontObj>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    snprintf(f->lf.lfFaceName, LF_FACESIZE, "%s", face);
    return f;
}

} // namespace

// Objects are made on first request and cached by index, so repeated calls return the same handle.
// The lock covers both the check and the store, which keeps two threads from each making one.
HGDIOBJ GetStockObject(int i) {
    GDI_LOCK;
    static HGDIOBJ stock[20] = {};
    // 9 is a gap in the platform's numbering. DC_PEN, 19, is the highest index and the last
    // element of the array.
    if (i < 0 || i > DC_PEN || i == 9)
        return nullptr;
    if (stock[i])
        return stock[i];
    std::shared_ptr<Object> o;
    switch (i) {
    case WHITE_BRUSH:
        o = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        break;
    case LTGRAY_BRUSH:
        o = MakeBrush(BS_SOLID, RGB(192, 192, 192));
        break;
    case GRAY_BRUSH:
        o = MakeBrush(BS_SOLID, RGB(128, 128, 128));
        break;
    case DKGRAY_BRUSH:
        o = MakeBrush(BS_SOLID, RGB(64, 64, 64));
        break;
    case BLACK_BRUSH:
        o = MakeBrush(BS_SOLID, RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        o = MakeBrush(BS_NULL, 0);
        break;
    // Pens and fonts leave the object null here and are made by the second switch, which in turn
    // leaves a brush from this one untouched.
    default:
        break;
    }
    switch (i) {
    case WHITE_PEN: {
        auto p = std::make_shared<PenObj>();
        p->color = RGB(255, 255, 255);
        o = p;
        break;
    }
    case BLACK_PEN:
        // Uses PenObj's default values as they are, so changing those defaults changes the stock
        // pen.
        o = std::make_shared<PenObj>();
        break;
    case NULL_PEN: {
        auto p = std::make_shared<PenObj>();
        p->style = PS_NULL;
        o = p;
        break;
    }
    case DC_PEN: {
        auto p = std::make_shared<PenObj>();
        p->dcPen = true;
        o = p;
        break;
    }
    case DC_BRUSH: {
        auto b = MakeBrush(BS_SOLID, 0);
        b->dcBrush = true;
        o = b;
        break;
    }
    // These share one font description, yet each index gets its own object and handle.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        o = MakeFont(-12, FW_NORMAL, "Courier New");
        break;
    case ANSI_VAR_FONT:
        o = MakeFont(-11, FW_NORMAL, "MS Sans Serif");
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = MakeFont(-13, FW_NORMAL, "System");
        break;
    case DEFAULT_GUI_FONT:
        o = MakeFont(-11, FW_NORMAL, "MS Shell Dlg");
        break;
    case DEFAULT_PALETTE:
        return nullptr;
    default:
        break;
    }
    if (!o)
        return nullptr;
    stock[i] = MakePermanentObject(o);
    return stock[i];
}

// Styles above PS_INSIDEFRAME are refused, among them PS_USERSTYLE and PS_ALTERNATE.
HPEN CreatePen(int style, int width, COLORREF color) {
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    return (HPEN)AddObject(MakePen(style, width, color));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp)
        return nullptr;
    return CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return (HBRUSH)AddObject(MakeBrush(BS_SOLID, color));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto b = MakeBrush(BS_HATCHED, color);
    b->hatch = hatch;
    return (HBRUSH)AddObject(b);
}

// The brush keeps its own copy of the pixels, so the caller may draw on or delete the bitmap
// afterwards without changing the brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    GDI_LOCK;
    auto src = GetBitmap(bitmap);
    if (!src)
        return nullptr;
    auto copy = NewBitmap(src->canvas.width, src->canvas.height, src->canvas.bitCount, true);
    copy->mono = src->mono;
    copy->palette = src->palette;
    // Assigning the palette may have moved its storage, so the pointer NewBitmap set must be
    // renewed.
    copy->canvas.palette = copy->palette.empty() ? nullptr : copy->palette.data();
    copy->canvas.paletteSize = (int)copy->palette.size();
    std::memcpy(copy->canvas.masks, src->canvas.masks, sizeof copy->canvas.masks);
    // Copied row by row because the copy is top-down while the source may store its rows in the
    // other order.
    for (int y = 0; y < src->canvas.height; ++y)
        std::memcpy(copy->canvas.Row(y), src->canvas.Row(y), copy->canvas.stride);
    auto b = MakeBrush(BS_PATTERN, 0);
    b->pattern = copy;
    return (HBRUSH)AddObject(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    // This is the shared stock brush, not a new one. Deleting it reports success and leaves it in
    // place.
    case BS_NULL:
        return (HBRUSH)GetStockObject(NULL_BRUSH);
    case BS_HATCHED:
        return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush((HBITMAP)lb->lbHatch);
    default:
        return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ h) {
    GDI_LOCK;
    if (auto o = GetObj(h))
        return o->type;
    if (auto dc = GetDc((HDC)h))
        return dc->surfaceDc ? OBJ_DC : OBJ_MEMDC;
    return 0;
}

// A null pv copies nothing and returns the size needed. For pens, brushes and bitmaps, a buffer
// shorter than the structure gets 0 and stays untouched.
int GetObject(HGDIOBJ h, int c, LPVOID pv) {
    GDI_LOCK;
    auto o = GetObj(h);
    if (!o)
        return 0;
    switch (o->type) {
    case OBJ_PEN: {
        auto p = std::static_pointer_cast<PenObj>(o);
        if (!pv)
            return sizeof(LOGPEN);
        if (c < (int)sizeof(LOGPEN))
            return 0;
        LOGPEN lp{(UINT)p->style, {p->width, 0}, p->color};
        std::memcpy(pv, &lp, sizeof lp);
        return sizeof lp;
    }
    case OBJ_BRUSH: {
        auto b = std::static_pointer_cast<BrushObj>(o);
        if (!pv)
            return sizeof(LOGBRUSH);
        if (c < (int)sizeof(LOGBRUSH))
            return 0;
        LOGBRUSH lb{(UINT)b->style, b->color, (ULONG_PTR)b->hatch};
        std::memcpy(pv, &lb, sizeof lb);
        return sizeof lb;
    }
    case OBJ_FONT: {
        auto f = std::static_pointer_cast<FontObj>(o);
        if (!pv)
            return sizeof(LOGFONT);
        int n = c < (int)sizeof(LOGFONT) ? c : (int)sizeof(LOGFONT);
        std::memcpy(pv, &f->lf, n);
        return n;
    }
    case OBJ_BITMAP: {
        auto b = std::static_pointer_cast<BitmapObj>(o);
        const Canvas& cv = b->canvas;
        BITMAP bm{0, cv.width, cv.height, cv.stride, 1, (WORD)cv.bitCount, b->dibSection ? cv.bits : nullptr};
        // Only the reported figure changes, not the canvas's stride. For 3 pixels of 24 bits: (72
        // + 15) / 16 = 5 words, so 10 bytes.
        if (!b->dibSection)
            bm.bmWidthBytes = ((cv.width * cv.bitCount + 15) / 16) * 2; // device bitmaps: WORD-aligned rows
        if (!pv)
            return b->dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
        // A DIB section asked for with only a BITMAP-sized buffer falls through and yields the
        // plain BITMAP, with its bits pointer.
        if (b->dibSection && c >= (int)sizeof(DIBSECTION)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b->header;
            std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
            std::memcpy(pv, &ds, sizeof ds);
            return sizeof ds;
        }
        if (c < (int)sizeof(BITMAP))
            return 0;
        std::memcpy(pv, &bm, sizeof bm);
        return sizeof bm;
    }
    default:
        return 0;
    }
}

BOOL DeleteObject(HGDIOBJ h) {
    GDI_LOCK;
    auto o = GetObj(h);
    if (!o)
        return FALSE;
    // Deleting a permanent object counts as success, so callers need not know which handles are
    // stock.
    if (o->permanent)
        return TRUE;
    // A selected object keeps its handle; the caller must select it out first and delete it again.
    if (IsSelectedAnywhere(h))
        return FALSE;
    return FreeHandle(HandleKind::Object, (ULONG_PTR)h) ? TRUE : FALSE;
}

// Marks an object that already has a handle, and returns that same handle, or null if it names no
// object.
HGDIOBJ MakeGdiObjectPermanent(HGDIOBJ object) {
    GDI_LOCK;
    auto o = GetObj(object);
    if (!o)
        return nullptr;
    o->permanent = true;
    return object;
}

BOOL GdiFlush() {
    return TRUE;
}
