#include "platform/dshow/filters/Mux.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/win32/Kernel.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

namespace tlx::dshow {
namespace {
constexpr AVRational kHundredNs{1, 10000000};

// The samples in each packet of a compressed sound stream of a codec whose packets all hold the
// same number, 0 for any other. An AVI file times such a stream by its packets, so without it
// the sound's packets would be timed as bytes and a reader would put them at the wrong times.
int SamplesPerPacket(const AVCodecParameters* par) {
    switch (par->codec_id) {
    case AV_CODEC_ID_AAC:
        return 1024;
    case AV_CODEC_ID_MP3: // MPEG-2 and 2.5 (the rates below 32 kHz) halve the frame
        return par->sample_rate >= 32000 ? 1152 : 576;
    case AV_CODEC_ID_EAC3:
        return 1536;
    default:
        return av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(par), 0); // MP2, AC-3...
    }
}

// The system's error behind one of FFmpeg's (a negated errno); E_FAIL for FFmpeg's own.
HRESULT FromAvError(int error) {
    return error < 0 && error > -4096 ? HRESULT_FROM_WIN32(tlx::win32::ErrorFromErrno(-error)) : E_FAIL;
}
} // namespace

// ---- input pins

CMuxInputPin::CMuxInputPin(CMux* mux, const std::u16string& name, const GUID& major)
    : CBaseInputPin(mux, name), m_mux(mux), m_major(major) {}

HRESULT CMuxInputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    if (m_major != GUID_NULL && pmt->majortype != m_major)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return m_mux->CheckInput(*pmt);
}

HRESULT CMuxInputPin::GetMediaType(int, AM_MEDIA_TYPE*) {
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CMuxInputPin::CompleteConnect(IPin*) {
    m_mux->OnInputConnected();
    return S_OK;
}

HRESULT CMuxInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    return hr == S_OK ? m_mux->Write(this, pSample) : hr;
}

HRESULT CMuxInputPin::EndOfStream() {
    return IsFlushing() ? S_FALSE : m_mux->EndOfStream(this);
}

// ---- the multiplexer

CMux::CMux(const CLSID& clsid, const char* format, AVCodecID videoEncoder, AVCodecID audioEncoder)
    : CBaseFilter(clsid), m_formatName(format), m_videoEncoder(videoEncoder), m_audioEncoder(audioEncoder) {}

void CMux::SetEncoders(AVCodecID video, int64_t videoBitRate, AVCodecID audio, int64_t audioBitRate) {
    m_videoEncoder = video;
    m_audioEncoder = audio;
    m_videoBitRate = videoBitRate;
    m_audioBitRate = audioBitRate;
}

CMux::~CMux() {
    for (CMuxInputPin* pin : m_inputs)
        delete pin;
}

int CMux::GetPinCount() {
    return int(m_inputs.size()) + (m_extraPin ? 1 : 0);
}

CBasePin* CMux::GetPin(int n) {
    if (n >= 0 && size_t(n) < m_inputs.size())
        return m_inputs[size_t(n)];
    return size_t(n) == m_inputs.size() ? m_extraPin : nullptr;
}

HRESULT CMux::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped) {
        std::lock_guard<std::mutex> muxLock(m_muxLock);
        m_started = m_finished = m_failed = false;
        m_writeError = S_OK;
        for (CMuxInputPin* pin : m_inputs)
            pin->ended = !pin->IsConnected();
    }
    return CBaseFilter::Pause();
}

void CMux::Shutdown() {
    std::lock_guard<std::mutex> muxLock(m_muxLock);
    m_stopping = true;
    if (m_started && !m_finished)
        Finish();
}

HRESULT CMux::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    {
        std::lock_guard<std::mutex> muxLock(m_muxLock);
        m_stopping = true;
        if (m_started && !m_finished)
            Finish(); // a stop before the end still leaves a container others can read
        m_stopping = false;
    }
    return CBaseFilter::Stop();
}

