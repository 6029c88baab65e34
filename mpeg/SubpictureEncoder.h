// Run-length coding of an 8-bit bitmap into one DVD subpicture unit (SPU):
// unit header, top field, bottom field and one display control sequence.
#pragma once

#include <ostream>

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
// Returns the bytes written, or -1 when they would not fit in bufferSize bytes.
int encodeSubpicture(unsigned char* out, int bufferSize, const unsigned char* bitmap, int width, int height, int xStart,
                     int firstRow, std::ostream& log);

// Builds the whole unit into buffer and returns its size. Returns 0 (no unit) when the unit does not fit
// the buffer or its size would not fit the unit's 16-bit size and offset fields.
int buildSubpictureUnit(unsigned char* buffer, int bufferSize, const unsigned char* bitmap, int width, int height,
                        int xStart, int yStart, std::ostream& log);
