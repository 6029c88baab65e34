// The times of decoded frames, handed over in showing order: a frame with a time of its own starts
// there; one without follows the frame before it. Frames decoded before any time is known (a key
// picture whose packet carried none, as in AVI with B-pictures) wait until a timed frame comes and
// are timed back from it; the end of the stream, or too many of them, times them from a fall-back
// start instead. Frames that end at or before the segment start (0) are dropped: after a seek they
// only fed the codec.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <deque>
#include <functional>

struct AVFrame;

namespace tlx::dshow {

class FrameTimer {
public:
    using Deliver = std::function<HRESULT(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end)>;

    explicit FrameTimer(Deliver deliver) : m_deliver(std::move(deliver)) {}
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Forgets the waiting frames and the times: a new run that starts at `fallback` if no frame
    // ever carries a time.
    void Reset(REFERENCE_TIME fallback = 0);
    // A decoded frame, its own time (AV_NOPTS_VALUE when it has none) and its length.
    HRESULT Place(AVFrame* frame, int64_t time, REFERENCE_TIME length);
    // The end of the stream: the frames still waiting go from the fall-back start.
    HRESULT Finish() { return DeliverWaiting(m_fallback); }

private:
    static constexpr size_t kMostWaiting = 16;
    struct Waiting {
        AVFrame* frame;
        REFERENCE_TIME length;
    };
    HRESULT DeliverWaiting(REFERENCE_TIME first);
    HRESULT DeliverAtNext(AVFrame* frame, REFERENCE_TIME length);

    Deliver m_deliver;
    std::deque<Waiting> m_waiting;
    REFERENCE_TIME m_fallback = 0;
    REFERENCE_TIME m_next = 0; // where a frame without a time starts
    bool m_timed = false;      // m_next is known
};

} // namespace tlx::dshow
