// Pictures of the image kit: loading, pixels, alpha, and drawing into DCs and other pictures.
#include "platform/imaging/CxImage.h"

#include "platform/gdi/Surface.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/PixelPatch.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <memory>

namespace {

// Shrinks r in place to the part both rectangles share. Right and bottom edges are exclusive, so
// rectangles that only touch give false; r may then be inside out and must not be used.
bool Intersect(RECT& r, const RECT& with) {
    r.left = std::max(r.left, with.left);
    r.top = std::max(r.top, with.top);
    r.right = std::min(r.right, with.right);
    r.bottom = std::min(r.bottom, with.bottom);
    return r.left < r.right && r.top < r.bottom;
}

// The first tile's origin: a positive offset is reduced by the tile size so that tiling starts left
// of or above the area.
int TileStart(int edge, int offset, int size) {
    // The result lies above edge - size and at most at edge. With size 16, offset 5 gives 5 - 16 =
    // -11, offset -20 gives -4 and offset 32 gives 0. A size of 0 would divide by zero, so callers
    // check IsValid first.
    int first = offset % size;
    if (first > 0)
        first -= size;
    return edge + first;
}

} // namespace

CxImage::~CxImage() {
    Destroy();
}

// Returns the picture to its empty state and may be called repeatedly. m_lastError and m_missing
// are left alone, so the reason for a refusal outlives the cleanup that follows it.
void CxImage::Destroy() {
    if (m_dc) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in and the DC goes away before DeleteObject.
        SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_pixels = nullptr;
    m_width = m_height = m_pitch = 0;
    m_alpha.clear();
    m_grey = false;
    m_globalAlpha = 255;
}

// The old picture is dropped before the size is checked, so a false return leaves the picture
// empty. The members are set only once the surface is known to be usable, which lets IsValid, a
// test of m_bitmap alone, also vouch for m_pixels and the sizes.
bool CxImage::Adopt(int width, int height) {
    Destroy();
    if (width < 1 || height < 1 || width > tlx::imaging::kMaxBmpSide || height > tlx::imaging::kMaxBmpSide)
        return false;
    HBITMAP b = CreateSurfaceBitmap(width, height);
    GdiSurface s;
    if (!b || !GetSurface(b, &s)) {
        // m_bitmap does not hold this handle yet, so Destroy would not free it.
        if (b)
            DeleteObject(b);
        return false;
    }
    m_bitmap = b;
    m_pixels = s.pixels;
    m_pitch = s.pitch;
    m_width = width;
    m_height = height;
    return true;
}

bool CxImage::Create(int width, int height) {
    return Adopt(width, height); // a new surface bitmap is black already
}

bool CxImage::Decode(const BYTE* data, size_t size, long long maxPixels) {
    Destroy();
    // Decoded straight into the picture's own pixels.
    const auto rows = [this](int width, int height) {
        // The pitch counts pixels, as Row adds it to a DWORD pointer. If Adopt fails, the null
        // first row tells the decoder there is nowhere to write.
        return Adopt(width, height) ? tlx::imaging::BmpRows{m_pixels, (size_t)m_pitch} : tlx::imaging::BmpRows{};
    };
    tlx::imaging::BmpInfo pic;
    if (!tlx::imaging::DecodeBmpInto(data, size, pic, rows, m_lastError, maxPixels)) {
        // A refusal can come after some rows were written; this drops them and keeps the reason.
        Destroy();
        return false;
    }
    // Set only after decoding, because Adopt runs Destroy, which clears the flag.
    m_grey = pic.bitCount == 8 && pic.greyPalette;
    m_lastError.clear();
    return true;
}

bool CxImage::Load(LPCSTR path, long long maxPixels) {
    Destroy();
    std::unique_ptr<BYTE[]> bytes;
    DWORD size = 0;
    return ReadFileBytes(path, bytes, size) && Decode(bytes.get(), size, maxPixels);
}

// The size argument is written only for Decodable; with the other two results the caller's value
// stays as it was.
tlx::imaging::BmpCheck CxImage::Check(LPCSTR path, SIZE& size, long long maxPixels) {
    Destroy();
    std::unique_ptr<BYTE[]> bytes;
    DWORD length = 0;
    if (!ReadFileBytes(path, bytes, length))
        return tlx::imaging::BmpCheck::Refused;
    tlx::imaging::BmpInfo info;
    const tlx::imaging::BmpCheck found = tlx::imaging::CheckBmp(bytes.get(), length, info, m_lastError, maxPixels);
    if (found == tlx::imaging::BmpCheck::Decodable)
        size = SIZE{info.width, info.height};
    return found;
}

