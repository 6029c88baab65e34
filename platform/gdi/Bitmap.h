// Inside the drawing library: DIB descriptions and pixel conversion shared by bitmaps, blits,
// icons and picture loading.
#pragma once

#include "platform/gdi/GdiObjects.h"

#include <vector>

namespace tlx::gdi {

// The standard colour table of a depth (black/white, the 16 VGA colours, a 6x6x6 cube + greys).
std::vector<RGBQUAD> StandardPalette(int bitCount);
// A canvas over DIB bits described by a BITMAPINFO; the colour table is copied into `palette`,
// which the caller attaches. False for unsupported or malformed headers.
bool DescribeDib(const BITMAPINFO* bmi, const void* bits, Canvas& c, std::vector<RGBQUAD>& palette);
void AttachPalette(BitmapObj& b);
// Copies pixels between canvases of any depth (the overlapping top-left part).
void ConvertCanvas(const Canvas& from, Canvas& to);

} // namespace tlx::gdi
