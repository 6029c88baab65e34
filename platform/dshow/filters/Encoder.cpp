/*
 * Encodes uncompressed pictures or 16-bit PCM into packets handed to the caller's sink. Open fixes
 * codec and input type, Encode is called per buffer, and Flush ends the run; Close, also run by
 * Open and the destructor, releases what they hold. A picture is scaled into m_frame and sent at
 * once. Sound goes through the resampler into m_fifo, and EncodeAudio cuts it into frames of the
 * size the codec wants, with m_nextAudio counting their times. Both paths meet in Send.
 */
#include "platform/dshow/filters/Encoder.h"

#include "platform/dshow/AvDrain.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace tlx::dshow {
namespace {
constexpr AVRational kHundredNs{1, 10000000};

// The rate the encoder takes nearest the input's: the input's own where it can, else the nearest
// of those it lists. FFmpeg's WMA encoders list none and refuse more than 48 kHz.
int EncoderSampleRate(const AVCodec* c, int input) {
    if (!c->supported_samplerates)
        return c->id == AV_CODEC_ID_WMAV1 || c->id == AV_CODEC_ID_WMAV2 ? std::min(input, 48000) : input;
    int best = c->supported_samplerates[0];
    // The list ends with 0, and a tie keeps the rate listed first. An input of 44100 against 48000
    // and 32000 gives 48000, which is 3900 away and not 12100.
    for (const int* rate = c->supported_samplerates; *rate; ++rate)
        if (std::abs(*rate - input) < std::abs(best - input))
            best = *rate;
    return best;
}

// The channels the encoder takes nearest the input's: the input's own where it can, else the most
// of those it lists up to the input's. FFmpeg's WMA encoders list none and hold two at most.
int EncoderChannels(const AVCodec* c, int input) {
    if (!c->ch_layouts)
        return c->id == AV_CODEC_ID_WMAV1 || c->id == AV_CODEC_ID_WMAV2 ? std::min(input, 2) : input;
    int best = 0;
    for (const AVChannelLayout* layout = c->ch_layouts; layout->nb_channels; ++layout)
        if (layout->nb_channels <= input && layout->nb_channels > best)
            best = layout->nb_channels;
    // With layouts of 1 and 2 channels, 6 in gives 2. If every listed layout has more channels
    // than the input, best is still 0 and the first layout is taken.
    return best ? best : c->ch_layouts[0].nb_channels;
}

} // namespace

CodecEncoder::~CodecEncoder() {
    Close();
}

bool CodecEncoder::TakesInput(AVCodecID codec, const AM_MEDIA_TYPE& input) {
    const AVCodec* c = avcodec_find_encoder(codec);
    if (!c)
        return false;
    if (c->type == AVMEDIA_TYPE_VIDEO)
        return input.majortype == MEDIATYPE_Video && VideoOutputFormatOf(input.subtype) && BitmapHeaderOf(input);
    const WAVEFORMATEX* wfx = WaveFormatOf(input);
    return c->type == AVMEDIA_TYPE_AUDIO && input.majortype == MEDIATYPE_Audio && input.subtype == MEDIASUBTYPE_PCM &&
           wfx && wfx->wBitsPerSample == 16 && wfx->nChannels >= 1 && wfx->nChannels <= 8;
}

