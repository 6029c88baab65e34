/*
 * Routes DirectShow calls between the two pins and the filter that contains them. The pins keep
 * only a back pointer: questions about types, samples and the end of stream go to the filter's
 * virtual methods, flushes and segments straight to the other pin. A sample passes the input pin's
 * checks, then the filter's Receive, which transforms it and delivers it through the output pin.
 * The output side has no type to negotiate until the input is connected.
 */
#include "platform/dshow/Transform.h"

#include "platform/dshow/SamplePacket.h"

namespace tlx::dshow {

CTransformInputPin::CTransformInputPin(CTransformFilter* filter)
    : CBaseInputPin(filter, u"XForm In"), m_transform(filter) {}

HRESULT CTransformInputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return m_transform->CheckInputType(pmt);
}

HRESULT CTransformInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE is a success code too, yet it stops the sample here: only S_OK goes on.
    if (hr != S_OK)
        return hr;
    REFERENCE_TIME start = 0, end = 0;
    // Times count from the segment start: a sample from -400000 to 0 is dropped, one from -200000
    // to 200000 is kept. A sample without a time is passed on.
    if (m_transform->DropsSamplesBeforeSegment() && SUCCEEDED(pSample->GetTime(&start, &end)) && end <= 0)
        return S_OK; // ends before the segment start: dropped
    return m_transform->Receive(pSample);
}

HRESULT CTransformInputPin::EndOfStream() {
    if (IsFlushing())
        return S_FALSE;
    return m_transform->EndOfStream();
}

HRESULT CTransformInputPin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    m_transform->OnFlush();
    return m_transform->Output().DeliverBeginFlush();
}

HRESULT CTransformInputPin::EndFlush() {
    // Reverse order of BeginFlush: downstream ends its flush before this pin does.
    HRESULT hr = m_transform->Output().DeliverEndFlush();
    CBaseInputPin::EndFlush();
    return hr;
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_transform->Output().DeliverNewSegment(tStart, tStop, dRate);
}

bool CTransformInputPin::TakesAttachedFrames() const {
    return m_transform->TakesAttachedFrames();
}

bool CTransformInputPin::TakesAttachedPackets() const {
    return m_transform->TakesAttachedPackets();
}

SIZE CTransformInputPin::ScaledPictureSize() const {
    return m_transform->ScaledPictureSize();
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter)
    : CBaseOutputPin(filter, u"XForm Out"), m_transform(filter) {}

HRESULT CTransformOutputPin::QueryInterface(REFIID riid, void** ppv) {
    HRESULT hr = CBaseOutputPin::QueryInterface(riid, ppv);
    // The filter is asked only when the base does not know the interface; other errors are
    // returned unchanged.
    return hr == E_NOINTERFACE ? m_transform->QueryOutputInterface(riid, ppv) : hr;
}

HRESULT CTransformOutputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    if (!m_transform->Input().IsConnected())
        return VFW_E_NOT_CONNECTED;
    return m_transform->CheckTransform(&m_transform->Input().CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    if (!m_transform->Input().IsConnected())
        return S_FALSE;
    return m_transform->GetMediaType(position, pmt);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    return m_transform->DecideBufferSize(alloc, props);
}

CTransformFilter::CTransformFilter(const CLSID& clsid) : CBaseFilter(clsid), m_input(this), m_output(this) {}

CBasePin* CTransformFilter::GetPin(int n) {
    return n == 0 ? static_cast<CBasePin*>(&m_input) : n == 1 ? static_cast<CBasePin*>(&m_output) : nullptr;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
    IMediaSample* out = nullptr;
    HRESULT hr = m_output.GetDeliveryBuffer(&out);
    if (FAILED(hr))
        return hr;
    REFERENCE_TIME start = 0, end = 0;
    if (SUCCEEDED(sample->GetTime(&start, &end)))
        out->SetTime(&start, &end);
    // The sample answers no with S_FALSE, which SUCCEEDED would take for yes, hence the comparison
    // with S_OK.
    out->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    out->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    hr = Transform(sample, out);
    if (hr == S_OK)
        hr = m_output.Deliver(out);
    else if (hr == S_FALSE)
        hr = S_OK; // the transform chose to drop it
    // Gives back the reference from GetDeliveryBuffer, whether the sample was delivered, dropped
    // or failed.
    out->Release();
    return hr;
}

HRESULT CTransInPlaceFilter::CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) {
    return SameMediaType(*mtIn, *mtOut) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTransInPlaceFilter::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    if (position != 0)
        return S_FALSE;
    // The single type offered is a copy of the input's; the output pin has already checked that
    // the input is connected.
    return CopyMediaType(pmt, &m_input.CurrentMediaType());
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    // The output allocator is unused: samples pass through; one small buffer satisfies Commit.
    ALLOCATOR_PROPERTIES want{1, 1, 1, 0}, actual{};
    (void)props;
    return alloc->SetProperties(&want, &actual);
}

bool CTransInPlaceFilter::TakesAttachedPackets() const {
    return DeliversToPacketTaker(m_output);
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
    HRESULT hr = Transform(sample);
    if (hr == S_FALSE)
        return S_OK;
    // The same sample goes downstream, so no reference is taken or released here.
    return FAILED(hr) ? hr : m_output.Deliver(sample);
}

} // namespace tlx::dshow
