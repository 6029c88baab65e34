/*
 * Reads media through libavformat and decodes one chosen stream. Both Open overloads end in
 * FindStreams; the one over an IAsyncReader puts ReadCallback and SeekCallback between FFmpeg and
 * the reader. OpenDecoder has to succeed before NextFrame yields anything, and NextFrame pulls its
 * packets through NextPacket, so both share one position in the file. Each seek ends in Restarted,
 * which keeps the decoder in step with that position.
 */
#include "platform/dshow/MediaReader.h"

#include "platform/dshow/Errors.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tlx::dshow {

namespace {
constexpr int kIoBufferSize = 64 * 1024;
constexpr AVRational kHundredNs = {1, 10000000};
} // namespace

MediaReader::~MediaReader() {
    Close();
}

namespace {
// Whether the file's first bytes are those of a container FFmpeg knows, with some certainty.
bool LooksLikeMedia(const std::string& path) {
    // FFmpeg's probing may read past the data, so the buffer ends in zeroed padding that the read
    // below leaves untouched.
    std::vector<uint8_t> head(64 * 1024 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const size_t read = std::fread(head.data(), 1, head.size() - AV_INPUT_BUFFER_PADDING_SIZE, file);
    std::fclose(file);
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(read);
    int score = 0;
    return av_probe_input_format3(&probe, 1, &score) && score >= AVPROBE_SCORE_RETRY;
}
} // namespace

HRESULT MediaReader::Open(const std::string& path) {
    Close();
    AVFormatContext* format = nullptr;
    if (int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr); rc < 0) {
        if (rc == AVERROR(ENOENT))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        // A container that cannot be opened is damaged; bytes of no known container are no media.
        return LooksLikeMedia(path) ? VFW_E_INVALID_FILE_FORMAT : VFW_E_UNKNOWN_FILE_TYPE;
    }
    // Taken over only after success; avformat_open_input frees the context itself when it fails.
    m_format.reset(format);
    return FindStreams();
}

HRESULT MediaReader::Open(IAsyncReader* reader) {
    Close();
    LONGLONG total = 0, available = 0;
    if (!reader || FAILED(reader->Length(&total, &available)) || total <= 0)
        return VFW_E_INVALID_FILE_FORMAT;
    // The callbacks use the reader for as long as the file is open, so the reference is held until
    // Close.
    m_reader = reader;
    m_reader->AddRef();
    m_length = total;
    m_readPos = 0;
    // libavformat may replace this buffer with its own, so it has to come from av_malloc.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    m_io.reset(buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, ReadCallback, nullptr, SeekCallback)
                      : nullptr);
    // Without an I/O context nothing owns the buffer yet; av_free accepts null.
    if (!m_io)
        av_free(buffer);
    AVFormatContext* format = m_io ? avformat_alloc_context() : nullptr;
    if (!format) {
        Close();
        return E_OUTOFMEMORY;
    }
    format->pb = m_io.get();
    // Tells libavformat that the I/O context belongs to the caller, so m_io remains its owner.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) { // frees the context
        Close();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    m_format.reset(format);
    return FindStreams();
}

