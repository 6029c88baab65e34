// The colour-space converter (libswscale between the uncompressed video types) and the
// Infinite Tee (every sample of its input to each connected output).
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <cstdio>
#include <vector>

namespace tlx::dshow {
namespace {

// Changes only the pixel format: the picture size and frame duration carry over from input to
// output. The accepted subtypes on both sides are those VideoOutputFormatOf knows.
class CColourConverter final : public CTransformFilter {
public:
    CColourConverter() : CTransformFilter(CLSID_Colour) {}

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override {
        return mtIn && mtIn->majortype == MEDIATYPE_Video && VideoOutputFormatOf(mtIn->subtype) && BitmapHeaderOf(*mtIn)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override {
        // mtIn must already have passed CheckInputType, which guarantees that it has a bitmap
        // header.
        const BITMAPINFOHEADER* in = BitmapHeaderOf(*mtIn);
        const BITMAPINFOHEADER* out = mtOut ? BitmapHeaderOf(*mtOut) : nullptr;
        // The output height must be the positive form of the input's: an input of 640 by -480
        // needs an output of 640 by 480. No scaling is offered.
        return out && mtOut->formattype == FORMAT_VideoInfo && VideoOutputFormatOf(mtOut->subtype) &&
                       out->biWidth == in->biWidth && out->biHeight == std::abs(in->biHeight)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        const AM_MEDIA_TYPE& in = m_input.CurrentMediaType();
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(in);
        // Positions index kVideoOutputFormats directly, so that array's order is the order of
        // preference shown to the other pin. An input type without a bitmap header offers nothing.
        if (position < 0 || position >= int(std::size(kVideoOutputFormats)) || !bih)
            return VFW_S_NO_MORE_ITEMS;
        return MakeVideoType(kVideoOutputFormats[position], bih->biWidth, std::abs(bih->biHeight), FrameDurationOf(in),
                             pmt)
                   ? S_OK
                   : E_OUTOFMEMORY;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // The buffer size comes from the agreed output type, and Transform later reports the same
        // lSampleSize as the data length.
        return AskPictureBuffers(alloc, *props, long(m_output.CurrentMediaType().lSampleSize));
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        const AM_MEDIA_TYPE& mtIn = m_input.CurrentMediaType();
        const AM_MEDIA_TYPE& mtOut = m_output.CurrentMediaType();
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mtIn);
        BYTE* src = nullptr;
        BYTE* dest = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dest);
        const uint8_t* planes[4];
        int strides[4], format = 0;
        // PlanesOf describes the source buffer as planes, strides and a pixel format, which
        // ConvertPicture then writes out in the output's format. The result of VideoOutputFormatOf
        // is dereferenced unchecked, relying on CheckTransform having accepted that subtype. The
        // size of dest goes along as the limit for the write.
        if (!PlanesOf(mtIn, src, planes, strides, &format) ||
            !ConvertPicture(m_scaler, {planes, strides, format, int(bih->biWidth), std::abs(int(bih->biHeight))},
                            *VideoOutputFormatOf(mtOut.subtype), dest, out->GetSize()))
            return E_FAIL;
        out->SetActualDataLength(long(mtOut.lSampleSize));
        return S_OK;
    }

private:
    PictureScaler m_scaler;
};

class CInfiniteTee;

// A branch of the tee. It can connect only while the input is connected, and only with exactly the
// input's media type, since samples are handed on without conversion.
class CTeeOutputPin final : public CBaseOutputPin {
public:
    CTeeOutputPin(CBaseFilter* filter, CBasePin* input, const std::u16string& name)
        : CBaseOutputPin(filter, name), m_in(input) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return m_in->IsConnected() && pmt && SameMediaType(*pmt, m_in->CurrentMediaType()) ? S_OK
                                                                                           : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        return position == 0 && m_in->IsConnected() ? CopyMediaType(pmt, &m_in->CurrentMediaType())
                                                    : VFW_S_NO_MORE_ITEMS;
    }
    // Samples pass as they came: the allocator only has to commit.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        // One buffer of one byte is enough, because Receive delivers the input's own samples and
        // takes none from this allocator.
        ALLOCATOR_PROPERTIES want{1, 1, 1, 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }
    HRESULT CompleteConnect(IPin* pReceivePin) override;

private:
    // Not owned: it points at the tee's m_input, which belongs to the same filter as this pin.
    CBasePin* m_in;
};

class CTeeInputPin final : public CBaseInputPin {
public:
    CTeeInputPin(CInfiniteTee* tee);
    // Any media type will do, as the tee never looks inside a sample; the outputs then follow
    // whatever was agreed here.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override { return pmt ? S_OK : E_POINTER; }
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    CInfiniteTee* m_tee;
};

