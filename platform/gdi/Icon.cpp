// Pictures from files and resources: bitmaps (.bmp and RT_BITMAP), icons and cursors (.ico, .cur,
// RT_GROUP_ICON/RT_ICON, RT_GROUP_CURSOR/RT_CURSOR, PNG-compressed images), the standard icons and
// cursors, and drawing icons.
#include "platform/gdi/Icon.h"

#include "platform/gdi/Bitmap.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Resource.h"

#include <png.h>

#include <algorithm>
#include <map>
#include <string>

namespace tlx::gdi {

struct IconObj {
    bool isIcon = true;
    bool shared = false;
    int width = 0, height = 0;
    POINT hot{0, 0};
    std::vector<DWORD> pixels; // top-down 0xAARRGGBB, straight alpha
};

} // namespace tlx::gdi

using namespace tlx::gdi;

namespace {

WORD Le16(const BYTE* p) {
    return (WORD)(p[0] | (p[1] << 8));
}
DWORD Le32(const BYTE* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

using Bytes = std::vector<BYTE>;

bool ReadWholeFile(LPCSTR path, Bytes& out) {
    HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0, size = GetFileSize(h, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= (64u << 20);
    if (ok) {
        out.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(h, out.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(h);
    return ok;
}

// A DIB whose header starts at `p` (n bytes available); the bits follow the colour table, or lie at
// `bitsOffset` from `p` when that is not 0. Core (12-byte) headers are widened. Null when malformed.
std::shared_ptr<BitmapObj> ParseDib(const BYTE* p, size_t n, size_t bitsOffset, LONG heightOverride = 0) {
    if (n < 12)
        return nullptr;
    DWORD hsize = Le32(p);
    Bytes info(sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD));
    BITMAPINFOHEADER h{};
    size_t tableAt, entrySize = 4;
    if (hsize == 12) {
        h.biWidth = Le16(p + 4);
        h.biHeight = (SHORT)Le16(p + 6);
        h.biPlanes = Le16(p + 8);
        h.biBitCount = Le16(p + 10);
        tableAt = 12;
        entrySize = 3;
    } else if (hsize >= 40 && n >= 40) {
        h.biWidth = (LONG)Le32(p + 4);
        h.biHeight = (LONG)Le32(p + 8);
        h.biPlanes = Le16(p + 12);
        h.biBitCount = Le16(p + 14);
        h.biCompression = Le32(p + 16);
        h.biClrUsed = Le32(p + 32);
        tableAt = hsize;
    } else {
        return nullptr;
    }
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
            std::memcpy(out + i * 4, p + tableAt + i * entrySize, 3);
            out[i * 4 + 3] = 0;
        }
        h.biClrUsed = (DWORD)colours;
    }
    std::memcpy(info.data(), &h, sizeof h);
    size_t bits = bitsOffset ? bitsOffset : tableAt + colours * entrySize;
    int64_t rows = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
    WORD bpp = h.biBitCount;
    if (h.biWidth <= 0 || h.biWidth > 65536 || rows > 65536 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    size_t need = (size_t)Canvas::Stride(h.biWidth, h.biBitCount) * rows;
    if (bits > n || n - bits < need)
        return nullptr;
    return NewBitmapFromDib(reinterpret_cast<const BITMAPINFO*>(info.data()), p + bits, DIB_RGB_COLORS);
}

std::shared_ptr<BitmapObj> ParseBmpFile(const Bytes& f) {
    if (f.size() < 26 || f[0] != 'B' || f[1] != 'M')
        return nullptr;
    DWORD off = Le32(f.data() + 10);
    if (off < 26 || off >= f.size())
        return nullptr;
    return ParseDib(f.data() + 14, f.size() - 14, off - 14);
}

HBITMAP FinishBitmap(std::shared_ptr<BitmapObj> dib, UINT flags) {
    if (!dib)
        return nullptr;
    if (flags & LR_CREATEDIBSECTION) {
        dib->dibSection = true;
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

// ---- Icons ----

HICON AddIcon(std::shared_ptr<IconObj> icon) {
    return (HICON)AllocHandle(HandleKind::Icon, std::move(icon));
}
std::shared_ptr<IconObj> GetIcon(HICON h) {
    return std::static_pointer_cast<IconObj>(LookupHandle(HandleKind::Icon, (ULONG_PTR)h));
}

bool DecodePng(const BYTE* data, size_t size, IconObj& icon) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size))
        return false;
    img.format = PNG_FORMAT_BGRA;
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
    if (n < 40)
        return false;
    LONG fullHeight = (LONG)Le32(p + 8);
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
    size_t colours = c.bitCount <= 8 ? (Le32(p + 32) ? Le32(p + 32) : (1u << c.bitCount)) : 0;
    size_t maskAt = header + colours * 4 + (size_t)c.stride * c.height;
    size_t maskStride = (size_t)Canvas::Stride(c.width, 1);
    bool haveMask = maskAt + maskStride * c.height <= n;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            DWORD& v = icon.pixels[(size_t)y * c.width + x];
            if (hasAlpha)
                continue;
            bool transparent = false;
            if (haveMask) {
                const BYTE* row = p + maskAt + maskStride * (c.height - 1 - y);
                transparent = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
            v = transparent ? 0 : (v | 0xFF000000);
        }
    return true;
}

std::shared_ptr<IconObj> Resized(const IconObj& src, int cx, int cy) {
    auto out = std::make_shared<IconObj>(src);
    if ((cx == 0 && cy == 0) || (cx == src.width && cy == src.height))
        return out;
    cx = cx ? cx : src.width;
    cy = cy ? cy : src.height;
    out->width = cx;
    out->height = cy;
    out->pixels.assign((size_t)cx * cy, 0);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            out->pixels[(size_t)y * cx + x] =
                src.pixels[(size_t)(y * src.height / cy) * src.width + x * src.width / cx];
    out->hot = {src.hot.x * cx / std::max(1, src.width), src.hot.y * cy / std::max(1, src.height)};
    return out;
}

struct Candidate {
    int width, height, bitCount;
};

// The entry that best fits the wanted size: the exact size first, then the nearest larger, then the
// nearest smaller; among equal sizes the most colours.
int BestEntry(const std::vector<Candidate>& c, int cx, int cy) {
    int best = -1;
    auto score = [&](const Candidate& e) {
        int dw = e.width - cx, dh = e.height - cy;
        int dist = std::abs(dw) + std::abs(dh);
        int penalty = (dw < 0 || dh < 0) ? 100000 : 0;
        return std::make_pair(penalty + dist, -e.bitCount);
    };
    for (size_t i = 0; i < c.size(); ++i)
        if (best < 0 || score(c[i]) < score(c[best]))
            best = (int)i;
    return best;
}

int WantedSize(int v, UINT flags) {
    return v ? v : ((flags & LR_DEFAULTSIZE) ? 32 : 0);
}

HICON IconFromIcoFile(const Bytes& f, bool isIcon, int cx, int cy, UINT flags) {
    if (f.size() < 6 || Le16(f.data()) != 0 || Le16(f.data() + 2) != (isIcon ? 1 : 2))
        return nullptr;
    size_t count = Le16(f.data() + 4);
    if (count == 0 || 6 + count * 16 > f.size())
        return nullptr;
    std::vector<Candidate> cands;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = f.data() + 6 + i * 16;
        cands.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, isIcon ? Le16(e + 6) : 32});
    }
    int want = WantedSize(cx, flags), wantH = WantedSize(cy, flags);
    int i = BestEntry(cands, want ? want : cands[0].width, wantH ? wantH : cands[0].height);
    const BYTE* e = f.data() + 6 + i * 16;
    DWORD size = Le32(e + 8), offset = Le32(e + 12);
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

