// What the timeline source reads from one file: pictures by media time and sound by sample, decoded
// with libavcodec, and the painting of a picture into a group's frame by a stretch mode. Media times
// are in 100-ns units from the file's start, as the splitters give them. Each object serves one
// streaming thread.
#pragma once

#include "platform/dshow/MediaReader.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/SoundResampler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tlx::dshow {

// Opens the file and finds its streams; false when FFmpeg cannot read it.
bool CanReadMedia(const std::string& path);

class MediaFile {
public:
    // Opens the file and the decoder of its first stream of the kind (AVMEDIA_TYPE_*): false when
    // the file cannot be read or has no such stream.
    bool Open(const std::string& path, int kind);
    bool IsOpen() const { return m_reader.DecodedStream() >= 0; }
    // Seeks to a little before the media time (to the start when that is near it) and empties the
    // decoder.
    void SeekBefore(REFERENCE_TIME t);
    // The next decoded frame into `frame`; false at the end of the stream.
    bool NextFrame(AVFrame* frame);
    // A frame's time in 100-ns units from the file's start.
    REFERENCE_TIME TimeOf(const AVFrame* frame) const { return m_reader.FrameTime(frame); }
    // The length of one video frame (40 ms when the stream does not say).
    REFERENCE_TIME FrameLength() const { return m_frameLength; }
    // Clockwise quarter turns that show the stream's pictures upright (the turn the file keeps).
    int Rotation() const { return m_rotation; }

private:
    std::string m_path;
    int m_kind = -1;
    MediaReader m_reader;
    REFERENCE_TIME m_frameLength = 400000;
    int m_rotation = 0;
};

// Pictures of one file by media time.
class VideoReader {
public:
    VideoReader();

    bool Open(const std::string& path) { return m_file.Open(path, 0 /* AVMEDIA_TYPE_VIDEO */); }
    // The picture shown at media time t: the frame nearest to t (the last one at or before t plus
    // half a frame); the first picture before it and the last after the end. Null when the file
    // has no picture at all.
    const AVFrame* PictureAt(REFERENCE_TIME t);
    // How far its pictures are turned to be shown upright (PicturePainter::Paint).
    int Rotation() const { return m_file.Rotation(); }

private:
    bool Decode(AVFrame* into, REFERENCE_TIME& time);
    void Restart(REFERENCE_TIME t);

    MediaFile m_file;
    FramePtr m_current, m_ahead;
    REFERENCE_TIME m_currentTime = 0, m_aheadTime = 0;
    bool m_haveCurrent = false, m_haveAhead = false, m_ended = false, m_started = false;
};

// Sound of one file as 16-bit interleaved samples at a fixed rate and channel count.
class AudioReader {
public:
    AudioReader(int rate, int channels);

    // False when the file has no sound (reads then give silence).
    bool Open(const std::string& path);
    // `count` sample frames from the media sample index `at` (at the output rate, from the file's
    // start); silence where the file has none.
    void Read(int64_t at, int count, int16_t* out);

private:
    bool DecodeMore();
    void Restart(int64_t at);

    MediaFile m_file;
    int m_rate, m_channels;
    SoundResampler m_resampler;
    FramePtr m_frame;
    std::vector<int16_t> m_buffer; // decoded sample frames from m_bufferStart on
    int64_t m_bufferStart = 0;
    int64_t m_expected = 0; // where a read that goes straight on starts
    bool m_needStart = true, m_ended = false, m_open = false;
};

// Paints pictures into frames of one size and pixel layout (a DIB: rows padded to 4 bytes,
// bottom-up unless the height is negative).
class PicturePainter {
public:
    PicturePainter(const GUID& subtype, int width, int height);

    long FrameSize() const { return m_stride * m_rows; }
    // Black all over.
    void Black(uint8_t* frame) const;
    // The picture turned clockwise by `rotation` (0, 90, 180, 270) and placed by the stretch mode,
    // black around it. False when it cannot be converted.
    bool Paint(const AVFrame* picture, int stretchMode, int rotation, uint8_t* frame);

private:
    int m_format; // AVPixelFormat of the output
    int m_width, m_rows, m_bytesPerPixel;
    bool m_topDown;
    long m_stride;
    PictureScaler m_scaler;
    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t> m_unturned; // a turned picture before it is turned
};

} // namespace tlx::dshow
