// The encoder's pictures: laid out as FFmpeg's MPEG video encoder lays out its own, so it takes
// them by reference (it keeps one it takes for its B-frames, and copies any other layout), and
// drawn from a pool, so a picture's memory is reused once the encoder lets it go.
#include "maker/filters/EncoderPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstring>

namespace maker::filters {
namespace {

TEST(EncoderPictures, TheEncoderTakesThemByReferenceAtEveryDiscSize) {
    const struct {
        int width, height;
        AVCodecID codec;
    } cases[] = {{720, 576, AV_CODEC_ID_MPEG2VIDEO}, {704, 576, AV_CODEC_ID_MPEG2VIDEO},
                 {352, 576, AV_CODEC_ID_MPEG2VIDEO}, {720, 480, AV_CODEC_ID_MPEG2VIDEO},
                 {480, 576, AV_CODEC_ID_MPEG2VIDEO}, {480, 480, AV_CODEC_ID_MPEG2VIDEO},
                 {352, 288, AV_CODEC_ID_MPEG1VIDEO}, {352, 240, AV_CODEC_ID_MPEG1VIDEO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        tlx::dshow::CodecContextPtr ctx(avcodec_alloc_context3(avcodec_find_encoder(c.codec)));
        ASSERT_TRUE(ctx);
        ctx->width = c.width;
        ctx->height = c.height;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->time_base = {1, 25};
        ctx->framerate = {25, 1};
        ctx->bit_rate = 4000000;
        ctx->max_b_frames = 2;
        ASSERT_EQ(avcodec_open2(ctx.get(), nullptr, nullptr), 0);
        EncoderPictures pictures;
        ASSERT_TRUE(pictures.Open(c.width, c.height));
        // The encoder learns its layout from its first picture: the second is the one that shows.
        for (int64_t pts = 0; pts < 2; ++pts) {
            tlx::dshow::FramePtr frame = tlx::dshow::NewFrame();
            ASSERT_TRUE(pictures.Attach(frame.get()));
            for (int plane = 0; plane < 3; ++plane)
                std::memset(frame->data[plane], 100,
                            size_t(frame->linesize[plane]) * size_t(plane ? c.height / 2 : c.height));
            frame->pts = pts;
            ASSERT_EQ(avcodec_send_frame(ctx.get(), frame.get()), 0);
            // Held for the B-frames that may follow: referenced, not copied.
            if (pts == 1) {
                EXPECT_FALSE(av_frame_is_writable(frame.get()));
            }
        }
    }
}

TEST(EncoderPictures, APictureLetGoIsReusedAndNoneIsGivenTwice) {
    EncoderPictures pictures;
    ASSERT_TRUE(pictures.Open(704, 576));
    tlx::dshow::FramePtr first = tlx::dshow::NewFrame(), second = tlx::dshow::NewFrame();
    ASSERT_TRUE(pictures.Attach(first.get()));
    ASSERT_TRUE(pictures.Attach(second.get()));
    EXPECT_NE(first->data[0], second->data[0]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->data[0]) % 64, 0u);
    const uint8_t* reused = first->data[0];
    av_frame_unref(first.get());
    ASSERT_TRUE(pictures.Attach(first.get()));
    EXPECT_EQ(first->data[0], reused);
    EXPECT_FALSE(EncoderPictures().Attach(first.get())) << "a pool never opened gives nothing";
    EXPECT_FALSE(pictures.Open(0, 576));
}

} // namespace
} // namespace maker::filters
