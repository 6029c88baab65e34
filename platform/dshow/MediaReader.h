// A media file read through libavformat, by its path or over a graph's IAsyncReader: its streams,
// seeking to the key frame at or before a time, its packets in file order, and the frames of one
// stream decoded. Times are in 100-ns units from the file's start unless said otherwise. One
// object serves one thread.
#pragma once

#include "platform/dshow/AvTypes.h"
#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaDecoder.h"

#include <string>

namespace tlx::dshow {

class MediaReader {
public:
    MediaReader() = default;
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens the file and finds its streams: ERROR_FILE_NOT_FOUND when it is missing,
    // VFW_E_UNKNOWN_FILE_TYPE when its bytes are of no container FFmpeg knows,
    // VFW_E_INVALID_FILE_FORMAT when they are but it cannot be opened (damaged) or holds no streams.
    HRESULT Open(const std::string& path);
    // The same over the reader, holding a reference while open; VFW_E_INVALID_FILE_FORMAT when
    // the bytes are no container FFmpeg reads.
    HRESULT Open(IAsyncReader* reader);
    void Close();
    bool IsOpen() const { return m_format != nullptr; }

    AVFormatContext* Format() const { return m_format.get(); }
    int StreamCount() const { return m_format ? int(m_format->nb_streams) : 0; }
    AVStream* Stream(int index) const { return m_format->streams[index]; }
    // The first stream of the kind (AVMEDIA_TYPE_*); -1 when there is none.
    int FindStream(int kind) const;
    // The file's start (from the start of its clock) and length; 0 where the file does not say.
    REFERENCE_TIME StartTime() const { return m_start; }
    REFERENCE_TIME Duration() const;
    // A time stamp of a stream as a time from the file's start.
    REFERENCE_TIME TimeOf(int64_t ts, int stream) const;
    // A stream's frame rate as the stream gives it (its average, else its base rate).
    AVRational FrameRateOf(int stream) const;

    // Seeks to the key frame at or before `t` of the file's main stream; false when the container
    // cannot seek there. The decoder, when open, is emptied.
    bool SeekKeyFrame(REFERENCE_TIME t);
    // The same in one stream, `ts` in its time base.
    bool SeekKeyFrameOf(int stream, int64_t ts);
    // Back to the first byte of the file.
    bool Rewind();
    // The next packet of any stream kept: 0, AVERROR_EOF at the end, or another FFmpeg error.
    int NextPacket(AVPacket* packet);
    // True when the bytes have run out.
    bool AtEnd() const;

    // Opens the decoder of a stream (`threads` as MediaDecoder takes them) and drops every other
    // stream's packets; false when it cannot be decoded.
    bool OpenDecoder(int stream, int threads = 1);
    int DecodedStream() const { return m_decoded; }
    MediaDecoder& Decoder() { return m_decoder; }
    // The decoded stream's next frame into `frame`; false at its end.
    bool NextFrame(AVFrame* frame);
    // A decoded frame's time from the file's start; -1 when it has none.
    REFERENCE_TIME FrameTime(const AVFrame* frame) const;

private:
    static int ReadCallback(void* opaque, uint8_t* buf, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);
    HRESULT FindStreams();
    void Restarted();

    FormatPtr m_format;
    IoPtr m_io;
    IAsyncReader* m_reader = nullptr; // one reference while open over it
    LONGLONG m_readPos = 0, m_length = 0;
    REFERENCE_TIME m_start = 0;
    MediaDecoder m_decoder;
    PacketPtr m_packet;
    int m_decoded = -1;
    bool m_draining = false;
};

} // namespace tlx::dshow
