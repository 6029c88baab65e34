// The headers of bitmaps from outside (.bmp files, bitmap resources, stored pictures), read field by
// field in their little-endian order; every reader of a bitmap header reads it here.
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstddef>

namespace tlx::gdi {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;

// The header of a DIB at `p` (`n` bytes there): a core header (12 bytes), widened, or an info header
// of 40 bytes or more, of which the first 40 are read. biSize keeps the size stored. False when the
// stored size is neither or the header does not fit in `n`.
bool ReadDibHeader(const BYTE* p, size_t n, BITMAPINFOHEADER& out);

// The file header of a .bmp file: false unless it begins with "BM" and holds its file header and at
// least a core header. `bitsOffset` is where its pixel data begins, from the start of the file.
bool ReadBmpFileHeader(const BYTE* p, size_t n, DWORD& bitsOffset);
// Writes the file header of a .bmp file (kBmpFileHeaderSize bytes at `p`): "BM", the file's size,
// two reserved zero words and where its pixel data begins; every writer of a .bmp file writes it here.
void WriteBmpFileHeader(BYTE* p, DWORD fileSize, DWORD bitsOffset);

} // namespace tlx::gdi
