// Image lists: equally sized pictures kept as 32-bit colour with straight alpha (from the picture's own
// alpha, from a mask bitmap, or from a mask colour) and drawn with their transparency.
#include "platform/comctl/ComctlInternal.h"

#include "platform/gdi/Icon.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Keeps each picture as its own array of cx by cy pixels and draws it by building a temporary
// bitmap for AlphaBlend. Bitmaps come in through ReadPixels, which turns them into 32-bit pixels,
// and AddStrip, which cuts them into pictures and settles their alpha. Stored colours are not
// premultiplied; ImageList_DrawEx does that, or mixes in a background, on each draw. A picture's
// index is its place in the vector, so removing one shifts those after it, and the list lives
// until ImageList_Destroy.
struct ImageListRecord {
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<std::vector<uint32_t>> images; // 0xAARRGGBB per pixel, rows top-down
};

namespace {

BITMAPINFO TopDown32(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height asks GDI for rows from the top down, which matches the order in which
    // pictures are stored.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// A bitmap's pixels as 0xAARRGGBB; false when it is no bitmap.
bool ReadPixels(HBITMAP bmp, std::vector<uint32_t>* out, int* w, int* h) {
    BITMAP bm{};
    if (!bmp || !GetObject(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    // At 32 bits per pixel the rows need no padding, so width times height values are exactly what
    // GetDIBits writes.
    out->assign(static_cast<size_t>(*w) * *h, 0);
    BITMAPINFO bmi = TopDown32(*w, *h);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bmp, 0, static_cast<UINT>(*h), out->data(), &bmi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == *h;
}

// Splits a strip of pictures (the bitmap's width a multiple of the list's width) into the list.
int AddStrip(HIMAGELIST il, const std::vector<uint32_t>& colour, int w, int h, const std::vector<uint32_t>* mask,
             const COLORREF* maskColour) {
    if (w < il->cx)
        return -1;
    bool ownAlpha = false;
    // The mask bit is left out of the comparison. If every top byte is zero the bitmap carries no
    // alpha, and its pixels are taken as opaque; otherwise the whole strip would be invisible.
    if ((il->flags & 0xFE) == ILC_COLOR32)
        for (uint32_t p : colour)
            if (p >> 24) {
                ownAlpha = true;
                break;
            }
    int first = static_cast<int>(il->images.size());
    // Only whole pictures are taken: a strip 50 wide in a list of width 16 gives three, and the
    // last two pixel columns are dropped. Rows beyond the list's height are cut, and missing rows
    // stay transparent.
    for (int n = 0; n < w / il->cx; ++n) {
        std::vector<uint32_t> img(static_cast<size_t>(il->cx) * il->cy, 0);
        for (int y = 0; y < std::min(h, il->cy); ++y)
            for (int x = 0; x < il->cx; ++x) {
                // For the third picture (n = 2) of a strip 48 wide with 16-pixel pictures, pixel x
                // = 3, y = 1 is at 48 + 32 + 3 = 83.
                size_t at = static_cast<size_t>(y) * w + n * il->cx + x;
                uint32_t p = colour[at];
                uint32_t rgb = p & 0xFFFFFF;
                uint32_t alpha = ownAlpha ? (p >> 24) : 0xFF;
                // A mask or mask colour has effect only in a list created with ILC_MASK.
                if (il->flags & ILC_MASK) {
                    if (mask && ((*mask)[at] & 0xFFFFFF))
                        alpha = 0; // white in the mask: the background shows
                    if (maskColour) {
                        COLORREF c = *maskColour; // 0x00BBGGRR
                        // COLORREF has red in the low byte and the pixels have it in bits 16 to
                        // 23, so the ends are swapped: 0x000080FF becomes 0xFF8000.
                        uint32_t asPixel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                        if (rgb == asPixel)
                            alpha = 0;
                    }
                }
                img[static_cast<size_t>(y) * il->cx + x] = (alpha << 24) | rgb;
            }
        il->images.push_back(std::move(img));
    }
    return first;
}

// Moves each colour channel the given percentage of the way from a to b and keeps a's alpha. The
// two shifts differ because b is a COLORREF. A channel of 200 blended 25 percent towards 100 gives
// (200 * 75 + 100 * 25) / 100 = 175.
uint32_t Mix(uint32_t a, COLORREF b, int percent) {
    auto ch = [&](int shift, int bshift) {
        int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> bshift) & 0xFF);
        return static_cast<uint32_t>((x * (100 - percent) + y * percent) / 100) << shift;
    };
    return (a & 0xFF000000u) | ch(16, 0) | ch(8, 8) | ch(0, 16);
}

// The caller owns the bitmap and must delete it. The vector must hold exactly w * h pixels, as its
// whole length is copied.
HBITMAP MakeDib(int w, int h, const std::vector<uint32_t>& pixels) {
    BITMAPINFO bmi = TopDown32(w, h);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp && bits)
        std::memcpy(bits, pixels.data(), pixels.size() * 4);
    return bmp;
}

// Also covers a null list, so callers can use it as their only check.
bool Valid(HIMAGELIST il, int i) {
    return il && i >= 0 && i < static_cast<int>(il->images.size());
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* il = new ImageListRecord;
    il->cx = cx;
    il->cy = cy;
    il->flags = flags;
    // The initial count only reserves room; the list starts with no pictures.
    il->images.reserve(static_cast<size_t>(std::max(0, initial)));
    (void)grow;
    return il;
}

BOOL ImageList_Destroy(HIMAGELIST il) {
    if (!il)
        return FALSE;
    delete il;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST il) {
    return il ? static_cast<int>(il->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST il, UINT count) {
    if (!il)
        return FALSE;
    // Pictures added by growing are fully transparent, and shrinking drops those at the end.
    il->images.resize(count, std::vector<uint32_t>(static_cast<size_t>(il->cx) * il->cy, 0));
    return TRUE;
}

int ImageList_Add(HIMAGELIST il, HBITMAP image, HBITMAP mask) {
    std::vector<uint32_t> colour, bits;
    int w, h, mw, mh;
    if (!il || !ReadPixels(image, &colour, &w, &h))
        return -1;
    // A mask that cannot be read or differs in size from the image is ignored, because AddStrip
    // uses one offset for both.
    bool haveMask = mask && ReadPixels(mask, &bits, &mw, &mh) && mw == w && mh == h;
    return AddStrip(il, colour, w, h, haveMask ? &bits : nullptr, nullptr);
}

int ImageList_AddMasked(HIMAGELIST il, HBITMAP image, COLORREF maskColour) {
    std::vector<uint32_t> colour;
    int w, h;
    if (!il || !ReadPixels(image, &colour, &w, &h))
        return -1;
    return AddStrip(il, colour, w, h, nullptr, &maskColour);
}

BOOL ImageList_Replace(HIMAGELIST il, int index, HBITMAP image, HBITMAP mask) {
    if (!Valid(il, index))
        return FALSE;
    // The new picture goes through the normal add path at the end of the list and is then moved
    // into place. Cutting the list back to at removes the emptied slot and any further pictures
    // that a wide bitmap produced.
    int at = ImageList_Add(il, image, mask);
    if (at < 0)
        return FALSE;
    il->images[static_cast<size_t>(index)] = std::move(il->images[static_cast<size_t>(at)]);
    il->images.resize(static_cast<size_t>(at));
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST il, int index, HICON icon) {
    // An index of -1 means append.
    if (!il || (index != -1 && !Valid(il, index)))
        return -1;
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return -1;
    std::vector<uint32_t> colour;
    int w = 0, h = 0;
    bool ok = ReadPixels(ii.hbmColor, &colour, &w, &h);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted before the failure
    // check.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    if (!ok)
        return -1;
    // Icons of another size are scaled to the list's size by nearest pixel.
    std::vector<uint32_t> img(static_cast<size_t>(il->cx) * il->cy);
    // With a 32-pixel icon in a 16-pixel list, row 5 is taken from row 5 * 32 / 16 = 10.
    for (int y = 0; y < il->cy; ++y)
        for (int x = 0; x < il->cx; ++x)
            img[static_cast<size_t>(y) * il->cx + x] = colour[static_cast<size_t>(y * h / il->cy) * w + x * w / il->cx];
    if (index == -1) {
        il->images.push_back(std::move(img));
        return static_cast<int>(il->images.size()) - 1;
    }
    il->images[static_cast<size_t>(index)] = std::move(img);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST il, int index) {
    if (!il)
        return FALSE;
    // -1 empties the list but keeps it usable.
    if (index == -1) {
        il->images.clear();
        return TRUE;
    }
    if (!Valid(il, index))
        return FALSE;
    il->images.erase(il->images.begin() + index);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST il, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    if (!Valid(il, index) || !hdc)
        return FALSE;
    // Zero or negative sizes mean the full picture, and larger ones are cut to it. A smaller size
    // crops and does not scale.
    int w = dx > 0 ? std::min(dx, il->cx) : il->cx;
    int h = dy > 0 ? std::min(dy, il->cy) : il->cy;
    const auto& src = il->images[static_cast<size_t>(index)];
    std::vector<uint32_t> pixels(src.size());
    if (bk == CLR_DEFAULT)
        bk = il->background;
    // ILD_TRANSPARENT wins over any background colour.
    bool opaque = bk != CLR_NONE && !(style & ILD_TRANSPARENT);
    int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    COLORREF tint = fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    for (size_t i = 0; i < src.size(); ++i) {
        uint32_t p = src[i];
        if (style & ILD_MASK) {
            // Shows the mask itself: black where the picture has any alpha, white where it has
            // none.
            pixels[i] = (p >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
            continue;
        }
        if (blend)
            p = Mix(p, tint, blend);
        uint32_t a = p >> 24;
        if (opaque) {
            uint32_t back = 0xFF000000u | ((bk & 0xFF) << 16) | (bk & 0xFF00) | ((bk >> 16) & 0xFF);
            auto mixc = [&](int shift) {
                uint32_t f = (p >> shift) & 0xFF, b = (back >> shift) & 0xFF;
                // A channel of 200 over 100 at alpha 128 gives (200 * 128 + 100 * 127) / 255 =
                // 150. The result is opaque, so it needs no premultiplying.
                return ((f * a + b * (255 - a)) / 255) << shift;
            };
            pixels[i] = 0xFF000000u | mixc(16) | mixc(8) | mixc(0);
            continue;
        }
        // Premultiplied for AlphaBlend.
        auto pre = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
        // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha: 200 at alpha
        // 128 is passed as 100.
        pixels[i] = (a << 24) | pre(16) | pre(8) | pre(0);
    }
    HBITMAP bmp = MakeDib(il->cx, il->cy, pixels);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL ok = AlphaBlend(hdc, x, y, w, h, mem, 0, 0, w, h, bf);
    // The bitmap has to be out of the memory DC before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return ok;
}

BOOL ImageList_Draw(HIMAGELIST il, int index, HDC hdc, int x, int y, UINT style) {
    return ImageList_DrawEx(il, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST il, int index, UINT flags) {
    if (!Valid(il, index))
        return nullptr;
    (void)flags;
    const auto& src = il->images[static_cast<size_t>(index)];
    std::vector<uint32_t> mask(src.size());
    // In an icon's mask white keeps the screen and black shows the icon, so only pixels with zero
    // alpha become white.
    for (size_t i = 0; i < src.size(); ++i)
        mask[i] = (src[i] >> 24) ? 0 : 0xFFFFFFu;
    ICONINFO ii{TRUE, 0, 0, MakeDib(il->cx, il->cy, mask), MakeDib(il->cx, il->cy, src)};
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so these are still ours to delete.
    DeleteObject(ii.hbmMask);
    DeleteObject(ii.hbmColor);
    return icon;
}

BOOL ImageList_GetIconSize(HIMAGELIST il, int* cx, int* cy) {
    if (!il)
        return FALSE;
    if (cx)
        *cx = il->cx;
    if (cy)
        *cy = il->cy;
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST il, int index, IMAGEINFO* info) {
    if (!Valid(il, index) || !info)
        return FALSE;
    *info = IMAGEINFO{};
    // Each picture is stored on its own, so the rectangle starts at the origin whatever the index.
    info->rcImage = RECT{0, 0, il->cx, il->cy};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST il, COLORREF colour) {
    if (!il)
        return CLR_NONE;
    // Returns the colour it replaces, so a caller can restore it later. The colour is used at draw
    // time for CLR_DEFAULT, and the stored pixels do not change.
    COLORREF old = il->background;
    il->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST il) {
    return il ? il->background : CLR_NONE;
}
