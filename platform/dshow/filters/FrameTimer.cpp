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

HRESULT FrameTimer::DeliverAtNext(AVFrame* frame, REFERENCE_TIME length) {
    REFERENCE_TIME start = m_next, end = start + std::max<REFERENCE_TIME>(1, length);
    m_next = end;
    return end > 0 ? m_deliver(frame, start, end) : S_OK;
}

} // namespace tlx::dshow
