/*
 * Decodes and writes bitmap headers byte by byte in explicit little-endian order, so the input
 * needs no alignment and no packed struct is laid over it. Both readers check the length before
 * the reads that need it. The writer takes no length, so its caller must provide the full 14
 * bytes.
 */
#include "platform/gdi/DibHeader.h"

#include "platform/win32/ByteOrder.h"

namespace tlx::gdi {

using tlx::bytes::Le16;
using tlx::bytes::Le32;

bool ReadDibHeader(const BYTE* p, size_t n, BITMAPINFOHEADER& out) {
    if (n < kCoreHeaderSize)
        return false;
    out = BITMAPINFOHEADER{};
    out.biSize = Le32(p);
    if (out.biSize == kCoreHeaderSize) {
        out.biWidth = Le16(p + 4);
        // Only the core height is sign-extended: a stored 0xFFFF becomes -1 here, while the same
        // bytes as a width become 65535.
        out.biHeight = static_cast<SHORT>(Le16(p + 6));
        out.biPlanes = Le16(p + 8);
        out.biBitCount = Le16(p + 10);
        return true;
    }
    // The stored size and the bytes at hand are separate tests: a claimed 108 passes with 40 bytes
    // present, a claimed 20 never does.
    if (out.biSize < kInfoHeaderSize || n < kInfoHeaderSize)
        return false;
    out.biWidth = static_cast<LONG>(Le32(p + 4));
    out.biHeight = static_cast<LONG>(Le32(p + 8));
    out.biPlanes = Le16(p + 12);
    out.biBitCount = Le16(p + 14);
    out.biCompression = Le32(p + 16);
    out.biSizeImage = Le32(p + 20);
    out.biXPelsPerMeter = static_cast<LONG>(Le32(p + 24));
    out.biYPelsPerMeter = static_cast<LONG>(Le32(p + 28));
    out.biClrUsed = Le32(p + 32);
    out.biClrImportant = Le32(p + 36);
    return true;
}

bool ReadBmpFileHeader(const BYTE* p, size_t n, DWORD& bitsOffset) {
    if (n < kBmpFileHeaderSize + kCoreHeaderSize || p[0] != 'B' || p[1] != 'M')
        return false;
    bitsOffset = Le32(p + 10);
    return true;
}

void WriteBmpFileHeader(BYTE* p, DWORD fileSize, DWORD bitsOffset) {
    p[0] = 'B';
    p[1] = 'M';
    bytes::PutLe32(p + 2, fileSize);
    bytes::PutLe32(p + 6, 0);
    bytes::PutLe32(p + 10, bitsOffset);
}

} // namespace tlx::gdi