// ---- Standard icons and cursors, drawn once ----

std::shared_ptr<IconObj> DrawStandard(bool isIcon, WORD id) {
    const int size = 32;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    const COLORREF key = RGB(255, 0, 255);
    RECT all{0, 0, size, size};
    HBRUSH keyBrush = CreateSolidBrush(key);
    FillRect(dc, &all, keyBrush);
    DeleteObject(keyBrush);
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = isIcon;
    icon->shared = true;
    HPEN black = (HPEN)GetStockObject(BLACK_PEN);
    SelectObject(dc, black);
    auto fillColour = [&](COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        SelectObject(dc, b);
        return b;
    };
    if (isIcon) {
        COLORREF c = id == 32513 ? RGB(200, 30, 30) : id == 32515 ? RGB(240, 200, 0) : RGB(30, 90, 200);
        HBRUSH b = fillColour(c);
        Ellipse(dc, 1, 1, size - 1, size - 1);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(b);
        const char* glyph = id == 32513 ? "X" : id == 32514 ? "?" : id == 32515 ? "!" : id == 32516 ? "i" : "";
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, id == 32515 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        HFONT f = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ oldFont = SelectObject(dc, f);
        DrawText(dc, glyph, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        DeleteObject(f);
        icon->hot = {size / 2, size / 2};
    } else {
        HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
        SelectObject(dc, white);
        auto line = [&](int x0, int y0, int x1, int y1) {
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x1, y1);
        };
        icon->hot = {15, 15};
        switch (id) {
        case 32513: // I-beam
            line(12, 4, 19, 4);
            line(15, 4, 15, 27);
            line(12, 27, 19, 27);
            break;
        case 32515: // cross
            line(15, 2, 15, 30);
            line(1, 15, 29, 15);
            break;
        case 32645: // north-south
            line(15, 2, 15, 29);
            line(11, 6, 15, 2);
            line(19, 6, 15, 2);
            line(11, 25, 15, 29);
            line(19, 25, 15, 29);
            break;
        case 32644: // west-east
            line(2, 15, 29, 15);
            line(6, 11, 2, 15);
            line(6, 19, 2, 15);
            line(25, 11, 29, 15);
            line(25, 19, 29, 15);
            break;
        case 32642: // north-west to south-east
            line(4, 4, 27, 27);
            line(4, 4, 10, 4);
            line(4, 4, 4, 10);
            line(27, 27, 21, 27);
            line(27, 27, 27, 21);
            break;
        case 32643: // north-east to south-west
            line(27, 4, 4, 27);
            line(27, 4, 21, 4);
            line(27, 4, 27, 10);
            line(4, 27, 10, 27);
            line(4, 27, 4, 21);
            break;
        case 32646: // all directions
            line(15, 2, 15, 29);
            line(2, 15, 29, 15);
            break;
        case 32648: { // no
            HPEN red = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
            SelectObject(dc, red);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Ellipse(dc, 4, 4, 28, 28);
            line(8, 8, 24, 24);
            SelectObject(dc, black);
            DeleteObject(red);
            break;
        }
        case 32649: { // a pointing hand, the finger tip as hot spot
            POINT hand[] = {{6, 0},   {9, 0},   {9, 9},  {12, 8}, {15, 9}, {18, 10}, {21, 12},
                            {21, 21}, {18, 27}, {8, 27}, {2, 17}, {2, 14}, {4, 13},  {6, 15}};
            Polygon(dc, hand, 14);
            icon->hot = {7, 0};
            break;
        }
        case 32514: { // an hourglass
            POINT glass[] = {{6, 2},   {25, 2}, {25, 5}, {17, 15}, {25, 26},
                             {25, 29}, {6, 29}, {6, 26}, {14, 15}, {6, 5}};
            Polygon(dc, glass, 10);
            break;
        }
        default: { // the arrow and everything else
            POINT arrow[] = {{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}};
            Polygon(dc, arrow, 7);
            icon->hot = {0, 0};
            break;
        }
        }
    }
    GdiFlush();
    icon->width = icon->height = size;
    icon->pixels.resize(size * size);
    const DWORD* px = static_cast<const DWORD*>(bits);
    DWORD keyPixel = ColorToPixel(key);
    for (int i = 0; i < size * size; ++i)
        icon->pixels[i] = (px[i] & 0xFFFFFF) == keyPixel ? 0 : (px[i] | 0xFF000000);
    SelectObject(dc, oldBmp);
    DeleteDC(dc);
    DeleteObject(bmp);
    return icon;
}

