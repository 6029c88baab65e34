// PNG output of bitmaps (libpng): 8-bit RGB, for tests and for looking at windows.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Surface.h"

#include <png.h>

#include <cstdio>
#include <vector>

using namespace tlx::gdi;

namespace {

// True means the whole file was written and closed. Any failure after the file is opened removes
// it, so no partial picture stays behind.
bool WriteCanvasPng(const Canvas& c, const char* path) {
    if (!path || c.width <= 0 || c.height <= 0)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // Allocated before setjmp, so a jump back from libpng does not skip the vector's destructor.
    std::vector<png_byte> row((size_t)c.width * 3);
    // libpng reports errors by jumping back here with a nonzero value; the block is then skipped,
    // ok is still false, and the cleanup below runs.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, (png_uint_32)c.width, (png_uint_32)c.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                DWORD p = c.Get(x, y);
                // Splits the pixel into PNG's byte order: 0x00FF8040 becomes FF, 80, 40.
                row[x * 3] = (p >> 16) & 0xFF;
                row[x * 3 + 1] = (p >> 8) & 0xFF;
                row[x * 3 + 2] = p & 0xFF;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so that it runs even after an error; its failure to flush counts too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::remove(path);
    return ok;
}

} // namespace

bool WriteBitmapPng(HBITMAP bitmap, const char* path) {
    GDI_LOCK;
    auto b = GetBitmap(bitmap);
    return b && WriteCanvasPng(b->canvas, path);
}

bool WriteSurfacePng(const GdiSurface& s, const char* path) {
    if (!s.pixels || s.pitch < s.width)
        return false;
    Canvas c;
    c.bits = reinterpret_cast<BYTE*>(s.pixels);
    c.width = s.width;
    c.height = s.height;
    // The pitch counts pixels, the stride bytes.
    c.stride = s.pitch * 4;
    return WriteCanvasPng(c, path);
}
