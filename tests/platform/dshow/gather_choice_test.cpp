// The choice between FFmpeg's gathering scaler and its twin: it may change how long a scaling
// takes, never a byte of what it gives, and timing the two leaves FFmpeg's processor flags as they were.
#include "platform/dshow/GatherChoice.h"
#include "platform/dshow/PictureScaler.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <gtest/gtest.h>

#include <vector>

namespace tlx::dshow {
namespace {

// The picture a fresh scaler makes of a patterned source under the flags in force.
std::vector<uint8_t> Scaled(int fromWidth, int fromHeight, int toWidth, int toHeight) {
    FramePtr from = NewFrame();
    from->format = AV_PIX_FMT_YUV420P;
    from->width = fromWidth;
    from->height = fromHeight;
    EXPECT_GE(av_frame_get_buffer(from.get(), 0), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? fromHeight / 2 : fromHeight); ++y)
            for (int x = 0; x < (p ? fromWidth / 2 : fromWidth); ++x)
                from->data[p][y * from->linesize[p] + x] = uint8_t((x * 7 + y * 13 + p * 50 + (x * y) % 23) & 0xff);
    std::vector<uint8_t> to(size_t(toWidth) * toHeight * 3 / 2);
    uint8_t* planes[4] = {to.data(), to.data() + toWidth * toHeight, to.data() + toWidth * toHeight * 5 / 4};
    int strides[4] = {toWidth, toWidth / 2, toWidth / 2};
    PictureScaler scaler;
    EXPECT_TRUE(scaler.Scale(from.get(), {planes, strides, AV_PIX_FMT_YUV420P, toWidth, toHeight}));
    return to;
}

// Restores FFmpeg's own flags when a test ends.
struct DetectedFlags {
    DetectedFlags() {
        AvoidSlowGathers(); // done once before the flags are changed under it
        av_force_cpu_flags(-1);
        flags = av_get_cpu_flags();
    }
    ~DetectedFlags() { av_force_cpu_flags(-1); }
    int flags;
};

TEST(GatherChoice, BothRoutinesGiveTheSameBytesForDiscSizes) {
    DetectedFlags detected;
    if (!(detected.flags & AV_CPU_FLAG_AVX2))
        GTEST_SKIP() << "no AVX2: one routine only";
    const struct {
        int fromWidth, fromHeight, toWidth, toHeight;
    } cases[] = {{1920, 1080, 704, 576}, {1920, 1080, 720, 576}, {1280, 720, 704, 576},
                 {1280, 720, 352, 288},  {1920, 1080, 352, 216}, {1920, 1080, 480, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x"
                                        << c.toHeight);
        av_force_cpu_flags(detected.flags & ~AV_CPU_FLAG_SLOW_GATHER);
        const std::vector<uint8_t> gathering = Scaled(c.fromWidth, c.fromHeight, c.toWidth, c.toHeight);
        av_force_cpu_flags(detected.flags | AV_CPU_FLAG_SLOW_GATHER);
        EXPECT_EQ(gathering, Scaled(c.fromWidth, c.fromHeight, c.toWidth, c.toHeight));
    }
}

TEST(GatherChoice, TimingTheRoutinesLeavesTheFlagsAsTheyWere) {
    DetectedFlags detected;
    for (int flags : {detected.flags, detected.flags | AV_CPU_FLAG_SLOW_GATHER}) {
        av_force_cpu_flags(flags);
        const bool slower = GathersAreSlower();
        EXPECT_EQ(av_get_cpu_flags(), flags);
        if (flags & AV_CPU_FLAG_SLOW_GATHER) {
            EXPECT_FALSE(slower) << "already avoided: nothing to time";
        }
    }
}

} // namespace
} // namespace tlx::dshow
