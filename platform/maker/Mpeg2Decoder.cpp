/*
 * Decodes MPEG-2 video samples into planar 4:2:0 frames as a DirectShow filter. While pins
 * connect, MpegVideoSize reads the picture size and frame time from the input format, and only
 * YV12 or I420 output of that same size is offered. The first sample of a run creates a Codec,
 * kept in m_run; Receive passes the bytes to its Feed, which parses them into packets, and the
 * decoded frames go through its own Receive and Deliver to the output pin. Output times are
 * counted from the first sample's time, not taken from later samples.
 */
#include "platform/maker/Mpeg2Decoder.h"

#include "platform/com/ComApi.h"
#include "platform/maker/AvCoder.h"
#include "platform/maker/MakerGuids.h"
#include "platform/maker/RawVideoFormat.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>

namespace tlx::maker {

// Both MPEG format blocks begin with the matching video info header, so reading that header is
// enough. The outputs are written only on success. A missing frame time becomes 400000 units of
// 100 ns, which is 40 ms or 25 frames a second.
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
    // 4:2:0 halves the colour planes both ways, so odd sizes are refused. A negative height,
    // meaning top-down rows, is accepted and returned as positive.
    if (!bmi || bmi->biWidth <= 0 || bmi->biWidth > 4096 || std::abs(bmi->biHeight) == 0 ||
        std::abs(bmi->biHeight) > 4096 || bmi->biWidth % 2 || bmi->biHeight % 2)
        return false;
    *width = bmi->biWidth;
    *height = std::abs(bmi->biHeight);
    *frameTime = t > 0 ? t : 400000;
    return true;
}

// The state of one decoding run. The filter's Receive fills in out, frameTime, base and pin after
// Open and before the first Feed.
struct Mpeg2Decoder::Codec final : CoderRun, AvCoder {
    AVCodecParserContext* parser = nullptr;
    SwsContext* sws = nullptr;
    RawVideoFormat out;
    REFERENCE_TIME frameTime = 400000, base = 0;
    int64_t frames = 0;
    // Borrowed from the filter, which owns its output pin; not released here.
    dshow::CBaseOutputPin* pin = nullptr;

    ~Codec() override {
        // Both calls accept null, so a Codec whose Open failed part way can be destroyed.
        av_parser_close(parser);
        sws_freeContext(sws);
    }