// Owns one input and a growing list of outputs. The outputs are held by pointer so that their
// addresses stay valid for connected peers when the vector reallocates. Pins are added but not
// removed before destruction, which keeps their numbers stable.
class CInfiniteTee final : public CBaseFilter {
public:
    CInfiniteTee() : CBaseFilter(CLSID_InfTee), m_input(this) { AddOutput(); }
    ~CInfiniteTee() override {
        for (CTeeOutputPin* p : m_outputs)
            delete p;
    }
    int GetPinCount() override { return 1 + int(m_outputs.size()); }
    CBasePin* GetPin(int n) override {
        if (n == 0)
            return &m_input;
        // Pin 0 is the input, so output n sits at index n - 1; numbers out of range give null.
        return n > 0 && size_t(n) <= m_outputs.size() ? m_outputs[size_t(n - 1)] : nullptr;
    }
    // A free output pin is always there for the next branch.
    void OnOutputConnected() {
        // A pin is added only when none is free. Connecting Output1 creates Output2; reconnecting
        // Output1 while Output2 is still free adds nothing.
        for (CTeeOutputPin* p : m_outputs)
            if (!p->IsConnected())
                return;
        AddOutput();
    }
    // Calls f on each connected output even after one fails, and returns the first failure, or
    // S_OK when there is none or nothing is connected. f must not connect an output: AddOutput
    // could reallocate the vector during the loop.
    template <typename F> HRESULT ForEachConnected(F f) {
        HRESULT result = S_OK;
        for (CTeeOutputPin* p : m_outputs)
            if (p->IsConnected()) {
                HRESULT hr = f(p);
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        return result;
    }

private:
    void AddOutput() {
        char16_t name[16];
        char text[16];
        // The number is taken before the pin is stored, so an empty list gives Output1. The text
        // is plain ASCII, which lets the loop below widen it one character at a time.
        std::snprintf(text, sizeof text, "Output%zu", m_outputs.size() + 1);
        size_t i = 0;
        for (; text[i]; ++i)
            name[i] = char16_t(text[i]);
        name[i] = 0;
        m_outputs.push_back(new CTeeOutputPin(this, &m_input, name));
    }
    CTeeInputPin m_input;
    std::vector<CTeeOutputPin*> m_outputs;
};

// Defined down here because it needs the complete CInfiniteTee. The cast holds since only
// CInfiniteTee creates these pins, passing itself as the filter. A failed connection adds no pin.
HRESULT CTeeOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr))
        static_cast<CInfiniteTee*>(m_filter)->OnOutputConnected();
    return hr;
}

CTeeInputPin::CTeeInputPin(CInfiniteTee* tee) : CBaseInputPin(tee, u"Input"), m_tee(tee) {}

HRESULT CTeeInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Anything but S_OK stops here, including the success code S_FALSE, so a sample the base pin
    // turned down reaches no branch.
    if (hr != S_OK)
        return hr;
    // One branch refusing (a stopped preview) does not hold back the others.
    m_tee->ForEachConnected([&](CTeeOutputPin* p) { return p->Deliver(pSample); });
    return S_OK;
}

HRESULT CTeeInputPin::EndOfStream() {
    return m_tee->ForEachConnected([](CTeeOutputPin* p) { return p->DeliverEndOfStream(); });
}

HRESULT CTeeInputPin::BeginFlush() {
    // The input enters the flushing state before the outputs are told, so that no new sample slips
    // in behind the flush; EndFlush goes the other way round and reopens the input last.
    CBaseInputPin::BeginFlush();
    return m_tee->ForEachConnected([](CTeeOutputPin* p) { return p->DeliverBeginFlush(); });
}

HRESULT CTeeInputPin::EndFlush() {
    HRESULT hr = m_tee->ForEachConnected([](CTeeOutputPin* p) { return p->DeliverEndFlush(); });
    CBaseInputPin::EndFlush();
    return hr;
}

HRESULT CTeeInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    // The segment is recorded on the input pin itself before it is passed to the branches.
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_tee->ForEachConnected([&](CTeeOutputPin* p) { return p->DeliverNewSegment(tStart, tStop, dRate); });
}

} // namespace

HRESULT AskPictureBuffers(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& props, long sampleSize) {
    // Asks for at least two buffers, even if downstream wanted fewer, and an alignment of at least
    // 1, since allocators reject 0. What was actually granted is not examined; only the result
    // code is returned.
    ALLOCATOR_PROPERTIES want{std::max(2L, props.cBuffers), sampleSize, std::max(1L, props.cbAlign), 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

IUnknown* CreateColourConverter() {
    return static_cast<IBaseFilter*>(new CColourConverter);
}

IUnknown* CreateInfiniteTee() {
    return static_cast<IBaseFilter*>(new CInfiniteTee);
}

} // namespace tlx::dshow
