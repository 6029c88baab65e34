// Icons and cursors from files and resources (.ico, .cur, RT_GROUP_ICON/RT_ICON,
// RT_GROUP_CURSOR/RT_CURSOR, PNG-compressed images), LoadImage over every kind of picture, and drawing
// icons.
#include "platform/gdi/Pictures.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/Resource.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

using namespace tlx::gdi;

// The handle table takes over the reference, so the icon lives until FreeHandle drops it or, if
// longer, until the last caller holding a GetIcon result lets go.
HICON tlx::gdi::AddIcon(std::shared_ptr<IconObj> icon) {
    return (HICON)AllocHandle(HandleKind::Icon, std::move(icon));
}

namespace {

using Bytes = std::vector<BYTE>;

// Succeeds only when the complete file is in memory. An empty file counts as success and leaves an
// empty buffer, so callers must check the length before reading a header.
bool ReadWholeFile(LPCSTR path, Bytes& out) {
    HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0, size = GetFileSize(h, &high);
    // A size needing the high word, or above 64 MiB (64 << 20 = 67108864 bytes), is refused before
    // the buffer is allocated.
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= (64u << 20);
    if (ok) {
        out.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(h, out.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(h);
    return ok;
}

// The cast relies on the kind tag: AddIcon stores IconObj under HandleKind::Icon. The result is
// null for a handle that the table does not know.
std::shared_ptr<IconObj> GetIcon(HICON h) {
    return std::static_pointer_cast<IconObj>(LookupHandle(HandleKind::Icon, (ULONG_PTR)h));
}

bool DecodePng(const BYTE* data, size_t size, IconObj& icon) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size))
        return false;
    // The format is set between reading the header and finishing the read, so libpng converts the
    // picture to BGRA while decoding. Read as a little-endian DWORD that is 0xAARRGGBB, the form
    // used for pixels throughout.
    img.format = PNG_FORMAT_BGRA;
    // The limits are tested on the header alone, before memory is reserved for the pixels.
    if (img.width == 0 || img.height == 0 || img.width > 1024 || img.height > 1024) {
        png_image_free(&img);
        return false;
    }
    icon.width = (int)img.width;
    icon.height = (int)img.height;
    icon.pixels.resize((size_t)icon.width * icon.height);
    if (!png_image_finish_read(&img, nullptr, icon.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    return true;
}

// An icon image: PNG, or a DIB of double height holding the colour picture and the AND mask.
bool DecodeIconImage(const BYTE* p, size_t n, IconObj& icon) {
    static const BYTE sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(p, sig, 8) == 0)
        return DecodePng(p, n, icon);
    // 40 bytes is the size of BITMAPINFOHEADER, whose fields are read directly below.
    if (n < 40)
        return false;
    LONG fullHeight = (LONG)Le32(p + 8);
    // The stored height counts picture and mask together: a 32 x 32 icon says 64, so h is 32.
    // Zero, one and negative heights are refused, and the halved height goes to ParseDib so that
    // it reads the colour rows only.
    LONG h = fullHeight / 2;
    if (h <= 0)
        return false;
    auto colour = ParseDib(p, n, 0, h);
    if (!colour)
        return false;
    const Canvas& c = colour->canvas;
    icon.width = c.width;
    icon.height = c.height;
    icon.pixels.assign((size_t)c.width * c.height, 0);
    // Becomes true when a 32-bit picture has at least one non-zero alpha byte. Its own alpha is
    // then kept and the AND mask ignored; otherwise opacity comes from the mask.
    bool hasAlpha = false;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            DWORD v = c.Get(x, y);
            if (c.bitCount != 32)
                v |= 0xFF000000;
            else if (v >> 24)
                hasAlpha = true;
            icon.pixels[(size_t)y * c.width + x] = v;
        }
    // The AND mask (1 bit, bottom-up) follows the colour bits.
    size_t header = Le32(p);
    // A colour count of 0 in the header means the full table for the depth, so 4 bits give 16
    // entries. Depths above 8 bits are taken to have no table.
    size_t colours = c.bitCount <= 8 ? (Le32(p + 32) ? Le32(p + 32) : (1u << c.bitCount)) : 0;
    // For a 32 x 32 picture with 4 bits, a 40-byte header and a full table, the mask starts at 40
    // + 16 * 4 + 16 * 32 = 616. Its rows take 4 bytes each, so the data must reach 744 bytes.
    size_t maskAt = header + colours * 4 + (size_t)c.stride * c.height;
    size_t maskStride = (size_t)Canvas::Stride(c.width, 1);
    // Data too short for the whole mask is not an error: the picture is then treated as opaque
    // everywhere.
    bool haveMask = maskAt + maskStride * c.height <= n;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            DWORD& v = icon.pixels[(size_t)y * c.width + x];
            if (hasAlpha)
                continue;
            bool transparent = false;
            if (haveMask) {
                // Mask rows run upwards, so picture row 0 reads the last one. The leftmost pixel
                // is the highest bit: x = 10 is in byte 1, shifted right by 5.
                const BYTE* row = p + maskAt + maskStride * (c.height - 1 - y);
                transparent = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
            // Colour under a set mask bit is dropped, which leaves alpha 0 as the single sign of
            // transparency for the drawing code.
            v = transparent ? 0 : (v | 0xFF000000);
        }
    return true;
}

