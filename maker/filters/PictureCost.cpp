#include "maker/filters/PictureCost.h"

extern "C" {
#include <libavcodec/avdct.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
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
// More than the integer transform's rounding can add to a coefficient.
constexpr int kTransformRounding = 16;
// A coefficient's bits by its level (run-level codes): 5 for 1, 9 up to 4, 14 up to 40 and an
// escape of 20 beyond; each level in kLevelSteps adds its bits in kLevelBits to those below it.
constexpr int kLevelSteps[PictureCost::kLevels] = {1, 2, 5, 41};
constexpr int16_t kLevelBits[PictureCost::kLevels] = {5, 4, 5, 6};

// A coefficient as libavcodec's forward DCT gives it (eight times the orthonormal transform), in
// steps of its quantiser before it is cut to its level, `reciprocal` being 1 / (8 x its step):
// intra pictures round up from 5/8 of a step, others from 5/4 of one (steps of twice the
// quantiser).
float Scaled(int magnitude, float reciprocal, bool intra) {
    return float(magnitude) * reciprocal + (intra ? 0.375f : -0.25f);
}

// The smallest magnitude whose scaled value reaches `level`; a magnitude the transform cannot give
// (eight times a coefficient of 8-bit samples or of their changes stays within +-32640) where none
// does. The scaled value only grows with the magnitude, so a comparison with this step gives the
// same level as the scaled value itself.
int16_t LevelStep(float reciprocal, bool intra, int level) {
    int low = 0, high = INT16_MAX;
    if (Scaled(high, reciprocal, intra) < float(level))
        return INT16_MAX;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (Scaled(middle, reciprocal, intra) >= float(level))
            high = middle;
        else
            low = middle + 1;
    }
    return int16_t(low);
}

int16_t Magnitude(int16_t coefficient) {
    return int16_t(coefficient < 0 ? -coefficient : coefficient);
}

// Bits of the block's coefficients at the steps `steps` gives for each: an intra block counts its
// DC difference and end of block; another block that keeps no coefficient is not coded. At the
// coarse quantisers measured with, most blocks keep none, so that is asked first. Comparisons of 16
// bits, so that the loops vectorise.
float CoefficientsBits(const int16_t* f, const PictureCost::LevelSteps& steps, bool intra) {
    const std::array<int16_t, 64>&first = steps[0], &second = steps[1], &fifth = steps[2], &escape = steps[3];
    int16_t anyKept = 0;
    for (int i = 0; i < 64; ++i)
        anyKept = int16_t(anyKept | (Magnitude(f[i]) >= first[size_t(i)]));
    if (!anyKept)
        return intra ? kBlockBits : 0.0f;
    int16_t bits[64];
    for (size_t i = 0; i < 64; ++i) {
        const int16_t m = Magnitude(f[i]);
        bits[i] = int16_t((m >= first[i] ? kLevelBits[0] : 0) + (m >= second[i] ? kLevelBits[1] : 0) +
                          (m >= fifth[i] ? kLevelBits[2] : 0) + (m >= escape[i] ? kLevelBits[3] : 0));
    }
    int sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += bits[i];
    return float(sum) + kBlockBits;
}

// Which coefficients lie past the anti-diagonal of a block (the 28 finest).
constexpr std::array<int16_t, 64> FinestCoefficients() {
    std::array<int16_t, 64> mask{};
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            mask[size_t(v * 8 + u)] = u + v >= 8 ? 1 : 0;
    return mask;
}
constexpr std::array<int16_t, 64> kFinest = FinestCoefficients();

// The mean magnitude of the 28 coefficients past the anti-diagonal of a block transformed by
// libavcodec (eight times the orthonormal transform), in sample levels.
float FinestMagnitude(const int16_t* f) {
    int sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += Magnitude(f[i]) * kFinest[size_t(i)];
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
            // The rows of the block four steps on (two cache lines further) are fetched while this one
            // is measured: each of its rows is a line of its own, and waiting for them was half the time.
            if (bx + 4 * 8 * kStep + 8 <= width)
                for (int y = 0; y < 8; ++y)
                    __builtin_prefetch(plane + int64_t(by + y) * stride + bx + 4 * 8 * kStep);
            m_next.insert(m_next.end(), samples, samples + 64);
            for (int i = 0; i < 64; ++i)
                pixels[i] = samples[i];
            int moved = 0; // the change's summed magnitude
            if (before) {
                std::memcpy(previous, m_last.data() + kept, 64);
                for (int i = 0; i < 64; ++i)
                    change[i] = int16_t(samples[i] - previous[i]);
                for (int i = 0; i < 64; ++i)
                    moved += std::abs(int(change[i]));
            }
            if (luma && before) {
                int sum = 0, own = 0;
                for (int i = 0; i < 64; ++i)
                    sum += pixels[i];
                for (int i = 0; i < 64; ++i)
                    own += std::abs(64 * pixels[i] - sum);
                ++m_lumaBlocks;
                m_changedBlocks += own / 64 + kChangeMargin < moved;
            }
            kept += 64;
            // A change that keeps no coefficient costs nothing, less than any intra block: the
            // block's own transform is then needed only for the grain.
            const bool grain = luma && before && m_measureGrain;
            float cost = 0;
            // No coefficient of a change smaller than the bound can reach the first level: it keeps
            // nothing, and is not transformed unless its grain is asked for.
            if (before && (grain || moved >= m_keptChange)) {
                m_dct->fdct(change);
                cost = CoefficientsBits(change, m_interSteps, false);
            }
            if (!before || cost > 0 || grain) {
                m_dct->fdct(pixels);
                const float intra = CoefficientsBits(pixels, m_intraSteps, true);
                cost = before ? std::min(intra, cost) : intra;
                if (grain)
                    m_finest.push_back(std::min(FinestMagnitude(pixels), FinestMagnitude(change)));
            }
            bits += cost;
        }
    return bits * kStep * kStep;
}

double PictureCost::BitsAtQuantiser(const AVFrame* f, int quantiser) {
    if (quantiser != m_quantiser) {
        m_quantiser = quantiser;
        for (size_t i = 0; i < 64; ++i) {
            // The DC is counted with the block.
            const float intra = i == 0 ? 0.0f : 1.0f / float(quantiser * kIntraMatrix[i]);
            const float inter = 1.0f / float(16 * quantiser);
            for (int level = 0; level < kLevels; ++level) {
                m_intraSteps[size_t(level)][i] = LevelStep(intra, true, kLevelSteps[level]);
                m_interSteps[size_t(level)][i] = LevelStep(inter, false, kLevelSteps[level]);
            }
        }
        // Each coefficient of the transform (eight times the orthonormal one) is at most twice the
        // block's summed magnitude, give or take the transform's rounding.
        const int16_t firstStep = *std::min_element(m_interSteps[0].begin(), m_interSteps[0].end());
        m_keptChange = std::max(0, (firstStep - kTransformRounding) / 2);
    }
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
