/*
 * Holds each incoming sample on the upstream streaming thread until its time comes, then hands it
 * to the derived class. The input pin forwards type checks, samples, end of stream and flushes to
 * the renderer, while Stop, Pause and Run change the state the waiting thread looks at. The two
 * sides meet under m_streamLock, and m_wake announces the changes. Pause and Run take the filter's
 * m_lock before m_streamLock, an order that new code has to keep.
 */
#include "platform/dshow/Renderer.h"

#include <chrono>

namespace tlx::dshow {

namespace {
// Waits are cut into slices so that a missed wake-up costs at most one slice.
constexpr auto kSlice = std::chrono::milliseconds(50);
} // namespace

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, const std::u16string& name)
    : CBaseInputPin(renderer, name), m_renderer(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return m_renderer->CheckMediaType(pmt);
}

HRESULT CRendererInputPin::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return m_renderer->GetMediaType(position, pmt);
}

// A result other than S_OK from the base pin, S_FALSE included, goes back upstream unchanged and
// the renderer never sees the sample.
HRESULT CRendererInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    return hr == S_OK ? m_renderer->ReceiveSample(pSample) : hr;
}

HRESULT CRendererInputPin::EndOfStream() {
    return IsFlushing() ? S_FALSE : m_renderer->ReceiveEndOfStream();
}

// The pin enters the flush before the renderer and leaves it after, so the renderer's flags are
// reset before the pin takes samples again.
HRESULT CRendererInputPin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    m_renderer->BeginFlushing();
    return S_OK;
}

HRESULT CRendererInputPin::EndFlush() {
    m_renderer->EndFlushing();
    return CBaseInputPin::EndFlush();
}

CBaseRenderer::CBaseRenderer(const CLSID& clsid, const std::u16string& pinName)
    : CBaseFilter(clsid), m_pin(this, pinName) {}

HRESULT CBaseRenderer::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAMFilterMiscFlags)
        return GiveInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::QueryExtraInterface(riid, ppv);
}

// The caller holds m_streamLock. The flag limits completion to one event until Stop or EndFlushing
// clears it.
void CBaseRenderer::SendCompleteLocked() {
    if (m_completeSent)
        return;
    m_completeSent = true;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT CBaseRenderer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        m_state = State_Stopped; // rejects samples from here on
        if (m_held) {
            m_held->Release();
            m_held = nullptr;
        }
        m_prerolled = m_eos = m_completeSent = false;
        m_wake.notify_all();
    }
    // m_streamLock is free again here, so a thread inside ReceiveSample can take it, see
    // State_Stopped and return.
    return CBaseFilter::Stop();
}

HRESULT CBaseRenderer::Pause() {
    std::lock_guard<std::recursive_mutex> filterLock(m_lock);
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        // Coming from a stop, a connected pin leaves m_prerolled false and GetState waits for the
        // first sample; without a connection none can come, so the pause is complete at once. The
        // old state decides, so this precedes the base class call.
        if (m_state == State_Stopped)
            m_prerolled = !m_pin.IsConnected();
        else if (m_state == State_Running)
            m_prerolled = true; // pausing a running renderer completes at once
        // Paused already: still waiting for the first sample after a seek, which it is to show.
    }
    HRESULT hr = CBaseFilter::Pause();
    m_wake.notify_all();
    return hr;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME tStart) {
    std::lock_guard<std::recursive_mutex> filterLock(m_lock);
    HRESULT hr = CBaseFilter::Run(tStart);
    // An end of stream that arrived during the pause was recorded but not reported; it is reported
    // now if no sample is still held.
    std::lock_guard<std::mutex> lock(m_streamLock);
    // A renderer with nothing connected has nothing to wait for.
    if ((m_eos && !m_held) || !m_pin.IsConnected())
        SendCompleteLocked();
    m_wake.notify_all();
    return hr;
}

