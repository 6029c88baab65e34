#include "maker/filters/PictureCost.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace maker::filters {

namespace {
// The default intra quantiser matrix of MPEG-1 and MPEG-2, in raster order (the non-intra one is
// flat).
constexpr uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Every `kStep`-th block across and down is measured: a sixteenth of the picture.
constexpr int kStep = 4;
// Bits of a block's DC difference or coded-block flag and end of block, and of a coefficient by
// its level (run-level codes: short for small levels, an escape of 20 bits for large ones).
constexpr float kBlockBits = 8.0f;
float CoefficientBits(int level) {
    return level == 1 ? 5.0f : level <= 4 ? 9.0f : level <= 40 ? 14.0f : 20.0f;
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

using Block = std::array<float, 64>;

Block Transform(const Block& b) {
    static const Basis basis;
    Block rows{}, out{};
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x)
                s += basis.c[u][x] * b[y * 8 + x];
            rows[y * 8 + u] = s;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int y = 0; y < 8; ++y)
                s += basis.c[v][y] * rows[y * 8 + u];
            out[v * 8 + u] = s;
        }
    return out;
}

// Bits of the block's coefficients, intra (the encoder rounds up from 5/8 of a step; the DC is
// counted with the block) or not (steps of twice the quantiser, from 5/4 of one; a block with
// nothing left is not coded).
float CoefficientsBits(const Block& f, int quantiser, bool intra) {
    float bits = 0;
    for (int i = intra ? 1 : 0; i < 64; ++i) {
        const float a = std::abs(f[size_t(i)]);
        const int level = intra ? int(8.0f * a / float(quantiser * kIntraMatrix[i]) + 0.375f)
                                : int(a / float(2 * quantiser) - 0.25f);
        if (level > 0)
            bits += CoefficientBits(level);
    }
    return intra || bits > 0 ? bits + kBlockBits : 0.0f;
}
} // namespace

double PictureCost::PlaneBits(const uint8_t* plane, int stride, int width, int height, int quantiser,
                              size_t& kept) {
    double bits = 0;
    for (int by = 0; by + 8 <= height; by += 8 * kStep)
        for (int bx = 0; bx + 8 <= width; bx += 8 * kStep) {
            Block pixels{}, change{};
            const bool before = kept + 64 <= m_last.size();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint8_t p = plane[int64_t(by + y) * stride + bx + x];
                    pixels[size_t(y * 8 + x)] = p;
                    if (before)
                        change[size_t(y * 8 + x)] = float(p) - float(m_last[kept + size_t(y * 8 + x)]);
                    m_next.push_back(p);
                }
            kept += 64;
            float cost = CoefficientsBits(Transform(pixels), quantiser, true);
            if (before)
                cost = std::min(cost, CoefficientsBits(Transform(change), quantiser, false));
            bits += cost;
        }
    return bits * kStep * kStep;
}

double PictureCost::BitsAtQuantiser(const AVFrame* f, int quantiser) {
    m_next.clear();
    size_t kept = 0;
    const double bits = PlaneBits(f->data[0], f->linesize[0], f->width, f->height, quantiser, kept) +
                        PlaneBits(f->data[1], f->linesize[1], f->width / 2, f->height / 2, quantiser, kept) +
                        PlaneBits(f->data[2], f->linesize[2], f->width / 2, f->height / 2, quantiser, kept);
    m_last.swap(m_next);
    return bits;
}

} // namespace maker::filters