HRESULT CodecEncoder::Open(AVCodecID codec, const AM_MEDIA_TYPE& input, int64_t bitRate) {
    Close();
    if (!TakesInput(codec, input))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const AVCodec* c = avcodec_find_encoder(codec);
    m_ctx = avcodec_alloc_context3(c);
    m_frame = av_frame_alloc();
    if (!m_ctx || !m_frame) {
        Close();
        return E_OUTOFMEMORY;
    }
    if (bitRate > 0)
        m_ctx->bit_rate = bitRate;
    if (c->type == AVMEDIA_TYPE_VIDEO) {
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(input);
        REFERENCE_TIME frame = FrameDurationOf(input);
        m_ctx->width = bih->biWidth;
        m_ctx->height = std::abs(bih->biHeight);
        m_ctx->framerate = FrameRateOfDuration(frame);
        m_ctx->time_base = av_inv_q(m_ctx->framerate);
        m_ctx->pix_fmt = c->pix_fmts ? c->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        // Set before the codec opens, and copied to each frame in Encode so that scaler and
        // encoder work with the same range.
        if (codec == AV_CODEC_ID_MJPEG)
            m_ctx->color_range = AVCOL_RANGE_JPEG;
        m_ctx->gop_size = 12;
        // With no rate asked, 4 bits a second for each pixel of the picture: 640x480 gives 1228800
        // bits/s. MJPEG keeps the codec's own default.
        if (!bitRate && codec != AV_CODEC_ID_MJPEG)
            m_ctx->bit_rate = int64_t(m_ctx->width) * m_ctx->height * 4;
    } else {
        const WAVEFORMATEX* wfx = WaveFormatOf(input);
        m_ctx->sample_rate = EncoderSampleRate(c, int(wfx->nSamplesPerSec));
        av_channel_layout_default(&m_ctx->ch_layout, EncoderChannels(c, wfx->nChannels));
        m_ctx->sample_fmt = c->sample_fmts ? c->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        m_ctx->time_base = AVRational{1, m_ctx->sample_rate};
    }
    // Puts the codec headers into the context's extradata in place of the packets; like the
    // settings above, it must be set before avcodec_open2.
    m_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_ctx, c, nullptr) < 0) {
        Close();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (c->type == AVMEDIA_TYPE_AUDIO) {
        const WAVEFORMATEX* wfx = WaveFormatOf(input);
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, wfx->nChannels);
        // Sound is converted before it is queued, so the FIFO holds just what the encoder takes.
        // 4096 is a starting size; the FIFO grows as it is written.
        if (!m_resampler.Prepare(layout, AV_SAMPLE_FMT_S16, int(wfx->nSamplesPerSec), m_ctx->ch_layout.nb_channels,
                                 m_ctx->sample_rate, m_ctx->sample_fmt) ||
            !(m_fifo = av_audio_fifo_alloc(m_ctx->sample_fmt, m_ctx->ch_layout.nb_channels, 4096))) {
            Close();
            return E_OUTOFMEMORY;
        }
    }
    CopyMediaType(&m_input, &input);
    m_nextAudio = m_lastPts = AV_NOPTS_VALUE;
    return S_OK;
}

// The free calls null m_ctx and m_frame, and m_fifo is nulled by hand, so closing twice does no
// harm and Encode can take a null m_ctx as not open.
void CodecEncoder::Close() {
    avcodec_free_context(&m_ctx);
    av_frame_free(&m_frame);
    m_resampler.Reset();
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    FreeMediaType(m_input);
}

HRESULT CodecEncoder::Send(AVFrame* frame, const PacketSink& sink) {
    int ret = avcodec_send_frame(m_ctx, frame);
    // AVERROR_EOF comes back when an already drained encoder is sent null again, so it is let
    // through and not reported as a failure.
    if (ret < 0 && ret != AVERROR_EOF)
        return E_FAIL;
    PacketPtr pkt = NewPacket();
    if (!pkt)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    const Drained end = DrainPackets(m_ctx, pkt.get(), [&](AVPacket* p) {
        hr = sink(p, m_ctx->time_base);
        return SUCCEEDED(hr);
    });
    return end == Drained::EncoderFailed ? E_FAIL : hr;
}

HRESULT CodecEncoder::Encode(const BYTE* data, long size, REFERENCE_TIME start, const PacketSink& sink) {
    if (!m_ctx)
        return VFW_E_WRONG_STATE;
    if (m_ctx->codec_type == AVMEDIA_TYPE_AUDIO)
        return EncodeAudio(data, size, start, sink, false);
    const uint8_t* planes[4];
    int strides[4], format = 0;
    if (!PlanesOf(m_input, data, planes, strides, &format))
        return E_FAIL;
    // The encoder may still hold the last buffer, so m_frame lets go of it and gets a new one
    // instead of being overwritten.
    av_frame_unref(m_frame);
    m_frame->format = m_ctx->pix_fmt;
    m_frame->width = m_ctx->width;
    m_frame->height = m_ctx->height;
    m_frame->color_range = m_ctx->color_range; // a JPEG encoder's pictures span the full range
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return E_OUTOFMEMORY;
    if (!m_scaler.Scale({planes, strides, format, m_ctx->width, m_ctx->height}, m_frame))
        return E_FAIL;
    (void)size;
    // The time base is one frame. At 25 frames a second, starts of 410000 and 420000 both round to
    // 1, and the second is pushed to 2.
    int64_t pts = av_rescale_q(start, kHundredNs, m_ctx->time_base);
    if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts)
        pts = m_lastPts + 1; // the encoder wants rising times
    m_lastPts = pts;
    m_frame->pts = pts;
    return Send(m_frame, sink);
}

