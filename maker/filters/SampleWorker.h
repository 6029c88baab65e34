// Work on a stream's samples on a thread of its own: the streaming thread queues each sample (held
// by a reference) and goes back to its producer while the thread works on the ones before, so a
// decoder and an encoder each keep a core busy. The queue is short and bounded: a full one holds
// the streaming thread back. The first answer of the work other than S_OK ends the work; queued
// samples are then dropped and every later Queue gives that answer.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace maker::filters {

class SampleWorker {
public:
    using Work = std::function<HRESULT(IMediaSample*)>;
    // One sample waiting beside the one in work keeps both threads busy: each more held a decoded
    // picture more in memory, whose pages are new to a short conversion (1.5 ms a DVD picture here),
    // and made no conversion quicker, from an SD clip to 1080p and noisy sources.
    explicit SampleWorker(Work work, size_t capacity = 1);
    // Drops what is queued and ends the thread once the sample in work is done.
    ~SampleWorker();
    SampleWorker(const SampleWorker&) = delete;
    SampleWorker& operator=(const SampleWorker&) = delete;

    // Queues the sample, waiting while the queue is full; the work's answer that ended it, else S_OK.
    HRESULT Queue(IMediaSample* sample);
    // Waits until every queued sample is worked on; the work's answer that ended it, else S_OK.
    HRESULT Wait();

private:
    void Run();
    void DropQueued();

    Work m_work;
    size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<IMediaSample*> m_queue; // one reference each
    bool m_busy = false;               // the thread works on a sample taken off the queue
    bool m_ending = false;
    HRESULT m_result = S_OK;
    std::thread m_thread;
};

} // namespace maker::filters
