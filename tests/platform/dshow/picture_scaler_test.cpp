// The shared picture scaler: the luma range a frame declares (by a JPEG format or by its range)
// decides its grey levels, and one scaler fed frames of changing range converts each by its own.
#include "platform/dshow/PictureScaler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tlx::dshow {
namespace {

struct Case {
    const char* name;
    AVPixelFormat format;
    AVColorRange range;
    int luma;
    int grey; // the BGR level expected
};

// A flat grey frame: every luma sample `luma`, no colour.
FramePtr GreyFrame(const Case& c) {
    FramePtr frame = NewFrame();
    frame->format = c.format;
    frame->width = 32;
    frame->height = 16;
    frame->color_range = c.range;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < frame->height; ++y)
        std::fill_n(frame->data[0] + y * frame->linesize[0], frame->width, uint8_t(c.luma));
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < frame->height / 2; ++y)
            std::fill_n(frame->data[p] + y * frame->linesize[p], frame->width / 2, uint8_t(128));
    return frame;
}

TEST(PictureScaler, GreyLevelsFollowTheRangeEachFrameDeclares) {
    const Case cases[] = {
        {"limited white", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 235, 255},
        {"full-range flag", AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 16, 16},
        {"limited black after full", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 16, 0},
        {"JPEG format", AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, 16, 16},
        {"unspecified is limited", AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, 16, 0},
    };
    PictureScaler scaler; // one for all: each change of range must be seen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr frame = GreyFrame(c);
        std::vector<uint8_t> bgr(32 * 16 * 3, 77);
        uint8_t* planes[4] = {bgr.data()};
        int strides[4] = {32 * 3};
        ASSERT_TRUE(scaler.Scale(frame.get(), {planes, strides, AV_PIX_FMT_BGR24, 32, 16}));
        for (size_t i = 0; i < bgr.size(); i += 37)
            EXPECT_LE(std::abs(int(bgr[i]) - c.grey), 2) << "byte " << i;
    }
}

} // namespace
} // namespace tlx::dshow
