// Block transfers: BitBlt, StretchBlt with the stretch modes, AlphaBlend, TransparentBlt and the
// DIB-to-device calls. Every transfer walks the clipped destination and samples the source.
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <functional>

using namespace tlx::gdi;

namespace {

// The source of a transfer with what converting its pixels for the destination needs.
struct Source {
    const Canvas* c = nullptr;
    bool mono = false;      // a monochrome device bitmap: 0 = text colour, 1 = background colour
    COLORREF bk = 0xFFFFFF; // the source DC's background colour, for colour-to-monochrome
};

// A source range per destination row or column: [first, last) in source coordinates.
struct Range {
    LONG first, last;
    int frac = -1; // >= 0: two taps, first and first + 1, the second weighted frac / 256 (smooth enlarging)
};

std::vector<Range> Ranges(LONG dstLen, LONG srcStart, LONG srcLen, bool flip, int mode) {
    std::vector<Range> r(dstLen);
    for (LONG i = 0; i < dstLen; ++i) {
        LONG u = flip ? dstLen - 1 - i : i;
        if (srcLen == dstLen) {
            r[i] = {srcStart + u, srcStart + u + 1};
        } else if (srcLen < dstLen && mode == HALFTONE) {
            // Enlarging smoothly: the two source pixels around the sample point, mixed linearly.
            int64_t pos256 = ((int64_t)(2 * u + 1) * srcLen * 256) / (2 * (int64_t)dstLen) - 128;
            if (pos256 < 0)
                pos256 = 0;
            LONG i0 = (LONG)(pos256 >> 8);
            int frac = (int)(pos256 & 255);
            if (i0 >= srcLen - 1) {
                i0 = srcLen - 1;
                frac = 0;
            }
            r[i] = {srcStart + i0, srcStart + i0 + (frac ? 2 : 1), frac ? frac : -1};
        } else if (srcLen < dstLen || mode == COLORONCOLOR) {
            LONG s = (LONG)(((int64_t)u * 2 + 1) * srcLen / (2 * (int64_t)dstLen));
            r[i] = {srcStart + s, srcStart + s + 1};
        } else {
            LONG a = (LONG)((int64_t)u * srcLen / dstLen), b = (LONG)((int64_t)(u + 1) * srcLen / dstLen);
            r[i] = {srcStart + a, srcStart + std::max(b, a + 1)};
        }
    }
    return r;
}

struct Transfer {
    Target t;
    Source src;
    RECT dst{};            // bitmap coordinates, normalised
    RECT srcRect{};        // source bitmap coordinates, normalised
    bool oneToOne = false; // same size, not mirrored: source x = destination x + shift
    std::vector<Range> cols, rows;
    int mode = COLORONCOLOR;
    std::vector<BYTE> copy; // the source pixels when source and destination share a bitmap
    Canvas copyCanvas;

    DWORD Convert(DWORD raw) const {
        bool dstMono = t.bitmap->mono && !t.bitmap->dibSection;
        if (src.mono && !dstMono)
            return ColorToPixel((raw & 0xFFFFFF) ? t.dc->s.bk : t.dc->s.text);
        if (!src.mono && dstMono)
            return (raw & 0xFFFFFF) == ColorToPixel(src.bk) ? 0xFFFFFF : 0;
        return raw;
    }

    // The source value for a destination pixel; false when it lies outside the source.
    bool Sample(const Range& cx, const Range& cy, DWORD& out) const {
        const Canvas& s = *src.c;
        LONG x0 = std::max<LONG>(cx.first, 0), x1 = std::min<LONG>(cx.last, s.width);
        LONG y0 = std::max<LONG>(cy.first, 0), y1 = std::min<LONG>(cy.last, s.height);
        if (x0 >= x1 || y0 >= y1)
            return false;
        if (x1 - x0 == 1 && y1 - y0 == 1) {
            out = Convert(s.Get(x0, y0));
            return true;
        }
        if (mode == HALFTONE) {
            // A box average when shrinking, a linear mix of neighbours when enlarging.
            auto weight = [](const Range& r, LONG i) -> uint64_t {
                return r.frac < 0 ? 256 : (i == r.first ? 256 - r.frac : r.frac);
            };
            uint64_t sum[4] = {0, 0, 0, 0}, total = 0;
            for (LONG y = y0; y < y1; ++y)
                for (LONG x = x0; x < x1; ++x) {
                    uint64_t w = weight(cx, x) * weight(cy, y);
                    DWORD p = Convert(s.Get(x, y));
                    for (int k = 0; k < 4; ++k)
                        sum[k] += w * ((p >> (8 * k)) & 0xFF);
                    total += w;
                }
            out = 0;
            for (int k = 0; k < 4 && total; ++k)
                out |= (DWORD)((sum[k] + total / 2) / total) << (8 * k);
            return true;
        }
        // BLACKONWHITE keeps dark pixels (AND), WHITEONBLACK light ones (OR).
        bool andMode = mode == BLACKONWHITE;
        out = andMode ? 0xFFFFFFFF : 0;
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x)
                out = andMode ? (out & Convert(s.Get(x, y))) : (out | Convert(s.Get(x, y)));
        return true;
    }