// Scales by picking the nearest source pixel, without blending, and returns a new object even when
// the size stays the same. Two zeros keep the size; a single zero keeps that side only, so
// proportions may change.
std::shared_ptr<IconObj> Resized(const IconObj& src, int cx, int cy) {
    auto out = std::make_shared<IconObj>(src);
    if ((cx == 0 && cy == 0) || (cx == src.width && cy == src.height))
        return out;
    cx = cx ? cx : src.width;
    cy = cy ? cy : src.height;
    out->width = cx;
    out->height = cy;
    out->pixels.assign((size_t)cx * cy, 0);
    // Integer division maps each target pixel back to the source: going from 32 to 16 wide, x = 5
    // reads source column 10.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            out->pixels[(size_t)y * cx + x] =
                src.pixels[(size_t)(y * src.height / cy) * src.width + x * src.width / cx];
    // The hotspot scales with the picture, so callers must set it in source pixels before
    // resizing.
    out->hot = {src.hot.x * cx / std::max(1, src.width), src.hot.y * cy / std::max(1, src.height)};
    return out;
}

struct Candidate {
    int width, height, bitCount;
};

// The entry that best fits the wanted size: the exact size first, then the nearest larger, then the
// nearest smaller; among equal sizes the most colours.
int BestEntry(const std::vector<Candidate>& c, int cx, int cy) {
    // Stays -1 for an empty list, so callers make sure there is a candidate before indexing with
    // the result.
    int best = -1;
    auto score = [&](const Candidate& e) {
        int dw = e.width - cx, dh = e.height - cy;
        int dist = std::abs(dw) + std::abs(dh);
        // An entry too small on either side gets a large handicap. For 32 x 32 wanted, 48 x 48
        // scores 32 and 16 x 16 scores 100032, so the larger one wins although both are equally
        // far away.
        int penalty = (dw < 0 || dh < 0) ? 100000 : 0;
        // Pairs compare by distance first; the negated depth then makes more colours the lower
        // score. On a complete tie the earlier entry stays.
        return std::make_pair(penalty + dist, -e.bitCount);
    };
    for (size_t i = 0; i < c.size(); ++i)
        if (best < 0 || score(c[i]) < score(c[best]))
            best = (int)i;
    return best;
}

// Turns a requested side into a real one: an explicit value wins, then 32 under LR_DEFAULTSIZE. A
// result of 0 means "no preference" and makes Resized keep the picture's own side.
int WantedSize(int v, UINT flags) {
    return v ? v : ((flags & LR_DEFAULTSIZE) ? 32 : 0);
}

HICON IconFromIcoFile(const Bytes& f, bool isIcon, int cx, int cy, UINT flags) {
    // The 6-byte header holds a zero word, the type (1 icon, 2 cursor) and the entry count. Asking
    // for a cursor from an icon file therefore fails, and so does the reverse.
    if (f.size() < 6 || Le16(f.data()) != 0 || Le16(f.data() + 2) != (isIcon ? 1 : 2))
        return nullptr;
    size_t count = Le16(f.data() + 4);
    // The whole directory of 16-byte entries must fit here, since the loops below index it without
    // further checks.
    if (count == 0 || 6 + count * 16 > f.size())
        return nullptr;
    std::vector<Candidate> cands;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = f.data() + 6 + i * 16;
        // A size byte of 0 stands for 256. In cursor files the word at offset 6 is the vertical
        // hotspot instead of the depth, so cursors get a constant depth and are chosen by size
        // alone.
        cands.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, isIcon ? Le16(e + 6) : 32});
    }
    int want = WantedSize(cx, flags), wantH = WantedSize(cy, flags);
    // With no wanted size the first entry's size is the goal, though a deeper entry of that same
    // size can still win.
    int i = BestEntry(cands, want ? want : cands[0].width, wantH ? wantH : cands[0].height);
    const BYTE* e = f.data() + 6 + i * 16;
    DWORD size = Le32(e + 8), offset = Le32(e + 12);
    // Comparing the size with what remains after the offset avoids a sum that could wrap around in
    // 32 bits.
    if (offset > f.size() || f.size() - offset < size)
        return nullptr;
    IconObj icon;
    icon.isIcon = isIcon;
    if (!DecodeIconImage(f.data() + offset, size, icon))
        return nullptr;
    if (!isIcon)
        icon.hot = {(LONG)Le16(e + 4), (LONG)Le16(e + 6)};
    return AddIcon(Resized(icon, want, wantH));
}

