// The estimate of what a picture takes at the coarsest quantiser tells pictures no quantiser fits
// into the CD formats' rate (new noise in every picture) from ones of fine detail that stays or
// of the same noise shown again.
#include "maker/filters/PictureCost.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

using maker::filters::PictureCost;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A 352x288 picture whose samples `sample(plane, x, y)` gives.
FramePtr Picture(const std::function<uint8_t(int, int, int)>& sample) {
    FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 352;
    f->height = 288;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? 176 : 352, h = plane ? 144 : 288;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[plane][y * f->linesize[plane] + x] = sample(plane, x, y);
    }
    return f;
}

TEST(PictureCost, NewNoiseCostsSeveralTimesTheVcdShareButDetailThatStaysDoesNot) {
    constexpr double kVcdShare = 1150000.0 / 25; // bits the rate brings in a picture's time
    std::mt19937 random(7);
    auto noise = [&](int plane, int, int) { return plane ? uint8_t(128) : uint8_t(random() & 0xFF); };
    // Waves a few samples wide across and down, as a drawn or scaled-up picture of fine detail has.
    auto waves = [](int plane, int x, int y) {
        return uint8_t(128 + (plane ? 20 : 100) * std::sin(x / 2.5) * std::cos(y / 3.5));
    };
    PictureCost cost;
    // The encoder makes about 160,000 bits of such a picture at quantiser 31.
    const double intra = cost.BitsAtQuantiser(Picture(noise).get(), 31);
    EXPECT_GT(intra, 120000);
    EXPECT_LT(intra, 240000);
    const FramePtr second = Picture(noise);
    const double fresh = cost.BitsAtQuantiser(second.get(), 31);
    EXPECT_GT(fresh, 3 * kVcdShare) << "new noise";
    EXPECT_LT(cost.BitsAtQuantiser(second.get(), 31), kVcdShare / 10) << "the same noise again";
    const FramePtr detail = Picture(waves);
    EXPECT_LT(cost.BitsAtQuantiser(detail.get(), 31), fresh / 2) << "fine detail, new";
    EXPECT_LT(cost.BitsAtQuantiser(detail.get(), 31), kVcdShare / 10) << "fine detail that stays";
    // A finer quantiser keeps more of the same picture.
    PictureCost fine, coarse;
    EXPECT_GT(fine.BitsAtQuantiser(Picture(waves).get(), 4), 2 * coarse.BitsAtQuantiser(Picture(waves).get(), 31));
}

// Blocks count as changed where they differ from the picture before more than from their own mean:
// new content does, the same picture or fine detail moved by a sample does not.
TEST(PictureCost, ChangedShareCountsNewContentButNotSlowMovement) {
    std::mt19937 random(3);
    auto noise = [&](int plane, int, int) { return plane ? uint8_t(128) : uint8_t(random() & 0xFF); };
    auto waves = [](int shift) {
        return [shift](int plane, int x, int y) {
            return uint8_t(128 + (plane ? 20 : 100) * std::sin((x + shift) / 5.5) * std::cos(y / 6.5));
        };
    };
    PictureCost cost;
    const FramePtr first = Picture(waves(0));
    cost.BitsAtQuantiser(first.get(), 31);
    EXPECT_EQ(cost.ChangedShare(), 0.0) << "no picture before";
    cost.BitsAtQuantiser(first.get(), 31);
    EXPECT_EQ(cost.ChangedShare(), 0.0) << "the same picture";
    cost.BitsAtQuantiser(Picture(waves(1)).get(), 31);
    EXPECT_LT(cost.ChangedShare(), 1.0 / 64) << "moved by a sample";
    cost.BitsAtQuantiser(Picture(noise).get(), 31);
    EXPECT_GT(cost.ChangedShare(), 0.25) << "new content";
    cost.BitsAtQuantiser(Picture(waves(8)).get(), 31);
    EXPECT_GT(cost.ChangedShare(), 0.25) << "back from the noise";
}

