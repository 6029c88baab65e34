#include "platform/dshow/filters/TimelineReaders.h"

#include "platform/dshow/PictureShape.h"
#include "platform/dshow/Uuids.h"

#include <algorithm>
#include <cstring>

namespace tlx::dshow {

namespace {
constexpr REFERENCE_TIME kSecond = 10000000;
// How far before a position a seek lands, so that the key frame before it is found.
constexpr REFERENCE_TIME kSeekLead = kSecond;
// How far ahead decoding goes on instead of seeking.
constexpr REFERENCE_TIME kDecodeAhead = 5 * kSecond;
} // namespace

bool CanReadMedia(const std::string& path) {
    MediaReader reader;
    return SUCCEEDED(reader.Open(path));
}

// ---- MediaFile

bool MediaFile::Open(const std::string& path, int kind) {
    m_path = path;
    m_kind = kind;
    if (FAILED(m_reader.Open(path)) || !m_reader.OpenDecoder(m_reader.FindStream(kind))) {
        m_reader.Close();
        return false;
    }
    const AVRational rate = m_reader.FrameRateOf(m_reader.DecodedStream());
    m_frameLength = rate.num > 0 && rate.den > 0 ? av_rescale(kSecond, rate.den, rate.num) : 400000;
    m_rotation = ShapeOfStream(m_reader.Stream(m_reader.DecodedStream())).rotation;
    return true;
}

void MediaFile::SeekBefore(REFERENCE_TIME t) {
    if (!m_reader.IsOpen())
        return;
    if (t - kSeekLead <= 0) {
        // A seek to or before the first packet can land past it: read again from the start.
        const std::string path = m_path;
        Open(path, m_kind);
        return;
    }
    m_reader.SeekKeyFrame(t - kSeekLead);
}

bool MediaFile::NextFrame(AVFrame* frame) {
    return m_reader.NextFrame(frame);
}

// ---- VideoReader

VideoReader::VideoReader() : m_current(NewFrame()), m_ahead(NewFrame()) {}

bool VideoReader::Decode(AVFrame* into, REFERENCE_TIME& time) {
    const REFERENCE_TIME previous = m_haveAhead ? m_aheadTime : m_currentTime;
    av_frame_unref(into);
    if (!m_file.NextFrame(into))
        return false;
    time = m_file.TimeOf(into);
    if (time < 0) // no time stamp: the frame after the previous one
        time = (m_haveCurrent || m_haveAhead) ? previous + m_file.FrameLength() : 0;
    return true;
}

void VideoReader::Restart(REFERENCE_TIME t) {
    m_file.SeekBefore(t);
    m_haveCurrent = m_haveAhead = m_ended = false;
    m_started = true;
}

const AVFrame* VideoReader::PictureAt(REFERENCE_TIME t) {
    if (!m_file.IsOpen())
        return nullptr;
    // The nearest frame: times are rounded, so a frame due a hair after t still counts.
    const REFERENCE_TIME target = t + m_file.FrameLength() / 2 - 1;
    const REFERENCE_TIME decoded = m_haveAhead ? m_aheadTime : m_currentTime;
    const bool fromStart = t - kSeekLead <= 0;
    if (!m_started || (m_haveCurrent && target < m_currentTime) ||
        (!m_haveCurrent && m_haveAhead && target < m_aheadTime) || (!m_ended && target > decoded + kDecodeAhead))
        Restart(t);
    for (int attempt = 0; attempt < 2; ++attempt) {
        while (true) {
            if (m_haveAhead) {
                if (m_aheadTime > target)
                    break;
                std::swap(m_current, m_ahead);
                m_currentTime = m_aheadTime;
                m_haveCurrent = true;
                m_haveAhead = false;
            }
            if (m_ended)
                break;
            if (!Decode(m_ahead.get(), m_aheadTime)) {
                m_ended = true;
                break;
            }
            m_haveAhead = true;
        }
        // A seek that landed past the position is made good by reading from the start.
        if (m_haveCurrent || fromStart || attempt > 0)
            break;
        Restart(0);
    }
    if (m_haveCurrent)
        return m_current.get();
    return m_haveAhead ? m_ahead.get() : nullptr;
}

// ---- AudioReader

AudioReader::AudioReader(int rate, int channels) : m_rate(rate), m_channels(channels), m_frame(NewFrame()) {}

bool AudioReader::Open(const std::string& path) {
    m_open = m_file.Open(path, AVMEDIA_TYPE_AUDIO);
    m_needStart = true;
    return m_open;
}

void AudioReader::Restart(int64_t at) {
    m_file.SeekBefore(av_rescale(at, kSecond, m_rate));
    m_buffer.clear();
    m_resampler.Reset();
    m_needStart = true;
    m_ended = false;
    m_expected = at;
}

bool AudioReader::DecodeMore() {
    const size_t channels = size_t(m_channels);
    // Converts into the buffer's end what `count` samples (none: the resampler's tail) make.
    auto convert = [&](const uint8_t* const* in, int count) {
        const int room = std::max(0, m_resampler.Room(count));
        const size_t had = m_buffer.size();
        m_buffer.resize(had + size_t(room) * channels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_buffer.data() + had)};
        const int got = room > 0 ? m_resampler.Convert(out, room, in, count) : 0;
        m_buffer.resize(had + size_t(std::max(got, 0)) * channels);
    };
    if (!m_file.NextFrame(m_frame.get())) {
        if (m_resampler.IsReady() && !m_ended)
            convert(nullptr, 0);
        m_ended = true;
        return false;
    }
    if (m_needStart) {
        const REFERENCE_TIME time = m_file.TimeOf(m_frame.get());
        m_bufferStart = av_rescale(std::max<REFERENCE_TIME>(time, 0), m_rate, kSecond);
        m_buffer.clear();
        m_needStart = false;
    }
    if (m_resampler.Prepare(m_frame.get(), m_channels, m_rate))
        convert(m_frame->extended_data, m_frame->nb_samples);
    // else this frame is lost; the next one tries again
    av_frame_unref(m_frame.get());
    return true;
}

