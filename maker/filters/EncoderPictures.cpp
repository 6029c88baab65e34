#include "maker/filters/EncoderPictures.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace maker::filters {

namespace {
// The encoder draws its pictures with an edge of 16 pixels each side, on a width a multiple of 16,
// and widens it until every row length is a multiple of the vector alignment (64 bytes: the
// widest FFmpeg builds for).
constexpr int kEdge = 16, kRowAlign = 64;
// The buffer's start is aligned as FFmpeg's own, and the scaler's vector loops may write a block
// past a plane's last row: a row of slack after the last plane.
constexpr size_t kBufferAlign = 64;
} // namespace

void EncoderPictures::RowLengths(int width, int* luma, int* chroma) {
    int w = (width + 2 * kEdge + 15) & ~15;
    while (w % kRowAlign != 0 || (w / 2) % kRowAlign != 0)
        w += w & ~(w - 1);
    *luma = w;
    *chroma = w / 2;
}

bool EncoderPictures::Open(int width, int height) {
    m_pool.reset();
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        return false;
    m_width = width;
    m_height = height;
    RowLengths(width, &m_luma, &m_chroma);
    const size_t bytes = size_t(m_luma) * size_t(height) + 2 * size_t(m_chroma) * size_t(height / 2) + m_luma;
    m_pool.reset(av_buffer_pool_init(bytes + kBufferAlign, av_buffer_alloc));
    return m_pool != nullptr;
}

bool EncoderPictures::Attach(AVFrame* frame) const {
    av_frame_unref(frame);
    if (!m_pool)
        return false;
    frame->buf[0] = av_buffer_pool_get(m_pool.get());
    if (!frame->buf[0])
        return false;
    uint8_t* start = frame->buf[0]->data;
    start += (kBufferAlign - reinterpret_cast<uintptr_t>(start) % kBufferAlign) % kBufferAlign;
    frame->data[0] = start;
    frame->data[1] = start + size_t(m_luma) * size_t(m_height);
    frame->data[2] = frame->data[1] + size_t(m_chroma) * size_t(m_height / 2);
    frame->linesize[0] = m_luma;
    frame->linesize[1] = frame->linesize[2] = m_chroma;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_width;
    frame->height = m_height;
    return true;
}

} // namespace maker::filters
