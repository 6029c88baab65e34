// Owning pointers for FFmpeg's objects, each freed by the function FFmpeg gives for it. An opened
// format context is closed with its input; an I/O context of our own takes its buffer with it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace tlx::dshow {

struct AvFree {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
    void operator()(AVIOContext* p) const {
        if (p)
            av_freep(&p->buffer);
        avio_context_free(&p);
    }
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
    void operator()(AVFrame* p) const { av_frame_free(&p); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(SwsContext* p) const { sws_freeContext(p); }
    void operator()(SwrContext* p) const { swr_free(&p); }
};

template <class T> using AvPtr = std::unique_ptr<T, AvFree>;
using FormatPtr = AvPtr<AVFormatContext>;
using IoPtr = AvPtr<AVIOContext>;
using CodecContextPtr = AvPtr<AVCodecContext>;
using CodecParametersPtr = AvPtr<AVCodecParameters>;
using ParserPtr = AvPtr<AVCodecParserContext>;
using FramePtr = AvPtr<AVFrame>;
using PacketPtr = AvPtr<AVPacket>;
using ScalerPtr = AvPtr<SwsContext>;
using ResamplerPtr = AvPtr<SwrContext>;

inline FramePtr NewFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr NewPacket() {
    return PacketPtr(av_packet_alloc());
}

} // namespace tlx::dshow
