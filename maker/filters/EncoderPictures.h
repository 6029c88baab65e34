// Pictures for FFmpeg's MPEG video encoder, laid out as it lays out its own (rows as long as its
// pictures' with their edges): it then takes a picture by reference where it would copy one of any
// other layout (a copy of every picture, 0.6 MB a DVD frame). Their memory comes from a pool, as
// the encoder keeps pictures for its B-frames: a new buffer a picture would be mapped and
// zero-filled by the system every time.
#pragma once

#include "platform/dshow/AvTypes.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <memory>

namespace maker::filters {

class EncoderPictures {
public:
    // 8-bit 4:2:0 pictures of the size. False when `width`/`height` give no picture.
    bool Open(int width, int height);
    // Gives `frame` (unreferenced first) a picture's buffer of the pool, format and size set;
    // false when out of memory.
    bool Attach(AVFrame* frame) const;
    // The row lengths (luma, chroma) of the encoder's own pictures of a width.
    static void RowLengths(int width, int* luma, int* chroma);

private:
    struct PoolFree {
        void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
    };
    std::unique_ptr<AVBufferPool, PoolFree> m_pool;
    int m_width = 0, m_height = 0, m_luma = 0, m_chroma = 0;
};

} // namespace maker::filters
