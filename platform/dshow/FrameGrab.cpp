#include "platform/dshow/FrameGrab.h"

#include "platform/dshow/MediaReader.h"
#include "platform/dshow/PictureScaler.h"

#include <cmath>

namespace tlx::dshow {

namespace {
bool ToDib(const AVFrame* frame, int width, int height, std::vector<uint8_t>& dib) {
    const int stride = (width * 3 + 3) & ~3;
    dib.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    // Bottom-up: the first row written is the last row of the buffer, walked with a negative stride.
    uint8_t* planes[4] = {dib.data() + static_cast<size_t>(stride) * static_cast<size_t>(height - 1)};
    int strides[4] = {-stride};
    PictureScaler scaler;
    return scaler.Scale(frame, {planes, strides, AV_PIX_FMT_BGR24, width, height});
}
} // namespace

bool GrabFrame(const std::string& path, int streamIndex, double seconds, int width, int height,
               std::vector<uint8_t>& dib) {
    if (width <= 0 || height <= 0)
        return false;
    MediaReader reader;
    if (FAILED(reader.Open(path)) || !reader.OpenDecoder(streamIndex))
        return false;
    const AVStream* stream = reader.Stream(streamIndex);
    const double base = av_q2d(stream->time_base);
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = reader.FrameRateOf(streamIndex);
    const double frameSeconds = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    // Half a frame of slack, so that a time on a frame's start takes that frame.
    const int64_t target = first + static_cast<int64_t>(std::ceil((seconds - frameSeconds / 2) / base));
    // From the key frame a second before; near the start, from the start as the file was opened
    // (a seek to or before the first packet can land past it).
    const int64_t from = first + static_cast<int64_t>((seconds - 1) / base);
    if (from > first)
        reader.SeekKeyFrameOf(streamIndex, from);

    FramePtr frame = NewFrame(), last;
    if (!frame)
        return false;
    // Decodes from where the file stands: true with the first frame at or after the target.
    auto decode = [&]() {
        while (reader.NextFrame(frame.get())) {
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && pts >= target)
                return true;
            last.reset(av_frame_clone(frame.get()));
            av_frame_unref(frame.get());
        }
        return false;
    };
    if (decode())
        return ToDib(frame.get(), width, height, dib);
    if (!last) {
        // A seek past the end finds nothing to decode: go through the stream from its start.
        reader.Rewind();
        if (decode())
            return ToDib(frame.get(), width, height, dib);
    }
    // At or past the end: the last picture there is.
    return last && ToDib(last.get(), width, height, dib);
}

} // namespace tlx::dshow