bool CxImage::ReadFileBytes(LPCSTR path, std::unique_ptr<BYTE[]>& bytes, DWORD& size) {
    HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Set on every attempt, so a file that opens clears the mark left by an earlier missing one.
    m_missing = f == INVALID_HANDLE_VALUE;
    if (m_missing) {
        m_lastError = "cannot open the file";
        return false;
    }
    DWORD high = 0;
    // The limit tested next is 4 x 67108864 + 4096 = 268439552 bytes, computed in long long
    // because kMaxBmpPixels is one.
    size = GetFileSize(f, &high);
    // A picture within the kit's limits is far below 4 GB; anything larger is refused unread.
    if (high != 0 || size == INVALID_FILE_SIZE || size > 4u * tlx::imaging::kMaxBmpPixels + 4096) {
        CloseHandle(f);
        m_lastError = "file too large";
        return false;
    }
    // Filled by the read, so not cleared first.
    bytes.reset(new BYTE[size ? size : 1]);
    DWORD got = 0;
    // An empty file skips the read and counts as read with size 0, leaving the verdict to the
    // codec.
    const BOOL ok = size == 0 || ReadFile(f, bytes.get(), size, &got, nullptr);
    CloseHandle(f);
    // A read that succeeds but returns fewer bytes than the file's size is a failure too, since
    // the rest of the buffer was never filled.
    if (!ok || got != size) {
        m_lastError = "cannot read the file";
        return false;
    }
    return true;
}

// Both encoders take rows without gaps, so the pixels are first copied out of the surface, whose
// pitch may exceed the width. An empty picture gives an empty vector, which Save takes as failure.
std::vector<BYTE> CxImage::Encode() const {
    if (!IsValid())
        return {};
    // For a grey pixel of level v the luminance is (30v + 59v + 11v) / 100 = v, so grey levels
    // pass through unchanged.
    if (m_grey) {
        std::vector<BYTE> levels((size_t)m_width * m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                levels[(size_t)y * m_width + x] = Luminance(Row(y)[x]);
        return tlx::imaging::EncodeBmp8Grey(m_width, m_height, levels.data());
    }
    std::vector<DWORD> packed((size_t)m_width * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            packed[(size_t)y * m_width + x] = Row(y)[x] & 0xFFFFFF;
    return tlx::imaging::EncodeBmp24(m_width, m_height, packed.data());
}

bool CxImage::Save(LPCSTR path) const {
    // Encoding comes before the file is opened, so an empty picture returns false without
    // CREATE_ALWAYS emptying an existing file.
    const std::vector<BYTE> bytes = Encode();
    if (bytes.empty())
        return false;
    HANDLE f = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const BOOL ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(f);
    return ok && put == bytes.size();
}

DWORD CxImage::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return Row(y)[x] & 0xFFFFFF;
}

void CxImage::SetPixel(int x, int y, DWORD rgb) {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        Row(y)[x] = rgb & 0xFFFFFF;
}

BYTE CxImage::Luminance(DWORD rgb) {
    const DWORD r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The weights add up to 100, so white gives exactly 255 and the cast cannot overflow. The
    // division rounds down: pure red gives 7650 / 100 = 76.
    return (BYTE)((30 * r + 59 * g + 11 * b) / 100);
}

void CxImage::GrayScale() {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const DWORD l = Luminance(Row(y)[x]);
            Row(y)[x] = l | (l << 8) | (l << 16);
        }
    // The loops do nothing for an empty picture, which must not be marked grey either.
    if (IsValid())
        m_grey = true;
}

bool CxImage::AlphaFromMask(const CxImage& mask) {
    if (!IsValid() || !mask.IsGrayScale() || mask.m_width != m_width || mask.m_height != m_height)
        return false;
    m_alpha.resize((size_t)m_width * m_height);
    BYTE* alpha = m_alpha.data();
    // The alpha plane has no gaps between rows and advances by m_width, while the mask's rows are
    // found through its own pitch.
    for (int y = 0; y < m_height; ++y, alpha += m_width) {
        const DWORD* levels = mask.Row(y);
        for (int x = 0; x < m_width; ++x)
            alpha[x] = (BYTE)(levels[x] & 0xFF);
    }
    return true;
}

int CxImage::DrawAlpha(int x, int y) const {
    if (!HasAlpha())
        return 255;
    // Global factor 255 leaves the plane's alpha unchanged (128 x 256 / 256 = 128), 127 halves it
    // to 64, and 0 gives 0 even for alpha 255.
    return GetAlpha(x, y) * (m_globalAlpha + 1) / 256;
}

HDC CxImage::GetDC() {
    if (!m_dc && m_bitmap) {
        m_dc = CreateCompatibleDC(nullptr);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
    }
    return m_dc;
}

