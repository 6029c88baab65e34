// The times of decoded frames, handed over in showing order: a frame with a time of its own starts
// there; one without follows the frame before it. Frames decoded before any time is known (a key
// picture whose packet carried none, as in AVI with B-pictures) wait until a timed frame comes and
// are timed back from it; the end of the stream, or too many of them, times them from a fall-back
// start instead. Frames that end at or before the segment start (0) are dropped: after a seek they
// only fed the codec.
//
// A timer that fills gaps (pictures) lets a frame last until the next one starts, as a player
// shows it: when a frame starts after the one before has ended, that one is handed on once more
// for the gap, so a source of variable frame rate fills a constant-rate output without holes (a gap
// of less than half a frame is the times' rounding, not a missing picture). The last frame lasts
// its own length or, when longer, the time between the two frames before it.
// Frames go on as soon as they are timed: filling adds no delay.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <deque>
#include <functional>

struct AVFrame;

namespace tlx::dshow {

class FrameTimer {
public:
    using Deliver = std::function<HRESULT(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end)>;

    explicit FrameTimer(Deliver deliver, bool fillGaps = false) : m_deliver(std::move(deliver)), m_fillGaps(fillGaps) {}
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Forgets the waiting frames and the times: a new run that starts at `fallback` if no frame
    // ever carries a time.
    void Reset(REFERENCE_TIME fallback = 0);
    // A decoded frame, its own time (AV_NOPTS_VALUE when it has none) and its length.
    HRESULT Place(AVFrame* frame, int64_t time, REFERENCE_TIME length);
    // The end of the stream: the frames still waiting go from the fall-back start, then the held one.
    HRESULT Finish();

private:
    static constexpr size_t kMostWaiting = 16;
    struct Waiting {
        AVFrame* frame;
        REFERENCE_TIME length;
    };
    HRESULT DeliverWaiting(REFERENCE_TIME first);
    HRESULT DeliverAtNext(AVFrame* frame, REFERENCE_TIME length);
    HRESULT Hand(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end);
    // Whether a picture is missing between the last one's end and `next`: the time between is half
    // the last one's length or more. Less is only the times' rounding to 100 ns (a 30 fps frame
    // lasts 333333 and the next starts at 333334), which a repeated picture would turn into a frame
    // of its own, pushing every later one back.
    bool IsGap(REFERENCE_TIME next) const;

    Deliver m_deliver;
    bool m_fillGaps;
    AVFrame* m_last = nullptr; // the frame handed on last (filling gaps), with its times
    REFERENCE_TIME m_lastStart = 0, m_lastEnd = 0;
    REFERENCE_TIME m_lastGap = 0; // between the starts of the last two frames
    std::deque<Waiting> m_waiting;
    REFERENCE_TIME m_fallback = 0;
    REFERENCE_TIME m_next = 0; // where a frame without a time starts
    bool m_timed = false;      // m_next is known
};

} // namespace tlx::dshow
