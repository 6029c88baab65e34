#include "platform/dshow/ColourMatrix.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tlx::dshow {

namespace {
// The BT.601 coding of a BT.709 colour, for limited-range 8-bit samples (luma 219 steps, chroma
// 224), in 14-bit fixed point: Y' = Y + a Cb + b Cr, Cb' = c Cb + d Cr, Cr' = e Cb + f Cr, the
// chroma taken about 128. Grey stays grey.
constexpr int kShift = 14, kHalf = 1 << (kShift - 1);
constexpr int kYFromCb = 1627, kYFromCr = 3141;
constexpr int kCbFromCb = 16218, kCbFromCr = -1813;
constexpr int kCrFromCb = -1187, kCrFromCr = 16112;

uint8_t Clip(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}
} // namespace

bool TakesBt709ToBt601(int from, int to) {
    return from == AVCOL_SPC_BT709 && (to == AVCOL_SPC_BT470BG || to == AVCOL_SPC_SMPTE170M);
}

void Bt709ToBt601(uint8_t* const planes[3], const int strides[3], int width, int height) {
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    // Each chroma sample's luma offset, for the two luma rows that share it.
    std::vector<int> offset(static_cast<size_t>(chromaWidth));
    for (int cy = 0; cy < chromaHeight; ++cy) {
        uint8_t* cb = planes[1] + std::ptrdiff_t(cy) * strides[1];
        uint8_t* cr = planes[2] + std::ptrdiff_t(cy) * strides[2];
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const int u = cb[cx] - 128, v = cr[cx] - 128;
            offset[size_t(cx)] = kYFromCb * u + kYFromCr * v;
            cb[cx] = Clip(128 + ((kCbFromCb * u + kCbFromCr * v + kHalf) >> kShift));
            cr[cx] = Clip(128 + ((kCrFromCb * u + kCrFromCr * v + kHalf) >> kShift));
        }
        for (int y = cy * 2; y < std::min(height, cy * 2 + 2); ++y) {
            uint8_t* row = planes[0] + std::ptrdiff_t(y) * strides[0];
            for (int x = 0; x < width; ++x)
                row[x] = Clip(row[x] + ((offset[size_t(x / 2)] + kHalf) >> kShift));
        }
    }
}

} // namespace tlx::dshow
