// Bitmaps: device bitmaps, DIB sections, and conversion to and from DIB bits.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Surface.h"

#include <algorithm>

namespace tlx::gdi {

namespace {

// Creates bitmaps and moves pixels between them and caller memory, with Canvas as the common view
// of both sides. DescribeDib turns a BITMAPINFO into such a view without copying pixels;
// NewBitmapFromDib builds an object from it, and GetDIBits and SetDIBits use it for the caller's
// buffer. Get and Put then convert pixel by pixel where depths may differ, while equal layouts are
// copied by memcpy. Handles are resolved to shared BitmapObj instances under GDI_LOCK. A canvas
// only points at its colour table, so the table must be attached before indexed pixels are read.
const RGBQUAD kVga16[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                            {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                            {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                            {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};

} // namespace

std::vector<RGBQUAD> StandardPalette(int bitCount) {
    std::vector<RGBQUAD> p;
    if (bitCount == 1) {
        p = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bitCount == 4) {
        p.assign(kVga16, kVga16 + 16);
    } else if (bitCount == 8) {
        // Blue varies fastest, so a cube colour sits at index r * 36 + g * 6 + b: pure red (5, 0,
        // 0) is entry 180. The cube fills entries 0 to 215.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back({(BYTE)(b * 51), (BYTE)(g * 51), (BYTE)(r * 51), 0});
        for (int i = 0; i < 40; ++i) {
            // 40 greys complete the 256 entries; i = 1 gives 6 and i = 39 gives exactly 255.
            BYTE v = (BYTE)(i * 255 / 39);
            p.push_back({v, v, v, 0});
        }
    }
    return p;
}

// The canvas borrows `bits`, which may be null when only the layout is wanted. The outputs count
// only when the result is true, since c is overwritten before the compression check.
bool DescribeDib(const BITMAPINFO* bmi, const void* bits, Canvas& c, std::vector<RGBQUAD>& palette) {
    if (!bmi)
        return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // Widened before negating, because the most negative LONG has no positive counterpart in 32
    // bits.
    int64_t height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
    if (!BitmapSizeAllowed(h.biWidth, height))
        return false;
    c = Canvas();
    c.bits = (BYTE*)bits;
    c.width = h.biWidth;
    c.height = (int)height;
    c.bitCount = bpp;
    c.stride = Canvas::Stride(c.width, bpp);
    c.topDown = h.biHeight < 0;
    const BYTE* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32)
            return false;
        // Headers of 52 bytes or more hold the masks at offset 40. A plain 40-byte header has them
        // right behind it, which moves the colour table to offset 52.
        const BYTE* m = h.biSize >= 52 ? reinterpret_cast<const BYTE*>(bmi) + 40 : after;
        std::memcpy(c.masks, m, sizeof c.masks);
        if (h.biSize == sizeof(BITMAPINFOHEADER))
            after += 12;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    palette.clear();
    if (bpp <= 8) {
        // A count of zero means the full table, and larger counts are clamped: at 8 bits, 0 and
        // 300 both give 256 while 20 stays 20.
        DWORD n = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (n > (1u << bpp))
            n = 1u << bpp;
        palette.resize(n);
        std::memcpy(palette.data(), after, n * sizeof(RGBQUAD));
    }
    return true;
}

// The canvas keeps a raw pointer into b.palette, so this must run again after anything that
// replaces or resizes the vector.
void AttachPalette(BitmapObj& b) {
    b.canvas.palette = b.palette.empty() ? nullptr : b.palette.data();
    b.canvas.paletteSize = (int)b.palette.size();
}

// Null bits still give a bitmap with its palette and masks in place, which is how CreateDIBSection
// uses it. The caller gets an object without a handle until AddObject is called.
std::shared_ptr<BitmapObj> NewBitmapFromDib(const BITMAPINFO* bmi, const void* bits, UINT) {
    Canvas src;
    std::vector<RGBQUAD> pal;
    if (!DescribeDib(bmi, bits, src, pal))
        return nullptr;
    auto b = NewBitmap(src.width, src.height, src.bitCount, src.topDown);
    b->palette = pal;
    AttachPalette(*b);
    std::memcpy(b->canvas.masks, src.masks, sizeof src.masks);
    std::memcpy(b->masks, src.masks, sizeof src.masks);
    if (bits)
        std::memcpy(b->storage, bits, (size_t)src.stride * src.height);
    // The single block copy above relies on the new bitmap having the source's width, depth and
    // row order, hence the same stride and memory layout.
    return b;
}

// No scaling takes place; destination pixels beyond the common area keep their values.
void ConvertCanvas(const Canvas& from, Canvas& to) {
    int w = std::min(from.width, to.width), h = std::min(from.height, to.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            to.Put(x, y, from.Get(x, y));
}

} // namespace tlx::gdi

using namespace tlx::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || !BitmapSizeAllowed(width, height))
        return nullptr;
    if (bitCount != 1 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return nullptr;
    GDI_LOCK;
    if (width == 0 || height == 0)
        return StockBitmap();
    // Only two depths are stored: 1 bit stays 1 bit, while 16, 24 and 32 bits all become 32.
    auto b = NewBitmap(width, height, bitCount == 1 ? 1 : 32, true);
    b->mono = bitCount == 1;
    if (bits) {
        // Device bitmap bits come in rows padded to 16 bits.
        Canvas src;
        src.bits = (BYTE*)bits;
        src.width = width;
        src.height = height;
        src.bitCount = (int)bitCount;
        // A 10-pixel monochrome row takes 2 bytes here, and a 3-pixel row at 24 bits takes 10.
        // This differs from a DIB stride, so rows are copied one at a time and cut to the shorter
        // stride.
        src.stride = ((width * (int)bitCount + 15) / 16) * 2;
        std::vector<RGBQUAD> pal = StandardPalette(1);
        src.palette = pal.data();
        src.paletteSize = 2;
        if (bitCount == 16)
            src.masks[0] = 0xF800, src.masks[1] = 0x07E0, src.masks[2] = 0x001F;
        for (int y = 0; y < height; ++y) {
            if (bitCount == (UINT)b->canvas.bitCount)
                std::memcpy(b->canvas.Row(y), src.Row(y), std::min(src.stride, b->canvas.stride));
            else
                for (int x = 0; x < width; ++x)
                    b->canvas.Put(x, y, src.Get(x, y));
        }
    }
    return (HBITMAP)AddObject(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm)
        return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// With no DC the result is a 32-bit bitmap. CreateBitmap takes GDI_LOCK again while it is held
// here, so the lock has to allow re-entry on the same thread.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    GDI_LOCK;
    std::shared_ptr<BitmapObj> current;
    if (hdc) {
        auto dc = GetDc(hdc);
        if (!dc)
            return nullptr;
        current = DcBitmap(*dc);
    }
    if (width < 0 || height < 0 || !BitmapSizeAllowed(width, height))
        return nullptr;
    if (width == 0 || height == 0)
        return StockBitmap();
    // A monochrome DIB section does not count as a monochrome device, so it also leads to a 32-bit
    // bitmap.
    if (current && current->mono && !current->dibSection)
        return CreateBitmap(width, height, 1, 1, nullptr);
    return (HBITMAP)AddObject(NewBitmap(width, height, 32, true));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first so that each failure return below leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    if (section)
        return nullptr; // sections over file mappings are not supported
    GDI_LOCK;
    auto b = NewBitmapFromDib(bmi, nullptr, usage);
    if (!b)
        return nullptr;
    b->dibSection = true;
    b->header = bmi->bmiHeader;
    // Only the basic header is stored, so its size field must not keep the length of a longer
    // caller header.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = (DWORD)b->canvas.stride * b->canvas.height;
    // The pointer refers to the bitmap's own storage: it stays owned by the bitmap, and writes
    // through it change the pixels directly.
    if (bits)
        *bits = b->storage;
    return (HBITMAP)AddObject(b);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* bmih, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
    if (!bmih)
        return nullptr;
    // This limit also keeps the negation below from overflowing.
    if (bmih->biHeight < -(1 << 16))
        return nullptr;
    LONG h = bmih->biHeight < 0 ? -bmih->biHeight : bmih->biHeight;
    HBITMAP bmp = hdc ? CreateCompatibleBitmap(hdc, bmih->biWidth, h) : CreateSurfaceBitmap(bmih->biWidth, h);
    if (bmp && (init & CBM_INIT) && bits && bmi)
        SetDIBits(hdc, bmp, 0, (UINT)h, bits, bmi, usage);
    return bmp;
}

// Copies whole rows only, with 16-bit row padding, and returns the bytes written. For a 10-pixel
// monochrome bitmap and cb = 5, two rows fit and the result is 4.
LONG GetBitmapBits(HBITMAP bitmap, LONG cb, LPVOID bits) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    if (!b || !bits || cb < 0)
        return 0;
    const Canvas& c = b->canvas;
    int stride = ((c.width * c.bitCount + 15) / 16) * 2;
    LONG done = 0;
    for (int y = 0; y < c.height && done + stride <= cb; ++y, done += stride)
        std::memcpy((BYTE*)bits + done, c.Row(y), stride);
    return done;
}

// The mirror of GetBitmapBits: a trailing partial row in the buffer is ignored, and rows not
// covered keep their contents.
LONG SetBitmapBits(HBITMAP bitmap, DWORD cb, const void* bits) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    if (!b || !bits)
        return 0;
    Canvas& c = b->canvas;
    int stride = ((c.width * c.bitCount + 15) / 16) * 2;
    LONG done = 0;
    for (int y = 0; y < c.height && (DWORD)(done + stride) <= cb; ++y, done += stride)
        std::memcpy(c.Row(y), (const BYTE*)bits + done, stride);
    return done;
}

