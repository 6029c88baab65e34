// Pixel access to a bitmap of any depth the platform knows (1, 4, 8, 16, 24, 32 bits per pixel,
// top-down or bottom-up, palettes, bit-field masks). Pixels travel as 0xAARRGGBB values.
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstring>

namespace tlx::gdi {

// Reads and writes single pixels, branching on the stored depth: direct colours go through bytes
// or the mask helpers, smaller depths through the palette. Get and Put both locate their row with
// Row, and Put picks a palette entry with NearestIndex, so writing to a palette canvas costs a
// search per pixel. The struct frees neither bits nor palette, so both must outlive it. Row, Get
// and Put do not check coordinates; callers clip first or ask Inside.
struct Canvas {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 32;
    int stride = 0; // bytes per row, padded to 4
    bool topDown = true;
    const RGBQUAD* palette = nullptr;
    int paletteSize = 0;
    DWORD masks[3] = {0, 0, 0}; // red, green, blue for 16 and 32 bits; 0 = the default layout

    // Rounds up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 gives 3
    // units, so 12 bytes.
    static int Stride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

    // y counts from the top of the picture in both layouts; a bottom-up canvas of height 10 finds
    // y = 0 in stored row 9.
    BYTE* Row(int y) const { return bits + (size_t)(topDown ? y : height - 1 - y) * stride; }
    bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    DWORD Get(int x, int y) const;
    void Put(int x, int y, DWORD pixel);
    // The palette index nearest to a colour (palette canvases).
    int NearestIndex(DWORD pixel) const;
};

inline DWORD MaskExtract(DWORD v, DWORD mask) {
    // The bit-scan builtins are undefined for zero, so an absent mask has to leave here.
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    DWORD m = mask >> shift;
    DWORD x = (v >> shift) & m;
    int width = 32 - __builtin_clz(m);
    if (width >= 8)
        return x >> (width - 8);
    // Scale up by repeating the bits, so that full intensity stays 255.
    DWORD out = 0;
    // A 5-bit 16 (10000) becomes 1000010000 after two rounds, and dropping the 2 surplus bits
    // gives 132; 31 gives 255.
    int have = 0;
    while (have < 8) {
        out = (out << width) | x;
        have += width;
    }
    return out >> (have - 8);
}

inline DWORD MaskInsert(DWORD c8, DWORD mask) {
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    DWORD m = mask >> shift;
    int width = 32 - __builtin_clz(m);
    // Narrow fields drop the low bits: 200 in a 5-bit field is stored as 200 >> 3 = 25.
    DWORD x = width >= 8 ? (c8 << (width - 8)) : (c8 >> (8 - width));
    return (x & m) << shift;
}

inline DWORD Canvas::Get(int x, int y) const {
    const BYTE* row = Row(y);
    switch (bitCount) {
    case 32: {
        DWORD v;
        std::memcpy(&v, row + x * 4, 4);
        // The red mask alone decides whether masks apply. Masked pixels come back with a zero top
        // byte, unmasked ones with the stored byte.
        if (masks[0])
            return (MaskExtract(v, masks[0]) << 16) | (MaskExtract(v, masks[1]) << 8) | MaskExtract(v, masks[2]);
        return v;
    }
    case 24:
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    case 16: {
        DWORD v = row[x * 2] | (row[x * 2 + 1] << 8);
        DWORD r = masks[0] ? masks[0] : 0x7C00, g = masks[1] ? masks[1] : 0x03E0, b = masks[2] ? masks[2] : 0x001F;
        return (MaskExtract(v, r) << 16) | (MaskExtract(v, g) << 8) | MaskExtract(v, b);
    }
    default: {
        int index;
        if (bitCount == 8)
            index = row[x];
        else if (bitCount == 4)
            index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        else
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // Stored pixels can hold an index beyond a short palette; those read as 0 instead of
        // reading past the array.
        if (index >= paletteSize)
            return 0;
        const RGBQUAD& q = palette[index];
        return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
    }
}

inline void Canvas::Put(int x, int y, DWORD p) {
    BYTE* row = Row(y);
    switch (bitCount) {
    case 32: {
        if (masks[0])
            p = MaskInsert((p >> 16) & 0xFF, masks[0]) | MaskInsert((p >> 8) & 0xFF, masks[1]) |
                MaskInsert(p & 0xFF, masks[2]);
        std::memcpy(row + x * 4, &p, 4);
        break;
    }
    case 24:
        row[x * 3] = p & 0xFF;
        row[x * 3 + 1] = (p >> 8) & 0xFF;
        row[x * 3 + 2] = (p >> 16) & 0xFF;
        break;
    case 16: {
        DWORD r = masks[0] ? masks[0] : 0x7C00, g = masks[1] ? masks[1] : 0x03E0, b = masks[2] ? masks[2] : 0x001F;
        DWORD v = MaskInsert((p >> 16) & 0xFF, r) | MaskInsert((p >> 8) & 0xFF, g) | MaskInsert(p & 0xFF, b);
        row[x * 2] = v & 0xFF;
        row[x * 2 + 1] = (v >> 8) & 0xFF;
        break;
    }
    default: {
        int index = NearestIndex(p);
        if (bitCount == 8)
            row[x] = (BYTE)index;
        else if (bitCount == 4) {
            // Two pixels share a byte, the even x in the high half, so the neighbour's bits are
            // kept.
            int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = (BYTE)((row[x >> 1] & ~(0xF << shift)) | (index << shift));
        } else {
            // The leftmost pixel is the highest bit: x = 3 uses bit 4.
            int bit = 7 - (x & 7);
            row[x >> 3] = (BYTE)((row[x >> 3] & ~(1 << bit)) | (index << bit));
        }
    }
    }
}

inline int Canvas::NearestIndex(DWORD p) const {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    int best = 0, bestDist = 1 << 30;
    for (int i = 0; i < paletteSize; ++i) {
        int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win a tie; an empty palette yields 0.
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace tlx::gdi