void AudioReader::Read(int64_t at, int count, int16_t* out) {
    const size_t channels = size_t(m_channels);
    std::fill(out, out + size_t(count) * channels, int16_t(0));
    if (!m_open || count <= 0)
        return;
    if (at < m_expected || at > m_expected + 5 * int64_t(m_rate) || (m_needStart && at != m_expected))
        Restart(at);
    m_expected = at + count;
    auto bufferEnd = [&] { return m_bufferStart + int64_t(m_buffer.size() / channels); };
    while (!m_ended && (m_needStart || bufferEnd() < at + count)) {
        if (!m_needStart && bufferEnd() <= at) { // all of it lies before the read
            m_bufferStart = bufferEnd();
            m_buffer.clear();
        }
        DecodeMore();
    }
    if (m_needStart)
        return;
    const int64_t from = std::max(at, m_bufferStart), to = std::min(at + count, bufferEnd());
    if (to > from)
        std::memcpy(out + size_t(from - at) * channels, m_buffer.data() + size_t(from - m_bufferStart) * channels,
                    size_t(to - from) * channels * sizeof(int16_t));
    // What was read is not needed again.
    const int64_t used = std::clamp<int64_t>(at + count - m_bufferStart, 0, int64_t(m_buffer.size() / channels));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + used * int64_t(channels));
    m_bufferStart += used;
}

// ---- PicturePainter

PicturePainter::PicturePainter(const GUID& subtype, int width, int height)
    : m_width(width), m_rows(std::abs(height)), m_topDown(height < 0) {
    if (subtype == MEDIASUBTYPE_RGB32) {
        m_format = AV_PIX_FMT_BGR0;
        m_bytesPerPixel = 4;
    } else if (subtype == MEDIASUBTYPE_RGB565) {
        m_format = AV_PIX_FMT_RGB565LE;
        m_bytesPerPixel = 2;
    } else if (subtype == MEDIASUBTYPE_RGB555) {
        m_format = AV_PIX_FMT_RGB555LE;
        m_bytesPerPixel = 2;
    } else {
        m_format = AV_PIX_FMT_BGR24;
        m_bytesPerPixel = 3;
    }
    m_stride = ((long(m_bytesPerPixel) * 8 * width + 31) / 32) * 4;
}