// Works in three ways: a zero biBitCount only fills in the header, null bits fill in header and
// colour table, and otherwise pixels are converted to the requested depth. The caller's width and
// height are replaced by the bitmap's; only the sign of biHeight is kept, as the row order.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    if (!b || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const Canvas& c = b->canvas;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biBitCount == 0) {
        // Describe the bitmap only.
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = (WORD)c.bitCount;
        h.biCompression = BI_RGB;
        h.biSizeImage = (DWORD)c.stride * c.height;
        h.biClrUsed = 0;
        return 1;
    }
    int bpp = h.biBitCount;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return 0;
    bool topDown = h.biHeight < 0;
    h.biWidth = c.width;
    h.biHeight = topDown ? -c.height : c.height;
    h.biPlanes = 1;
    h.biSizeImage = (DWORD)Canvas::Stride(c.width, bpp) * c.height;
    std::vector<RGBQUAD> pal;
    if (bpp <= 8) {
        pal = (bpp == c.bitCount && !b->palette.empty()) ? b->palette : StandardPalette(bpp);
        // The full table is written behind the header, so the caller needs room for 1024 bytes at
        // 8 bits. Zeroing biClrUsed makes DescribeDib count the same full table.
        pal.resize(1u << bpp);
        h.biClrUsed = 0;
        std::memcpy(reinterpret_cast<BYTE*>(bmi) + h.biSize, pal.data(), pal.size() * sizeof(RGBQUAD));
    }
    if (!bits)
        return (int)c.height;
    Canvas dst;
    std::vector<RGBQUAD> ignored;
    if (!DescribeDib(bmi, bits, dst, ignored))
        return 0;
    dst.palette = pal.empty() ? nullptr : pal.data();
    dst.paletteSize = (int)pal.size();
    // Scan lines count from the bottom for a bottom-up request, from the top otherwise.
    UINT copied = 0;
    for (UINT i = start; i < start + lines && i < (UINT)c.height; ++i, ++copied) {
        // The band is packed at the start of the buffer. With height 100 and start 20, bottom-up,
        // the first line reads row 79 and writes row 99, which is the first row in memory.
        int row = topDown ? (int)i : c.height - 1 - (int)i;
        int outRow = topDown ? (int)(i - start) : c.height - 1 - (int)(i - start);
        for (int x = 0; x < c.width; ++x)
            dst.Put(x, outRow, c.Get(x, row));
    }
    return (int)copied;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    Canvas src;
    std::vector<RGBQUAD> pal;
    if (!b || !bits || !DescribeDib(bmi, bits, src, pal))
        return 0;
    src.palette = pal.empty() ? nullptr : pal.data();
    src.paletteSize = (int)pal.size();
    Canvas& c = b->canvas;
    UINT total = (UINT)src.height;
    if (start >= total)
        return 0;
    // The bits hold only the lines asked for: memory line k is scan line start + k, counted from
    // the bottom of a bottom-up DIB and from the top of a top-down one.
    UINT n = std::min(lines, total - start);
    // Marking the band top-down makes row k the k-th line in memory, whatever the DIB's own order;
    // that order matters only for the destination row.
    Canvas band = src;
    band.height = (int)n;
    band.topDown = true;
    UINT copied = 0;
    for (UINT k = 0; k < n; ++k) {
        UINT scan = start + k;
        // For a bottom-up DIB of 10 lines with start 2, k = 0 lands on row 7. Rows below the
        // bitmap's end are skipped and not counted.
        int row = src.topDown ? (int)scan : (int)(total - 1 - scan);
        if (row >= c.height)
            continue;
        for (int x = 0; x < std::min(src.width, c.width); ++x)
            c.Put(x, row, band.Get(x, (int)k));
        ++copied;
    }
    return (int)copied;
}

