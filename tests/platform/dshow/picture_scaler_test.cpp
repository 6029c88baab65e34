// The shared picture scaler: the luma range a frame declares (by a JPEG format or by its range)
// decides its grey levels, and one scaler fed frames of changing range converts each by its own;
// a scaler whose threads share the rows gives what one thread gives.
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

// The rows of a frame of FFmpeg's own, each cut to the picture's width.
std::vector<uint8_t> Rows(const AVFrame* f) {
    std::vector<uint8_t> rows;
    for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        for (int y = 0; y < f->height >> shift; ++y)
            rows.insert(rows.end(), f->data[p] + y * f->linesize[p],
                        f->data[p] + y * f->linesize[p] + (f->width >> shift));
    }
    return rows;
}

TEST(PictureScaler, RowsSharedByThreadsComeOutAsFromOneThread) {
    // A detailed source of another size, in the limited range and then in the full range (which the
    // scaler sets on its context after making it).
    FramePtr source = NewFrame();
    source->format = AV_PIX_FMT_YUV420P;
    source->width = 1280;
    source->height = 720;
    ASSERT_GE(av_frame_get_buffer(source.get(), 0), 0);
    std::srand(7);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < source->height >> (p ? 1 : 0); ++y)
            for (int x = 0; x < source->width >> (p ? 1 : 0); ++x)
                source->data[p][y * source->linesize[p] + x] = uint8_t(std::rand() >> 4);
    for (AVColorRange range : {AVCOL_RANGE_MPEG, AVCOL_RANGE_JPEG}) {
        SCOPED_TRACE(range);
        source->color_range = range;
        std::vector<uint8_t> results[2];
        for (int threads : {1, 4}) {
            PictureScaler scaler(SWS_BICUBIC, threads);
            FramePtr out = NewFrame();
            out->format = AV_PIX_FMT_YUV420P;
            out->width = 720;
            out->height = 576;
            ASSERT_GE(av_frame_get_buffer(out.get(), 0), 0);
            ASSERT_TRUE(scaler.Scale({source->data, source->linesize, source->format, source->width, source->height,
                                      IsFullRange(source.get())},
                                     out.get()));
            results[threads == 1 ? 0 : 1] = Rows(out.get());
        }
        EXPECT_TRUE(results[0] == results[1]);
    }
}

} // namespace
} // namespace tlx::dshow
