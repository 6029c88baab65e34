// Run-length coding of an 8-bit bitmap into one DVD subpicture unit (SPU):
// unit header, top field, bottom field and one display control sequence.
#pragma once

#include <ostream>

namespace mpdx {

// Bit cursor over a bounded output buffer; bits go most significant first.
// A bit that would land past the end sets `overflow` and is dropped.
struct SpuBitWriter {
    unsigned char* out = nullptr;
    int capacity = 0;
    int byteIndex = 0;
    int bitIndex = 0;
    bool overflow = false;
};

void putBit(SpuBitWriter& writer, int bit);

// Codes the rows firstRow, firstRow + 2, ... (below height) of the bitmap from column xStart into out.
// Returns the bytes written, or -1 when they would not fit in bufferSize bytes or the start lies
// outside the bitmap.
int encodeSubpicture(unsigned char* out, int bufferSize, const unsigned char* bitmap, int width, int height, int xStart,
                     int firstRow, std::ostream& log);

// Builds the whole unit into buffer and returns its size. The unit shows the bitmap from column
// xStart and row yStart on, at the places those pixels have in the bitmap. Returns 0 (no unit) when
// the unit does not fit the buffer, its size would not fit the unit's 16-bit size and offset fields,
// or the start lies outside a bitmap of at most 4096 x 4096 pixels.
int buildSubpictureUnit(unsigned char* buffer, int bufferSize, const unsigned char* bitmap, int width, int height,
                        int xStart, int yStart, std::ostream& log);

} // namespace mpdx