// Builds the key of the shared-icon cache. Size is part of it, so one resource loaded at two sizes
// gives two handles. Ordinals are written with a # sign: ordinal 101 as an icon at size 0 ends in
// "/1/0x0/#101".
std::string NameKey(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy) {
    std::string key = std::to_string((ULONG_PTR)inst) + "/" + std::to_string(type) + "/" + std::to_string(cx) + "x" +
                      std::to_string(cy) + "/";
    return key + (IS_INTRESOURCE(name) ? "#" + std::to_string((ULONG_PTR)name) : std::string(name));
}

// Bitmaps load directly. Icons and cursors take two steps: the group directory selects an image
// id, then the resource with that id holds the pixels.
HANDLE LoadFromResource(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type == IMAGE_BITMAP)
        return BitmapFromResource(inst, name, flags);
    bool isIcon = type == IMAGE_ICON;
    HRSRC dir = FindResource(inst, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    if (!dir)
        return nullptr;
    const BYTE* d = static_cast<const BYTE*>(LockResource(LoadResource(inst, dir)));
    DWORD dsize = SizeofResource(inst, dir);
    // LookupIconIdFromDirectoryEx receives no length, so the full set of 14-byte entries has to be
    // verified before calling it.
    if (dsize < 6 || 6 + (size_t)Le16(d + 4) * 14 > dsize)
        return nullptr;
    int id = LookupIconIdFromDirectoryEx(d, isIcon, WantedSize(cx, flags), WantedSize(cy, flags), flags);
    if (id <= 0)
        return nullptr;
    HRSRC img = FindResource(inst, MAKEINTRESOURCE(id), isIcon ? RT_ICON : RT_CURSOR);
    if (!img)
        return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, img)));
    // The sizes go on unresolved because CreateIconFromResourceEx applies WantedSize to them
    // itself.
    return CreateIconFromResourceEx(p, SizeofResource(inst, img), isIcon, 0x00030000, cx, cy, flags);
}

} // namespace

HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || type > IMAGE_CURSOR)
        return nullptr;
    // Held across the cache lookup, the load and the insertion, so two threads cannot load the
    // same shared icon twice. CreateIconFromResourceEx locks again on this path, which works
    // because the mutex is recursive.
    GDI_LOCK;
    // File loads return before the cache is reached, so LR_SHARED has no effect on them and the
    // caller owns the result.
    if (flags & LR_LOADFROMFILE) {
        Bytes f;
        if (IS_INTRESOURCE(name) || !ReadWholeFile(name, f))
            return nullptr;
        if (type == IMAGE_BITMAP)
            return BitmapFromBmpFile(f, flags);
        return IconFromIcoFile(f, type == IMAGE_ICON, cx, cy, flags);
    }
    // Without a module, icon and cursor names refer to the standard pictures and not to resources.
    if (!inst && type != IMAGE_BITMAP)
        return StandardPicture(type == IMAGE_ICON, name);
    static std::map<std::string, HANDLE> shared;
    std::string key;
    if ((flags & LR_SHARED) && type != IMAGE_BITMAP) {
        key = NameKey(inst, name, type, cx, cy);
        auto it = shared.find(key);
        // The cached handle is looked up again, so an entry whose icon has gone is loaded afresh
        // and overwritten below.
        if (it != shared.end() && GetIcon((HICON)it->second))
            return it->second;
    }
    HANDLE h = LoadFromResource(inst, name, type, cx, cy, flags);
    // The key is filled only for shared icons and cursors. Failed loads are not remembered, so a
    // later call tries again.
    if (h && !key.empty()) {
        GetIcon((HICON)h)->shared = true;
        shared[key] = h;
    }
    return h;
}

