/*
 * Finds the shape in which a stream's picture is shown, places it in a frame and turns its planes
 * upright. ShapeOfStream joins pixel aspect and rotation into one display ratio, and
 * ReadPictureShape reaches it by opening a file. FitPicture takes such a ratio as a plain number,
 * and RotatePlane a rotation in the same clockwise degrees. The functions share no state.
 */
#include "platform/dshow/PictureShape.h"

#include "platform/dshow/MediaReader.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tlx::dshow {

namespace {
// The display matrix's turn as clockwise quarter turns.
int RotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // The angle comes back in degrees, or as NaN when the matrix cannot be resolved into a
    // rotation, which counts as upright.
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle))
        return 0;
    // The matrix turns counter-clockwise; showing the picture upright turns it back.
    const int turn = int(std::lround(-angle / 90.0)) * 90;
    // The remainder keeps its sign in C++, hence the added 360: an angle of 90 gives turn -90,
    // which becomes 270.
    return ((turn % 360) + 360) % 360;
}

int Aligned(double value, int align) {
    // Rounds to the nearest multiple but not below one: with align 2, 607.5 gives 608 and 0.3
    // gives 2.
    return std::max(align, int(std::lround(value / align)) * align);
}
} // namespace

PictureShape ShapeOfStream(const AVStream* stream) {
    PictureShape shape;
    const AVCodecParameters* p = stream ? stream->codecpar : nullptr;
    if (!p || p->codec_type != AVMEDIA_TYPE_VIDEO || p->width <= 0 || p->height <= 0)
        return shape;
    shape.rotation = RotationOf(stream);
    AVRational sar = stream->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = p->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    AVRational dar{};
    // For example, 720x576 with 16:15 pixels gives 11520:8640, reduced to 4:3. The products are
    // formed in 64 bits so that large sizes do not overflow.
    av_reduce(&dar.num, &dar.den, int64_t(p->width) * sar.num, int64_t(p->height) * sar.den, 1 << 16);
    if (shape.rotation == 90 || shape.rotation == 270)
        std::swap(dar.num, dar.den);
    shape.aspectX = dar.num;
    shape.aspectY = dar.den;
    return shape;
}

PictureShape ReadPictureShape(const std::string& path) {
    MediaReader reader;
    if (FAILED(reader.Open(path)))
        return {};
    const int video = reader.FindStream(AVMEDIA_TYPE_VIDEO);
    return video < 0 ? PictureShape{} : ShapeOfStream(reader.Stream(video));
}

PictureFit FitPicture(double pictureAspect, int frameWidth, int frameHeight, double frameAspect, int align,
                      bool cover) {
    align = std::max(align, 1);
    PictureFit fit{0, 0, frameWidth, frameHeight};
    // Written as !(x > 0) so that NaN is turned away too; the fit is then the whole frame.
    if (!(pictureAspect > 0) || !(frameAspect > 0) || frameWidth <= 0 || frameHeight <= 0)
        return fit;
    // The frame's pixels are frameAspect / (frameWidth / frameHeight) wide; the picture takes the
    // frame's whole height when it is narrower than the frame, else its whole width.
    const double ratio = pictureAspect / frameAspect;
    // A 4:3 picture in a 1920x1080 frame shown at 16:9 has ratio 0.75, so its width becomes 1440
    // and x 240. With cover the height becomes 1440 instead and y -180.
    if ((ratio < 1) != cover)
        fit.width = Aligned(frameWidth * ratio, align);
    else
        fit.height = Aligned(frameHeight / ratio, align);
    // A picture within a rounding of the frame's shape fills it.
    if (std::abs(fit.width - frameWidth) <= align)
        fit.width = frameWidth;
    if (std::abs(fit.height - frameHeight) <= align)
        fit.height = frameHeight;
    // Dividing and multiplying by align moves the offset to a multiple of it: 1438 in 1920 with
    // align 2 gives 241, then 240.
    fit.x = (frameWidth - fit.width) / 2 / align * align;
    fit.y = (frameHeight - fit.height) / 2 / align * align;
    return fit;
}

void RotatePlane(const uint8_t* from, int fromStride, int width, int height, int bytesPerSample, int rotation,
                 uint8_t* to, int toStride) {
    // A sample is moved as one unit, so interleaved pairs stay together. The two planes must not
    // overlap, as each sample is written straight to its final place. In a 3x2 plane turned by 90,
    // sample (0, 0) goes to column 1 of row 0, the top right corner.
    const size_t b = size_t(bytesPerSample);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = from + ptrdiff_t(y) * fromStride;
        for (int x = 0; x < width; ++x) {
            int tx = x, ty = y;
            switch (rotation) {
            case 90: // the left column becomes the top row
                tx = height - 1 - y, ty = x;
                break;
            case 180:
                tx = width - 1 - x, ty = height - 1 - y;
                break;
            case 270:
                tx = y, ty = width - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(to + ptrdiff_t(ty) * toStride + ptrdiff_t(tx) * ptrdiff_t(b), row + size_t(x) * b, b);
        }
    }
}

} // namespace tlx::dshow