void PicturePainter::Black(uint8_t* frame) const {
    std::memset(frame, 0, size_t(FrameSize()));
}

bool PicturePainter::Paint(const AVFrame* picture, int stretchMode, int rotation, uint8_t* frame) {
    const bool across = rotation == 90 || rotation == 270;
    // The picture as it is shown: upright.
    const int sw = across ? picture->height : picture->width, sh = across ? picture->width : picture->height;
    const int W = m_width, H = m_rows;
    if (sw <= 0 || sh <= 0 || W <= 0 || H <= 0)
        return false;
    // The scaled picture's size: the frame's (0), the picture's own (1), fitted inside (2) or
    // covering the frame (3), the aspect ratio kept by the last two.
    int dw = W, dh = H;
    if (stretchMode == 1) {
        dw = sw;
        dh = sh;
    } else if (stretchMode == 2 || stretchMode == 3) {
        // The picture's shown shape, its pixels' own shape included, in the frame's square pixels.
        const AVRational sar = picture->sample_aspect_ratio.num > 0 && picture->sample_aspect_ratio.den > 0
                                   ? picture->sample_aspect_ratio
                                   : AVRational{1, 1};
        const double stored = double(picture->width) * sar.num / (double(picture->height) * sar.den);
        const PictureFit fit = FitPicture(across ? 1 / stored : stored, W, H, double(W) / H, 1, stretchMode == 3);
        dw = fit.width;
        dh = fit.height;
    }
    dw = std::max(dw, 1);
    dh = std::max(dh, 1);
    if (dw == W && dh == H && rotation == 0) {
        uint8_t* planes[4] = {m_topDown ? frame : frame + m_stride * (H - 1), nullptr, nullptr, nullptr};
        int strides[4] = {int(m_topDown ? m_stride : -m_stride), 0, 0, 0};
        return m_scaler.Scale(picture, {planes, strides, m_format, dw, dh});
    }
    const size_t row = size_t(dw) * size_t(m_bytesPerPixel);
    m_scratch.resize(row * size_t(dh));
    if (rotation == 0) {
        uint8_t* planes[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(row), 0, 0, 0};
        if (!m_scaler.Scale(picture, {planes, strides, m_format, dw, dh}))
            return false;
    } else {
        // Scaled as it is stored, then turned into the scratch picture pixel by pixel.
        const int uw = across ? dh : dw, uh = across ? dw : dh;
        const size_t unturnedRow = size_t(uw) * size_t(m_bytesPerPixel);
        m_unturned.resize(unturnedRow * size_t(uh));
        uint8_t* planes[4] = {m_unturned.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(unturnedRow), 0, 0, 0};
        if (!m_scaler.Scale(picture, {planes, strides, m_format, uw, uh}))
            return false;
        RotatePlane(m_unturned.data(), int(unturnedRow), uw, uh, m_bytesPerPixel, rotation, m_scratch.data(), int(row));
    }
    Black(frame);
    // Centred; what lies outside the frame is cut off.
    const int x0 = (W - dw) / 2, y0 = (H - dh) / 2;
    const int fromX = std::max(0, -x0), toX = std::max(0, x0), columns = std::min(dw - fromX, W - toX);
    for (int r = 0; r < dh && columns > 0; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= H)
            continue;
        uint8_t* dest = frame + m_stride * (m_topDown ? y : H - 1 - y) + toX * m_bytesPerPixel;
        std::memcpy(dest, m_scratch.data() + row * size_t(r) + size_t(fromX) * size_t(m_bytesPerPixel),
                    size_t(columns) * size_t(m_bytesPerPixel));
    }
    return true;
}

} // namespace tlx::dshow
