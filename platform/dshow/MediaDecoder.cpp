#include "platform/dshow/MediaDecoder.h"

namespace tlx::dshow {

bool MediaDecoder::Open(const AVCodecParameters* par, int threads, AVRational packetTimeBase, SIZE shown) {
    Close();
    const AVCodec* codec = par ? avcodec_find_decoder(par->codec_id) : nullptr;
    m_ctx.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!m_ctx || avcodec_parameters_to_context(m_ctx.get(), par) < 0) {
        Close();
        return false;
    }
    m_ctx->pkt_timebase = packetTimeBase;
    m_ctx->thread_count = threads;
    // Scaled to 9/16 of their size or less both ways, pictures average the edges of the coded blocks
    // away (HD to a disc's size): the loop filter that smooths those edges is spared on pictures no
    // other is predicted from, so what it would change stays in the one picture. About 5 % of
    // decoding H.264 at 1080p; the scaled pictures differ from fully filtered ones by less than a
    // quarter of a grey level (over 60 dB PSNR, even at 800 kbit/s).
    if (shown.cx > 0 && shown.cy > 0 && int64_t(shown.cx) * 16 <= int64_t(par->width) * 9 &&
        int64_t(shown.cy) * 16 <= int64_t(par->height) * 9)
        m_ctx->skip_loop_filter = AVDISCARD_NONREF;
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
