#include "platform/dshow/filters/FrameTimer.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>

namespace tlx::dshow {

FrameTimer::~FrameTimer() {
    Reset();
}

void FrameTimer::Reset(REFERENCE_TIME fallback) {
    for (Waiting& w : m_waiting)
        av_frame_free(&w.frame);
    m_waiting.clear();
    av_frame_free(&m_held);
    m_lastGap = 0;
    m_fallback = fallback;
    m_next = 0;
    m_timed = false;
}

HRESULT FrameTimer::Place(AVFrame* frame, int64_t time, REFERENCE_TIME length) {
    if (time != AV_NOPTS_VALUE) {
        REFERENCE_TIME first = time;
        for (const Waiting& w : m_waiting)
            first -= w.length;
        if (HRESULT hr = DeliverWaiting(first); hr != S_OK)
            return hr;
        m_next = time;
        m_timed = true;
    } else if (!m_timed) {
        if (m_waiting.size() < kMostWaiting) {
            AVFrame* kept = av_frame_clone(frame);
            if (!kept)
                return E_OUTOFMEMORY;
            m_waiting.push_back({kept, length});
            return S_OK;
        }
        if (HRESULT hr = DeliverWaiting(m_fallback); hr != S_OK)
            return hr;
    }
    return DeliverAtNext(frame, length);
}

HRESULT FrameTimer::DeliverWaiting(REFERENCE_TIME first) {
    if (m_waiting.empty())
        return S_OK;
    m_next = first;
    m_timed = true;
    HRESULT hr = S_OK;
    while (!m_waiting.empty()) {
        Waiting w = m_waiting.front();
        m_waiting.pop_front();
        if (hr == S_OK)
            hr = DeliverAtNext(w.frame, w.length);
        av_frame_free(&w.frame);
    }
    return hr;
}

HRESULT FrameTimer::Finish() {
    HRESULT hr = DeliverWaiting(m_fallback);
    HRESULT last = ReleaseHeld(0, true);
    return hr != S_OK ? hr : last;
}

HRESULT FrameTimer::DeliverAtNext(AVFrame* frame, REFERENCE_TIME length) {
    REFERENCE_TIME start = m_next, end = start + std::max<REFERENCE_TIME>(1, length);
    m_next = end;
    if (!m_untilNext)
        return Hand(frame, start, end);
    HRESULT hr = ReleaseHeld(start, false);
    AVFrame* kept = av_frame_clone(frame);
    if (!kept)
        return E_OUTOFMEMORY;
    m_held = kept;
    m_heldStart = start;
    m_heldLength = end - start;
    return hr;
}

HRESULT FrameTimer::ReleaseHeld(REFERENCE_TIME next, bool last) {
    if (!m_held)
        return S_OK;
    REFERENCE_TIME end = m_heldStart + std::max(m_heldLength, last ? m_lastGap : 0);
    if (!last && next > m_heldStart) {
        end = next;
        m_lastGap = next - m_heldStart;
    }
    HRESULT hr = Hand(m_held, m_heldStart, end);
    av_frame_free(&m_held);
    return hr;
}

HRESULT FrameTimer::Hand(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
    return end > 0 ? m_deliver(frame, start, end) : S_OK;
}

} // namespace tlx::dshow
