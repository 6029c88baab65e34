#include "maker/filters/Mpeg2Decoder.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/filters/FrameTimer.h"
#include "maker/filters/MakerGuids.h"
#include "maker/filters/RawVideoFormat.h"

#include <cstdlib>
#include <cstring>
#include <deque>

namespace maker::filters {

bool MpegVideoSize(const AM_MEDIA_TYPE& mt, int* width, int* height, REFERENCE_TIME* frameTime) {
    const BITMAPINFOHEADER* bmi = nullptr;
    REFERENCE_TIME t = 0;
    if ((mt.formattype == FORMAT_MPEG2_VIDEO || mt.formattype == FORMAT_VideoInfo2) &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER2) && mt.pbFormat) {
        auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        bmi = &vih->bmiHeader;
        t = vih->AvgTimePerFrame;
    } else if ((mt.formattype == FORMAT_MPEGVideo || mt.formattype == FORMAT_VideoInfo) &&
               mt.cbFormat >= sizeof(VIDEOINFOHEADER) && mt.pbFormat) {
        auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        bmi = &vih->bmiHeader;
        t = vih->AvgTimePerFrame;
    }
    if (!bmi || bmi->biWidth <= 0 || bmi->biWidth > 4096 || std::abs(bmi->biHeight) == 0 ||
        std::abs(bmi->biHeight) > 4096 || bmi->biWidth % 2 || bmi->biHeight % 2)
        return false;
    *width = bmi->biWidth;
    *height = std::abs(bmi->biHeight);
    *frameTime = t > 0 ? t : 400000;
    return true;
}

// One run of the codec: the stream bytes go through the parser, which cuts them into pictures;
// each picture takes the time of the sample its first byte came in (only the first picture that
// starts in a sample does, as with the packets of a program stream). The codec hands the pictures
// back in showing order, each with its own time, and the frame timer times those without one.
struct Mpeg2Decoder::Codec final : CoderRun {
    tlx::dshow::MediaDecoder decoder;
    tlx::dshow::FramePtr frame = tlx::dshow::NewFrame();
    tlx::dshow::PacketPtr packet = tlx::dshow::NewPacket();
    tlx::dshow::PictureScaler scaler;
    RawVideoFormat out;
    REFERENCE_TIME frameTime = 400000;
    tlx::dshow::FrameTimer timer{
        [this](AVFrame* f, REFERENCE_TIME start, REFERENCE_TIME end) { return Deliver(f, start, end); }};
    struct Stamp {
        int64_t from, to; // the sample's bytes in the stream
        REFERENCE_TIME time;
    };
    std::deque<Stamp> stamps; // the timed samples not yet passed by the parser
    int64_t fed = 0, cut = 0; // bytes given to the parser, bytes it has cut into pictures
    tlx::dshow::CBaseOutputPin* pin = nullptr;

    HRESULT Open() {
        if (!frame || !packet)
            return E_OUTOFMEMORY;
        return decoder.OpenWithParser(AV_CODEC_ID_MPEG2VIDEO) ? S_OK : E_FAIL;
    }

    // Parses a run of stream bytes (none: the end) that came with the time `pts` (or
    // AV_NOPTS_VALUE) and delivers every decoded picture.
    HRESULT Feed(const uint8_t* data, int size, int64_t pts) {
        const bool last = size == 0;
        if (pts != AV_NOPTS_VALUE && size > 0)
            stamps.push_back({fed, fed + size, pts});
        fed += size;
        AVCodecContext* ctx = decoder.Context();
        do {
            int used = av_parser_parse2(decoder.Parser(), ctx, &packet->data, &packet->size, data, size, AV_NOPTS_VALUE,
                                        AV_NOPTS_VALUE, 0);
            if (used < 0)
                return E_FAIL;
            data += used;
            size -= used;
            if (packet->size <= 0)
                continue;
            packet->pts = TimeOfPictureAt(cut);
            packet->dts = AV_NOPTS_VALUE;
            cut += packet->size;
            if (ctx->width == 0)
                continue; // a picture before the first sequence header (after a seek)
            if (HRESULT hr = Decode(packet.get()); hr != S_OK)
                return hr;
        } while (size > 0);
        if (last) {
            if (HRESULT hr = Decode(nullptr); hr != S_OK)
                return hr;
            return timer.Finish();
        }
        return S_OK;
    }

    // The time of the picture whose first byte is at `offset` of the stream: that of the sample it
    // starts in, which no picture before it took.
    int64_t TimeOfPictureAt(int64_t offset) {
        while (!stamps.empty() && stamps.front().to <= offset)
            stamps.pop_front();
        if (stamps.empty() || stamps.front().from > offset)
            return AV_NOPTS_VALUE;
        int64_t time = stamps.front().time;
        stamps.pop_front();
        return time;
    }

