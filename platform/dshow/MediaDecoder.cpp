#include "platform/dshow/MediaDecoder.h"

namespace tlx::dshow {

bool MediaDecoder::Open(const AVCodecParameters* par, int threads, AVRational packetTimeBase) {
    Close();
    const AVCodec* codec = par ? avcodec_find_decoder(par->codec_id) : nullptr;
    m_ctx.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!m_ctx || avcodec_parameters_to_context(m_ctx.get(), par) < 0) {
        Close();
        return false;
    }
    m_ctx->pkt_timebase = packetTimeBase;
    m_ctx->thread_count = threads;
    if (avcodec_open2(m_ctx.get(), codec, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

bool MediaDecoder::OpenWithParser(AVCodecID id) {
    Close();
    const AVCodec* codec = avcodec_find_decoder(id);
    m_ctx.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    m_parser.reset(av_parser_init(id));
    if (!m_ctx || !m_parser || avcodec_open2(m_ctx.get(), codec, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

void MediaDecoder::Close() {
    m_parser.reset();
    m_ctx.reset();
}

void MediaDecoder::Flush() {
    if (m_ctx)
        avcodec_flush_buffers(m_ctx.get());
}

} // namespace tlx::dshow
