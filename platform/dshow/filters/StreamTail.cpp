/*
 * Measures a stream's length by opening its last bytes as a file of its own and reading that frame
 * by frame to its end. libavformat gets the bytes through Read and Seek, which share the Tail on
 * LengthFromTail's stack, so the format and I/O contexts are freed before that function returns.
 * Time stamps in the tail still run on the whole stream's clock, which is why the start is taken
 * off the latest end found.
 */
#include "platform/dshow/filters/StreamTail.h"

#include <algorithm>

namespace tlx::dshow {
namespace {

constexpr LONGLONG kTailBytes = 1 << 20; // several groups of pictures at DVD rates
constexpr int kBufferSize = 64 * 1024;

// The tail as a file of its own: offsets count from its first byte.
struct Tail {
    IAsyncReader* reader;
    LONGLONG from, size, pos = 0;
};

int Read(void* opaque, uint8_t* buf, int size) {
    auto* t = static_cast<Tail*>(opaque);
    // At the tail's end n is 0, and libavformat expects AVERROR_EOF there, not a count of 0.
    const LONGLONG n = std::min<LONGLONG>(size, t->size - t->pos);
    if (n <= 0)
        return AVERROR_EOF;
    if (FAILED(t->reader->SyncRead(t->from + t->pos, LONG(n), buf)))
        return AVERROR(EIO);
    t->pos += n;
    return int(n);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* t = static_cast<Tail*>(opaque);
    // AVSEEK_FORCE is a flag added to the mode; left in, it would make the comparisons below fail.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return t->size;
    const int64_t target = whence == SEEK_SET   ? offset
                           : whence == SEEK_CUR ? t->pos + offset
                           : whence == SEEK_END ? t->size + offset
                                                : -1;
    if (target < 0 || target > t->size)
        return AVERROR(EINVAL);
    t->pos = target;
    return target;
}

} // namespace

int64_t LengthFromTail(IAsyncReader* reader, LONGLONG size, const AVInputFormat* format, int64_t start) {
    if (!reader || size <= 0 || !format)
        return -1;
    // A stream of 3,000,000 bytes is read from offset 1,951,424; one shorter than kTailBytes is
    // read whole, from 0.
    Tail tail{reader, std::max<LONGLONG>(0, size - kTailBytes), 0};
    tail.size = size - tail.from;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, &tail, Read, nullptr, Seek) : nullptr;
    AVFormatContext* f = io ? avformat_alloc_context() : nullptr;
    AVPacket* packet = av_packet_alloc();
    int64_t end = -1;
    if (f && packet) {
        f->pb = io;
        f->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The stream's information tells each frame's duration.
        if (avformat_open_input(&f, nullptr, format, nullptr) == 0) {
            if (avformat_find_stream_info(f, nullptr) >= 0) {
                while (av_read_frame(f, packet) >= 0) {
                    const AVStream* st = f->streams[packet->stream_index];
                    const AVMediaType kind = st->codecpar->codec_type;
                    // A frame without a showing time is shown no earlier than it is decoded.
                    const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                    if ((kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO) && at != AV_NOPTS_VALUE &&
                        packet->duration > 0)
                        end = std::max(end, av_rescale_q(at + packet->duration, st->time_base, AV_TIME_BASE_Q));
                    av_packet_unref(packet);
                }
            }
            avformat_close_input(&f); // frees the context, not the I/O
        } else {
            f = nullptr; // freed by the failed open
        }
    }
    av_packet_free(&packet);
    if (f)
        avformat_free_context(f);
    if (io) {
        // libavformat may have replaced the buffer it was given, so the one to free is io's, not
        // the local pointer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    } else {
        av_free(buffer);
    }
    return end < 0 || end <= start ? -1 : end - start;
}

} // namespace tlx::dshow
