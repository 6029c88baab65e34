// Inside the drawing library: the pieces LoadImage joins. DIBs, .bmp files and bitmap resources become
// bitmaps (BitmapFile.cpp); icons and cursors are pictures with a hot spot (Icon.cpp); the standard
// cursors and icons are drawn once (Cursors.cpp).
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Icon.h"
#include "platform/win32/ByteOrder.h"

#include <memory>
#include <vector>

namespace tlx::gdi {

// An icon or cursor: a 32-bit picture with straight alpha and a hot spot.
struct IconObj {
    bool isIcon = true;
    bool shared = false;
    int width = 0, height = 0;
    POINT hot{0, 0};
    std::vector<DWORD> pixels; // top-down 0xAARRGGBB, straight alpha
};

HICON AddIcon(std::shared_ptr<IconObj> icon);

using tlx::bytes::Le16;
using tlx::bytes::Le32;

// A DIB whose header starts at `p` (n bytes available); the bits follow the colour table, or lie at
// `bitsOffset` from `p` when that is not 0. Core (12-byte) headers are widened. Null when malformed.
std::shared_ptr<BitmapObj> ParseDib(const BYTE* p, size_t n, size_t bitsOffset, LONG heightOverride = 0);
// The bitmap of a .bmp file's bytes, or of a bitmap resource; null when malformed or missing.
// LR_CREATEDIBSECTION in `flags` keeps the file's format, otherwise it becomes a 32-bit device bitmap.
HBITMAP BitmapFromBmpFile(const std::vector<BYTE>& file, UINT flags);
HBITMAP BitmapFromResource(HINSTANCE inst, LPCSTR name, UINT flags);

// A standard icon or cursor (IDI_* or IDC_*), drawn on first use and shared; null for other names.
HICON StandardPicture(bool isIcon, LPCSTR name);

} // namespace tlx::gdi