// Last step of both Open overloads; on failure it closes everything, so no half-open reader
// remains.
HRESULT MediaReader::FindStreams() {
    if (avformat_find_stream_info(m_format.get(), nullptr) < 0) {
        Close();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    // start_time is in microseconds, so 1400000 (1.4 s) becomes 14000000 units of 100 ns.
    m_start = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time * 10 : 0;
    m_packet = NewPacket();
    if (!m_packet) {
        Close();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Can be called at any time, also twice. The I/O context goes before the reader is released,
// because its callbacks read through it.
void MediaReader::Close() {
    m_decoder.Close();
    m_decoded = -1;
    m_draining = false;
    m_packet.reset();
    m_format.reset(); // before the I/O context it reads through
    m_io.reset();
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
    m_start = 0;
}

// SyncRead takes an absolute position, so the current one is kept in m_readPos. Reads are cut at
// the end: with 100000 bytes and position 65536, a request for 65536 gets 34464, and the next one
// AVERROR_EOF.
int MediaReader::ReadCallback(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<MediaReader*>(opaque);
    LONGLONG n = std::min<LONGLONG>(size, self->m_length - self->m_readPos);
    if (n <= 0)
        return AVERROR_EOF;
    if (FAILED(self->m_reader->SyncRead(self->m_readPos, LONG(n), buf)))
        return AVERROR(EIO);
    self->m_readPos += n;
    return int(n);
}

int64_t MediaReader::SeekCallback(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaReader*>(opaque);
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: m_readPos stays.
    if (whence == AVSEEK_SIZE)
        return self->m_length;
    int64_t target = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? self->m_readPos + offset
                     : whence == SEEK_END ? self->m_length + offset
                                          : -1;
    // The end itself is a valid target. An unknown `whence` gives -1 and is refused here, with the
    // position unchanged.
    if (target < 0 || target > self->m_length)
        return AVERROR(EINVAL);
    self->m_readPos = target;
    return target;
}

int MediaReader::FindStream(int kind) const {
    for (int i = 0; i < StreamCount(); ++i)
        if (Stream(i)->codecpar->codec_type == kind)
            return i;
    return -1;
}

REFERENCE_TIME MediaReader::Duration() const {
    return m_format && m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0 ? m_format->duration * 10 : 0;
}

REFERENCE_TIME MediaReader::TimeOf(int64_t ts, int stream) const {
    return av_rescale_q(ts, Stream(stream)->time_base, kHundredNs) - m_start;
}

AVRational MediaReader::FrameRateOf(int stream) const {
    const AVStream* s = Stream(stream);
    return s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
}

// Frames from before the jump must not come out after it, and a drained codec takes packets again
// only after a flush.
void MediaReader::Restarted() {
    m_decoder.Flush();
    m_draining = false;
}

bool MediaReader::SeekKeyFrame(REFERENCE_TIME t) {
    if (!m_format)
        return false;
    // Stream -1 makes FFmpeg take the time in microseconds on the file's own clock, so the start
    // is added back before dividing by 10.
    const bool ok = av_seek_frame(m_format.get(), -1, (t + m_start) / 10, AVSEEK_FLAG_BACKWARD) >= 0;
    Restarted();
    return ok;
}

bool MediaReader::SeekKeyFrameOf(int stream, int64_t ts) {
    if (!m_format)
        return false;
    const bool ok = av_seek_frame(m_format.get(), stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    Restarted();
    return ok;
}

bool MediaReader::Rewind() {
    if (!m_format)
        return false;
    const bool ok = av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) >= 0;
    Restarted();
    return ok;
}

int MediaReader::NextPacket(AVPacket* packet) {
    return m_format ? av_read_frame(m_format.get(), packet) : AVERROR_EOF;
}

bool MediaReader::AtEnd() const {
    return m_format && m_format->pb && avio_feof(m_format->pb);
}

bool MediaReader::OpenDecoder(int stream, int threads) {
    // Reset first, so that after a failure NextFrame returns false.
    m_decoded = -1;
    m_draining = false;
    if (!m_format || stream < 0 || stream >= StreamCount() || !m_decoder.Open(Stream(stream)->codecpar, threads))
        return false;
    m_decoded = stream;
    // The chosen stream is set back to the default as well, since an earlier call may have
    // discarded it. The choice also governs what NextPacket returns.
    for (int i = 0; i < StreamCount(); ++i)
        Stream(i)->discard = i == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

bool MediaReader::NextFrame(AVFrame* frame) {
    if (m_decoded < 0)
        return false;
    AVCodecContext* ctx = m_decoder.Context();
    // Frames the codec already holds are taken before another packet is fed, as one packet can
    // yield none or several.
    while (true) {
        const int got = avcodec_receive_frame(ctx, frame);
        if (got == 0)
            return true;
        if (got == AVERROR_EOF || m_draining)
            return false;
        // EAGAIN, or a damaged frame: the codec goes on with the next packet.
        if (NextPacket(m_packet.get()) < 0) {
            // At the end of the file a null packet makes the codec give up the frames it still
            // holds. The flag ends the loop once those are out.
            m_draining = true;
            avcodec_send_packet(ctx, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_decoded)
            avcodec_send_packet(ctx, m_packet.get()); // a damaged packet is skipped
        av_packet_unref(m_packet.get());
    }
}

REFERENCE_TIME MediaReader::FrameTime(const AVFrame* frame) const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE || m_decoded < 0)
        return -1;
    return TimeOf(frame->best_effort_timestamp, m_decoded);
}

} // namespace tlx::dshow