bool CxImage::Draw(HDC hdc, const RECT& dst, const RECT* clip) {
    const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (!IsValid() || dw <= 0 || dh <= 0)
        return false;
    RECT area = dst;
    // Being clipped away entirely counts as success: there was just nothing to draw.
    if (clip && !Intersect(area, *clip))
        return true;
    if (!HasAlpha()) {
        // SaveDC and RestoreDC keep the narrowed clip region and the stretch mode from leaking
        // into the caller's DC. The blits use the full dst, so clipping does not change the
        // scaling.
        const int saved = SaveDC(hdc);
        IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
        SetStretchBltMode(hdc, COLORONCOLOR);
        if (dw == m_width && dh == m_height)
            BitBlt(hdc, dst.left, dst.top, dw, dh, GetDC(), 0, 0, SRCCOPY);
        else
            StretchBlt(hdc, dst.left, dst.top, dw, dh, GetDC(), 0, 0, m_width, m_height, SRCCOPY);
        RestoreDC(hdc, saved);
        return true;
    }
    PixelPatch patch(hdc, area);
    if (!patch.IsValid())
        return false;
    for (int y = area.top; y < area.bottom; ++y) {
        // Source positions are measured from dst, not from the clipped area, so a clip does not
        // shift the picture. With 100 source rows drawn 50 high, target row 10 reads row 20. The
        // product is taken in 64 bits to avoid overflow.
        const int sy = (int)((long long)(y - dst.top) * m_height / dh);
        for (int x = area.left; x < area.right; ++x) {
            const int sx = (int)((long long)(x - dst.left) * m_width / dw);
            DWORD& under = patch.At(x, y);
            under = BlendPixel(Row(sy)[sx], under, DrawAlpha(sx, sy));
        }
    }
    patch.Commit();
    return true;
}

bool CxImage::Tile(HDC hdc, const RECT& area, int dx, int dy) {
    if (!IsValid() || area.right <= area.left || area.bottom <= area.top)
        return false;
    // Tiles start at or before the area's edges and may stick out on any side; passing the area to
    // Draw as its clip trims them.
    for (int y = TileStart(area.top, dy, m_height); y < area.bottom; y += m_height)
        for (int x = TileStart(area.left, dx, m_width); x < area.right; x += m_width) {
            const RECT tile{x, y, x + m_width, y + m_height};
            Draw(hdc, tile, &area);
        }
    return true;
}

bool CxImage::TileInto(CxImage& target, const RECT& area, int dx, int dy, const CxImage* mask) const {
    if (!IsValid() || !target.IsValid())
        return false;
    RECT r = area;
    if (!Intersect(r, RECT{0, 0, target.m_width, target.m_height}))
        return true;
    // The origin comes from the unclipped area, so the pattern stays in place when the target cuts
    // part of it off. It never lies right of or below r's corner, which keeps the remainders below
    // from being negative. With width 10, left edge 0 and dx 3, x0 is -7 and the first column read
    // is 7.
    const int x0 = TileStart(area.left, dx, m_width), y0 = TileStart(area.top, dy, m_height);
    const int firstColumn = (r.left - x0) % m_width;
    for (int y = r.top; y < r.bottom; ++y) {
        const DWORD* src = Row((y - y0) % m_height);
        // The mask is anchored to the area's top-left as well, not to the clipped rectangle.
        DWORD* out = target.Row(y);
        // A mask pixel outside the mask reads 0 (the target is kept).
        const int my = y - area.top;
        const DWORD* levels = mask && my < mask->m_height ? mask->Row(my) : nullptr;
        const int levelCount = levels ? mask->m_width : 0;
        // The row in spans that each lie within one tile, so the source is read straight along.
        for (int x = r.left, sx = firstColumn; x < r.right; sx = 0) {
            const int n = std::min(r.right - x, m_width - sx);
            DWORD* o = out + x;
            const DWORD* s = src + sx;
            if (!mask) {
                for (int i = 0; i < n; ++i)
                    o[i] = s[i] & 0xFFFFFF;
            } else {
                for (int i = 0, mx = x - area.left; i < n; ++i, ++mx) {
                    const int m = mx < levelCount ? (int)(levels[mx] & 0xFF) : 0;
                    // Levels 255 and 0 give what BlendPixel would return for them, without a call
                    // per pixel.
                    o[i] = m >= 255 ? s[i] & 0xFFFFFF : m <= 0 ? o[i] & 0xFFFFFF : BlendPixel(s[i], o[i], m);
                }
            }
            x += n;
        }
    }
    return true;
}

bool CxImage::MixInto(CxImage& target, int x, int y, int maxWidth, int maxHeight) const {
    if (!IsValid() || !target.IsValid())
        return false;
    // The limits are in this picture's coordinates. At x = -5 with 20 columns and ample room, i
    // runs from 5 to 19 and fills target columns 0 to 14. A position past the target's edge makes
    // w or h zero or negative, and the loops do not run.
    const int w = std::min({m_width, maxWidth, target.m_width - x}),
              h = std::min({m_height, maxHeight, target.m_height - y});
    for (int j = std::max(0, -y); j < h; ++j)
        for (int i = std::max(0, -x); i < w; ++i) {
            DWORD& under = target.Row(y + j)[x + i];
            under = BlendPixel(Row(j)[i], under, DrawAlpha(i, j));
        }
    return true;
}