// Repeated calls return the same shared handle, which DestroyIcon leaves alive.
HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    return (HICON)LoadImage(inst, name, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
    return (HCURSOR)LoadImage(inst, name, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

// Gives a new, unshared cursor on each successful call, to be released with DestroyCursor.
HCURSOR LoadCursorFromFile(LPCSTR fileName) {
    return (HCURSOR)LoadImage(nullptr, fileName, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
}

// The caller must guarantee that dir holds 6 + count * 14 bytes, as no length is passed. Returns 0
// for a wrong type or an empty directory.
int LookupIconIdFromDirectoryEx(const BYTE* dir, BOOL icon, int cx, int cy, UINT) {
    if (!dir || Le16(dir) != 0 || Le16(dir + 2) != (icon ? 1 : 2))
        return 0;
    size_t count = Le16(dir + 4);
    std::vector<Candidate> cands;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = dir + 6 + i * 14;
        if (icon)
            cands.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, Le16(e + 6)});
        else
            cands.push_back({Le16(e), Le16(e + 2) / 2, Le16(e + 6)});
    }
    if (cands.empty())
        return 0;
    int i = BestEntry(cands, cx ? cx : cands[0].width, cy ? cy : cands[0].height);
    // The image id is the last word of an entry: for entry 2 it is at 6 + 28 + 12 = 46.
    return Le16(dir + 6 + i * 14 + 12);
}

HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL isIcon, DWORD, int cx, int cy, UINT flags) {
    if (!bits)
        return nullptr;
    GDI_LOCK;
    IconObj icon;
    icon.isIcon = isIcon != 0;
    // A cursor resource starts with two hotspot words in front of the image. They must be skipped,
    // or the decoder would take them for the picture header.
    if (!isIcon) {
        if (size < 4)
            return nullptr;
        icon.hot = {(LONG)Le16(bits), (LONG)Le16(bits + 2)};
        bits += 4;
        size -= 4;
    }
    if (!DecodeIconImage(bits, size, icon))
        return nullptr;
    // Icons carry no hotspot in their data, so the centre is used. This has to wait for the
    // decoded size and come before the scaling.
    if (isIcon)
        icon.hot = {icon.width / 2, icon.height / 2};
    return AddIcon(Resized(icon, WantedSize(cx, flags), WantedSize(cy, flags)));
}

// Pixels are copied out of the bitmaps, which remain the caller's to delete. The mask is required;
// without a colour bitmap it must hold two pictures, one above the other.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || !info->hbmMask)
        return nullptr;
    GDI_LOCK;
    auto mask = GetBitmap(info->hbmMask);
    auto colour = info->hbmColor ? GetBitmap(info->hbmColor) : nullptr;
    // A colour handle that does not resolve is an error and does not fall back to the monochrome
    // form.
    if (!mask || (info->hbmColor && !colour))
        return nullptr;
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = info->fIcon != 0;
    // A lone 32 x 64 mask describes a 32 x 32 icon. With a colour bitmap, both sides come from
    // that bitmap instead.
    int w = mask->canvas.width, h = colour ? colour->canvas.height : mask->canvas.height / 2;
    if (colour)
        w = colour->canvas.width;
    if (w <= 0 || h <= 0)
        return nullptr;
    icon->width = w;
    icon->height = h;
    icon->pixels.assign((size_t)w * h, 0);
    bool hasAlpha = false;
    if (colour && colour->canvas.bitCount == 32)
        for (int y = 0; y < h && !hasAlpha; ++y)
            for (int x = 0; x < w; ++x)
                if (colour->canvas.Get(x, y) >> 24) {
                    hasAlpha = true;
                    break;
                }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mask may be smaller than the colour bitmap; pixels beyond it count as opaque.
            bool transparent = mask->canvas.Inside(x, y) && (mask->canvas.Get(x, y) & 0xFFFFFF) != 0;
            DWORD v;
            if (colour) {
                v = colour->canvas.Get(x, y);
                if (!hasAlpha)
                    v = transparent ? 0 : (v | 0xFF000000);
            } else {
                // Monochrome: the AND mask above the XOR picture.
                bool xorBit = mask->canvas.Inside(x, y + h) && (mask->canvas.Get(x, y + h) & 0xFFFFFF) != 0;
                // The AND bit wins: where it is set, the XOR bit is ignored. Elsewhere the XOR bit
                // chooses white or black, both opaque.
                v = transparent ? 0 : (xorBit ? 0xFFFFFFFF : 0xFF000000);
            }
            icon->pixels[(size_t)y * w + x] = v;
        }
    icon->hot = icon->isIcon ? POINT{w / 2, h / 2} : POINT{(LONG)info->xHotspot, (LONG)info->yHotspot};
    return AddIcon(icon);
}