HRESULT CodecEncoder::EncodeAudio(const BYTE* data, long size, REFERENCE_TIME start, const PacketSink& sink,
                                  bool last) {
    const int channels = WaveFormatOf(m_input)->nChannels; // the input's, before any mixing down
    if (data && size > 0) {
        // The first buffer sets the clock; from then on times advance by the samples sent, as the
        // time base is 1/sample_rate.
        if (m_nextAudio == AV_NOPTS_VALUE)
            m_nextAudio = av_rescale_q(start, kHundredNs, m_ctx->time_base);
        const uint8_t* in[1] = {data};
        if (HRESULT hr = Resample(in, int(size / (2 * channels))); FAILED(hr))
            return hr;
    }
    // A frame_size of 0 means the codec sets no size, so 1024 is used. What is left below a full
    // frame waits in the FIFO for the next call, unless last is set.
    int frameSize = m_ctx->frame_size > 0 ? m_ctx->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (last && av_audio_fifo_size(m_fifo) > 0)) {
        int n = std::min(frameSize, av_audio_fifo_size(m_fifo));
        if (!ReadySoundFrame(n))
            return E_OUTOFMEMORY;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), n);
        m_frame->pts = m_nextAudio == AV_NOPTS_VALUE ? 0 : m_nextAudio;
        m_nextAudio = m_frame->pts + n;
        if (HRESULT hr = Send(m_frame, sink); FAILED(hr))
            return hr;
    }
    return S_OK;
}

bool CodecEncoder::ReadySoundFrame(int samples) {
    av_frame_unref(m_frame);
    m_frame->format = m_ctx->sample_fmt;
    m_frame->nb_samples = samples;
    av_channel_layout_copy(&m_frame->ch_layout, &m_ctx->ch_layout);
    return av_frame_get_buffer(m_frame, 0) >= 0;
}

// Borrows m_frame as scratch space on the way to the FIFO, so it must not run while that frame
// holds sound still to be sent. Null input draws out what the resampler held back.
HRESULT CodecEncoder::Resample(const uint8_t* const* in, int samples) {
    const int room = m_resampler.Room(samples);
    if (room <= 0)
        return S_OK;
    if (!ReadySoundFrame(room))
        return E_OUTOFMEMORY;
    const int made = m_resampler.Convert(m_frame->data, room, in, samples);
    if (made > 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(m_frame->data), made) < made)
        return E_OUTOFMEMORY;
    return S_OK;
}

// The order matters: the resampler's remainder, then padding, then the queued sound, and last the
// null frame that makes the encoder give up what it holds back.
HRESULT CodecEncoder::Flush(const PacketSink& sink) {
    if (!m_ctx)
        return S_OK;
    if (m_ctx->codec_type == AVMEDIA_TYPE_AUDIO)
        if (HRESULT hr = Resample(nullptr, 0); FAILED(hr)) // what a change of rate still holds
            return hr;
    if (m_ctx->codec_type == AVMEDIA_TYPE_AUDIO && !(m_ctx->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        // A last short frame is padded with silence up to the frame size the codec needs.
        int frameSize = m_ctx->frame_size, have = av_audio_fifo_size(m_fifo);
        // With frames of 1024 and 300 samples queued, 724 of silence fill the frame; an exact
        // multiple needs none.
        if (frameSize > 0 && have % frameSize) {
            FramePtr silence = NewFrame();
            if (!silence)
                return E_OUTOFMEMORY;
            silence->format = m_ctx->sample_fmt;
            silence->nb_samples = frameSize - have % frameSize;
            av_channel_layout_copy(&silence->ch_layout, &m_ctx->ch_layout);
            if (av_frame_get_buffer(silence.get(), 0) >= 0) {
                av_samples_set_silence(silence->data, 0, silence->nb_samples, m_ctx->ch_layout.nb_channels,
                                       m_ctx->sample_fmt);
                av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(silence->data), silence->nb_samples);
            }
        }
    }
    if (m_ctx->codec_type == AVMEDIA_TYPE_AUDIO)
        if (HRESULT hr = EncodeAudio(nullptr, 0, 0, sink, true); FAILED(hr))
            return hr;
    return Send(nullptr, sink);
}

} // namespace tlx::dshow
