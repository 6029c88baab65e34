// Uncompressed video media types as FFmpeg sees them: the pixel format, size, row order and frame
// time of a VIDEOINFOHEADER or VIDEOINFOHEADER2 type, and the plane layout of one sample.
#pragma once

#include "platform/dshow/DShowTypes.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace maker::filters {

struct RawVideoFormat {
    AVPixelFormat pixfmt = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    bool bottomUp = false;        // RGB with a positive height: the last row comes first
    bool swapChroma = false;      // YV12: V plane before U
    REFERENCE_TIME frameTime = 0; // 0 when unknown
};

// False for a type the encoder cannot read (wrong major type, subtype or format block).
bool ParseRawVideo(const AM_MEDIA_TYPE& mt, RawVideoFormat* out);
// The bytes of one frame; the planes of `data` for sws_scale (rows flipped for bottom-up RGB).
long FrameBytes(const RawVideoFormat& f);
void FramePlanes(const RawVideoFormat& f, uint8_t* data, uint8_t* planes[4], int strides[4]);

} // namespace maker::filters