HICON CopyIcon(HICON h) {
    GDI_LOCK;
    auto icon = GetIcon(h);
    if (!icon)
        return nullptr;
    auto copy = std::make_shared<IconObj>(*icon);
    // The copy belongs to the caller even when the source is shared; with the flag left set,
    // DestroyIcon would never free it.
    copy->shared = false;
    return AddIcon(copy);
}

// Makes two new bitmaps on each successful call, which the caller must release with DeleteObject.
// The colour bitmap keeps the alpha byte, so CreateIconIndirect can restore partial transparency
// from it.
BOOL GetIconInfo(HICON h, PICONINFO info) {
    GDI_LOCK;
    auto icon = GetIcon(h);
    if (!icon || !info)
        return FALSE;
    auto colour = NewBitmap(icon->width, icon->height, 32, true);
    auto mask = NewBitmap(icon->width, icon->height, 1, true);
    mask->mono = true;
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x) {
            DWORD v = icon->pixels[(size_t)y * icon->width + x];
            colour->canvas.Put(x, y, v);
            // One mask bit cannot express partial alpha, so only fully transparent pixels are set;
            // an alpha of 1 already counts as opaque.
            mask->canvas.Put(x, y, (v >> 24) ? 0 : 0xFFFFFF);
        }
    info->fIcon = icon->isIcon;
    info->xHotspot = (DWORD)icon->hot.x;
    info->yHotspot = (DWORD)icon->hot.y;
    info->hbmColor = (HBITMAP)AddObject(colour);
    info->hbmMask = (HBITMAP)AddObject(mask);
    return TRUE;
}

BOOL DestroyIcon(HICON h) {
    GDI_LOCK;
    auto icon = GetIcon(h);
    if (!icon)
        return FALSE;
    // Reports success without freeing, because the cache in LoadImage may hand this same handle to
    // other callers.
    if (icon->shared)
        return TRUE;
    return FreeHandle(HandleKind::Icon, (ULONG_PTR)h) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR h) {
    return DestroyIcon(h);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
    GDI_LOCK;
    auto icon = GetIcon(h);
    Target t;
    if (!icon || !MakeTarget(hdc, t))
        return FALSE;
    // A zero side means 32 with DI_DEFAULTSIZE and the icon's own size otherwise, decided
    // separately for width and height.
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? 32 : icon->width;
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? 32 : icon->height;
    // Flags naming neither mask nor image are treated as asking for both.
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    RECT dst = t.ToBitmap(RECT{x, y, x + cx, y + cy});
    // With a background brush the icon is drawn over that brush instead of over the picture.
    if (auto background = GetBrush(flicker))
        FillRectBrush(t, dst, background.get(), R2_COPYPEN);
    Canvas& c = *t.canvas;
    ForEachSpan(t.clip, dst, [&](LONG x0, LONG x1, LONG py) {
        // Spans lie inside dst, so the source row stays below the icon height: 32 rows drawn 48
        // high map the last row, 47, to 31. The same holds for columns.
        int sy = (int)((py - dst.top) * icon->height / cy);
        for (LONG px = x0; px < x1; ++px) {
            int sx = (int)((px - dst.left) * icon->width / cx);
            DWORD s = icon->pixels[(size_t)sy * icon->width + sx];
            DWORD a = s >> 24;
            // Mask only: pixels with any opacity turn black and the rest keep the destination, as
            // if the AND mask had been applied.
            if ((flags & DI_NORMAL) == DI_MASK) {
                if (a)
                    c.Put(px, py, 0);
                continue;
            }
            // Image only: every pixel is copied, including transparent ones, with the alpha byte
            // cleared.
            if ((flags & DI_NORMAL) == DI_IMAGE) {
                c.Put(px, py, s & 0xFFFFFF);
                continue;
            }
            if (a == 0)
                continue;
            if (a == 255) {
                c.Put(px, py, s & 0xFFFFFF);
                continue;
            }
            DWORD d = c.Get(px, py), out = 0;
            for (int k = 0; k < 3; ++k) {
                DWORD sv = (s >> (8 * k)) & 0xFF, dv = (d >> (8 * k)) & 0xFF;
                // Blends with unmultiplied source colour, and the 127 rounds to nearest. Source
                // 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                out |= ((sv * a + dv * (255 - a) + 127) / 255) << (8 * k);
            }
            c.Put(px, py, out);
        }
    });
    return TRUE;
}

// Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
BOOL DrawIcon(HDC hdc, int x, int y, HICON h) {
    return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL);
}
