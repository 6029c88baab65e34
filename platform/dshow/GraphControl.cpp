// States with preroll, and the reference clock.
#include "platform/dshow/FilterGraphImpl.h"

#include "platform/com/ComApi.h"

#include <algorithm>
#include <chrono>

namespace tlx::dshow {

// ---- states

// Renderers first, then each filter once everything downstream of it: a stop reaches the
// renderers before the threads feeding them are joined.
std::vector<IBaseFilter*> FilterGraph::DownstreamFirst() const {
    std::vector<IBaseFilter*> order, left;
    for (const Entry& e : m_filters)
        left.push_back(e.filter);
    // Each sweep places the filters whose connected outputs all lead to filters placed already,
    // and one placed early in a sweep counts for the later ones. With source, decoder, renderer in
    // that order, the first sweep places the renderer, the second the decoder and the third the
    // source.
    while (!left.empty()) {
        size_t before = left.size();
        for (auto it = left.begin(); it != left.end();) {
            bool ready = true;
            for (auto& pin : PinsOf(*it, PINDIR_OUTPUT, false)) {
                IPin* peer = nullptr;
                if (pin->ConnectedTo(&peer) == S_OK) {
                    ComPtr<IBaseFilter> down = FilterOf(peer);
                    peer->Release();
                    // A filter wired to itself doesn't wait for itself, or it would never become
                    // ready.
                    if (std::find(order.begin(), order.end(), down.Get()) == order.end() && down.Get() != *it)
                        ready = false;
                }
            }
            if (ready) {
                order.push_back(*it);
                it = left.erase(it);
            } else {
                ++it;
            }
        }
        if (left.size() == before) { // a cycle: take the rest as they are
            order.insert(order.end(), left.begin(), left.end());
            break;
        }
    }
    return order;
}

// Pause calls this only when leaving the stopped state. A default clock isn't marked as chosen, so
// it is looked up again on each such start. The renderer count tells m_events how many completions
// make up one EC_COMPLETE.
void FilterGraph::PrepareToStream() {
    if (!m_clockChosen)
        SetDefaultSyncSource();
    int renderers = 0;
    for (const Entry& e : m_filters)
        if (IsRenderer(e.filter))
            ++renderers;
    m_events.ResetCompletion(renderers);
}

REFERENCE_TIME FilterGraph::StreamTime() const {
    if (m_state != State_Running)
        return m_pausedAt;
    REFERENCE_TIME now = 0;
    if (!m_clock || FAILED(m_clock->GetTime(&now)))
        return m_pausedAt;
    // A run from the beginning sets m_start 10000 units (1 ms) ahead of the clock, so the
    // difference is negative at first.
    return std::max<REFERENCE_TIME>(0, now - m_start);
}

HRESULT FilterGraph::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped)
        PrepareToStream();
    // Taken while m_state still says running; after the change StreamTime would only return the
    // old m_pausedAt.
    if (m_state == State_Running)
        m_pausedAt = StreamTime();
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Pause();
        if (FAILED(hr)) {
            for (IBaseFilter* g : DownstreamFirst())
                g->Stop();
            m_state = State_Stopped;
            return hr;
        }
    }
    m_state = State_Paused;
    for (const Entry& e : m_filters) {
        FILTER_STATE fs;
        if (e.filter->GetState(0, &fs) == VFW_S_STATE_INTERMEDIATE)
            result = S_FALSE;
    }
    return result;
}

HRESULT FilterGraph::Run() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    REFERENCE_TIME now = 0;
    // Dates the start back by the time already played, plus 1 ms for the Run calls to reach the
    // filters. Paused at 5000000 with the clock at 80000000, m_start is 75010000, and when the
    // clock shows 80010000 StreamTime is 5000000 again. Without a clock the start is 0.
    m_start = m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now - m_pausedAt + 10000 : 0;
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Run(m_start);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Running;
    return result;
}

HRESULT FilterGraph::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped)
        return S_OK;
    // Must come before the state changes: the position is worked out from m_state, m_start and the
    // completion flag, and the seek at the end resets what it rests on.
    LONGLONG position = 0;
    bool known = SUCCEEDED(GetCurrentPosition(&position));
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Stop();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Stopped;
    m_pausedAt = 0;
    // The next run goes on from where this one stopped.
    if (known)
        SeekSourcesTo(position);
    return result;
}

HRESULT FilterGraph::StopWhenReady() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    OAFilterState fs;
    // Pausing lets data reach the renderers, and the wait gives them up to 5 seconds. Stop follows
    // whether or not they were ready.
    Pause();
    GetState(5000, &fs);
    return Stop();
}

HRESULT FilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
    if (!pfs)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *pfs = m_state;
    // INFINITE (-1) still ends: a day is longer than any preroll.
    long long wait = msTimeout < 0 ? 24LL * 3600 * 1000 : msTimeout;
    // One deadline covers the whole graph. With 1000 ms, a filter that takes 700 leaves 300 for
    // the next, and once time is up the rest are asked with a wait of 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    HRESULT result = S_OK;
    for (const Entry& e : m_filters) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        FILTER_STATE fs;
        HRESULT hr = e.filter->GetState(DWORD(std::max<long long>(0, left.count())), &fs);
        if (FAILED(hr))
            return hr;
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
    }
    return result;
}

// ---- clock

HRESULT FilterGraph::SetSyncSource(IReferenceClock* pClock) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    tlx::com::ReplaceInterface(&m_clock, pClock);
    // A null clock is a choice too: PrepareToStream then leaves it alone instead of picking a
    // default.
    m_clockChosen = true;
    for (Entry& e : m_filters)
        e.filter->SetSyncSource(pClock);
    return S_OK;
}

HRESULT FilterGraph::GetSyncSource(IReferenceClock** pClock) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return tlx::com::HandOut(m_clock, pClock);
}

// A renderer's clock (the audio renderer's) first, then any filter's, else the system clock.
HRESULT FilterGraph::SetDefaultSyncSource() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComPtr<IReferenceClock> chosen;
    // Pass 0 looks at renderers only, pass 1 at every filter; both go backwards, so the filter
    // nearest the end of m_filters wins.
    for (int pass = 0; pass < 2 && !chosen; ++pass)
        for (auto it = m_filters.rbegin(); it != m_filters.rend() && !chosen; ++it)
            if (pass == 1 || IsRenderer(it->filter))
                chosen = ComPtr<IBaseFilter>(it->filter).As<IReferenceClock>(IID_IReferenceClock);
    if (!chosen) {
        IReferenceClock* system = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                       reinterpret_cast<void**>(&system))))
            chosen = ComPtr<IReferenceClock>::Adopt(system);
    }
    if (m_clock)
        m_clock->Release();
    // Detach hands over the reference that chosen held, so none is added here. If no clock was
    // found, this stores null.
    m_clock = chosen.Detach();
    for (Entry& e : m_filters)
        e.filter->SetSyncSource(m_clock);
    return S_OK;
}

} // namespace tlx::dshow
