/*
 * Turns a DirectShow video media type into a pixel format, size and row order, then works out from
 * these the bytes of a frame and the plane pointers and strides over a buffer holding one.
 * ParseRawVideo comes first: the other two rely on its limits on size and evenness and check
 * nothing themselves.
 */
#include "maker/filters/RawVideoFormat.h"

#include "maker/filters/MakerGuids.h"

#include <cstdlib>

namespace maker::filters {

bool ParseRawVideo(const AM_MEDIA_TYPE& mt, RawVideoFormat* out) {
    if (mt.majortype != MEDIATYPE_Video || !mt.pbFormat)
        return false;
    const BITMAPINFOHEADER* bmi = nullptr;
    RawVideoFormat f;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        bmi = &vih->bmiHeader;
        f.frameTime = vih->AvgTimePerFrame;
    } else if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        bmi = &vih->bmiHeader;
        f.frameTime = vih->AvgTimePerFrame;
    } else {
        return false;
    }
    f.width = bmi->biWidth;
    // A negative height marks a top-down picture; below, the sign sets the row order of the RGB
    // formats only.
    f.height = std::abs(bmi->biHeight);
    // With both sides at most 8192, the largest frame, at 4 bytes a pixel, is 268435456 bytes and
    // fits a 32-bit long.
    if (f.width <= 0 || f.height <= 0 || f.width > 8192 || f.height > 8192)
        return false;
    const GUID& s = mt.subtype;
    if (s == MEDIASUBTYPE_YV12) {
        f.pixfmt = AV_PIX_FMT_YUV420P;
        f.swapChroma = true;
    } else if (s == MEDIASUBTYPE_I420 || s == MEDIASUBTYPE_IYUV) {
        f.pixfmt = AV_PIX_FMT_YUV420P;
    } else if (s == MEDIASUBTYPE_YUY2) {
        f.pixfmt = AV_PIX_FMT_YUYV422;
    } else if (s == MEDIASUBTYPE_UYVY) {
        f.pixfmt = AV_PIX_FMT_UYVY422;
    } else if (s == MEDIASUBTYPE_RGB24) {
        f.pixfmt = AV_PIX_FMT_BGR24;
        f.bottomUp = bmi->biHeight > 0;
    } else if (s == MEDIASUBTYPE_RGB32) {
        f.pixfmt = AV_PIX_FMT_BGRA;
        f.bottomUp = bmi->biHeight > 0;
    } else {
        return false;
    }
    // Chroma is halved across, and for 4:2:0 also down, so an odd side would leave a sample
    // without its pair.
    if ((f.pixfmt == AV_PIX_FMT_YUV420P && (f.width % 2 || f.height % 2)) ||
        ((f.pixfmt == AV_PIX_FMT_YUYV422 || f.pixfmt == AV_PIX_FMT_UYVY422) && f.width % 2))
        return false;
    *out = f;
    return true;
}

namespace {
int RgbStride(int width, int bytesPerPixel) {
    // For example, 5 pixels of 3 bytes are 15 bytes, rounded up to 16.
    return (width * bytesPerPixel + 3) & ~3; // rows of a DIB end on 4 bytes
}
} // namespace

long FrameBytes(const RawVideoFormat& f) {
    const long w = f.width, h = f.height;
    switch (f.pixfmt) {
    case AV_PIX_FMT_YUV420P:
        return w * h * 3 / 2;
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_UYVY422:
        return w * h * 2;
    case AV_PIX_FMT_BGR24:
        return RgbStride(f.width, 3) * h;
    default:
        return w * h * 4;
    }
}

void FramePlanes(const RawVideoFormat& f, uint8_t* data, uint8_t* planes[4], int strides[4]) {
    for (int i = 0; i < 4; ++i)
        planes[i] = nullptr, strides[i] = 0;
    switch (f.pixfmt) {
    case AV_PIX_FMT_YUV420P: {
        uint8_t* second = data + f.width * f.height;
        uint8_t* third = second + (f.width / 2) * (f.height / 2);
        planes[0] = data;
        // YV12 stores V before U, while the planes are handed out in the order Y, U, V.
        planes[1] = f.swapChroma ? third : second;
        planes[2] = f.swapChroma ? second : third;
        strides[0] = f.width;
        strides[1] = strides[2] = f.width / 2;
        return;
    }
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_UYVY422:
        planes[0] = data;
        strides[0] = f.width * 2;
        return;
    default: {
        const int stride = RgbStride(f.width, f.pixfmt == AV_PIX_FMT_BGR24 ? 3 : 4);
        // A bottom-up picture starts at its last stored row and steps back: 640x480 at 4 bytes a
        // pixel gives offset 2560 x 479 and stride -2560, so readers still go from top to bottom.
        planes[0] = f.bottomUp ? data + long(stride) * (f.height - 1) : data;
        strides[0] = f.bottomUp ? -stride : stride;
    }
    }
}

} // namespace maker::filters
