#include "platform/dshow/FrameGrab.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace tlx::dshow {

namespace {
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
typedef std::unique_ptr<AVFrame, FrameFreer> FramePtr;

bool ToDib(const AVFrame* frame, int width, int height, std::vector<uint8_t>& dib) {
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                     height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    const int stride = (width * 3 + 3) & ~3;
    dib.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    // Bottom-up: the first row written is the last row of the buffer, walked with a negative stride.
    uint8_t* planes[1] = {dib.data() + static_cast<size_t>(stride) * static_cast<size_t>(height - 1)};
    int strides[1] = {-stride};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return true;
}
} // namespace

bool GrabFrame(const std::string& path, int streamIndex, double seconds, int width, int height,
               std::vector<uint8_t>& dib) {
    if (width <= 0 || height <= 0)
        return false;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return false;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 || streamIndex < 0 ||
        streamIndex >= static_cast<int>(raw->nb_streams))
        return false;
    AVStream* stream = raw->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;

    const double base = av_q2d(stream->time_base);
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    const double frameSeconds = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    // Half a frame of slack, so that a time on a frame's start takes that frame.
    const int64_t target = first + static_cast<int64_t>(std::ceil((seconds - frameSeconds / 2) / base));
    // From the key frame a second before; near the start, from the start as the file was opened
    // (a seek to or before the first packet can land past it).
    const int64_t from = first + static_cast<int64_t>((seconds - 1) / base);
    if (from > first) {
        av_seek_frame(raw, streamIndex, from, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.get());
    }

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc()), last;
    // Decodes from where the file stands: true with the first frame at or after the target.
    auto decode = [&]() {
        bool draining = false;
        while (true) {
            if (!draining) {
                if (av_read_frame(raw, packet.get()) < 0) {
                    draining = true;
                    avcodec_send_packet(decoder.get(), nullptr);
                } else {
                    if (packet->stream_index == streamIndex)
                        avcodec_send_packet(decoder.get(), packet.get());
                    av_packet_unref(packet.get());
                }
            }
            bool gotAny = false;
            while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                gotAny = true;
                int64_t pts = frame->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE && pts >= target)
                    return true;
                last.reset(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
            }
            if (draining && !gotAny)
                return false;
        }
    };
    if (decode())
        return ToDib(frame.get(), width, height, dib);
    if (!last) {
        // A seek past the end finds nothing to decode: go through the stream from its start.
        av_seek_frame(raw, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
        avcodec_flush_buffers(decoder.get());
        if (decode())
            return ToDib(frame.get(), width, height, dib);
    }
    // At or past the end: the last picture there is.
    return last && ToDib(last.get(), width, height, dib);
}

} // namespace tlx::dshow
