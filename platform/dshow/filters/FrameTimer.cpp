/*
 * Gives decoded frames their start and end and passes them to the callback. Place queues frames
 * while no time is known; once one is, queued and new frames alike go through DeliverAtNext, which
 * moves m_next on to each frame's end. Finish empties the queue and may repeat the last picture.
 */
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
    av_frame_free(&m_last);
    m_lastGap = 0;
    m_fallback = fallback;
    m_next = 0;
    m_timed = false;
}

HRESULT FrameTimer::Place(AVFrame* frame, int64_t time, REFERENCE_TIME length) {
    if (time != AV_NOPTS_VALUE) {
        // Two waiting frames of 400000 before one timed 1000000 start at 200000 and 600000, so the
        // second ends where the timed one begins.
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
    // The queue is emptied even after a failed delivery, because each entry owns a clone that must
    // be freed.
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
    // With starts 0 and 800000 and a length of 400000, the last picture is repeated from 1200000
    // to 1600000.
    if (hr == S_OK && m_last && IsGap(m_lastStart + m_lastGap))
        hr = Hand(m_last, m_lastEnd, m_lastStart + m_lastGap);
    av_frame_free(&m_last);
    return hr;
}

HRESULT FrameTimer::DeliverAtNext(AVFrame* frame, REFERENCE_TIME length) {
    REFERENCE_TIME start = m_next, end = start + std::max<REFERENCE_TIME>(1, length);
    m_next = end;
    if (!m_fillGaps)
        return Hand(frame, start, end);
    if (m_last) {
        if (IsGap(start))
            if (HRESULT hr = Hand(m_last, m_lastEnd, start); hr != S_OK)
                return hr;
        if (start > m_lastStart)
            m_lastGap = start - m_lastStart;
    }
    // The old picture is released only after the gap before the new one has been filled with it.
    av_frame_free(&m_last);
    m_last = av_frame_clone(frame);
    if (!m_last)
        return E_OUTOFMEMORY;
    m_lastStart = start;
    m_lastEnd = end;
    return Hand(frame, start, end);
}

bool FrameTimer::IsGap(REFERENCE_TIME next) const {
    // After a frame of 400000, a hole of 200000 counts as a gap and one of 199999 does not.
    return next - m_lastEnd >= std::max<REFERENCE_TIME>(1, (m_lastEnd - m_lastStart) / 2);
}

HRESULT FrameTimer::Hand(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
    return end > 0 ? m_deliver(frame, start, end) : S_OK;
}

} // namespace tlx::dshow
