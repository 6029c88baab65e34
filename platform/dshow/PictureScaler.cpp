/*
 * Scales and converts pictures through a libswscale context that is kept between calls. The Scale
 * overloads form a chain: a decoded frame is described as a Picture, the Target overload scales
 * that into m_out and copies the result to the caller's memory, and the innermost one runs
 * Prepare, sws_scale and ChangeMatrix in that order. The context, its key and m_out change during
 * a call with no lock, so an object must not be used by two threads at once.
 */
#include "platform/dshow/PictureScaler.h"

#include "platform/dshow/ColourMatrix.h"
#include "platform/dshow/GatherChoice.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tlx::dshow {

namespace {
// The plain format of a JPEG one, and whether it was one.
int PlainFormat(int format, bool* jpeg) {
    *jpeg = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        *jpeg = false;
        return format;
    }
}
} // namespace

bool IsFullRange(const AVFrame* frame) {
    bool jpeg = false;
    PlainFormat(frame->format, &jpeg);
    return jpeg || frame->color_range == AVCOL_RANGE_JPEG;
}

bool PictureScaler::Prepare(const Picture& from, int toFormat, int width, int height, bool toFull) {
    bool fromJpeg = false, toJpeg = false;
    // Range and format are separated before the key is built, so a YUVJ420P picture and a YUV420P
    // one marked full range give the same key and share a context.
    const int fromFormat = PlainFormat(from.format, &fromJpeg);
    toFormat = PlainFormat(toFormat, &toJpeg);
    const bool fromFull = from.fullRange || fromJpeg;
    toFull = toFull || toJpeg;
    // The matrix matters only to RGB: between YUV formats libswscale would take its slow path for
    // another, which ChangeMatrix does instead.
    const bool toRgb = av_pix_fmt_desc_get(AVPixelFormat(toFormat)) &&
                       (av_pix_fmt_desc_get(AVPixelFormat(toFormat))->flags & AV_PIX_FMT_FLAG_RGB);
    // BT.709 coefficients are chosen for an RGB target with a BT.709 source; other pairs keep
    // libswscale's default matrix, which also lets them skip the colour setup below.
    const int matrix = toRgb && from.colourSpace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const std::array<int, 9> key = {from.width, from.height, fromFormat,  int(fromFull), width,
                                    height,     toFormat,    int(toFull), matrix};
    if (m_sws && key == m_key)
        return true;
    AvoidSlowGathers(); // before the first scaler takes its routines
    m_sws.reset(sws_alloc_context());
    SwsContext* sws = m_sws.get();
    if (!sws || av_opt_set_int(sws, "srcw", from.width, 0) < 0 || av_opt_set_int(sws, "srch", from.height, 0) < 0 ||
        av_opt_set_int(sws, "src_format", fromFormat, 0) < 0 || av_opt_set_int(sws, "dstw", width, 0) < 0 ||
        av_opt_set_int(sws, "dsth", height, 0) < 0 || av_opt_set_int(sws, "dst_format", toFormat, 0) < 0 ||
        av_opt_set_int(sws, "sws_flags", m_flags, 0) < 0 || sws_init_context(sws, nullptr, nullptr) < 0) {
        // m_key still describes the previous context, so m_sws has to be empty or the next call
        // could take the half-made one for a match.
        m_sws.reset();
        return false;
    }
    m_key = key;
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // Limited range with the default matrix needs no change. Otherwise the current settings are
    // read first and written back with just the range or the source matrix replaced; a range of 1
    // means full.
    if ((fromFull || toFull || matrix != SWS_CS_DEFAULT) &&
        sws_getColorspaceDetails(m_sws.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0)
        sws_setColorspaceDetails(m_sws.get(), matrix != SWS_CS_DEFAULT ? sws_getCoefficients(matrix) : inverse,
                                 fromFull ? 1 : srcRange, table, toFull ? 1 : dstRange, brightness, contrast,
                                 saturation);
    return true;
}

// Works in place on the scaled picture, so it has to follow sws_scale. Targets that are not
// YUV420P, or are full range, keep the colours the scaler gave them.
void PictureScaler::ChangeMatrix(const Picture& from, AVFrame* to) const {
    if (!TakesBt709ToBt601(from.colourSpace, to->colorspace) || to->format != AV_PIX_FMT_YUV420P ||
        to->color_range == AVCOL_RANGE_JPEG)
        return;
    Bt709ToBt601(to->data, to->linesize, to->width, to->height);
}

bool PictureScaler::Scale(const Picture& from, AVFrame* to) {
    if (!Prepare(from, to->format, to->width, to->height, to->color_range == AVCOL_RANGE_JPEG))
        return false;
    // sws_scale returns the number of rows written, or a negative error, so both a short and a
    // failed run end here.
    if (sws_scale(m_sws.get(), from.planes, from.strides, 0, from.height, to->data, to->linesize) != to->height)
        return false;
    ChangeMatrix(from, to);
    return true;
}

bool PictureScaler::Scale(const Picture& from, const Target& to) {
    bool jpeg = false;
    const int format = PlainFormat(to.format, &jpeg);
    // The frame is kept while plain format and size stay the same, which saves an allocation for
    // each picture of a stream.
    if (!m_out || m_out->format != format || m_out->width != to.width || m_out->height != to.height) {
        m_out = NewFrame();
        if (!m_out)
            return false;
        m_out->format = format;
        m_out->width = to.width;
        m_out->height = to.height;
        if (av_frame_get_buffer(m_out.get(), 0) < 0) {
            // Without the reset, the next call would find a frame of matching format and size that
            // has no buffers.
            m_out.reset();
            return false;
        }
    }
    // Range and matrix are not part of the reuse test above, so they are set anew on each call;
    // the inner Scale reads them from the frame.
    m_out->color_range = to.fullRange || jpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_UNSPECIFIED;
    m_out->colorspace = AVColorSpace(to.colourSpace);
    if (!Scale(from, m_out.get()))
        return false;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    const int count = av_pix_fmt_count_planes(AVPixelFormat(format));
    // The target's arrays need just as many entries as the format has planes: for YUV420P three
    // are read, and planes[3] stays null.
    for (int i = 0; i < count && i < 4; ++i) {
        planes[i] = to.planes[i];
        strides[i] = to.strides[i];
    }
    av_image_copy(planes, strides, const_cast<const uint8_t**>(m_out->data), m_out->linesize, AVPixelFormat(format),
                  to.width, to.height);
    return true;
}

bool PictureScaler::Scale(const AVFrame* frame, const Target& to) {
    return Scale(Picture{frame->data, frame->linesize, frame->format, frame->width, frame->height, IsFullRange(frame),
                         frame->colorspace},
                 to);
}

} // namespace tlx::dshow
