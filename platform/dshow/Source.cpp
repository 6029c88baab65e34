/*
 * Streams by looping over three steps: get a buffer, have the derived class fill it, deliver it.
 * Active starts the thread, Inactive and the destructor end it, and a seek that moves the current
 * position ends it and starts another. m_stopRequested tells the thread to leave, and the start
 * position changes only after the join, so the thread can read it without a lock.
 */
#include "platform/dshow/Source.h"

namespace tlx::dshow {

CSourceStream::CSourceStream(CBaseFilter* filter, const std::u16string& name, REFERENCE_TIME duration)
    : CBaseOutputPin(filter, name), m_duration(duration), m_seekStop(duration) {}

CSourceStream::~CSourceStream() {
    StopThread();
}

HRESULT CSourceStream::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return GiveInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBasePin::QueryInterface(riid, ppv);
}

HRESULT CSourceStream::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (SUCCEEDED(hr))
        StartThread();
    return hr;
}

HRESULT CSourceStream::Inactive() {
    // Requested first, so that the thread takes a buffer wait that fails during the shutdown for a
    // stop and raises no error event.
    RequestStop();
    HRESULT hr = CBaseOutputPin::Inactive(); // wakes a thread waiting for a buffer
    StopThread();
    return hr;
}

void CSourceStream::StartThread() {
    // Assigning to a std::thread that is still joinable terminates the process. Joining first also
    // means the flag is cleared only once the old thread has seen it.
    StopThread();
    m_stopRequested = false;
    m_thread = std::thread(&CSourceStream::ThreadProc, this);
}

void CSourceStream::RequestStop() {
    m_stopRequested = true;
    m_stopRequested.notify_all(); // a FillBuffer waiting for it
}

void CSourceStream::StopThread() {
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void CSourceStream::ThreadProc() {
    OnSegmentStart(m_seekStart);
    DeliverNewSegment(m_seekStart, m_seekStop, 1.0);
    while (!m_stopRequested) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample);
        if (FAILED(hr)) {
            // A requested stop or a decommitted allocator is an ordinary way out and raises no
            // event.
            if (!m_stopRequested && hr != VFW_E_NOT_COMMITTED)
                m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
            return;
        }
        hr = FillBuffer(sample);
        if (hr == S_OK) {
            hr = Deliver(sample);
            sample->Release();
            if (hr != S_OK)
                return; // downstream stopped, flushed or refused: it reports its own errors
            continue;
        }
        sample->Release();
        // S_FALSE is the normal end of the stream. A failure raises the event and then also sends
        // end of stream, so downstream is not left waiting for more.
        if (FAILED(hr) && !m_stopRequested)
            m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
        DeliverEndOfStream();
        return;
    }
}

HRESULT CSourceStream::GetCapabilities(DWORD* caps) {
    if (!caps)
        return E_POINTER;
    *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
            AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

HRESULT CSourceStream::GetDuration(LONGLONG* d) {
    if (!d)
        return E_POINTER;
    *d = m_duration;
    return S_OK;
}

HRESULT CSourceStream::GetStopPosition(LONGLONG* s) {
    if (!s)
        return E_POINTER;
    *s = m_seekStop;
    return S_OK;
}

// Answers the start set by the last seek; it does not advance as samples are delivered.
HRESULT CSourceStream::GetCurrentPosition(LONGLONG* c) {
    if (!c)
        return E_POINTER;
    *c = m_seekStart;
    return S_OK;
}

HRESULT CSourceStream::SetPositions(LONGLONG* pCurrent, DWORD curFlags, LONGLONG* pStop, DWORD stopFlags) {
    DWORD curMode = curFlags & AM_SEEKING_PositioningBitsMask;
    DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((curMode && !pCurrent) || (stopMode && !pStop))
        return E_POINTER;
    REFERENCE_TIME start = m_seekStart, stop = m_seekStop;
    if (curMode == AM_SEEKING_AbsolutePositioning)
        start = *pCurrent;
    else if (curMode == AM_SEEKING_RelativePositioning)
        start += *pCurrent;
    if (stopMode == AM_SEEKING_AbsolutePositioning)
        stop = *pStop;
    else if (stopMode == AM_SEEKING_RelativePositioning)
        stop += *pStop;
    // With a duration of 100, a relative move of -30 from 20 gives -10, which becomes 0.
    start = std::clamp<REFERENCE_TIME>(start, 0, m_duration);
    stop = std::clamp<REFERENCE_TIME>(stop, 0, m_duration);
    // A thread that has run to its end stays joinable until joined, so a seek after the end of the
    // stream restarts delivery too.
    bool active = m_thread.joinable();
    if (active && curMode) {
        // The flush precedes the join because it frees a thread blocked in downstream delivery. It
        // ends before the restart so that the new segment's samples are accepted.
        DeliverBeginFlush();
        StopThread();
        DeliverEndFlush();
    }
    m_seekStart = start;
    m_seekStop = stop;
    if (active && curMode)
        StartThread();
    if (pCurrent && (curFlags & AM_SEEKING_ReturnTime))
        *pCurrent = start;
    if (pStop && (stopFlags & AM_SEEKING_ReturnTime))
        *pStop = stop;
    return S_OK;
}

HRESULT CSourceStream::GetPositions(LONGLONG* c, LONGLONG* s) {
    if (c)
        *c = m_seekStart;
    if (s)
        *s = m_seekStop;
    return S_OK;
}

HRESULT CSourceStream::GetAvailable(LONGLONG* e, LONGLONG* l) {
    if (e)
        *e = 0;
    if (l)
        *l = m_duration;
    return S_OK;
}

// Only normal speed is accepted, matching the fixed rate of 1.0 that ThreadProc sends with each
// segment.
HRESULT CSourceStream::SetRate(double r) {
    return r == 1.0 ? S_OK : E_INVALIDARG;
}

} // namespace tlx::dshow