HICON StandardPicture(bool isIcon, LPCSTR name) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    WORD id = (WORD)(ULONG_PTR)name;
    bool known = isIcon ? (id >= 32512 && id <= 32517)
                        : ((id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32651 && id != 32647));
    if (!known)
        return nullptr;
    GDI_LOCK;
    static std::map<std::pair<bool, WORD>, HICON> cache;
    HICON& h = cache[{isIcon, id}];
    if (!h)
        h = AddIcon(DrawStandard(isIcon, id));
    return h;
}

std::string NameKey(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy) {
    std::string key = std::to_string((ULONG_PTR)inst) + "/" + std::to_string(type) + "/" + std::to_string(cx) + "x" +
                      std::to_string(cy) + "/";
    return key + (IS_INTRESOURCE(name) ? "#" + std::to_string((ULONG_PTR)name) : std::string(name));
}

HANDLE LoadFromResource(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type == IMAGE_BITMAP) {
        HRSRC r = FindResource(inst, name, RT_BITMAP);
        if (!r)
            return nullptr;
        const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
        return FinishBitmap(ParseDib(p, SizeofResource(inst, r), 0), flags);
    }
    bool isIcon = type == IMAGE_ICON;
    HRSRC dir = FindResource(inst, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    if (!dir)
        return nullptr;
    const BYTE* d = static_cast<const BYTE*>(LockResource(LoadResource(inst, dir)));
    DWORD dsize = SizeofResource(inst, dir);
    if (dsize < 6 || 6 + (size_t)Le16(d + 4) * 14 > dsize)
        return nullptr;
    int id = LookupIconIdFromDirectoryEx(d, isIcon, WantedSize(cx, flags), WantedSize(cy, flags), flags);
    if (id <= 0)
        return nullptr;
    HRSRC img = FindResource(inst, MAKEINTRESOURCE(id), isIcon ? RT_ICON : RT_CURSOR);
    if (!img)
        return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, img)));
    return CreateIconFromResourceEx(p, SizeofResource(inst, img), isIcon, 0x00030000, cx, cy, flags);
}

} // namespace

HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || type > IMAGE_CURSOR)
        return nullptr;
    GDI_LOCK;
    if (flags & LR_LOADFROMFILE) {
        Bytes f;
        if (IS_INTRESOURCE(name) || !ReadWholeFile(name, f))
            return nullptr;
        if (type == IMAGE_BITMAP)
            return FinishBitmap(ParseBmpFile(f), flags);
        return IconFromIcoFile(f, type == IMAGE_ICON, cx, cy, flags);
    }
    if (!inst && type != IMAGE_BITMAP)
        return StandardPicture(type == IMAGE_ICON, name);
    static std::map<std::string, HANDLE> shared;
    std::string key;
    if ((flags & LR_SHARED) && type != IMAGE_BITMAP) {
        key = NameKey(inst, name, type, cx, cy);
        auto it = shared.find(key);
        if (it != shared.end() && GetIcon((HICON)it->second))
            return it->second;
    }
    HANDLE h = LoadFromResource(inst, name, type, cx, cy, flags);
    if (h && !key.empty()) {
        GetIcon((HICON)h)->shared = true;
        shared[key] = h;
    }
    return h;
}

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
    return (HBITMAP)LoadImage(inst, name, IMAGE_BITMAP, 0, 0, 0);
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    return (HICON)LoadImage(inst, name, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
    return (HCURSOR)LoadImage(inst, name, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

HCURSOR LoadCursorFromFile(LPCSTR fileName) {
    return (HCURSOR)LoadImage(nullptr, fileName, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
}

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
    return Le16(dir + 6 + i * 14 + 12);
}

HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL isIcon, DWORD, int cx, int cy, UINT flags) {
    if (!bits)
        return nullptr;
    GDI_LOCK;
    IconObj icon;
    icon.isIcon = isIcon != 0;
    if (!isIcon) {
        if (size < 4)
            return nullptr;
        icon.hot = {(LONG)Le16(bits), (LONG)Le16(bits + 2)};
        bits += 4;
        size -= 4;
    }
    if (!DecodeIconImage(bits, size, icon))
        return nullptr;
    if (isIcon)
        icon.hot = {icon.width / 2, icon.height / 2};
    return AddIcon(Resized(icon, WantedSize(cx, flags), WantedSize(cy, flags)));
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || !info->hbmMask)
        return nullptr;
    GDI_LOCK;
    auto mask = GetBitmap(info->hbmMask);
    auto colour = info->hbmColor ? GetBitmap(info->hbmColor) : nullptr;
    if (!mask || (info->hbmColor && !colour))
        return nullptr;
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = info->fIcon != 0;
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
            bool transparent = mask->canvas.Inside(x, y) && (mask->canvas.Get(x, y) & 0xFFFFFF) != 0;
            DWORD v;
            if (colour) {
                v = colour->canvas.Get(x, y);
                if (!hasAlpha)
                    v = transparent ? 0 : (v | 0xFF000000);
            } else {
                // Monochrome: the AND mask above the XOR picture.
                bool xorBit = mask->canvas.Inside(x, y + h) && (mask->canvas.Get(x, y + h) & 0xFFFFFF) != 0;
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
    copy->shared = false;
    return AddIcon(copy);
}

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
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? 32 : icon->width;
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? 32 : icon->height;
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    RECT dst = t.ToBitmap(RECT{x, y, x + cx, y + cy});
    // With a background brush the icon is drawn over that brush instead of over the picture.
    if (auto background = GetBrush(flicker))
        FillRectBrush(t, dst, background.get(), R2_COPYPEN);
    Canvas& c = *t.canvas;
    ForEachSpan(t.clip, dst, [&](LONG x0, LONG x1, LONG py) {
        int sy = (int)((py - dst.top) * icon->height / cy);
        for (LONG px = x0; px < x1; ++px) {
            int sx = (int)((px - dst.left) * icon->width / cx);
            DWORD s = icon->pixels[(size_t)sy * icon->width + sx];
            DWORD a = s >> 24;
            if ((flags & DI_NORMAL) == DI_MASK) {
                if (a)
                    c.Put(px, py, 0);
                continue;
            }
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
                out |= ((sv * a + dv * (255 - a) + 127) / 255) << (8 * k);
            }
            c.Put(px, py, out);
        }
    });
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON h) {
    return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL);
}
