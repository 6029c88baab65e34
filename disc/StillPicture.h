// StillPicture: the off-screen picture behind menu stills and thumbnails. Kind 2 is a 24-bit
// bottom-up DIB section with its own memory device context, into which image files are drawn
// stretched and texts are drawn; kind 1 holds three full-size 8-bit planes (Y, Cb, Cr).
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

class StillPicture {
public:
    enum { KindYCbCr = 1, KindRgb = 2 };

    StillPicture(int width, int height, int kind);
    // 704 wide; 480 lines for the types 2, 4 and 6, 576 for any other.
    explicit StillPicture(int type);
    // A picture of the source's size and this kind; kind 1 from an RGB source is converted.
    StillPicture(const StillPicture& source, int kind);
    StillPicture(const StillPicture&) = delete;
    StillPicture& operator=(const StillPicture&) = delete;
    virtual ~StillPicture();

    // Kind 2: the device context and DIB section (black); kind 1: luma 250, chroma 128.
    void Create(int width, int height, int kind);
    // Draws an image file (any format SDL_image reads) stretched into the rectangle: 0 or -1.
    int LoadImage(const char* path, int left, int top, int right, int bottom);
    // Draws the text in the font at the size in points (at the device's vertical resolution),
    // transparent, in the colour; the caller's font description is left as it was. Returns 0.
    int DrawText(const RECT& rect, int sizeInPoints, const char* text, const LOGFONT& font, COLORREF colour,
                 UINT format);

    int Width() const { return width; }
    int Height() const { return height; }
    int Kind() const { return kind; }
    HDC Dc() const { return dc; }
    HBITMAP Bitmap() const { return bitmap; }
    // Kind 2: the pixels, B G R, rows bottom first, each padded to a multiple of 4 bytes.
    uint8_t* Bits() const { return bits; }
    int Stride() const { return (width * 3 + 3) & ~3; }
    // Kind 1: width x height bytes each, rows from the top down.
    const uint8_t* YPlane() const { return yPlane.data(); }
    const uint8_t* CbPlane() const { return cbPlane.data(); }
    const uint8_t* CrPlane() const { return crPlane.data(); }

protected:
    void Free();
    void RgbToYCbCr(const StillPicture& source);

    int width = 0, height = 0, kind = 0;
    std::vector<uint8_t> yPlane, cbPlane, crPlane;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
};

// The picture size of a menu type.
inline int StillPictureHeight(int type) {
    return type == 2 || type == 4 || type == 6 ? 480 : 576;
}
