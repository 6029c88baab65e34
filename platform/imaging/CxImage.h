// The skin engine's image kit: a 24-bit picture (held as 32-bit 0x00RRGGBB pixels, top-down) with an
// optional 8-bit alpha plane, a global alpha factor, and an optional memory device context over its
// pixels. Pictures come from BMP files (checked as outside input, see BmpCodec.h) and are drawn into
// device contexts with per-pixel alpha, tiled, or mixed into other pictures through grey masks.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/imaging/BmpCodec.h"

#include <memory>
#include <string>
#include <vector>

class CxImage {
public:
    CxImage() = default;
    ~CxImage();
    CxImage(const CxImage&) = delete;
    CxImage& operator=(const CxImage&) = delete;

    // A black picture of that size; false (and empty) for a size below 1 or above the kit's limits.
    bool Create(int width, int height);
    void Destroy();
    // A .bmp file by Windows path, or its bytes, of at most maxPixels pixels. A refused file leaves
    // the picture empty and the reason in GetLastError().
    bool Load(LPCSTR path, long long maxPixels = tlx::imaging::kMaxBmpPixels);
    bool Decode(const BYTE* data, size_t size, long long maxPixels = tlx::imaging::kMaxBmpPixels);
    // Checks a .bmp file as Load would, without decoding it (the picture stays empty): Decodable with
    // its size when Load of the same file is sure to succeed; Refused with the reason in GetLastError()
    // (WasMissing() tells a file that did not open); Other when only loading it can tell.
    tlx::imaging::BmpCheck Check(LPCSTR path, SIZE& size, long long maxPixels = tlx::imaging::kMaxBmpPixels);
    // The file form: 8-bit with the linear grey palette when greyscale, else 24-bit.
    std::vector<BYTE> Encode() const;
    bool Save(LPCSTR path) const;
    const std::string& GetLastError() const { return m_lastError; }
    // True after a Load whose file did not open (as opposed to a file that was refused).
    bool WasMissing() const { return m_missing; }

    bool IsValid() const { return m_bitmap != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Pixel (x, y), top-down, 0x00RRGGBB; pixels outside read 0 and are not written.
    DWORD GetPixel(int x, int y) const;
    void SetPixel(int x, int y, DWORD rgb);
    DWORD* Row(int y) { return m_pixels + (size_t)y * m_pitch; }
    const DWORD* Row(int y) const { return m_pixels + (size_t)y * m_pitch; }

    // Greyscale: an 8-bit file whose palette holds greys only, or a picture converted by GrayScale.
    bool IsGrayScale() const { return m_grey; }
    // Every pixel becomes its luminance (30 red + 59 green + 11 blue) / 100.
    void GrayScale();
    static BYTE Luminance(DWORD rgb);

    // The alpha plane: taken from a greyscale picture of the same size (its levels copied unchanged);
    // false, and nothing changed, for a mask of another size or one that is not greyscale.
    bool AlphaFromMask(const CxImage& mask);
    bool HasAlpha() const { return !m_alpha.empty(); }
    void AlphaDelete() { m_alpha.clear(); }
    BYTE GetAlpha(int x, int y) const { return HasAlpha() ? m_alpha[(size_t)y * m_width + x] : 255; }
    void SetGlobalAlpha(BYTE alpha) { m_globalAlpha = alpha; }
    BYTE GetGlobalAlpha() const { return m_globalAlpha; }
    // The alpha a pixel is drawn with: plane alpha x (global factor + 1) / 256; 255 without plane.
    int DrawAlpha(int x, int y) const;

    // A memory device context with the picture selected (created on first use, kept with the picture).
    HDC GetDC();

    // The whole picture into `dst` (scaled to its size), only inside `clip` (null: dst), blended by
    // its alpha when it has a plane, else copied. False for an empty picture or an empty target.
    bool Draw(HDC hdc, const RECT& dst, const RECT* clip = nullptr);
    // Repeats the picture over `area`, the first tile at area's top-left plus (dx, dy).
    bool Tile(HDC hdc, const RECT& area, int dx, int dy);
    // Repeats the picture into `target` over `area` (target coordinates), the first tile at area's
    // top-left plus (dx, dy); with a mask (area's size, greyscale) each pixel is blended by the mask's
    // level at the same place: 255 shows this picture, 0 keeps the target.
    bool TileInto(CxImage& target, const RECT& area, int dx, int dy, const CxImage* mask = nullptr) const;
    // This picture into `target` at (x, y), at most maxWidth x maxHeight of it, blended by its alpha.
    bool MixInto(CxImage& target, int x, int y, int maxWidth, int maxHeight) const;

private:
    bool Adopt(int width, int height);
    // The file's bytes; false with the reason kept when it cannot be read.
    bool ReadFileBytes(LPCSTR path, std::unique_ptr<BYTE[]>& bytes, DWORD& size);

    HBITMAP m_bitmap = nullptr;
    DWORD* m_pixels = nullptr;
    int m_width = 0, m_height = 0, m_pitch = 0;
    std::vector<BYTE> m_alpha;
    BYTE m_globalAlpha = 255;
    bool m_grey = false;
    HDC m_dc = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    std::string m_lastError;
    bool m_missing = false;
};
