/*
 * Lets an application look at samples as they pass through the graph, by fetching a copy or by
 * being called back. The partial type from SetMediaType limits what the input may connect with;
 * from then on each sample goes through Transform on the streaming thread. The filter's lock
 * covers the partial type and the state, while m_bufferLock covers the copy and the callback,
 * which the application may change during streaming.
 */
#include "platform/dshow/filters/SampleGrabber.h"

#include "platform/dshow/Errors.h"

#include <cstring>

namespace tlx::dshow {

CSampleGrabber::CSampleGrabber() : CTransInPlaceFilter(CLSID_SampleGrabber) {}

CSampleGrabber::~CSampleGrabber() {
    FreeMediaType(m_partial);
    if (m_callback)
        m_callback->Release();
}

HRESULT CSampleGrabber::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_ISampleGrabber)
        return GiveInterface(static_cast<ISampleGrabber*>(this), ppv);
    return CTransInPlaceFilter::QueryExtraInterface(riid, ppv);
}

HRESULT CSampleGrabber::CheckInputType(const AM_MEDIA_TYPE* mtIn) {
    if (!mtIn)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return MatchesPartial(*mtIn, m_partial) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSampleGrabber::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The shot is rearmed only when leaving the stopped state; pausing a running graph does not
    // allow a second one.
    if (m_state == State_Stopped)
        m_shotTaken = false;
    return CTransInPlaceFilter::Pause();
}

HRESULT CSampleGrabber::Transform(IMediaSample* sample) {
    if (m_oneShot && m_shotTaken)
        return S_FALSE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    long length = sample->GetActualDataLength();
    if (m_buffering) {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_buffer.assign(data, data + length);
        m_haveBuffer = true;
    }
    ISampleGrabberCB* callback = nullptr;
    long which = 0;
    {
        // The callback is copied with a reference of its own and called after the lock is
        // released. It may therefore call SetCallback or GetCurrentBuffer itself, and replacing it
        // meanwhile cannot destroy it in mid-call.
        std::lock_guard<std::mutex> lock(m_bufferLock);
        callback = m_callback;
        which = m_which;
        if (callback)
            callback->AddRef();
    }
    if (callback) {
        REFERENCE_TIME start = 0, end = 0;
        sample->GetTime(&start, &end);
        // Sample times count 100 ns units, so a start of 15000000 is passed on as 1.5 seconds.
        double when = double(start) / 1e7;
        if (which == 0)
            callback->SampleCB(when, sample);
        else
            callback->BufferCB(when, data, length);
        callback->Release();
    }
    if (m_oneShot) {
        m_shotTaken = true;
        // The sample is delivered here because the end of the stream has to follow it. S_FALSE
        // then tells the base class not to pass it on again.
        m_output.Deliver(sample);
        m_output.DeliverEndOfStream();
        return S_FALSE;
    }
    return S_OK;
}

HRESULT CSampleGrabber::SetOneShot(BOOL OneShot) {
    m_oneShot = OneShot != FALSE;
    return S_OK;
}

HRESULT CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pType) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    FreeMediaType(m_partial);
    m_partial = AM_MEDIA_TYPE{};
    if (pType) {
        // Only the three GUIDs are copied, so m_partial never owns a format block. Null leaves
        // them all zero.
        m_partial.majortype = pType->majortype;
        m_partial.subtype = pType->subtype;
        m_partial.formattype = pType->formattype;
    }
    return S_OK;
}

HRESULT CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType) {
    if (!pType)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_input.IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CopyMediaType(pType, &m_input.CurrentMediaType());
}

HRESULT CSampleGrabber::SetBufferSamples(BOOL BufferThem) {
    std::lock_guard<std::mutex> lock(m_bufferLock);
    m_buffering = BufferThem != FALSE;
    return S_OK;
}

HRESULT CSampleGrabber::GetCurrentBuffer(long* pBufferSize, long* pBuffer) {
    if (!pBufferSize)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_bufferLock);
    if (!m_buffering)
        return E_INVALIDARG;
    if (!m_haveBuffer)
        return VFW_E_WRONG_STATE;
    long size = long(m_buffer.size());
    // Callers ask twice: with no buffer to learn the size in bytes, then with one to fill. A
    // larger sample arriving in between makes the second call fail.
    if (!pBuffer) {
        *pBufferSize = size;
        return S_OK;
    }
    if (*pBufferSize < size)
        return E_OUTOFMEMORY;
    std::memcpy(pBuffer, m_buffer.data(), m_buffer.size());
    *pBufferSize = size;
    return S_OK;
}

HRESULT CSampleGrabber::GetCurrentSample(IMediaSample** ppSample) {
    if (!ppSample)
        return E_POINTER;
    *ppSample = nullptr;
    return E_NOTIMPL;
}

HRESULT CSampleGrabber::SetCallback(ISampleGrabberCB* pCallback, long WhichMethodToCallback) {
    if (WhichMethodToCallback != 0 && WhichMethodToCallback != 1)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_bufferLock);
    // The new reference is taken before the old one is dropped, so setting the same callback again
    // cannot destroy it.
    if (pCallback)
        pCallback->AddRef();
    if (m_callback)
        m_callback->Release();
    m_callback = pCallback;
    m_which = WhichMethodToCallback;
    return S_OK;
}

IUnknown* CreateSampleGrabber() {
    return static_cast<IBaseFilter*>(new CSampleGrabber);
}

} // namespace tlx::dshow
