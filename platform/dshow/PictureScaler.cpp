#include "platform/dshow/PictureScaler.h"

namespace tlx::dshow {

namespace {
// The plain format of a JPEG one, and whether it was one.
int PlainFormat(int format, bool* jpeg) {
    *jpeg = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: *jpeg = false; return format;
    }
}
} // namespace

bool IsFullRange(const AVFrame* frame) {
    bool jpeg = false;
    PlainFormat(frame->format, &jpeg);
    return jpeg || frame->color_range == AVCOL_RANGE_JPEG;
}

bool PictureScaler::Scale(const Picture& from, const Target& to) {
    bool fromJpeg = false, toJpeg = false;
    const int fromFormat = PlainFormat(from.format, &fromJpeg), toFormat = PlainFormat(to.format, &toJpeg);
    const bool fromFull = from.fullRange || fromJpeg, toFull = to.fullRange || toJpeg;
    const std::array<int, 8> key = {from.width, from.height, fromFormat, int(fromFull),
                                    to.width,   to.height,   toFormat,   int(toFull)};
    if (!m_sws || key != m_key) {
        m_sws.reset(sws_getContext(from.width, from.height, AVPixelFormat(fromFormat), to.width, to.height,
                                   AVPixelFormat(toFormat), m_flags, nullptr, nullptr, nullptr));
        if (!m_sws)
            return false;
        m_key = key;
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if ((fromFull || toFull) && sws_getColorspaceDetails(m_sws.get(), &inverse, &srcRange, &table, &dstRange,
                                                             &brightness, &contrast, &saturation) >= 0)
            sws_setColorspaceDetails(m_sws.get(), inverse, fromFull ? 1 : srcRange, table, toFull ? 1 : dstRange,
                                     brightness, contrast, saturation);
    }
    return sws_scale(m_sws.get(), from.planes, from.strides, 0, from.height, to.planes, to.strides) == to.height;
}

bool PictureScaler::Scale(const AVFrame* frame, const Target& to) {
    return Scale(Picture{frame->data, frame->linesize, frame->format, frame->width, frame->height, IsFullRange(frame)},
                 to);
}

} // namespace tlx::dshow
