// Bitmaps from outside: DIBs (bitmap resources and icon images), .bmp files and LoadBitmap.
#include "platform/gdi/Pictures.h"
#include "platform/gdi/DibHeader.h"

#include "platform/win32/Resource.h"

#include <cstring>

namespace tlx::gdi {

namespace {

// Turns .bmp files and bitmap resources into bitmap handles. Both routes meet in ParseDib, which
// checks the input against its length and rebuilds the header in one uniform layout before
// NewBitmapFromDib copies the pixels. FinishBitmap then registers the result, either as a DIB
// section or converted to a 32-bit device bitmap. A parse failure travels through as a null
// pointer and ends as a null handle.
std::shared_ptr<BitmapObj> ParseBmpFile(const std::vector<BYTE>& f) {
    DWORD off = 0;
    if (!ReadBmpFileHeader(f.data(), f.size(), off) || off < 26 || off >= f.size())
        return nullptr;
    // The file counts the pixel offset from its own start, ParseDib from the info header, so an
    // offset of 54 becomes 40.
    return ParseDib(f.data() + 14, f.size() - 14, off - 14);
}

HBITMAP FinishBitmap(std::shared_ptr<BitmapObj> dib, UINT flags) {
    if (!dib)
        return nullptr;
    if (flags & LR_CREATEDIBSECTION) {
        dib->dibSection = true;
        // The header is rebuilt from the canvas, with a negative height standing for top-down
        // rows.
        dib->header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                       dib->canvas.width,
                                       dib->canvas.topDown ? -dib->canvas.height : dib->canvas.height,
                                       1,
                                       (WORD)dib->canvas.bitCount,
                                       dib->canvas.masks[0] ? (DWORD)BI_BITFIELDS : (DWORD)BI_RGB,
                                       (DWORD)(dib->canvas.stride * dib->canvas.height),
                                       0,
                                       0,
                                       (DWORD)dib->palette.size(),
                                       0};
        return (HBITMAP)AddObject(dib);
    }
    // A device bitmap: 32 bits, like the screen.
    auto ddb = NewBitmap(dib->canvas.width, dib->canvas.height, 32, true);
    ConvertCanvas(dib->canvas, ddb->canvas);
    return (HBITMAP)AddObject(ddb);
}

} // namespace

// A zero bitsOffset means the pixels follow the colour table directly; a nonzero heightOverride
// replaces the header's height.
std::shared_ptr<BitmapObj> ParseDib(const BYTE* p, size_t n, size_t bitsOffset, LONG heightOverride) {
    BITMAPINFOHEADER h;
    if (!ReadDibHeader(p, n, h))
        return nullptr;
    // The original size is kept because h.biSize is reset below, yet it still locates the masks
    // and table in the input.
    const DWORD hsize = h.biSize;
    size_t tableAt = hsize, entrySize = hsize == kCoreHeaderSize ? 3 : 4;
    // The bitmap is described by the fields below alone; the size and resolution are its own.
    h.biSizeImage = 0;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrImportant = 0;
    // Room for the largest case: 40 bytes of header, 12 of masks and 256 entries of 4 bytes.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD));
    if (heightOverride)
        h.biHeight = heightOverride;
    h.biSize = sizeof(BITMAPINFOHEADER);
    BYTE* out = info.data() + sizeof(BITMAPINFOHEADER);
    if (h.biCompression == BI_BITFIELDS) {
        size_t at = hsize >= 52 ? 40 : hsize;
        if (at + 12 > n)
            return nullptr;
        std::memcpy(out, p + at, 12);
        out += 12;
        if (hsize == 40)
            tableAt += 12;
    }
    size_t colours = 0;
    if (h.biBitCount <= 8) {
        colours = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (colours > 256)
            return nullptr;
        if (tableAt + colours * entrySize > n)
            return nullptr;
        for (size_t i = 0; i < colours; ++i) {
            // Core headers use 3-byte entries, so three bytes are copied and the fourth is set to
            // zero.
            std::memcpy(out + i * 4, p + tableAt + i * entrySize, 3);
            out[i * 4 + 3] = 0;
        }
        h.biClrUsed = (DWORD)colours;
    }
    std::memcpy(info.data(), &h, sizeof h);
    // With a 40-byte header, 8 bits and a full table, the pixels start at 40 + 1024 = 1064.
    size_t bits = bitsOffset ? bitsOffset : tableAt + colours * entrySize;
    int64_t rows = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
    WORD bpp = h.biBitCount;
    if (h.biWidth <= 0 || h.biWidth > 65536 || rows > 65536 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    size_t need = (size_t)Canvas::Stride(h.biWidth, h.biBitCount) * rows;
    // Testing bits > n first keeps the unsigned subtraction from wrapping.
    if (bits > n || n - bits < need)
        return nullptr;
    return NewBitmapFromDib(reinterpret_cast<const BITMAPINFO*>(info.data()), p + bits, DIB_RGB_COLORS);
}

HBITMAP BitmapFromBmpFile(const std::vector<BYTE>& file, UINT flags) {
    return FinishBitmap(ParseBmpFile(file), flags);
}

HBITMAP BitmapFromResource(HINSTANCE inst, LPCSTR name, UINT flags) {
    HRSRC r = FindResource(inst, name, RT_BITMAP);
    if (!r)
        return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
    // A bitmap resource has no file header, hence offset 0. The pixels are copied, so the bitmap
    // does not depend on the resource memory.
    return FinishBitmap(ParseDib(p, SizeofResource(inst, r), 0), flags);
}

} // namespace tlx::gdi

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
    return (HBITMAP)LoadImage(inst, name, IMAGE_BITMAP, 0, 0, 0);
}