HRESULT CBaseRenderer::GetState(DWORD timeout, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_streamLock);
    *State = m_state;
    if (m_state != State_Paused)
        return S_OK;
    // The state test ends the wait when Stop or Run intervenes; a timeout with neither condition
    // met answers VFW_S_STATE_INTERMEDIATE.
    m_wake.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return m_prerolled || m_state != State_Paused; });
    return m_prerolled || m_state != State_Paused ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

HRESULT CBaseRenderer::ReceiveSample(IMediaSample* sample) {
    // Runs before the lock is taken, so a slow conversion does not hold up state changes or
    // flushes.
    PrepareSample(sample);
    std::unique_lock<std::mutex> lock(m_streamLock);
    if (m_eos)
        return VFW_E_SAMPLE_REJECTED_EOS;
    // Hold the sample while paused; the first one completes the pause.
    sample->AddRef();
    // m_held owns the reference just added. Whoever clears the pointer takes over its release, and
    // the loop below reads a changed pointer as a sign to leave.
    m_held = sample;
    if (m_state == State_Paused && !m_prerolled) {
        // The derived class sees the sample before a waiting GetState learns of it.
        lock.unlock();
        OnPrerolled(sample);
        lock.lock();
        m_prerolled = true;
        m_wake.notify_all();
    }
    for (;;) {
        if (m_state == State_Stopped || m_flushing || m_held != sample)
            break;
        if (m_state == State_Running) {
            REFERENCE_TIME start = 0, end = 0;
            bool timed = SUCCEEDED(sample->GetTime(&start, &end));
            REFERENCE_TIME now = 0;
            // With m_start at 10,000,000, a sample start of 5,000,000 and 1,000,000 of
            // render-ahead, the sample is due at 14,000,000 on the clock.
            REFERENCE_TIME due = m_start + start - RenderAhead();
            // A sample without times, or a clock that is absent or fails, means rendering at once
            // instead of waiting.
            if (!timed || !m_clock || FAILED(m_clock->GetTime(&now)) || now >= due)
                break;
            // Dividing by 10 turns 100-ns units into microseconds: 300,000 units early waits 30
            // ms, while 2,000,000 would be 200 ms and is cut to one 50 ms slice before the clock
            // is read again.
            auto wait = std::chrono::microseconds((due - now) / 10);
            m_wake.wait_for(lock, std::min<std::chrono::microseconds>(wait, kSlice));
            continue;
        }
        m_wake.wait_for(lock, kSlice);
    }
    // A flush or stop has already dropped the held reference; otherwise it is ours to drop.
    bool stillHeld = m_held == sample;
    bool render = stillHeld && m_state == State_Running && !m_flushing;
    if (stillHeld)
        m_held = nullptr;
    // Rendering happens without the lock so that it cannot block GetState, Stop or a flush; the
    // reference is kept until the call is over.
    lock.unlock();
    HRESULT hr = render ? DoRenderSample(sample) : S_FALSE;
    if (stillHeld)
        sample->Release();
    if (!render)
        return m_state == State_Stopped ? VFW_E_WRONG_STATE : S_FALSE;
    return hr;
}

HRESULT CBaseRenderer::ReceiveEndOfStream() {
    std::lock_guard<std::mutex> lock(m_streamLock);
    if (m_state == State_Stopped)
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    m_eos = true;
    // A stream that ends without any sample still completes a pause.
    m_prerolled = true;
    if (m_state == State_Running && !m_held)
        SendCompleteLocked();
    m_wake.notify_all();
    return S_OK;
}

void CBaseRenderer::BeginFlushing() {
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_flushing = true;
    if (m_held) {
        m_held->Release();
        m_held = nullptr;
    }
    m_wake.notify_all();
}

void CBaseRenderer::EndFlushing() {
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_flushing = false;
    m_eos = m_completeSent = false;
    if (m_state == State_Paused)
        m_prerolled = false; // a paused renderer waits for the first sample of the new segment
}

} // namespace tlx::dshow
