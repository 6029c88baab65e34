#include "mpeg/SubpictureEncoder.h"

#include "mpeg/LogCallback.h"

#include "platform/win32/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

namespace {

// Limits of the DVD subpicture format, reported but not enforced.
constexpr int kMaxRowBytes = 180;
constexpr int kMaxUnitBytes = 53220;
// The unit's size and control-sequence offset are 16-bit fields.
constexpr int kMaxEncodableUnit = 0xFFFF;

constexpr int kMaxCoordinate = 0xFFF;

constexpr int kGapAfterTopField = 200;
constexpr int kGapAfterBottomField = 4;
constexpr int kControlSequenceSize = 24;

void putBits(SpuBitWriter& w, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i)
        putBit(w, (value >> i) & 1);
}

// One run that does not reach the end of its row, n >= 1.
void putRun(SpuBitWriter& w, int n, unsigned colour) {
    while (n > 0) {
        if (n < 4) {
            putBits(w, n, 2);
        } else if (n < 16) {
            putBits(w, n, 6);
        } else if (n < 64) {
            putBits(w, n, 10);
        } else {
            putBits(w, std::min(n, 255), 14);
        }
        putBits(w, colour, 2);
        n -= 255;
    }
}

// Two 12-bit values packed into three bytes.
void put12x2(unsigned char* p, int a, int b) {
    p[0] = static_cast<unsigned char>(a >> 4);
    p[1] = static_cast<unsigned char>(((a & 0x0F) << 4) | ((b >> 8) & 0x0F));
    p[2] = static_cast<unsigned char>(b);
}

} // namespace

void putBit(SpuBitWriter& w, int bit) {
    if (w.byteIndex >= w.capacity) {
        w.overflow = true;
        return;
    }
    const unsigned char mask = static_cast<unsigned char>(0x80 >> w.bitIndex);
    if (bit)
        w.out[w.byteIndex] |= mask;
    else
        w.out[w.byteIndex] &= static_cast<unsigned char>(~mask);
    if (++w.bitIndex == 8) {
        w.bitIndex = 0;
        ++w.byteIndex;
    }
}

int encodeSubpicture(unsigned char* out, int bufferSize, const unsigned char* bitmap, int width, int height, int xStart,
                     int firstRow, std::ostream& log) {
    if (width < 1 || xStart < 0 || firstRow < 0)
        return -1;
    SpuBitWriter w;
    w.out = out;
    w.capacity = std::max(bufferSize, 0);
    for (int y = firstRow; y < height; y += 2) {
        const unsigned char* row = bitmap + static_cast<long>(y) * width;
        const int rowStart = w.byteIndex;
        int x = xStart;
        while (x < width) {
            const unsigned char c = row[x];
            int n = 1;
            while (x + n < width && row[x + n] == c)
                ++n;
            const unsigned colour = c >> 6;
            x += n;
            if (x >= width)
                putBits(w, colour, 16); // 14 zero bits: the run fills the rest of the row
            else
                putRun(w, n, colour);
        }
        const int rowBytes = w.byteIndex - rowStart + (w.bitIndex ? 1 : 0);
        if (rowBytes > kMaxRowBytes)
            log << "encodeSubpicture, Line " << y << " : coded data is " << rowBytes
                << " bytes long but only 180 byte (1440bit) are allowed." << mpdx::logWarning;
        while (w.bitIndex != 0)
            putBit(w, 0); // every row starts on a byte boundary
        if (w.overflow || w.byteIndex > w.capacity)
            return -1;
    }
    if (w.byteIndex > kMaxUnitBytes)
        log << "encodeSubpicture: spu size is " << w.byteIndex << " bytes, only 53220 are allowed." << mpdx::logWarning;
    return w.byteIndex;
}

int buildSubpictureUnit(unsigned char* buffer, int bufferSize, const unsigned char* bitmap, int width, int height,
                        int xStart, int yStart, std::ostream& log) {
    if (bufferSize <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    // The display area's corners are 12-bit values and must enclose at least one pixel.
    if (width > kMaxCoordinate + 1 || height > kMaxCoordinate + 1 || xStart < 0 || yStart < 0 || xStart >= width ||
        yStart >= height) {
        log << "buildSubpictureUnit: no subpicture area from (" << xStart << ", " << yStart << ") in " << width << " x "
            << height << mpdx::logError;
        return 0;
    }
    const int topStart = 4;
    const int room = std::min(bufferSize, kMaxEncodableUnit);
    const int top = encodeSubpicture(buffer + topStart, room - topStart, bitmap, width, height, xStart, yStart, log);
    const int bottomStart = top + topStart + kGapAfterTopField;
    if (top < 0 || bottomStart >= room) {
        log << "buildSubpictureUnit: the subpicture does not fit into " << room << " bytes" << mpdx::logError;
        std::memset(buffer, 0, static_cast<size_t>(bufferSize));
        return 0;
    }
    const int bottom =
        encodeSubpicture(buffer + bottomStart, room - bottomStart, bitmap, width, height, xStart, yStart + 1, log);
    const int dcsq = top + bottom + topStart + kGapAfterTopField + kGapAfterBottomField;
    const int size = dcsq + kControlSequenceSize + ((top + bottom) & 1);
    if (bottom < 0 || size > room) {
        log << "buildSubpictureUnit: the subpicture does not fit into " << room << " bytes" << mpdx::logError;
        std::memset(buffer, 0, static_cast<size_t>(bufferSize));
        return 0;
    }
    log << "topstart = " << topStart << mpdx::logDebug;
    log << "tfsize = " << top << mpdx::logDebug;
    log << "bottomstart = " << bottomStart << mpdx::logDebug;
    log << "bfsize = " << bottom << mpdx::logDebug;
    log << "hstart = " << top + bottom + 204 << mpdx::logDebug;

    unsigned char* s = buffer + dcsq;
    tlx::bytes::PutBe16(s + 0, 0);    // delay
    tlx::bytes::PutBe16(s + 2, dcsq); // next sequence: this one, the last
    s[4] = 0x03;                      // SET_COLOR: e2 8, e1 0, pattern 15, background 11
    s[5] = 0x80;
    s[6] = 0xFB;
    s[7] = 0x04; // SET_CONTR: every contrast 0, the highlight comes from the navigation packs
    s[8] = 0x00;
    s[9] = 0x00;
    // SET_DAREA: exactly the rows and columns coded, so the subpicture shows where its bitmap
    // lies and where the button rectangles made from the same coordinates expect it.
    s[10] = 0x05;
    put12x2(s + 11, xStart, width - 1);
    put12x2(s + 14, yStart, height - 1);
    s[17] = 0x06; // SET_DSPXA
    tlx::bytes::PutBe16(s + 18, topStart);
    tlx::bytes::PutBe16(s + 20, bottomStart);
    s[22] = 0x00; // FSTA_DSP
    s[23] = 0xFF; // end of commands
    if ((top + bottom) & 1)
        s[24] = 0xFF;
    log << "spusize   = " << size << mpdx::logDebug;
    log << "dcsqstart = " << dcsq << mpdx::logDebug;
    tlx::bytes::PutBe16(buffer, size);
    tlx::bytes::PutBe16(buffer + 2, dcsq);
    return size;
}

} // namespace mpdx