    // Decodes a picture (none: the end) and times every picture the codec finishes.
    HRESULT Decode(const AVPacket* picture) {
        return decoder.Decode(picture, frame.get(), [this](AVFrame* f) {
            return timer.Place(f, f->pts, frameTime + frameTime * f->repeat_pict / 2);
        });
    }

    HRESULT Deliver(const AVFrame* f, REFERENCE_TIME start, REFERENCE_TIME end) {
        IMediaSample* sample = nullptr;
        HRESULT hr = pin->GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* dest = nullptr;
        sample->GetPointer(&dest);
        uint8_t* planes[4];
        int strides[4];
        FramePlanes(out, dest, planes, strides);
        if (!scaler.Scale(f, {planes, strides, AV_PIX_FMT_YUV420P, out.width, out.height})) {
            sample->Release();
            return E_FAIL;
        }
        sample->SetActualDataLength(FrameBytes(out));
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        hr = pin->Deliver(sample);
        sample->Release();
        return hr;
    }

    HRESULT Finish(tlx::dshow::CBaseOutputPin&) override { return Feed(nullptr, 0, AV_NOPTS_VALUE); }
};

IUnknown* CreateMpeg2Decoder() {
    return static_cast<IBaseFilter*>(new Mpeg2Decoder());
}

Mpeg2Decoder::Mpeg2Decoder() : CoderFilter(CLSID_MakerMpeg2Decoder) {}

HRESULT Mpeg2Decoder::CheckInputType(const AM_MEDIA_TYPE* mt) {
    int w, h;
    REFERENCE_TIME t;
    return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_MPEG2_VIDEO && MpegVideoSize(*mt, &w, &h, &t)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT Mpeg2Decoder::CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* mt) {
    RawVideoFormat f;
    int w, h;
    REFERENCE_TIME t;
    if (!ParseRawVideo(*mt, &f) || f.pixfmt != AV_PIX_FMT_YUV420P || !MpegVideoSize(*in, &w, &h, &t) || f.width != w ||
        f.height != h)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT Mpeg2Decoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    int w, h;
    REFERENCE_TIME t;
    if (position < 0 || position > 1 || !MpegVideoSize(m_input.CurrentMediaType(), &w, &h, &t))
        return S_FALSE;
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Video;
    pmt->subtype = position == 0 ? MEDIASUBTYPE_YV12 : MEDIASUBTYPE_I420;
    pmt->formattype = FORMAT_VideoInfo;
    pmt->bFixedSizeSamples = TRUE;
    pmt->lSampleSize = ULONG(w * h * 3 / 2);
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = t;
    vih.rcSource = vih.rcTarget = RECT{0, 0, w, h};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = w;
    vih.bmiHeader.biHeight = h;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 12;
    vih.bmiHeader.biCompression = position == 0 ? 0x32315659 : 0x30323449;
    vih.bmiHeader.biSizeImage = pmt->lSampleSize;
    pmt->cbFormat = sizeof vih;
    pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof vih));
    if (!pmt->pbFormat)
        return E_OUTOFMEMORY;
    std::memcpy(pmt->pbFormat, &vih, sizeof vih);
    return S_OK;
}

HRESULT Mpeg2Decoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES want{3, long(m_output.CurrentMediaType().lSampleSize), 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

void Mpeg2Decoder::OnFlush() {
    m_flushed = true; // the streaming thread may be delivering: the run is dropped by the next sample
}

HRESULT Mpeg2Decoder::Receive(IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_coderLock);
    if (m_flushed.exchange(false))
        m_run.reset(); // after a seek the pictures start again from a key picture, timed anew
    REFERENCE_TIME start = 0, end = 0;
    const bool hasTime = SUCCEEDED(sample->GetTime(&start, &end));
    if (!m_run) {
        auto codec = std::make_unique<Codec>();
        if (HRESULT hr = codec->Open(); FAILED(hr))
            return hr;
        if (!ParseRawVideo(m_output.CurrentMediaType(), &codec->out))
            return VFW_E_NOT_CONNECTED;
        int w, h;
        MpegVideoSize(m_input.CurrentMediaType(), &w, &h, &codec->frameTime);
        codec->timer.Reset(hasTime ? start : 0);
        codec->pin = &m_output;
        m_run = std::move(codec);
    }
    auto& c = static_cast<Codec&>(*m_run);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int size = int(sample->GetActualDataLength());
    return size > 0 ? c.Feed(data, size, hasTime ? start : AV_NOPTS_VALUE) : S_OK;
}

} // namespace maker::filters