// Yields null unless the DC's bitmap is a DIB section of at most 8 bits, so both colour table
// calls return 0 for other bitmaps.
static std::shared_ptr<BitmapObj> SelectedDib(HDC hdc) {
    auto dc = GetDc(hdc);
    if (!dc)
        return nullptr;
    auto b = DcBitmap(*dc);
    return b && b->dibSection && b->canvas.bitCount <= 8 ? b : nullptr;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors) {
    GDI_LOCK;
    auto b = SelectedDib(hdc);
    if (!b || !colors)
        return 0;
    UINT n = 0;
    for (UINT i = start; i < b->palette.size() && n < entries; ++i, ++n)
        colors[n] = b->palette[i];
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT entries, const RGBQUAD* colors) {
    GDI_LOCK;
    auto b = SelectedDib(hdc);
    if (!b || !colors)
        return 0;
    UINT n = 0;
    // Entries are overwritten in place and the table never grows, so the canvas's palette pointer
    // stays valid.
    for (UINT i = start; i < b->palette.size() && n < entries; ++i, ++n)
        b->palette[i] = colors[n];
    return n;
}

bool GetSurface(HBITMAP bitmap, GdiSurface* surface) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    // Direct access assumes one DWORD per pixel, default channel layout and the top row first;
    // other bitmaps are refused.
    if (!b || !surface || b->canvas.bitCount != 32 || b->canvas.masks[0] || !b->canvas.topDown)
        return false;
    surface->pixels = reinterpret_cast<DWORD*>(b->canvas.bits);
    surface->width = b->canvas.width;
    surface->height = b->canvas.height;
    // The pitch counts DWORDs, not bytes: a stride of 2560 becomes 640.
    surface->pitch = b->canvas.stride / 4;
    return true;
}
