#include "maker/filters/PictureCost.h"

extern "C" {
#include <libavcodec/avdct.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace maker::filters {

namespace {
// The default intra quantiser matrix of MPEG-1 and MPEG-2, in raster order (the non-intra one is
// flat).
constexpr uint8_t kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                      19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                      22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                      26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Every `kStep`-th block across and down is measured: a sixteenth of the picture.
constexpr int kStep = 4;
// Bits of a block's DC difference or coded-block flag and end of block.
constexpr float kBlockBits = 8.0f;
// How far (in summed absolute differences) a block's change from the picture before must exceed
// its own detail (from its mean) for the block to count as changed: a few levels a sample, so
// that slow movement of fine detail does not count.
constexpr int kChangeMargin = 500;
// Bits of a coefficient by its level (run-level codes): 5 for 1, 9 up to 4, 14 up to 40 and an
// escape of 20 beyond. `scaled` is the coefficient in steps, before it is cut to its level: a level
// of at least k is a scaled value of at least k. Steps, not a table, so that the block's loop
// vectorises.
int LevelBits(float scaled) {
    return 5 * (scaled >= 1.0f) + 4 * (scaled >= 2.0f) + 5 * (scaled >= 5.0f) + 6 * (scaled >= 41.0f);
}

// Bits of the block's coefficients, as libavcodec's forward DCT gives them (eight times the
// orthonormal transform), at the step of each coefficient: intra (the encoder rounds up from 5/8 of
// a step; the DC is counted with the block, its reciprocal is 0) or not (steps of twice the
// quantiser, from 5/4 of one; a block with nothing left is not coded). `reciprocal` holds
// 1 / (8 x each step).
float CoefficientsBits(const int16_t* f, const float* reciprocal, bool intra) {
    const float rounding = intra ? 0.375f : -0.25f;
    int bits = 0;
    for (int i = 0; i < 64; ++i)
        bits += LevelBits(float(std::abs(int(f[i]))) * reciprocal[i] + rounding);
    return intra || bits > 0 ? float(bits) + kBlockBits : 0.0f;
}

// The mean magnitude of the 28 coefficients past the anti-diagonal of a block transformed by
// libavcodec (eight times the orthonormal transform), in sample levels.
float FinestMagnitude(const int16_t* f) {
    int sum = 0;
    for (int v = 1; v < 8; ++v)
        for (int u = 8 - v; u < 8; ++u)
            sum += std::abs(int(f[v * 8 + u]));
    return float(sum) / (28 * 8);
}
} // namespace

void PictureCost::DctFree::operator()(AVDCT* dct) const {
    av_free(dct);
}

PictureCost::PictureCost() : m_dct(avcodec_dct_alloc()) {
    if (!m_dct || avcodec_dct_init(m_dct.get()) < 0)
        throw std::bad_alloc();
}

double PictureCost::PlaneBits(const uint8_t* plane, int stride, int width, int height, size_t& kept, bool luma) {
    double bits = 0;
    for (int by = 0; by + 8 <= height; by += 8 * kStep)
        for (int bx = 0; bx + 8 <= width; bx += 8 * kStep) {
            // The transform's vector code reads and writes the blocks aligned.
            alignas(32) int16_t pixels[64], change[64];
            const bool before = kept + 64 <= m_last.size();
            // The block's samples and the same block before copied out first, so that the loops
            // below run over 64 samples of their own (vectorised).
            alignas(32) uint8_t samples[64], previous[64];
            for (int y = 0; y < 8; ++y)
                std::memcpy(samples + y * 8, plane + int64_t(by + y) * stride + bx, 8);
            m_next.insert(m_next.end(), samples, samples + 64);
            for (int i = 0; i < 64; ++i)
                pixels[i] = samples[i];
            if (before) {
                std::memcpy(previous, m_last.data() + kept, 64);
                for (int i = 0; i < 64; ++i)
                    change[i] = int16_t(samples[i] - previous[i]);
            }
            if (luma && before) {
                int sum = 0, own = 0, moved = 0;
                for (int i = 0; i < 64; ++i)
                    sum += pixels[i];
                for (int i = 0; i < 64; ++i) {
                    own += std::abs(64 * pixels[i] - sum);
                    moved += std::abs(int(change[i]));
                }
                ++m_lumaBlocks;
                m_changedBlocks += own / 64 + kChangeMargin < moved;
            }
            kept += 64;
            m_dct->fdct(pixels);
            float cost = CoefficientsBits(pixels, m_intraReciprocal.data(), true);
            if (before) {
                m_dct->fdct(change);
                cost = std::min(cost, CoefficientsBits(change, m_interReciprocal.data(), false));
                if (luma)
                    m_finest.push_back(std::min(FinestMagnitude(pixels), FinestMagnitude(change)));
            }
            bits += cost;
        }
    return bits * kStep * kStep;
}

double PictureCost::BitsAtQuantiser(const AVFrame* f, int quantiser) {
    for (size_t i = 0; i < 64; ++i) {
        m_intraReciprocal[i] = 1.0f / float(quantiser * kIntraMatrix[i]);
        m_interReciprocal[i] = 1.0f / float(16 * quantiser);
    }
    m_intraReciprocal[0] = 0; // the DC is counted with the block
    m_next.clear();
    size_t kept = 0;
    m_lumaBlocks = m_changedBlocks = 0;
    m_finest.clear();
    const double bits = PlaneBits(f->data[0], f->linesize[0], f->width, f->height, kept, true) +
                        PlaneBits(f->data[1], f->linesize[1], f->width / 2, f->height / 2, kept, false) +
                        PlaneBits(f->data[2], f->linesize[2], f->width / 2, f->height / 2, kept, false);
    m_last.swap(m_next);
    m_grain = 0;
    if (!m_finest.empty()) {
        const auto quarter = m_finest.begin() + ptrdiff_t(m_finest.size() / 4);
        std::nth_element(m_finest.begin(), quarter, m_finest.end());
        m_grain = *quarter;
    }
    return bits;
}

} // namespace maker::filters
