// The picture turner: each uncompressed picture turned clockwise by the set angle, as I420 of the
// turned size. Writers whose files carry no display rotation (AVI) get a phone's portrait clip
// upright through it.
#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/PictureShape.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/PictureTurn.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tlx::dshow {
namespace {

const VideoOutputFormat& TurnedFormat() {
    return *VideoOutputFormatOf(MEDIASUBTYPE_I420);
}

class CPictureTurner final : public CTransformFilter, public IPictureTurn {
public:
    CPictureTurner() : CTransformFilter(CLSID_PictureTurner) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CTransformFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CTransformFilter::AddRef(); }
    ULONG Release() override { return CTransformFilter::Release(); }

    HRESULT SetTurn(int degrees) override {
        if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
            return E_INVALIDARG;
        if (m_input.IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        m_turn = degrees;
        return S_OK;
    }

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override {
        return mtIn && mtIn->majortype == MEDIATYPE_Video && VideoOutputFormatOf(mtIn->subtype) && BitmapHeaderOf(*mtIn)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override {
        const BITMAPINFOHEADER* out = mtOut ? BitmapHeaderOf(*mtOut) : nullptr;
        const SIZE turned = TurnedSize(*mtIn);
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
        // The picture as I420 of its own size first, then each plane turned into the output.
        const long uprightBytes = ImageBytes(TurnedFormat(), width, height);
        if (long(m_upright.size()) < uprightBytes)
            m_upright.resize(size_t(uprightBytes));
        const uint8_t* planes[4];
        int strides[4], format = 0;
        if (!PlanesOf(mtIn, src, planes, strides, &format) ||
            !ConvertPicture(m_scaler, {planes, strides, format, width, height}, TurnedFormat(), m_upright.data(),
                            uprightBytes))
            return E_FAIL;
        BITMAPINFOHEADER upright = *BitmapHeaderOf(mtOut);
        upright.biWidth = width;
        upright.biHeight = height;
        const uint8_t* from[4];
        int fromStrides[4];
        const uint8_t* to[4];
        int toStrides[4];
        if (!PlanesOf(MEDIASUBTYPE_I420, upright, m_upright.data(), from, fromStrides, &format) ||
            !PlanesOf(mtOut, dest, to, toStrides, &format) || out->GetSize() < long(mtOut.lSampleSize))
            return E_FAIL;
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? (width + 1) / 2 : width, h = plane ? (height + 1) / 2 : height;
            RotatePlane(from[plane], fromStrides[plane], w, h, 1, m_turn, const_cast<uint8_t*>(to[plane]),
                        toStrides[plane]);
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
    SIZE TurnedSize(const AM_MEDIA_TYPE& mt) const {
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
        const LONG width = bih ? bih->biWidth : 0, height = bih ? std::abs(bih->biHeight) : 0;
        return m_turn == 90 || m_turn == 270 ? SIZE{height, width} : SIZE{width, height};
    }

    int m_turn = 0;
    PictureScaler m_scaler;
    std::vector<uint8_t> m_upright;
};

} // namespace

IUnknown* CreatePictureTurner() {
    return static_cast<IBaseFilter*>(new CPictureTurner);
}

} // namespace tlx::dshow
