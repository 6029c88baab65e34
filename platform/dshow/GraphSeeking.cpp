// Seeking, forwarded to the seekable outputs upstream of each renderer.
#include "platform/dshow/FilterGraphImpl.h"

#include <algorithm>
#include <set>

namespace tlx::dshow {

// ---- seeking

// The seekable outputs upstream of each renderer, each once.
std::vector<ComPtr<IMediaSeeking>> FilterGraph::Seekers() const {
    // Walks upstream from the renderers. A branch ends at the first output that offers
    // IMediaSeeking; otherwise the walk goes on with the filter owning that output. If a decoder's
    // output can seek, the splitter feeding it isn't reached that way.
    std::vector<ComPtr<IMediaSeeking>> found;
    std::set<IBaseFilter*> visited;
    std::vector<ComPtr<IBaseFilter>> work;
    for (const Entry& e : m_filters)
        if (IsRenderer(e.filter))
            work.push_back(e.filter);
    while (!work.empty()) {
        ComPtr<IBaseFilter> f = work.back();
        work.pop_back();
        // A filter that feeds several branches is walked once, and a cycle can't keep the loop
        // going.
        if (!visited.insert(f.Get()).second)
            continue;
        for (auto& in : PinsOf(f.Get(), PINDIR_INPUT, false)) {
            IPin* up = nullptr;
            if (in->ConnectedTo(&up) != S_OK)
                continue;
            auto seek = ComPtr<IPin>(up).As<IMediaSeeking>(IID_IMediaSeeking);
            if (seek) {
                // Two outputs may hand out the same seeking object, which must not be sought
                // twice.
                if (std::none_of(found.begin(), found.end(), [&](auto& s) { return s.Get() == seek.Get(); }))
                    found.push_back(seek);
            } else {
                work.push_back(FilterOf(up));
            }
            up->Release();
        }
    }
    return found;
}

HRESULT FilterGraph::GetCapabilities(DWORD* caps) {
    if (!caps)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty()) {
        *caps = 0;
        return E_NOTIMPL;
    }
    // Starts with all bits set, so that only what every seeker can do remains: 7 and 5 give 5. A
    // seeker that leaves c at 0 clears them all.
    DWORD all = ~DWORD(0);
    for (auto& s : seekers) {
        DWORD c = 0;
        s->GetCapabilities(&c);
        all &= c;
    }
    *caps = all;
    return S_OK;
}

HRESULT FilterGraph::GetDuration(LONGLONG* pDuration) {
    if (!pDuration)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    // Streams may differ in length, and the graph lasts as long as the longest. A seeker that
    // fails is passed over.
    LONGLONG longest = 0;
    for (auto& s : seekers) {
        LONGLONG d = 0;
        if (SUCCEEDED(s->GetDuration(&d)))
            longest = std::max(longest, d);
    }
    *pDuration = longest;
    return S_OK;
}

HRESULT FilterGraph::GetStopPosition(LONGLONG* pStop) {
    if (!pStop)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    LONGLONG latest = 0;
    for (auto& s : seekers) {
        LONGLONG stop = 0;
        if (SUCCEEDED(s->GetStopPosition(&stop)))
            latest = std::max(latest, stop);
    }
    *pStop = latest;
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The position is where the last seek went plus the stream time since, held to the stop
    // position. A segment at 30000000 with 5000000 played and a stop at 32000000 gives 32000000.
    // After completion it is the stop position itself, though the clock goes on.
    LONGLONG stop = 0;
    if (FAILED(GetStopPosition(&stop)))
        return E_NOTIMPL;
    *pCurrent = m_events.Completed() ? stop : std::min(stop, m_segment + StreamTime());
    return S_OK;
}

void FilterGraph::SeekSourcesTo(REFERENCE_TIME position) {
    for (auto& s : Seekers()) {
        // Each seeker gets its own copy, as SetPositions takes a pointer.
        LONGLONG pos = position;
        s->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    // Segment and stream time change together, since their sum is the position. The -1 keeps the
    // renderer count, while completions reported before the seek are forgotten.
    m_segment = position;
    m_pausedAt = 0;
    m_events.ResetCompletion(-1);
}

HRESULT FilterGraph::SetPositions(LONGLONG* pCurrent, DWORD curFlags, LONGLONG* pStop, DWORD stopFlags) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    bool running = m_state == State_Running;
    if (running) // filters pause (not the graph's position), so the sources flush and refill
        for (IBaseFilter* f : DownstreamFirst())
            f->Pause();
    HRESULT result = S_OK;
    // Kept as the position if no seeker accepts the new one. m_state still says running during the
    // pause above, so StreamTime reads the clock here.
    LONGLONG newStart = m_segment + StreamTime();
    for (auto& s : seekers) {
        LONGLONG cur = pCurrent ? *pCurrent : 0, stop = pStop ? *pStop : 0;
        // The return flag is added whatever the caller asked for: cur comes back as an absolute
        // time even for a relative move, and m_segment needs that. With several seekers the last
        // one to succeed decides.
        HRESULT hr = s->SetPositions(pCurrent ? &cur : nullptr, curFlags | AM_SEEKING_ReturnTime,
                                     pStop ? &stop : nullptr, stopFlags);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
        if (SUCCEEDED(hr) && (curFlags & AM_SEEKING_PositioningBitsMask))
            newStart = cur;
    }
    if (curFlags & AM_SEEKING_PositioningBitsMask) {
        m_segment = newStart;
        m_pausedAt = 0;
        m_events.ResetCompletion(-1);
        // The caller's value is overwritten only if its own flags asked for it.
        if (pCurrent && (curFlags & AM_SEEKING_ReturnTime))
            *pCurrent = newStart;
    }
    if (running) {
        REFERENCE_TIME now = 0;
        m_start = m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now + 10000 : 0;
        for (IBaseFilter* f : DownstreamFirst())
            f->Run(m_start);
    }
    return result;
}

} // namespace tlx::dshow