HRESULT CMux::Begin() {
    m_started = true;
    if (avformat_alloc_output_context2(&m_format, nullptr, m_formatName, nullptr) < 0 || !m_format)
        return m_failed = true, E_FAIL;
    for (CMuxInputPin* pin : m_inputs) {
        pin->stream = nullptr;
        pin->lastDts = INT64_MIN;
        pin->encoder.reset();
        if (!pin->IsConnected())
            continue;
        const AM_MEDIA_TYPE& mt = pin->CurrentMediaType();
        AVStream* st = avformat_new_stream(m_format, nullptr);
        if (!st)
            return m_failed = true, E_OUTOFMEMORY;
        const bool video = mt.majortype == MEDIATYPE_Video;
        AVCodecID encode = video ? m_videoEncoder : m_audioEncoder;
        if (encode != AV_CODEC_ID_NONE) {
            pin->encoder = std::make_unique<CodecEncoder>();
            if (HRESULT hr = pin->encoder->Open(encode, mt, video ? m_videoBitRate : m_audioBitRate); FAILED(hr))
                return m_failed = true, hr;
            if (avcodec_parameters_from_context(st->codecpar, pin->encoder->Context()) < 0)
                return m_failed = true, E_OUTOFMEMORY;
            st->time_base = pin->encoder->Context()->time_base;
        } else if (const VideoOutputFormat* raw = VideoOutputFormatOf(mt.subtype)) {
            const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
            st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            st->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
            st->codecpar->codec_tag = raw->compression;
            st->codecpar->bits_per_coded_sample = raw->bitCount;
            st->codecpar->width = bih->biWidth;
            st->codecpar->height = std::abs(bih->biHeight);
            st->codecpar->format = raw->pixelFormat;
        } else if (!ParametersFromMediaType(mt, st->codecpar)) {
            return m_failed = true, VFW_E_TYPE_NOT_ACCEPTED;
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !st->codecpar->frame_size) {
            st->codecpar->frame_size = SamplesPerPacket(st->codecpar);
        }
        if (!pin->encoder) {
            REFERENCE_TIME frame = FrameDurationOf(mt);
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                // The rate the 100-ns duration was rounded from: 60 fps is stored as 166667, which
                // declared as it is would make the file's rate 59.99988.
                st->time_base = av_inv_q(FrameRateOfDuration(frame));
            else
                st->time_base = AVRational{1, st->codecpar->sample_rate};
            st->avg_frame_rate =
                st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? av_inv_q(st->time_base) : AVRational{};
        }
        pin->stream = st;
    }
    m_format->pb = OpenOutput();
    Configure(m_format);
    if (!m_format->pb || avformat_write_header(m_format, nullptr) < 0) {
        m_failed = true;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CMux::WritePacket(CMuxInputPin* pin, AVPacket* pkt, AVRational base) {
    pkt->stream_index = pin->stream->index;
    av_packet_rescale_ts(pkt, base, pin->stream->time_base);
    if (pkt->dts == AV_NOPTS_VALUE)
        pkt->dts = pkt->pts;
    if (pkt->dts != AV_NOPTS_VALUE && pin->lastDts != INT64_MIN && pkt->dts <= pin->lastDts)
        pkt->dts = pin->lastDts + 1; // the container wants rising decode times
    if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->pts < pkt->dts)
        pkt->pts = pkt->dts;
    if (pkt->dts != AV_NOPTS_VALUE)
        pin->lastDts = pkt->dts;
    if (const int written = av_interleaved_write_frame(m_format, pkt); written < 0) {
        WriteFailed(written);
        return E_FAIL;
    }
    return S_OK;
}

void CMux::WriteFailed(int error) {
    Failed(FromAvError(error));
}

void CMux::Failed(HRESULT error) {
    if (FAILED(m_writeError))
        return;
    m_writeError = error;
    if (!m_stopping)
        NotifyEvent(EC_ERRORABORT, m_writeError, 0);
}

CodecEncoder::PacketSink CMux::SinkFor(CMuxInputPin* pin) {
    return [this, pin](const AVPacket* p, AVRational base) {
        // An encoder's priming (WMA's first frame), timed before the start, is left out as copied
        // priming is: kept, it would start the sound before the pictures, and the container would
        // move every stream later to keep its times from going below zero.
        if (pin->stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && p->pts != AV_NOPTS_VALUE &&
            p->pts + p->duration <= 0)
            return S_OK;
        AVPacket* copy = av_packet_clone(p);
        HRESULT hr = copy ? WritePacket(pin, copy, base) : E_OUTOFMEMORY;
        av_packet_free(&copy);
        return hr;
    };
}

HRESULT CMux::Write(CMuxInputPin* pin, IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_muxLock);
    if (!m_started)
        if (HRESULT hr = Begin(); FAILED(hr))
            Failed(hr);
    if (m_failed || m_finished || !pin->stream)
        return E_FAIL;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    long size = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, end = 0;
    bool timed = SUCCEEDED(sample->GetTime(&start, &end));
    if (pin->encoder)
        return pin->encoder->Encode(data, size, std::max<REFERENCE_TIME>(0, start), SinkFor(pin));
    // Copied sound that ends before the start is the codec's priming (AAC's first frame, which its
    // decoder throws away): AVI times sound by its packets alone, so kept, it would put all the
    // sound a frame late (128 ms at 8 kHz).
    if (timed && end <= 0 && pin->stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        return S_OK;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt || av_new_packet(pkt, int(size)) < 0) {
        av_packet_free(&pkt);
        return E_OUTOFMEMORY;
    }
    std::memcpy(pkt->data, data, size_t(size));
    if (timed) {
        pkt->pts = std::max<REFERENCE_TIME>(0, start);
        pkt->duration = end > start ? end - start : 0;
    }
    if (sample->IsSyncPoint() == S_OK)
        pkt->flags |= AV_PKT_FLAG_KEY;
    HRESULT hr = WritePacket(pin, pkt, kHundredNs);
    av_packet_free(&pkt);
    return hr;
}

void CMux::Finish() {
    if (!m_started)
        if (HRESULT hr = Begin(); FAILED(hr))
            Failed(hr);
    if (m_format && !m_failed) {
        for (CMuxInputPin* pin : m_inputs)
            if (pin->encoder && pin->stream)
                pin->encoder->Flush(SinkFor(pin));
        if (const int written = av_write_trailer(m_format); written < 0)
            WriteFailed(written);
    }
    if (m_format && m_format->pb) {
        avio_flush(m_format->pb); // the last bytes, whose failure would go unseen at close
        if (m_format->pb->error < 0)
            WriteFailed(m_format->pb->error);
    }
    if (m_format) {
        CloseOutput(m_format->pb);
        m_format->pb = nullptr;
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    for (CMuxInputPin* pin : m_inputs) {
        pin->encoder.reset();
        pin->stream = nullptr;
    }
    m_finished = true;
}

HRESULT CMux::EndOfStream(CMuxInputPin* pin) {
    {
        std::lock_guard<std::mutex> lock(m_muxLock);
        pin->ended = true;
        if (m_finished || std::any_of(m_inputs.begin(), m_inputs.end(), [](auto* p) { return !p->ended; }))
            return S_OK;
        Finish();
        if (FAILED(m_writeError))
            return S_OK; // the graph was told of the failure instead
    }
    OnFinished();
    return S_OK;
}

} // namespace tlx::dshow
