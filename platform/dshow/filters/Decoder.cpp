/*
 * Turns compressed samples into uncompressed pictures or 16-bit sound. CDecoder::Receive wraps a
 * sample in a packet, opening the codec on first use; Decode runs it through m_decoder, and frames
 * go to m_timer, which calls back into the derived DeliverFrame, and that sends its output through
 * DeliverSample. Stop and OnFlush raise m_flushPending, and the next Receive acts on it before
 * feeding more data. The table of output formats ties type negotiation, buffer sizes and plane
 * layout together, so these must change in step.
 */
#include "platform/dshow/filters/Decoder.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/SampleFrame.h"
#include "platform/dshow/SamplePacket.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>

namespace tlx::dshow {

// ---- the decoding loop

CDecoder::~CDecoder() {
    CloseCodec();
}

// Tries the type without opening a codec: it must convert to codec parameters, and libavcodec must
// have a decoder for the resulting id.
HRESULT CDecoder::CheckInputType(const AM_MEDIA_TYPE* mtIn) {
    if (!mtIn || !TakesMajorType(mtIn->majortype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    CodecParametersPtr par(avcodec_parameters_alloc());
    bool ok = par && ParametersFromMediaType(*mtIn, par.get()) && avcodec_find_decoder(par->codec_id);
    return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDecoder::OpenCodec() {
    CodecParametersPtr par(avcodec_parameters_alloc());
    if (!par || !ParametersFromMediaType(m_input.CurrentMediaType(), par.get()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_frame = NewFrame();
    // The time base is 1/10000000 s because Receive stamps packets in 100-ns units. Any failure
    // releases codec and frame together, so nothing half open is left.
    if (!m_frame || !m_decoder.Open(par.get(), 0, AVRational{1, 10000000}, ScaledSizeDownstream(m_output))) {
        CloseCodec();
        return E_FAIL;
    }
    m_drained = false;
    m_timer.Reset();
    return S_OK;
}

void CDecoder::CloseCodec() {
    m_decoder.Close();
    m_frame.reset();
}

HRESULT CDecoder::Stop() {
    // The codec stays open; the flag makes the first Receive after a restart flush it and reset
    // the timer. It is atomic because Receive may run on another thread.
    m_flushPending = true;
    return CTransformFilter::Stop();
}

HRESULT CDecoder::Decode(AVPacket* packet) {
    return m_decoder.Decode(packet, m_frame.get(), [this](AVFrame* frame) {
        REFERENCE_TIME length = FrameLength(frame);
        // The type's own frame length wins. The codec's figure steps in when a video type gives
        // none; audio does not take it, since its length comes from the sample count.
        if (frame->pkt_duration > 0 && m_input.CurrentMediaType().majortype != MEDIATYPE_Audio && length <= 0)
            length = frame->pkt_duration;
        return m_timer.Place(frame, frame->best_effort_timestamp, length);
    });
}

HRESULT CDecoder::Receive(IMediaSample* sample) {
    if (!m_decoder.IsOpen()) {
        if (HRESULT hr = OpenCodec(); FAILED(hr))
            return hr;
    }
    // exchange reads and clears the flag in one step, so a flush raised meanwhile is kept for the
    // next sample. A drained codec refuses further packets until it is flushed, which is why
    // m_drained counts here too.
    if (m_flushPending.exchange(false) || sample->IsDiscontinuity() == S_OK || m_drained) {
        m_decoder.Flush();
        m_drained = false;
        m_timer.Reset();
    }
    BYTE* data = nullptr;
    long size = sample->GetActualDataLength();
    // An empty sample is swallowed as success, but after the check above, so a discontinuity it
    // marks still takes effect.
    if (FAILED(sample->GetPointer(&data)) || size <= 0)
        return S_OK;
    PacketPtr pkt = NewPacket();
    if (!pkt)
        return E_OUTOFMEMORY;
    if (const AVPacket* attached = AttachedPacket(sample)) {
        // The demuxer's bytes by reference (an attached packet always holds its buffer by one); what
        // else the packet carries stays behind, as with a copy.
        pkt->buf = av_buffer_ref(attached->buf);
        if (!pkt->buf)
            return E_OUTOFMEMORY;
        pkt->data = attached->data;
        pkt->size = attached->size;
    } else {
        // av_new_packet adds zeroed padding behind the data, because decoders may read past the
        // end; a packet pointing straight at the sample's memory could lack it.
        if (av_new_packet(pkt.get(), int(size)) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(pkt->data, data, size_t(size));
    }
    REFERENCE_TIME start = 0, end = 0;
    // A start without a stop time still counts, since GetTime then returns a success code. With no
    // time at all the packet says so instead of claiming time 0.
    HRESULT timed = sample->GetTime(&start, &end);
    pkt->pts = SUCCEEDED(timed) ? start : AV_NOPTS_VALUE;
    pkt->dts = AV_NOPTS_VALUE;
    if (sample->IsSyncPoint() == S_OK)
        pkt->flags |= AV_PKT_FLAG_KEY;
    return Decode(pkt.get());
}

// The order matters: drain the codec, let the timer finish with the last frames, then send the end
// downstream, so no picture follows it. m_drained keeps a second call from draining again.
HRESULT CDecoder::EndOfStream() {
    if (m_decoder.IsOpen() && !m_drained) {
        Decode(nullptr);
        m_timer.Finish();
        m_drained = true;
    }
    return m_output.DeliverEndOfStream();
}

HRESULT CDecoder::DeliverSample(IMediaSample* out, REFERENCE_TIME start, REFERENCE_TIME end) {
    out->SetTime(&start, &end);
    out->SetSyncPoint(TRUE);
    HRESULT hr = m_output.Deliver(out);
    return hr == S_FALSE ? S_OK : hr;
}

// ---- video

const VideoOutputFormat kVideoOutputFormats[7] = {
    {&MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12, MKTAG('Y', 'V', '1', '2')},
    {&MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P, 12, MKTAG('I', '4', '2', '0')},
    {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16, MKTAG('Y', 'U', 'Y', '2')},
    {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32, 0},
    {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24, 0},
    {&MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16, 0},
    {&MEDIASUBTYPE_RGB555, AV_PIX_FMT_RGB555LE, 16, 0},
};

const VideoOutputFormat* VideoOutputFormatOf(const GUID& subtype) {
    for (const VideoOutputFormat& f : kVideoOutputFormats)
        if (*f.subtype == subtype)
            return &f;
    return nullptr;
}

namespace {
// Works because the table gives the RGB formats compression 0 and the YUV ones a four-character
// code; a new row must keep to this.
bool IsRgb(const VideoOutputFormat& f) {
    return f.compression == 0;
}
// RGB rows are padded to a multiple of 4 bytes: RGB24 at width 5 gives 15, rounded up to 16. YUY2
// takes 2 bytes a pixel unpadded, and for the 12-bit formats this is the luma row alone.
long RowBytes(const VideoOutputFormat& f, int width) {
    return IsRgb(f) ? ((long(width) * f.bitCount / 8) + 3) & ~3L : long(width) * (f.bitCount == 16 ? 2 : 1);
}
// The planes of a picture laid out as the format says (RGB rows bottom-up when asked, as a DIB).
void LayoutPlanes(const VideoOutputFormat& f, int width, int height, bool bottomUp, BYTE* data, uint8_t* planes[4],
                  int strides[4]) {
    for (int i = 0; i < 4; ++i) {
        planes[i] = nullptr;
        strides[i] = 0;
    }
    if (IsRgb(f)) {
        long row = RowBytes(f, width);
        // Bottom-up starts at the last row in memory and steps back: a 4x3 RGB24 picture has rows
        // of 12 bytes, so the plane starts at data + 24 with stride -12.
        planes[0] = bottomUp ? data + row * (height - 1) : data;
        strides[0] = bottomUp ? -int(row) : int(row);
    } else if (f.bitCount == 12) {
        // Chroma halves round up so odd sizes keep their last column and row. At 5x3 the luma
        // takes 15 bytes and each chroma plane 3x2 = 6, so they start at 15 and 21 and end at 27,
        // the figure ImageBytes gives.
        int cw = (width + 1) / 2, ch = (height + 1) / 2;
        uint8_t* first = data + long(width) * height;
        uint8_t* second = first + long(cw) * ch;
        bool yv12 = *f.subtype == MEDIASUBTYPE_YV12; // V before U
        planes[0] = data;
        planes[1] = yv12 ? second : first;
        planes[2] = yv12 ? first : second;
        strides[0] = width;
        strides[1] = strides[2] = cw;
    } else {
        planes[0] = data;
        strides[0] = int(RowBytes(f, width));
    }
}
} // namespace

// Must agree with LayoutPlanes, as ConvertPicture checks the buffer against this before writing.
// 320x240 at 12 bits gives 76800 + 2 * 160 * 120 = 115200. The height has to be positive.
long ImageBytes(const VideoOutputFormat& f, int width, int height) {
    if (f.bitCount == 12)
        return long(width) * height + 2L * ((width + 1) / 2) * ((height + 1) / 2);
    return RowBytes(f, width) * height;
}

// On success the caller owns pbFormat, which comes from the COM task allocator. On failure
// cbFormat is still 0 and pbFormat null.
bool MakeVideoType(const VideoOutputFormat& format, int width, int height, REFERENCE_TIME frameLength,
                   AM_MEDIA_TYPE* mt) {
    *mt = AM_MEDIA_TYPE{};
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = *format.subtype;
    mt->formattype = FORMAT_VideoInfo;
    mt->bFixedSizeSamples = TRUE;
    mt->lSampleSize = ULONG(ImageBytes(format, width, height));
    mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!mt->pbFormat)
        return false;
    mt->cbFormat = sizeof(VIDEOINFOHEADER);
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = frameLength;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = format.bitCount;
    vih.bmiHeader.biCompression = format.compression;
    vih.bmiHeader.biSizeImage = mt->lSampleSize;
    std::memcpy(mt->pbFormat, &vih, sizeof vih);
    return true;
}

bool ConvertPicture(PictureScaler& scaler, const PictureScaler::Picture& picture, const VideoOutputFormat& format,
                    BYTE* dest, long destSize) {
    if (destSize < ImageBytes(format, picture.width, picture.height))
        return false;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    LayoutPlanes(format, picture.width, picture.height, true, dest, planes, strides);
    return scaler.Scale(picture, {planes, strides, format.pixelFormat, picture.width, picture.height});
}

bool PlanesOf(const AM_MEDIA_TYPE& mt, const BYTE* data, const uint8_t* planes[4], int strides[4], int* format) {
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
    return bih && PlanesOf(mt.subtype, *bih, data, planes, strides, format);
}

bool PlanesOf(const GUID& subtype, const BITMAPINFOHEADER& bih, const BYTE* data, const uint8_t* planes[4],
              int strides[4], int* format) {
    const VideoOutputFormat* f = VideoOutputFormatOf(subtype);
    if (!f)
        return false;
    *format = f->pixelFormat;
    uint8_t* writable[4] = {};
    // A positive biHeight means bottom-up RGB rows, a negative one top-down. The cast only serves
    // to share LayoutPlanes; nothing is written through it here.
    LayoutPlanes(*f, bih.biWidth, std::abs(bih.biHeight), bih.biHeight > 0, const_cast<BYTE*>(data), writable, strides);
    std::copy(writable, writable + 4, planes);
    return true;
}

CVideoDecoder::CVideoDecoder() : CDecoder(CLSID_VideoDecoder, true) {}

HRESULT CVideoDecoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(m_input.CurrentMediaType());
    if (position < 0 || position >= 7 || !bih)
        return VFW_S_NO_MORE_ITEMS;
    return MakeVideoType(kVideoOutputFormats[position], bih->biWidth, std::abs(bih->biHeight),
                         FrameDurationOf(m_input.CurrentMediaType()), pmt)
               ? S_OK
               : E_OUTOFMEMORY;
}

HRESULT CVideoDecoder::CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) {
    const BITMAPINFOHEADER* in = BitmapHeaderOf(*mtIn);
    const BITMAPINFOHEADER* out = mtOut ? BitmapHeaderOf(*mtOut) : nullptr;
    if (!in || !out || mtOut->majortype != MEDIATYPE_Video || mtOut->formattype != FORMAT_VideoInfo ||
        !VideoOutputFormatOf(mtOut->subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // No scaling or flipping: the sizes must match, with the sign of the input height ignored, and
    // the output height must be positive because ConvertPicture lays RGB out bottom-up.
    return out->biWidth == in->biWidth && std::abs(out->biHeight) == std::abs(in->biHeight) && out->biHeight > 0
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoDecoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    const AM_MEDIA_TYPE& mt = m_output.CurrentMediaType();
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
    const VideoOutputFormat* f = VideoOutputFormatOf(mt.subtype);
    if (!bih || !f)
        return VFW_E_TYPE_NOT_ACCEPTED;
    ALLOCATOR_PROPERTIES want{std::max(4L, props->cBuffers), ImageBytes(*f, bih->biWidth, bih->biHeight),
                              std::max(1L, props->cbAlign), 0},
        actual{};
    HRESULT hr = alloc->SetProperties(&want, &actual);
    return FAILED(hr) ? hr : actual.cbBuffer >= want.cbBuffer ? S_OK : E_FAIL;
}

REFERENCE_TIME CVideoDecoder::FrameLength(const AVFrame*) const {
    return FrameDurationOf(m_input.CurrentMediaType());
}

HRESULT CVideoDecoder::DeliverFrame(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
    const AM_MEDIA_TYPE& mt = m_output.CurrentMediaType();
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
    const VideoOutputFormat* f = VideoOutputFormatOf(mt.subtype);
    if (!bih || !f || frame->width != bih->biWidth || frame->height != bih->biHeight)
        return S_OK; // a picture of another size than the stream announced is not shown
    IMediaSample* out = nullptr;
    HRESULT hr = m_output.GetDeliveryBuffer(&out);
    if (FAILED(hr))
        return hr;
    // A pin that reads the decoded frame itself gets it by reference, uncopied (and the sample's own
    // buffer is never made).
    BYTE* dest = nullptr;
    if (DeliversToFrameTaker(m_output)
            ? AttachFrame(out, frame)
            : SUCCEEDED(out->GetPointer(&dest)) && ConvertPicture(m_scaler,
                                                                  {frame->data, frame->linesize, frame->format,
                                                                   frame->width, frame->height, IsFullRange(frame)},
                                                                  *f, dest, out->GetSize())) {
        out->SetActualDataLength(long(mt.lSampleSize));
        hr = DeliverSample(out, start, end);
    }
    // Reached after a failed conversion too: hr is then still the success of GetDeliveryBuffer, so
    // that picture is dropped and decoding goes on.
    out->Release();
    return hr;
}

// ---- audio

CAudioDecoder::CAudioDecoder() : CDecoder(CLSID_AudioDecoder, false) {}

// More than two channels are mixed down to stereo and mono stays mono: 6 gives 2, 1 gives 1.
// Negotiation, buffer sizing and DeliverFrame all ask here, so they agree.
int CAudioDecoder::OutputChannels() const {
    const WAVEFORMATEX* in = WaveFormatOf(m_input.CurrentMediaType());
    return in ? std::min<int>(in->nChannels, 2) : 2;
}

int CAudioDecoder::OutputRate() const {
    const WAVEFORMATEX* in = WaveFormatOf(m_input.CurrentMediaType());
    return in ? int(in->nSamplesPerSec) : 48000;
}

HRESULT CAudioDecoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    if (position != 0 || !m_input.IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Audio;
    pmt->subtype = MEDIASUBTYPE_PCM;
    pmt->formattype = FORMAT_WaveFormatEx;
    pmt->bFixedSizeSamples = TRUE;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = WORD(OutputChannels());
    wfx.nSamplesPerSec = DWORD(OutputRate());
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = WORD(wfx.nChannels * 2);
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
    pmt->lSampleSize = wfx.nBlockAlign;
    pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof wfx));
    if (!pmt->pbFormat)
        return E_OUTOFMEMORY;
    pmt->cbFormat = sizeof wfx;
    std::memcpy(pmt->pbFormat, &wfx, sizeof wfx);
    return S_OK;
}

HRESULT CAudioDecoder::CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* mtOut) {
    const WAVEFORMATEX* out = mtOut ? WaveFormatOf(*mtOut) : nullptr;
    if (!out || mtOut->majortype != MEDIATYPE_Audio || mtOut->subtype != MEDIASUBTYPE_PCM)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Must equal what GetMediaType offers, since DeliverFrame converts to OutputChannels and
    // OutputRate without looking at the connected output type.
    return out->wBitsPerSample == 16 && out->nChannels == OutputChannels() && out->nSamplesPerSec == DWORD(OutputRate())
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAudioDecoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    // One decoded frame per sample: a second of audio holds the longest any codec gives.
    ALLOCATOR_PROPERTIES want{std::max(8L, props->cBuffers), long(OutputRate()) * OutputChannels() * 2,
                              std::max(1L, props->cbAlign), 0},
        actual{};
    return alloc->SetProperties(&want, &actual);
}

REFERENCE_TIME CAudioDecoder::FrameLength(const AVFrame* frame) const {
    // 1024 samples at 48000 Hz last 213333 units of 100 ns. av_rescale avoids overflow in the
    // product; a frame without a rate gives 0.
    return frame->sample_rate > 0 ? av_rescale(frame->nb_samples, 10000000, frame->sample_rate) : 0;
}

HRESULT CAudioDecoder::DeliverFrame(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
    int channels = OutputChannels(), rate = OutputRate();
    // Prepared before a buffer is fetched, so a frame that cannot be converted is skipped without
    // taking one.
    if (!m_resampler.Prepare(frame, channels, rate))
        return S_OK;
    IMediaSample* out = nullptr;
    HRESULT hr = m_output.GetDeliveryBuffer(&out);
    if (FAILED(hr))
        return hr;
    BYTE* dest = nullptr;
    out->GetPointer(&dest);
    // Counted in samples per channel: 192000 bytes of stereo hold 48000.
    int capacity = int(out->GetSize() / (channels * 2));
    int made = m_resampler.Convert(&dest, capacity, frame->extended_data, frame->nb_samples);
    if (made > 0) {
        out->SetActualDataLength(long(made) * channels * 2);
        hr = DeliverSample(out, start, end);
    }
    out->Release();
    return hr;
}

IUnknown* CreateVideoDecoder() {
    return static_cast<IBaseFilter*>(new CVideoDecoder);
}

IUnknown* CreateAudioDecoder() {
    return static_cast<IBaseFilter*>(new CAudioDecoder);
}

} // namespace tlx::dshow
