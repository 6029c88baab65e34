// The shared picture scaler: the luma range a frame declares (by a JPEG format or by its range)
// decides its grey levels, and one scaler fed frames of changing range converts each by its own.
#include "platform/dshow/PictureScaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// A colour coded as limited-range 8-bit Y, Cb, Cr by the matrix of the luma weights kr, kb.
std::array<int, 3> Coded(const std::array<int, 3>& rgb, double kr, double kb) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    return {int(std::lround(16 + 219 * y)), int(std::lround(128 + 224 * (b - y) / (2 * (1 - kb)))),
            int(std::lround(128 + 224 * (r - y) / (2 * (1 - kr))))};
}

FramePtr FlatFrame(AVPixelFormat format, int width, int height, AVColorSpace matrix, const std::array<int, 3>& yuv) {
    FramePtr frame = NewFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = matrix;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    if (format == AV_PIX_FMT_YUV420P)
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < height >> (p ? 1 : 0); ++y)
                std::fill_n(frame->data[p] + y * frame->linesize[p], width >> (p ? 1 : 0), uint8_t(yuv[size_t(p)]));
    return frame;
}

TEST(PictureScaler, HdColoursKeepTheirLookOnSdPicturesAndOnScreen) {
    // Colour bars coded as HD codes them (BT.709): scaled into an SD picture that asks for BT.601
    // each bar is coded as BT.601 codes its colour, and shown in RGB it is its own colour. An SD
    // target that asks for nothing, and an unmarked source, keep the samples as they are.
    const std::array<int, 3> bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                       {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {255, 255, 255}};
    PictureScaler scaler(SWS_BICUBIC);
    for (const auto& rgb : bars) {
        SCOPED_TRACE(::testing::Message() << rgb[0] << "," << rgb[1] << "," << rgb[2]);
        const std::array<int, 3> hd = Coded(rgb, 0.2126, 0.0722), sd = Coded(rgb, 0.299, 0.114);
        FramePtr source = FlatFrame(AV_PIX_FMT_YUV420P, 128, 72, AVCOL_SPC_BT709, hd);
        FramePtr unmarked = FlatFrame(AV_PIX_FMT_YUV420P, 128, 72, AVCOL_SPC_UNSPECIFIED, hd);
        struct Way {
            const AVFrame* from;
            AVColorSpace asked;
            std::array<int, 3> expected;
        };
        for (const Way& way :
             {Way{source.get(), AVCOL_SPC_BT470BG, sd}, Way{source.get(), AVCOL_SPC_SMPTE170M, sd},
              Way{source.get(), AVCOL_SPC_UNSPECIFIED, hd}, Way{unmarked.get(), AVCOL_SPC_BT470BG, hd}}) {
            SCOPED_TRACE(::testing::Message() << "from " << way.from->colorspace << " to " << way.asked);
            FramePtr out = FlatFrame(AV_PIX_FMT_YUV420P, 64, 36, way.asked, {0, 0, 0});
            ASSERT_TRUE(scaler.Scale({way.from->data, way.from->linesize, way.from->format, way.from->width,
                                      way.from->height, false, way.from->colorspace},
                                     out.get()));
            for (int p = 0; p < 3; ++p) // middle of the plane
                EXPECT_NEAR(out->data[p][(out->height >> (p ? 2 : 1)) * out->linesize[p] + (out->width >> (p ? 2 : 1))],
                            way.expected[size_t(p)], 2)
                    << "plane " << p;
        }
        // Shown on screen, through the scaler's other target and the frame's own matrix.
        std::vector<uint8_t> bgr(64 * 36 * 3);
        uint8_t* planes[4] = {bgr.data()};
        int strides[4] = {64 * 3};
        ASSERT_TRUE(scaler.Scale(source.get(), {planes, strides, AV_PIX_FMT_BGR24, 64, 36}));
        const size_t middle = (18 * 64 + 32) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(bgr[middle + size_t(c)], rgb[size_t(2 - c)], 3) << "channel " << c;
    }
}

} // namespace
} // namespace tlx::dshow
