// A cheap estimate of what a picture costs at a given quantiser, from a sample of its 8x8 blocks
// transformed and quantised as MPEG-1/2 does with its default matrices: each block either intra or
// as its change from the same block of the picture measured before, whichever costs less (motion
// compensation only does better). It tells pictures the coarsest quantiser cannot fit into the
// rate (dense grain, noise: new in every picture) from ones of fine but steady detail, before the
// encoder spends its time on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVDCT;
struct AVFrame;

namespace maker::filters {

class PictureCost {
public:
    PictureCost();

    // The coefficient levels whose bits the estimate tells apart, and for each, the smallest
    // magnitude of each coefficient that reaches it at the quantiser measured with.
    static constexpr int kLevels = 4;
    using LevelSteps = std::array<std::array<int16_t, 64>, kLevels>;

    // Estimated bits of the 8-bit planar 4:2:0 picture `f` at `quantiser` (1..31); the picture is
    // kept (its sampled blocks) for the next call.
    double BitsAtQuantiser(const AVFrame* f, int quantiser);
    // Of the sampled luma blocks of the picture last measured, the share that differs from the
    // picture before more than from its own mean (0 for the first picture).
    double ChangedShare() const { return m_lumaBlocks ? double(m_changedBlocks) / m_lumaBlocks : 0.0; }
    // The grain of the picture last measured, noise new in every picture: of its sampled luma
    // blocks, the quarter with the least finest detail (the mean magnitude, in sample levels, of the
    // 28 coefficients past the anti-diagonal) in the block or in its change from the picture before
    // have at most this much. About 0 for a clean picture, whose smooth parts have no such detail
    // and whose fine detail that stays has no such change; about three quarters of the standard
    // deviation of noise that lies on every part (more where it lies on fine detail). 0 for the
    // first picture.
    double Grain() const { return m_grain; }
    // Whether later pictures have their grain measured (by default they have); without it, blocks
    // whose change keeps no coefficient are not transformed a second time. The other measures stay
    // the same.
    void MeasureGrain(bool on) { m_measureGrain = on; }

private:
    double PlaneBits(const uint8_t* plane, int stride, int width, int height, std::size_t& kept, bool luma);

    struct DctFree {
        void operator()(AVDCT* dct) const;
    };
    std::unique_ptr<AVDCT, DctFree> m_dct; // libavcodec's forward DCT, the encoder's own
    // At the quantiser last asked, intra and not.
    int m_quantiser = 0;
    alignas(16) LevelSteps m_intraSteps{}, m_interSteps{};
    std::vector<uint8_t> m_last; // the sampled blocks of the picture measured before
    std::vector<uint8_t> m_next;
    int m_lumaBlocks = 0, m_changedBlocks = 0;
    std::vector<float> m_finest; // each sampled luma block's finest detail, its own or its change's
    double m_grain = 0;
    bool m_measureGrain = true;
    // The smallest summed magnitude of a block's change from which a coefficient may be kept.
    int m_keptChange = 0;
};

} // namespace maker::filters