    // Runs `op(x, y, source)` over every visible destination pixel.
    template <class F> void Run(F&& op) {
        ForEachSpan(t.clip, dst, [&](LONG x0, LONG x1, LONG y) {
            const Range& ry = rows[y - dst.top];
            for (LONG x = x0; x < x1; ++x) {
                DWORD s;
                if (Sample(cols[x - dst.left], ry, s))
                    op(x, y, s);
            }
        });
    }
};

// Sets up a transfer from logical rectangles; widths and heights may be negative (mirroring).
bool Prepare(Transfer& tr, HDC hdc, int x, int y, int w, int h, const Source& src, int sx, int sy, int sw, int sh,
             int mode) {
    if (!MakeTarget(hdc, tr.t) || w == 0 || h == 0 || sw == 0 || sh == 0)
        return false;
    tr.src = src;
    tr.mode = mode;
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    // A negative extent runs leftwards (upwards) from its starting pixel, which it includes.
    RECT d{w < 0 ? x + w + 1 : x, h < 0 ? y + h + 1 : y, w < 0 ? x + 1 : x + w, h < 0 ? y + 1 : y + h};
    tr.dst = tr.t.ToBitmap(d);
    LONG sLeft = sw < 0 ? sx + sw + 1 : sx, sTop = sh < 0 ? sy + sh + 1 : sy;
    tr.srcRect = {sLeft, sTop, sLeft + std::abs(sw), sTop + std::abs(sh)};
    tr.oneToOne = !flipX && !flipY && std::abs(w) == std::abs(sw) && std::abs(h) == std::abs(sh);
    tr.cols = Ranges(d.right - d.left, sLeft, std::abs(sw), flipX, mode);
    tr.rows = Ranges(d.bottom - d.top, sTop, std::abs(sh), flipY, mode);
    if (src.c->bits == tr.t.canvas->bits) {
        size_t bytes = (size_t)src.c->stride * src.c->height;
        tr.copy.assign(src.c->bits, src.c->bits + bytes);
        tr.copyCanvas = *src.c;
        tr.copyCanvas.bits = tr.copy.data();
        tr.src.c = &tr.copyCanvas;
    }
    return true;
}

bool SourceFromDc(HDC hdc, Source& s, Target& st) {
    if (!MakeTarget(hdc, st, false))
        return false;
    s.c = st.canvas;
    s.mono = st.bitmap->mono && !st.bitmap->dibSection;
    s.bk = st.dc->s.bk;
    return true;
}

bool UsesSource(DWORD rop) {
    BYTE t = (BYTE)(rop >> 16);
    return ((t >> 2) & 0x33) != (t & 0x33);
}

bool UsesPattern(DWORD rop) {
    BYTE t = (BYTE)(rop >> 16);
    return (t >> 4) != (t & 0xF);
}

// A transfer between two DCs; `mode` < 0 takes the destination's stretch mode.
bool PrepareFromDc(Transfer& tr, HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                   int mode) {
    Source s;
    Target st;
    if (!SourceFromDc(src, s, st))
        return false;
    POINT p = st.ToBitmap(sx, sy);
    if (mode < 0) {
        auto dc = GetDc(dst);
        if (!dc)
            return false;
        mode = dc->s.stretchMode;
    }
    return Prepare(tr, dst, x, y, w, h, s, p.x, p.y, sw, sh, mode);
}

