/*
 * Encodes one still through libavcodec, keeping the working state in an EncoderState whose pointer
 * lives in the caller's block. StillEncoderDefaults zeroes the block and so comes first;
 * StillEncoderStart checks the parameters and opens the codec; StillEncoderGroup pulls samples
 * from the supplier callback, sends the pictures and passes the packets to the writer callback;
 * StillEncoderFinish frees the state. One group completes a still, so the next still needs a new
 * start.
 */
#include "maker/libraries/StillEncoder.h"

#include "maker/libraries/StillEncoderBlock.h"
#include "platform/dshow/AvDrain.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <vector>

namespace maker {
namespace {

// The state the block points to: its first 64 bytes are what the caller may read.
struct EncoderState {
    // Must stay the first member: the caller reads these bytes through the state pointer itself.
    alignas(8) uint8_t visible[64] = {};
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    StillFrameSupplier supplier = nullptr;
    StillOutputWriter writer = nullptr;
    std::vector<int16_t> y, cb, cr;
};

// Each still is sent as two identical intra pictures: the multiplexer needs the picture after a
// still to know where the still ends.
constexpr int PicturesPerStill = 2;

EncoderState* State(uint8_t* block) {
    return StillGetPointer<EncoderState*>(block, StillState);
}

void SetMoreGroups(EncoderState& s, bool more) {
    const int32_t v = more ? 1 : 0;
    std::memcpy(s.visible + StillStateMoreGroups, &v, sizeof v);
}

void Release(EncoderState* s) {
    if (!s)
        return;
    avcodec_free_context(&s->context);
    av_frame_free(&s->frame);
    av_packet_free(&s->packet);
    delete s;
}

// Without a writer the packets are dropped and count as written; a short write is a failure.
bool Drain(EncoderState& s) {
    return tlx::dshow::DrainPackets(s.context, s.packet, [&](const AVPacket* p) {
               const size_t size = static_cast<size_t>(p->size);
               return !s.writer || s.writer(nullptr, p->data, 1, size) == size;
           }) == tlx::dshow::Drained::All;
}

} // namespace

void StillEncoderDefaults(uint8_t* block) {
    std::memset(block, 0, StillBlockSize);
    StillSet(block, StillStreamKind, 1);
    StillSet(block, StillBitRate, 1152000);
    StillSet(block, StillWidth, 352);
    StillSet(block, StillHeight, 288);
    StillSet(block, StillChromaWidth, 176);
    StillSet(block, StillChromaHeight, 144);
    StillSet(block, StillFrameRate, 25000);
}

int StillEncoderStart(uint8_t* block) {
    // Frees the state of an earlier start, so the field must hold null or a live state. Clearing
    // it means that a failed start leaves null, which StillEncoderGroup rejects.
    Release(State(block));
    StillSetPointer<EncoderState*>(block, StillState, nullptr);
    const int kind = StillGet(block, StillStreamKind), width = StillGet(block, StillWidth),
              height = StillGet(block, StillHeight), rate = StillGet(block, StillFrameRate);
    // Width and height must be even because 4:2:0 chroma has half the luma size in both
    // directions.
    if ((kind != 1 && kind != 2) || width <= 0 || height <= 0 || width % 2 || height % 2 || width > 4096 ||
        height > 4096 || rate <= 0 || StillGet(block, StillChromaWidth) != width / 2 ||
        StillGet(block, StillChromaHeight) != height / 2)
        return -1;
    const AVCodec* codec = avcodec_find_encoder(kind == 1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return -1;
    auto* s = new EncoderState;
    s->supplier = StillGetPointer<StillFrameSupplier>(block, StillSupplier);
    s->writer = StillGetPointer<StillOutputWriter>(block, StillWriter);
    s->context = avcodec_alloc_context3(codec);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    AVCodecContext* c = s->context;
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // 29970/1000 only approximates the NTSC rate, which MPEG video codes exactly as 30000/1001.
    c->framerate = rate == 29970 ? AVRational{30000, 1001} : av_make_q(rate, 1000);
    // 25000/1000 becomes 25/1, which makes the time base 1/25.
    av_reduce(&c->framerate.num, &c->framerate.den, c->framerate.num, c->framerate.den, 1 << 30);
    c->time_base = av_inv_q(c->framerate);
    // Square-sampled 4:3 at 704 pixels: 12/11 for 576 lines, 10/11 for 480.
    c->sample_aspect_ratio = height == 480 ? AVRational{10, 11} : AVRational{12, 11};
    // The stream's rate field carries the maximum; the average below it keeps the encoder from
    // treating the stream as constant-rate, which a still at a fixed quantiser is not.
    c->rc_max_rate = std::max(StillGet(block, StillBitRate), 16);
    // The default 1152000 gives 1080000; the floor of 16 on the maximum keeps this from becoming
    // zero.
    c->bit_rate = c->rc_max_rate / 16 * 15;
    // The decoder buffer sizes of VCD, SVCD and DVD stills, in bits.
    c->rc_buffer_size = kind == 1 ? 46 * 1024 * 8 : c->rc_max_rate > 2500000 ? 224 * 1024 * 8 : 112 * 1024 * 8;
    c->gop_size = 1;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    const bool limited = StillGet(block, StillMode) == 3;
    const int step = std::clamp(StillGet(block, StillStep), 0, 31);
    // Step 10 gives quantiser 12; steps from 29 up all give 31, the cap.
    const int quantiser = limited ? std::min(31, 2 + step) : 2;
    c->global_quality = FF_QP2LAMBDA * quantiser;
    // Equal limits pin the quantiser, so rate control cannot move it away from the chosen value.
    c->qmin = c->qmax = quantiser;
    s->frame->format = c->pix_fmt;
    s->frame->width = width;
    s->frame->height = height;
    if (!s->context || !s->frame || !s->packet || avcodec_open2(c, codec, nullptr) < 0 ||
        av_frame_get_buffer(s->frame, 0) < 0) {
        Release(s);
        return -1;
    }
    // The supplier's buffers hold rows without padding: 352x288 needs 101376 luma samples and
    // 25344 for each chroma plane.
    s->y.assign(size_t(width) * height, 0);
    s->cb.assign(size_t(width / 2) * (height / 2), 0);
    s->cr.assign(s->cb.size(), 0);
    SetMoreGroups(*s, true);
    StillSetPointer<EncoderState*>(block, StillState, s);
    return 0;
}

int StillEncoderGroup(uint8_t* block) {
    EncoderState* s = State(block);
    if (!s || !s->supplier)
        return -1;
    if (s->supplier(block, 0, s->y.data(), s->cb.data(), s->cr.data()) != 0)
        return -1;
    AVFrame* f = s->frame;
    // The encoder may still hold a reference to the frame's buffer, so it must be made writable
    // before the samples are replaced.
    if (av_frame_make_writable(f) < 0)
        return -1;
    const int w = f->width, h = f->height;
    auto put = [](int16_t v) { return static_cast<uint8_t>(std::clamp<int>(v, 0, 255)); };
    // Frame rows lie linesize bytes apart, which can exceed the width, so source and target are
    // indexed separately. Samples outside 0..255 are clamped, not wrapped.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            f->data[0][row * f->linesize[0] + col] = put(s->y[size_t(row) * w + col]);
    for (int row = 0; row < h / 2; ++row)
        for (int col = 0; col < w / 2; ++col) {
            f->data[1][row * f->linesize[1] + col] = put(s->cb[size_t(row) * (w / 2) + col]);
            f->data[2][row * f->linesize[2] + col] = put(s->cr[size_t(row) * (w / 2) + col]);
        }
    for (int i = 0; i < PicturesPerStill; ++i) {
        f->pts = i;
        f->pict_type = AV_PICTURE_TYPE_I;
        if (avcodec_send_frame(s->context, f) < 0 || !Drain(*s))
            return -1;
    }
    // The null frame flushes the packets still held back. The encoder then takes no further
    // frames, so a second group on the same state fails.
    if (avcodec_send_frame(s->context, nullptr) < 0 || !Drain(*s))
        return -1;
    SetMoreGroups(*s, false);
    return 0;
}

// Clearing the pointer lets a repeated call find null, which Release ignores.
void StillEncoderFinish(uint8_t* block) {
    Release(State(block));
    StillSetPointer<EncoderState*>(block, StillState, nullptr);
}

} // namespace maker
