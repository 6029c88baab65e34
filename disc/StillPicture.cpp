/*
 * Draws image files and text into a GDI bitmap and turns the result into YCbCr planes. Create sets
 * up the storage for one kind; LoadImage answers -1 and DrawText draws nothing on any kind but
 * RGB. Both select the bitmap into the picture's device context just for their own length. To get
 * planes, draw into an RGB picture first and then construct a KindYCbCr picture from it: the
 * pixels are converted at that moment, and later drawing in the source does not reach the planes.
 */
#include "disc/StillPicture.h"

#include "platform/win32/SeparateLibraries.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>

namespace {

// SDL 1.2 and SDL_image, loaded once with their own symbol scope: the program also holds SDL2,
// whose functions have the same names and another binary interface.
struct SdlImage {
    decltype(&IMG_Load) load = nullptr;
    decltype(&SDL_ConvertSurface) convert = nullptr;
    decltype(&SDL_FreeSurface) free = nullptr;
    decltype(&SDL_LockSurface) lock = nullptr;
    decltype(&SDL_UnlockSurface) unlock = nullptr;
    tlx::win32::SeparateLibraries libraries;

    SdlImage() {
        // A symbol scope of their own: neither SDL2 nor anything else of the program is seen from
        // there, and nothing of theirs from here.
        if (!libraries.Load("libSDL_image-1.2.so.0") || !libraries.Load("libSDL-1.2.so.0"))
            return;
        // 0 and 1 number the libraries in load order. If a load fails the pointers stay null,
        // which Usable reports.
        load = reinterpret_cast<decltype(load)>(libraries.Symbol(0, "IMG_Load"));
        convert = reinterpret_cast<decltype(convert)>(libraries.Symbol(1, "SDL_ConvertSurface"));
        free = reinterpret_cast<decltype(free)>(libraries.Symbol(1, "SDL_FreeSurface"));
        lock = reinterpret_cast<decltype(lock)>(libraries.Symbol(1, "SDL_LockSurface"));
        unlock = reinterpret_cast<decltype(unlock)>(libraries.Symbol(1, "SDL_UnlockSurface"));
    }
    bool Usable() const { return load && convert && free && lock && unlock; }
};

// Loading is tried once per process; a failure is remembered, and later LoadImage calls answer -1.
const SdlImage& Sdl() {
    static const SdlImage library;
    return library;
}

// The platform's MulDiv: a * b / c rounded to the nearest whole number.
int MulDivRounded(int a, int b, int c) {
    // The double keeps a * b from overflowing; 14 points at 96 dpi give 14 * 96 / 72 = 18.67, so
    // 19.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Selects the bitmap into the picture's dc for the length of one drawing operation.
class Selected {
public:
    Selected(HDC dc, HBITMAP bitmap) : dc(dc), previous(SelectObject(dc, bitmap)) {}
    ~Selected() { SelectObject(dc, previous); }

private:
    HDC dc;
    HGDIOBJ previous;
};

} // namespace

StillPicture::StillPicture(int width, int height, int kind) {
    Create(width, height, kind);
}

StillPicture::StillPicture(int type) {
    Create(704, StillPictureHeight(type), KindRgb);
}

StillPicture::StillPicture(const StillPicture& source, int kind) {
    Create(source.width, source.height, kind);
    // Only RGB to YCbCr carries the pixels over; any other pairing gets the source's size with
    // Create's starting values.
    if (kind == KindYCbCr && source.kind == KindRgb)
        RgbToYCbCr(source);
}

StillPicture::~StillPicture() {
    Free();
}

void StillPicture::Free() {
    yPlane.clear();
    cbPlane.clear();
    crPlane.clear();
    // The device context goes before the bitmap, as GDI does not delete a bitmap that is still
    // selected into one.
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    bits = nullptr;
}

void StillPicture::Create(int w, int h, int k) {
    Free();
    width = w;
    height = h;
    kind = k;
    if (kind == KindYCbCr) {
        yPlane.assign(size_t(w) * h, 250);
        cbPlane.assign(size_t(w) * h, 128);
        crPlane.assign(size_t(w) * h, 128);
    } else if (kind == KindRgb) {
        dc = CreateCompatibleDC(nullptr);
        SetBkColor(dc, RGB(0, 0, 0));
        BITMAPINFO info{};
        // A positive height makes the rows run bottom-up, which RgbToYCbCr relies on when it flips
        // them.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<uint8_t*>(pixels);
    }
}

int StillPicture::LoadImage(const char* path, int left, int top, int right, int bottom) {
    if (!path || !*path || kind != KindRgb)
        return -1;
    const SdlImage& sdl = Sdl();
    if (!sdl.Usable())
        return -1;
    SDL_Surface* loaded = sdl.load(path);
    if (!loaded)
        return -1;
    // On a little-endian machine these masks lay the bytes out as B, G, R, the order a 24-bit DIB
    // needs; an Aloss of 8 means no alpha bits.
    SDL_PixelFormat format{};
    format.BitsPerPixel = 24;
    format.BytesPerPixel = 3;
    format.Aloss = 8;
    format.Rshift = 16;
    format.Gshift = 8;
    format.Bshift = 0;
    format.Rmask = 0xFF0000;
    format.Gmask = 0x00FF00;
    format.Bmask = 0x0000FF;
    format.alpha = 255;
    SDL_Surface* converted = sdl.convert(loaded, &format, 0);
    sdl.free(loaded);
    if (!converted)
        return -1;
    // The surface's rows as a top-down DIB: repacked when its pitch is not the DIB's.
    const int w = converted->w, h = converted->h, stride = (w * 3 + 3) & ~3;
    // Each row is padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and a
    // stride of 16.
    std::vector<uint8_t> rows(size_t(stride) * h);
    sdl.lock(converted);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + size_t(y) * stride,
                    static_cast<uint8_t*>(converted->pixels) + size_t(y) * converted->pitch, size_t(w) * 3);
    sdl.unlock(converted);
    sdl.free(converted);
    BITMAPINFO info{};
    // The negative height tells GDI that the first row is the top one.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    Selected selected(dc, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, w, h, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    return 0;
}