// Grain is noise new in every picture, on every part of it: detail in each block and in its change.
// Clean pictures have smooth parts, or detail that stays where it is.
TEST(PictureCost, GrainMeasuresNewNoiseButNotDetailThatStaysOrSmoothParts) {
    std::mt19937 random(11);
    auto noise = [&random](double deviation) { return std::normal_distribution<double>(0.0, deviation)(random); };
    // Sharp stripes a few samples wide: detail in the finest coefficients too.
    auto detail = [](int x, int y, int shift) { return ((x + shift) % 3 ? 60 : -60) * (y % 4 < 2 ? 1 : -1); };
    struct Case {
        const char* name;
        std::function<double(int x, int y, int picture)> luma; // around mid-grey
        double low, high;                                      // the grain of the second picture
    } cases[] = {
        {"fine detail that stays", [&](int x, int y, int) { return detail(x, y, 0); }, 0, 0.3},
        {"fine detail moving over half a smooth picture",
         [&](int x, int y, int picture) { return x < 176 ? detail(x, y, picture) : x / 4.0; }, 0, 0.3},
        {"a cut from fine detail to a smooth picture",
         [&](int x, int y, int picture) { return picture ? y / 4.0 : detail(x, y, 0); }, 0, 0.3},
        {"faint grain on a smooth picture", [&](int x, int, int) { return x / 4.0 + noise(1.5); }, 0.8, 1.4},
        {"grain on fine detail", [&](int x, int y, int) { return detail(x, y, 0) + noise(3); }, 1.8, 3.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureCost cost;
        for (int picture = 0; picture < 2; ++picture) {
            cost.BitsAtQuantiser(Picture([&](int plane, int x, int y) {
                                     return uint8_t(plane ? 128 : std::clamp(128 + c.luma(x, y, picture), 0.0, 255.0));
                                 }).get(),
                                 31);
            if (picture == 0) {
                EXPECT_EQ(cost.Grain(), 0.0) << "no picture before";
            }
        }
        EXPECT_GE(cost.Grain(), c.low);
        EXPECT_LE(cost.Grain(), c.high);
    }
}

// Without the grain measure a block whose change keeps nothing, or is too small to keep anything,
// is not transformed: the bits and the changed share stay what the full measure gives, on clean,
// moving and grainy pictures, at a coarse and a fine quantiser.
TEST(PictureCost, LeavingOutTheGrainChangesNoOtherMeasure) {
    std::mt19937 random(5);
    auto waves = [](int shift) {
        return [shift](int plane, int x, int y) {
            return uint8_t(128 + (plane ? 20 : 100) * std::sin((x + shift) / 3.5) * std::cos(y / 4.5));
        };
    };
    auto grainy = [&](double deviation) {
        return [&random, deviation, waves](int plane, int x, int y) {
            const double noise = std::normal_distribution<double>(0, deviation)(random);
            return uint8_t(std::clamp(waves(0)(plane, x, y) + noise, 0.0, 255.0));
        };
    };
    // Faint grain changes a block by about as much as the coarsest quantiser can keep.
    const FramePtr pictures[] = {Picture(waves(0)),   Picture(waves(0)),   Picture(waves(1)),
                                 Picture(grainy(2)),  Picture(grainy(2)),  Picture(grainy(3)),
                                 Picture(grainy(12)), Picture(grainy(12)), Picture(waves(9))};
    for (int quantiser : {31, 4}) {
        SCOPED_TRACE(quantiser);
        PictureCost full, lean;
        lean.MeasureGrain(false);
        double grain = 0;
        for (const FramePtr& picture : pictures) {
            EXPECT_EQ(lean.BitsAtQuantiser(picture.get(), quantiser), full.BitsAtQuantiser(picture.get(), quantiser));
            EXPECT_EQ(lean.ChangedShare(), full.ChangedShare());
            EXPECT_EQ(lean.Grain(), 0.0);
            grain = std::max(grain, full.Grain());
        }
        EXPECT_GT(grain, 1.0) << "the full measure saw the grain";
    }
}

} // namespace
