#include "maker/filters/PictureCost.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace maker::filters {

namespace {
// The default intra quantiser matrix of MPEG-1 and MPEG-2, in raster order.
constexpr uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Every `kStep`-th block across and down is measured: a sixteenth of the picture.
constexpr int kStep = 4;
// Bits of a block's DC difference and end of block, and of a coefficient by its level (run-level
// codes: short for small levels, an escape of 20 bits for large ones).
constexpr double kBlockBits = 8.0;
double CoefficientBits(int level) {
    return level == 1 ? 5.0 : level <= 4 ? 9.0 : level <= 40 ? 14.0 : 20.0;
}

// The DCT basis, scaled so that a flat block's DC is eight times its value.
struct Basis {
    std::array<std::array<float, 8>, 8> c{};
    Basis() {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                c[u][x] = float((u == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * x + 1) * u * M_PI / 16));
    }
};

// Bits of the block at `p` (rows `stride` apart) coded intra at `quantiser`.
double BlockBits(const uint8_t* p, int stride, int quantiser) {
    static const Basis basis;
    float rows[8][8]; // the rows transformed
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x)
                s += basis.c[u][x] * p[y * stride + x];
            rows[y][u] = s;
        }
    double bits = kBlockBits;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            if (u == 0 && v == 0)
                continue; // the DC is counted with the block
            float s = 0;
            for (int y = 0; y < 8; ++y)
                s += basis.c[v][y] * rows[y][u];
            // The encoder's intra rounding: up from 5/8 of a step.
            const int level = int(8.0f * std::abs(s) / float(quantiser * kIntraMatrix[v * 8 + u]) + 0.375f);
            if (level > 0)
                bits += CoefficientBits(level);
        }
    return bits;
}

double PlaneBits(const uint8_t* plane, int stride, int width, int height, int quantiser) {
    double bits = 0;
    for (int by = 0; by + 8 <= height; by += 8 * kStep)
        for (int bx = 0; bx + 8 <= width; bx += 8 * kStep)
            bits += BlockBits(plane + int64_t(by) * stride + bx, stride, quantiser);
    return bits * kStep * kStep;
}
} // namespace

double IntraBitsAtQuantiser(const AVFrame* f, int quantiser) {
    return PlaneBits(f->data[0], f->linesize[0], f->width, f->height, quantiser) +
           PlaneBits(f->data[1], f->linesize[1], f->width / 2, f->height / 2, quantiser) +
           PlaneBits(f->data[2], f->linesize[2], f->width / 2, f->height / 2, quantiser);
}

} // namespace maker::filters