int StillPicture::DrawText(const RECT& rect, int sizeInPoints, const char* text, const LOGFONT& font, COLORREF colour,
                           UINT format) {
    if (kind != KindRgb || !text)
        return 0;
    Selected selected(dc, bitmap);
    LOGFONT chosen = font; // the caller's description stays as it is
    // A negative lfHeight asks for the character height without internal leading; 12 points at 96
    // dpi give -16.
    chosen.lfHeight = -MulDivRounded(sizeInPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
    chosen.lfEscapement = 0;
    if (chosen.lfWeight == 0)
        chosen.lfWeight = FW_NORMAL;
    SetBkMode(dc, TRANSPARENT);
    HFONT made = CreateFontIndirect(&chosen);
    HGDIOBJ previousFont = SelectObject(dc, made);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_LEFT);
    // Formats such as DT_CALCRECT write to the rectangle, so they get a copy and the caller's
    // stays as it was.
    RECT r = rect;
    ::DrawText(dc, text, -1, &r, format);
    SelectObject(dc, previousFont);
    DeleteObject(made);
    return 0;
}

// Both pictures must be the same size, since this picture's width and height index the source's
// rows; the constructor that calls this sees to it.
void StillPicture::RgbToYCbCr(const StillPicture& source) {
    const float ry = 0.256788f, gy = 0.504129f, by = 0.097906f;
    const float rb = -0.14814f, gb = -0.29028f, bb = 0.438956f;
    const float rr = 0.439051f, gr = -0.36765f, br = -0.0714f;
    const int stride = source.Stride();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source.bits + size_t(height - 1 - y) * stride; // the DIB's last row is the top
        for (int x = 0; x < width; ++x) {
            const double b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            const size_t at = size_t(y) * width + x;
            // The sums are cut, not rounded, and fit a byte for every input: pure red (255, 0, 0)
            // gives Y 81, Cb 90 and Cr 239, black gives 16, 128 and 128.
            yPlane[at] = static_cast<uint8_t>(16 + double(ry) * r + double(gy) * g + double(by) * b);
            cbPlane[at] = static_cast<uint8_t>(128 + double(rb) * r + double(gb) * g + double(bb) * b);
            crPlane[at] = static_cast<uint8_t>(128 + double(rr) * r + double(gr) * g + double(br) * b);
        }
    }
}
