/*
 * Goes through the input three times: its first 64 KiB to tell MPEG-1 from MPEG-2, then the parser
 * alone to count pictures, then decoder and encoder together. The count has to come first because
 * the bit rate depends on the playing time and must be set before the encoder opens. ParseAll
 * drives both full passes and closes a completed one with a null packet, which in the last pass
 * also flushes the encoder. Coded packets are written out as they come.
 */
#include "maker/filters/Reencoder.h"

#include "maker/filters/AvCoder.h"
#include "platform/dshow/AvDrain.h"
#include "platform/dshow/MediaDecoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <vector>

namespace maker::filters {

namespace {

// A decoder with its parser, and the packet and frame it goes through.
struct Decoding {
    tlx::dshow::MediaDecoder decoder;
    tlx::dshow::PacketPtr packet = tlx::dshow::NewPacket();
    tlx::dshow::FramePtr frame = tlx::dshow::NewFrame();
    bool Open(AVCodecID id) { return packet && frame && decoder.OpenWithParser(id); }
};

// Calls `onPacket` with every picture of the stream (a null packet at the end).
template <class F> void ParseAll(FILE* in, Decoding& d, F onPacket) {
    std::rewind(in);
    // FFmpeg's parser may read a little past the data, so the buffer ends in zeroed padding that
    // fread never fills.
    std::vector<uint8_t> buf(65536 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, 65536, in);
        const uint8_t* data = buf.data();
        int size = int(n);
        // The body runs once even with size 0: the empty read at the end of the file makes the
        // parser give out the last picture it still holds.
        do {
            int used = av_parser_parse2(d.decoder.Parser(), d.decoder.Context(), &d.packet->data, &d.packet->size, data,
                                        size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                return;
            data += used;
            size -= used;
            if (d.packet->size > 0)
                onPacket(d.packet.get());
        } while (size > 0);
        if (n == 0)
            break;
    }
    onPacket(nullptr);
}

struct Encoding : AvCoder {
    FILE* out = nullptr;
    int64_t pts = 0;
    bool Write() {
        return tlx::dshow::DrainPackets(ctx, packet, [&](const AVPacket* p) {
                   return std::fwrite(p->data, 1, size_t(p->size), out) == size_t(p->size);
               }) == tlx::dshow::Drained::All;
    }
};

} // namespace

bool ReencodeStream(FILE* in, FILE* out, int percent) {
    // The stream's codec from its first sequence extension: MPEG-2 has one, MPEG-1 none.
    AVCodecID id = AV_CODEC_ID_MPEG1VIDEO;
    {
        std::rewind(in);
        std::vector<uint8_t> head(1 << 16);
        const size_t n = std::fread(head.data(), 1, head.size(), in);
        for (size_t i = 0; i + 3 < n; ++i)
            if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xB5) {
                id = AV_CODEC_ID_MPEG2VIDEO;
                break;
            }
    }
    std::fseek(in, 0, SEEK_END);
    const long long inBytes = std::ftell(in);

    // Pass 1: the number of pictures, for the playing time.
    Decoding count;
    if (!count.Open(id))
        return false;
    long long pictures = 0;
    ParseAll(in, count, [&](AVPacket* p) { pictures += p != nullptr; });
    if (pictures == 0)
        return false;

    // Pass 2: decode and code again.
    Decoding dec;
    Encoding enc;
    enc.out = out;
    if (!dec.Open(id) || FAILED(enc.Alloc(avcodec_find_encoder(id))))
        return false;
    bool failed = false;
    auto encode = [&](AVFrame* frame) {
        // Size and pixel format are known only once a frame is decoded, so the encoder opens here.
        // If no frame ever comes it stays closed, and the function returns false.
        if (frame && !avcodec_is_open(enc.ctx)) {
            // From here to the end of this block `in` is the decoder's context, not the input
            // file.
            const AVCodecContext* in = dec.decoder.Context();
            AVRational rate = in->framerate.num > 0 ? in->framerate : AVRational{25, 1};
            const double seconds = double(pictures) * rate.den / rate.num;
            enc.ctx->width = frame->width;
            enc.ctx->height = frame->height;
            enc.ctx->pix_fmt = AVPixelFormat(frame->format);
            enc.ctx->framerate = rate;
            enc.ctx->time_base = av_inv_q(rate);
            enc.ctx->sample_aspect_ratio = frame->sample_aspect_ratio;
            // For example, 5,000,000 bytes with 250 pictures at 25 frames/s play for 10 s; at 50
            // percent that gives 2,000,000 bit/s.
            enc.ctx->bit_rate = int64_t(double(inBytes) * 8 * percent / 100 / seconds);
            enc.ctx->rc_max_rate = std::max<int64_t>(enc.ctx->bit_rate, in->rc_max_rate);
            enc.ctx->rc_buffer_size = in->rc_buffer_size > 0 ? in->rc_buffer_size : 224 * 1024 * 8;
            enc.ctx->gop_size = 15;
            enc.ctx->max_b_frames = 2;
            enc.ctx->thread_count = 2;
            if (avcodec_open2(enc.ctx, nullptr, nullptr) < 0) {
                failed = true;
                return;
            }
        }
        if (failed || !avcodec_is_open(enc.ctx))
            return;
        if (frame) {
            frame->pts = enc.pts++;
            // Clears the type the picture had in the input, which would otherwise force the
            // encoder's choice.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
        }
        if (avcodec_send_frame(enc.ctx, frame) < 0 || !enc.Write())
            failed = true;
    };
    ParseAll(in, dec, [&](AVPacket* p) {
        dec.decoder.Decode(p, dec.frame.get(), [&](AVFrame* frame) {
            encode(frame);
            return S_OK;
        });
        // The decoder gets the null packet first, so frames it still holds reach the encoder
        // before the null frame ends it.
        if (!p)
            encode(nullptr);
    });
    return !failed && avcodec_is_open(enc.ctx);
}

} // namespace maker::filters
