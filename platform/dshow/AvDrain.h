// The one loop that takes what an FFmpeg encoder has finished: after each frame sent to it (and after
// the empty frame that ends the stream) every packet it has ready is handed on, in order.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tlx::dshow {

enum class Drained {
    All,           // the encoder wants more input, or has given its last packet
    EncoderFailed, // the encoder reported an error
    Refused,       // the taker answered false
};

// Hands every packet `encoder` has ready to take(packet), which answers true to go on; `packet` is
// the caller's and is emptied after each.
template <class Take> Drained DrainPackets(AVCodecContext* encoder, AVPacket* packet, Take&& take) {
    for (;;) {
        const int rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return Drained::All;
        if (rc < 0)
            return Drained::EncoderFailed;
        const bool more = take(packet);
        av_packet_unref(packet);
        if (!more)
            return Drained::Refused;
    }
}

} // namespace tlx::dshow
