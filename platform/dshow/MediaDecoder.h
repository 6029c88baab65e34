// One stream's decoder on libavcodec: opened from the stream's parameters (or a codec alone, for
// bytes cut into pictures by a parser), fed packets, handing back the frames it finishes.
#pragma once

#include "platform/dshow/AvTypes.h"
#include "platform/dshow/DShowTypes.h"

namespace tlx::dshow {

class MediaDecoder {
public:
    // Opens the decoder of the parameters' codec; `threads` 0 lets FFmpeg choose, `packetTimeBase`
    // is the unit of the packets' times where the codec should know it, `shown` the size the
    // pictures will be scaled to (0 by 0: not known). False when there is no decoder for the
    // codec or it cannot be opened.
    bool Open(const AVCodecParameters* par, int threads = 1, AVRational packetTimeBase = {0, 1}, SIZE shown = {0, 0});
    // Opens the codec's decoder with nothing known of the stream yet, and its parser.
    bool OpenWithParser(AVCodecID codec);
    void Close();
    bool IsOpen() const { return m_ctx != nullptr; }
    AVCodecContext* Context() const { return m_ctx.get(); }
    AVCodecParserContext* Parser() const { return m_parser.get(); }

    // Gives the codec a packet (null: the end of the stream) and hands each frame it finishes to
    // `take`, which returns S_OK to go on; the frame is emptied after. A packet the codec refuses
    // (a damaged one) is skipped. The first answer of `take` other than S_OK ends the call.
    template <class Take> HRESULT Decode(const AVPacket* packet, AVFrame* frame, Take take) {
        int ret = avcodec_send_packet(m_ctx.get(), packet);
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return S_OK;
        while (avcodec_receive_frame(m_ctx.get(), frame) >= 0) {
            HRESULT hr = take(frame);
            av_frame_unref(frame);
            if (hr != S_OK)
                return hr;
        }
        return S_OK;
    }
    // Empties the codec, as after a seek or the end of the stream.
    void Flush();

private:
    CodecContextPtr m_ctx;
    ParserPtr m_parser;
};

} // namespace tlx::dshow