    HRESULT Open() {
        if (HRESULT hr = Alloc(avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO)); FAILED(hr))
            return hr;
        parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
        if (!parser || avcodec_open2(ctx, nullptr, nullptr) < 0)
            return E_FAIL;
        return S_OK;
    }

    // Parses a run of stream bytes (none: the end) and delivers every decoded frame.
    HRESULT Feed(const uint8_t* data, int size) {
        // Size 0 makes the parser give up the picture it still holds. The loop tests its condition
        // at the end so that this call is made once.
        const bool last = size == 0;
        do {
            int used = av_parser_parse2(parser, ctx, &packet->data, &packet->size, data, size, AV_NOPTS_VALUE,
                                        AV_NOPTS_VALUE, 0);
            if (used < 0)
                return E_FAIL;
            // Moves on before the damaged-picture test, whose continue jumps to the loop
            // condition; otherwise the same bytes would be parsed again.
            data += used;
            size -= used;
            if (packet->size > 0 && avcodec_send_packet(ctx, packet) < 0)
                continue; // a damaged picture is skipped
            // Frames are taken out after each packet so the decoder can accept the next. Anything
            // but S_OK stops the feed, including an S_FALSE from downstream.
            if (HRESULT hr = Receive(); hr != S_OK)
                return hr;
        } while (size > 0);
        if (last) {
            // A null packet starts draining, which releases the frames the decoder held back for
            // reordering.
            avcodec_send_packet(ctx, nullptr);
            return Receive();
        }
        return S_OK;
    }

    HRESULT Receive() {
        for (;;) {
            int rc = avcodec_receive_frame(ctx, frame);
            // The decoder wants more input or is fully drained; neither is an error.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return S_OK;
            if (rc < 0)
                return E_FAIL;
            HRESULT hr = Deliver();
            av_frame_unref(frame);
            if (hr != S_OK)
                return hr;
        }
    }

    HRESULT Deliver() {
        REFERENCE_TIME start = base + frames * frameTime, end = start + frameTime;
        // Counted even when the frame is dropped below, so later frames keep their times. With
        // base -800000 and frame time 400000, frames 0 and 1 end at -400000 and 0 and are dropped,
        // and frame 2 starts at 0.
        ++frames;
        if (end <= 0)
            return S_OK; // before the segment start (a seek lands on the key frame before it)
        IMediaSample* sample = nullptr;
        HRESULT hr = pin->GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* dest = nullptr;
        sample->GetPointer(&dest);
        uint8_t* planes[4];
        int strides[4];
        FramePlanes(out, dest, planes, strides);
        // The scaler is reused while the frame's size and format stay the same and rebuilt when
        // they change, so a stream that differs from the agreed size still fills the output size.
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), out.width,
                                   out.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws) {
            sample->Release();
            return E_FAIL;
        }
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
        sample->SetActualDataLength(FrameBytes(out));
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        hr = pin->Deliver(sample);
        sample->Release();
        return hr;
    }

    HRESULT Finish(dshow::CBaseOutputPin&) override { return Feed(nullptr, 0); }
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
    // The output must have exactly the size the input format states.
    if (!ParseRawVideo(*mt, &f) || f.pixfmt != AV_PIX_FMT_YUV420P || !MpegVideoSize(*in, &w, &h, &t) ||
        f.width != w || f.height != h)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT Mpeg2Decoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    int w, h;
    REFERENCE_TIME t;
    // S_FALSE tells the caller that there are no more types to list.
    if (position < 0 || position > 1 || !MpegVideoSize(m_input.CurrentMediaType(), &w, &h, &t))
        return S_FALSE;
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Video;
    pmt->subtype = position == 0 ? MEDIASUBTYPE_YV12 : MEDIASUBTYPE_I420;
    pmt->formattype = FORMAT_VideoInfo;
    pmt->bFixedSizeSamples = TRUE;
    // A full brightness plane plus two quarter-size colour planes: 720 x 576 takes 414720 x 3 / 2
    // = 622080 bytes.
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
    // Whoever frees the media type releases its format block with CoTaskMemFree, so it must come
    // from this allocator.
    pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof vih));
    if (!pmt->pbFormat)
        return E_OUTOFMEMORY;
    std::memcpy(pmt->pbFormat, &vih, sizeof vih);
    return S_OK;
}

HRESULT Mpeg2Decoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    // Three buffers of one whole frame each, with no special alignment or prefix.
    ALLOCATOR_PROPERTIES want{3, long(m_output.CurrentMediaType().lSampleSize), 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

HRESULT Mpeg2Decoder::Receive(IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_coderLock);
    // The codec moves into m_run only once it is fully set up, so a failure here leaves m_run
    // empty and the next sample tries again.
    if (!m_run) {
        auto codec = std::make_unique<Codec>();
        if (HRESULT hr = codec->Open(); FAILED(hr))
            return hr;
        if (!ParseRawVideo(m_output.CurrentMediaType(), &codec->out))
            return VFW_E_NOT_CONNECTED;
        int w, h;
        MpegVideoSize(m_input.CurrentMediaType(), &w, &h, &codec->frameTime);
        // A first sample without a time leaves base at 0.
        REFERENCE_TIME start = 0, end = 0;
        if (SUCCEEDED(sample->GetTime(&start, &end)))
            codec->base = start;
        codec->pin = &m_output;
        m_run = std::move(codec);
    }
    auto& c = static_cast<Codec&>(*m_run);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int size = int(sample->GetActualDataLength());
    // An empty sample must not reach Feed, which takes size 0 as the end of the stream.
    return size > 0 ? c.Feed(data, size) : S_OK;
}

} // namespace tlx::maker
