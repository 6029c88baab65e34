// The picture turner: each uncompressed picture turned clockwise by the set angle, as I420 of the
// turned size. Writers whose files carry no display rotation (AVI) get a phone's portrait clip
// upright through it.
#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/PictureShape.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/PictureTurn.h"

#include <cstdlib>

namespace tlx::dshow {
namespace {

// Dereferenced without a null check, so the format table must keep its I420 entry; every output
// type this filter offers is built from it.
const VideoOutputFormat& TurnedFormat() {
    return *VideoOutputFormatOf(MEDIASUBTYPE_I420);
}

// The angle decides the output size, so it has to be settled first: SetTurn, then the input
// connection, then the output type from GetMediaType or CheckTransform. Transform relies on the
// two connected types still agreeing with m_turn.
class CPictureTurner final : public CTransformFilter, public IPictureTurn {
public:
    CPictureTurner() : CTransformFilter(CLSID_PictureTurner) {}

    // Both bases bring in IUnknown, so these three send every caller to the filter's own identity
    // and reference count, whichever interface it holds.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CTransformFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CTransformFilter::AddRef(); }
    ULONG Release() override { return CTransformFilter::Release(); }

    HRESULT SetTurn(int degrees) override {
        // Angles are not reduced to a full turn: 450 and -90 are refused, not taken as 90 and 270.
        if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
            return E_INVALIDARG;
        if (m_input.IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        m_turn = degrees;
        return S_OK;
    }

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override {
        // The bitmap header is required here because Transform reads the picture's size from it
        // without checking again.
        return mtIn && mtIn->majortype == MEDIATYPE_Video && VideoOutputFormatOf(mtIn->subtype) && BitmapHeaderOf(*mtIn)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override {
        const BITMAPINFOHEADER* out = mtOut ? BitmapHeaderOf(*mtOut) : nullptr;
        const SIZE turned = TurnedSize(*mtIn);
        // The height is compared without its sign, which only tells the row order. A 1920x1080
        // input turned by 90 thus needs an output 1080 wide and 1920 or -1920 high.
        return out && mtOut->formattype == FORMAT_VideoInfo && mtOut->subtype == MEDIASUBTYPE_I420 &&
                       out->biWidth == turned.cx && std::abs(out->biHeight) == turned.cy
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        const AM_MEDIA_TYPE& in = m_input.CurrentMediaType();
        if (position != 0 || !BitmapHeaderOf(in))
            return VFW_S_NO_MORE_ITEMS;
        const SIZE turned = TurnedSize(in);
        return MakeVideoType(TurnedFormat(), turned.cx, turned.cy, FrameDurationOf(in), pmt) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // The size asked for is that of the negotiated output picture, the same value Transform
        // checks each sample against.
        return AskPictureBuffers(alloc, *props, long(m_output.CurrentMediaType().lSampleSize));
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        const AM_MEDIA_TYPE& mtIn = m_input.CurrentMediaType();
        const AM_MEDIA_TYPE& mtOut = m_output.CurrentMediaType();
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mtIn);
        const int width = int(bih->biWidth), height = std::abs(int(bih->biHeight));
        BYTE* src = nullptr;
        BYTE* dest = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dest);
        // The picture as I420 of its own size first, in a frame of FFmpeg's (rows aligned and padded
        // for the whole blocks libswscale writes), then each plane turned into the output.
        if (!UprightFrame(width, height))
            return E_OUTOFMEMORY;
        const uint8_t* planes[4];
        int strides[4], format = 0;
        // PlanesOf finds the planes inside the sample's own memory, so the only copy is the one
        // Scale makes while converting to I420 at an unchanged size.
        if (!PlanesOf(mtIn, src, planes, strides, &format) ||
            !m_scaler.Scale({planes, strides, format, width, height}, m_upright.get()))
            return E_FAIL;
        const uint8_t* to[4];
        int toStrides[4];
        // The sample must hold the whole turned picture before a plane is written. The planes
        // point into that sample, which is why the const can be cast away below.
        if (!PlanesOf(mtOut, dest, to, toStrides, &format) || out->GetSize() < long(mtOut.lSampleSize))
            return E_FAIL;
        for (int plane = 0; plane < 3; ++plane) {
            // Plane 0 is brightness at full size; the two colour planes are half as large, rounded
            // up so that an odd edge keeps its colour. A 5x3 picture has 3x2 colour planes. These
            // are sizes before the turn.
            const int w = plane ? (width + 1) / 2 : width, h = plane ? (height + 1) / 2 : height;
            RotatePlane(m_upright->data[plane], m_upright->linesize[plane], w, h, 1, m_turn,
                        const_cast<uint8_t*>(to[plane]), toStrides[plane]);
        }
        out->SetActualDataLength(long(mtOut.lSampleSize));
        return S_OK;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IPictureTurn)
            return tlx::com::GiveInterface(static_cast<IPictureTurn*>(this), ppv);
        return CTransformFilter::QueryExtraInterface(riid, ppv);
    }

private:
    // A quarter turn either way swaps the sides: 1920x1080 becomes 1080x1920 at 90 or 270 and
    // stays as it is at 0 or 180. A type without a bitmap header gives 0x0.
    SIZE TurnedSize(const AM_MEDIA_TYPE& mt) const {
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
        const LONG width = bih ? bih->biWidth : 0, height = bih ? std::abs(bih->biHeight) : 0;
        return m_turn == 90 || m_turn == 270 ? SIZE{height, width} : SIZE{width, height};
    }

    // Makes m_upright a 4:2:0 frame of the size unless it is one.
    bool UprightFrame(int width, int height) {
        if (m_upright && m_upright->width == width && m_upright->height == height)
            return true;
        m_upright = NewFrame();
        if (!m_upright)
            return false;
        // av_frame_get_buffer reads the format and size from the frame, so they are set before it
        // is called.
        m_upright->format = AV_PIX_FMT_YUV420P;
        m_upright->width = width;
        m_upright->height = height;
        if (av_frame_get_buffer(m_upright.get(), 0) < 0) {
            // A frame left here with the right size but no memory would pass the size test on the
            // next call and be used as if it were ready.
            m_upright.reset();
            return false;
        }
        return true;
    }

    int m_turn = 0;
    PictureScaler m_scaler;
    FramePtr m_upright; // the picture before it is turned
};

} // namespace

IUnknown* CreatePictureTurner() {
    return static_cast<IBaseFilter*>(new CPictureTurner);
}

} // namespace tlx::dshow