void RasterOp(Transfer& tr, DWORD rop) {
    BYTE table = (BYTE)(rop >> 16);
    Canvas& c = *tr.t.canvas;
    if (table == 0xCC) {
        const Canvas& sc = *tr.src.c;
        bool plain32 = c.bitCount == 32 && sc.bitCount == 32 && !c.masks[0] && !sc.masks[0] && !tr.src.mono &&
                       !(tr.t.bitmap->mono && !tr.t.bitmap->dibSection);
        if (plain32 && tr.oneToOne) {
            // Straight copies of rows: the common case of painting from an off-screen buffer.
            LONG dx = tr.srcRect.left - tr.dst.left, dy = tr.srcRect.top - tr.dst.top;
            RECT inside{std::max<LONG>(tr.dst.left, -dx), std::max<LONG>(tr.dst.top, -dy),
                        std::min<LONG>(tr.dst.right, sc.width - dx), std::min<LONG>(tr.dst.bottom, sc.height - dy)};
            ForEachSpan(tr.t.clip, inside, [&](LONG x0, LONG x1, LONG y) {
                std::memcpy(c.Row(y) + x0 * 4, sc.Row(y + dy) + (x0 + dx) * 4, (size_t)(x1 - x0) * 4);
            });
            return;
        }
        tr.Run([&](LONG x, LONG y, DWORD s) { c.Put(x, y, s); });
        return;
    }
    auto brush = UsesPattern(rop) ? GetBrush(tr.t.dc->s.brush) : nullptr;
    BrushPainter bp(tr.t, brush.get());
    tr.Run([&](LONG x, LONG y, DWORD s) {
        DWORD p = 0;
        if (bp.Valid() && !bp.At(x, y, p))
            return;
        c.Put(x, y, ApplyRop3(table, p, s, c.Get(x, y)));
    });
}

} // namespace

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    GDI_LOCK;
    if (!UsesSource(rop))
        return PatBlt(dst, x, y, w, h, rop);
    Transfer tr;
    if (!PrepareFromDc(tr, dst, x, y, w, h, src, sx, sy, sw, sh, -1))
        return FALSE;
    RasterOp(tr, rop);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
    GDI_LOCK;
    if (bf.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || sw < 0 || sh < 0)
        return FALSE;
    auto dc = GetDc(dst);
    Transfer tr;
    if (!dc || !PrepareFromDc(tr, dst, x, y, w, h, src, sx, sy, sw, sh,
                              dc->s.stretchMode == HALFTONE ? HALFTONE : COLORONCOLOR))
        return FALSE;
    // The source rectangle must lie inside the source bitmap.
    const RECT& sr = tr.srcRect;
    if (sr.left < 0 || sr.top < 0 || sr.right > tr.src.c->width || sr.bottom > tr.src.c->height)
        return FALSE;
    bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixel && tr.src.c->bitCount != 32)
        return FALSE;
    DWORD sca = bf.SourceConstantAlpha;
    Canvas& c = *tr.t.canvas;
    tr.Run([&](LONG px, LONG py, DWORD sp) {
        DWORD d = c.Get(px, py);
        DWORD out = 0;
        // Premultiplied source: dst = src * sca + dst * (1 - srcAlpha * sca); constant: a plain mix.
        DWORD sa = perPixel ? (((sp >> 24) & 0xFF) * sca + 127) / 255 : sca;
        for (int k = 0; k < 4; ++k) {
            DWORD sv = (sp >> (8 * k)) & 0xFF, dv = (d >> (8 * k)) & 0xFF;
            if (k == 3 && !perPixel)
                sv = 0;
            DWORD v = (sv * sca + 127) / 255 + (dv * (255 - sa) + 127) / 255;
            out |= std::min<DWORD>(v, 255) << (8 * k);
        }
        c.Put(px, py, out);
    });
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent) {
    GDI_LOCK;
    if (w < 0 || h < 0 || sw < 0 || sh < 0)
        return FALSE;
    Transfer tr;
    if (!PrepareFromDc(tr, dst, x, y, w, h, src, sx, sy, sw, sh, COLORONCOLOR))
        return FALSE;
    DWORD key = ColorToPixel(transparent);
    Canvas& c = *tr.t.canvas;
    tr.Run([&](LONG px, LONG py, DWORD sp) {
        if ((sp & 0xFFFFFF) != key)
            c.Put(px, py, sp);
    });
    return TRUE;
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT, DWORD rop) {
    GDI_LOCK;
    Canvas c;
    std::vector<RGBQUAD> pal;
    if (!bits || !DescribeDib(bmi, bits, c, pal))
        return 0;
    c.palette = pal.empty() ? nullptr : pal.data();
    c.paletteSize = (int)pal.size();
    // A bottom-up DIB counts the source rectangle from its bottom-left corner.
    int top = c.topDown ? sy : (sh >= 0 ? c.height - sy - sh : c.height - 1 - sy);
    Source s;
    s.c = &c;
    Transfer tr;
    auto dc = GetDc(hdc);
    if (!dc || !Prepare(tr, hdc, x, y, w, h, s, sx, top, sw, sh, dc->s.stretchMode))
        return 0;
    RasterOp(tr, rop);
    return std::abs(sh);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
    GDI_LOCK;
    Canvas c;
    std::vector<RGBQUAD> pal;
    if (!bits || !DescribeDib(bmi, bits, c, pal))
        return 0;
    // Drawing in bands (a part of the scan lines at a time) is not supported: the bits must hold
    // the whole picture.
    if (startScan != 0 || lines < (UINT)c.height)
        return 0;
    return StretchDIBits(hdc, x, y, (int)w, (int)h, sx, sy, (int)w, (int)h, bits, bmi, usage, SRCCOPY) ? (int)lines : 0;
}
