// An output pin fed by another thread: one demultiplexing thread fills samples for several such
// pins, each of which delivers from a bounded queue on its own thread, so a slow or paused
// stream holds back only its producer and never the other streams' delivery. Queueing waits in
// bounded slices and gives up once the pin is stopped or flushing, so Stop never hangs on a
// full queue; Inactive joins the delivery thread. A producer that found the queue full is woken
// only once a batch has drained, so a fast consumer does not cost one thread switch per sample.
#pragma once

#include "platform/dshow/BaseFilter.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace tlx::dshow {

class CQueuedOutputPin : public CBaseOutputPin {
public:
    CQueuedOutputPin(CBaseFilter* filter, const std::u16string& name, size_t capacity = 8);
    ~CQueuedOutputPin() override;

    HRESULT Active() override;
    HRESULT Inactive() override;

    // Called by the producing thread, in stream order. QueueSample takes its own reference and
    // answers S_FALSE (nothing queued) once the pin is stopping or flushing.
    HRESULT QueueSample(IMediaSample* sample);
    HRESULT QueueEndOfStream();
    HRESULT QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    // Drops what is queued and passes a flush downstream; queueing refuses until EndFlushQueue.
    void BeginFlushQueue();
    void EndFlushQueue();
    size_t Queued();

private:
    enum class Kind { Sample, EndOfStream, NewSegment };
    struct Item {
        Kind kind;
        IMediaSample* sample; // one reference when kind is Sample
        REFERENCE_TIME start, stop;
        double rate;
    };
    HRESULT Push(const Item& item);
    void DropQueued();
    void ThreadProc();

    size_t m_capacity;
    size_t m_resumeBelow; // a producer waiting on a full queue is woken once it has drained to this
    std::mutex m_lock;
    std::condition_variable m_hasItems; // the delivery thread waits here
    std::condition_variable m_hasRoom;  // producers and flushes wait here
    bool m_producerWaiting = false, m_consumerWaiting = false;
    std::deque<Item> m_queue;
    bool m_running = false; // between Active and Inactive
    bool m_flushing = false;
    bool m_delivering = false; // the thread holds an item taken off the queue
    std::thread m_thread;
};

} // namespace tlx::dshow
