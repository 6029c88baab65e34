/*
 * Queue and Run pass samples through a deque under one lock, and a single condition variable
 * signals room, new samples, finished work and the end. Its waiters have different conditions,
 * hence notify_all. The reference taken in Queue is given back by Run or DropQueued.
 */
#include "maker/filters/SampleWorker.h"

namespace maker::filters {

// The thread starts in this list; m_thread is declared last so that the members Run uses exist by
// then.
SampleWorker::SampleWorker(Work work, size_t capacity)
    : m_work(std::move(work)), m_capacity(capacity), m_thread(&SampleWorker::Run, this) {}

SampleWorker::~SampleWorker() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
        DropQueued();
    }
    m_changed.notify_all();
    m_thread.join();
}

void SampleWorker::DropQueued() {
    for (IMediaSample* sample : m_queue)
        sample->Release();
    m_queue.clear();
}

HRESULT SampleWorker::Queue(IMediaSample* sample) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.size() < m_capacity || m_result != S_OK; });
    if (m_result != S_OK)
        return m_result;
    sample->AddRef();
    m_queue.push_back(sample);
    m_changed.notify_all();
    return S_OK;
}

HRESULT SampleWorker::Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    // m_busy accounts for the sample that is off the queue but still in work.
    m_changed.wait(lock, [this] { return (m_queue.empty() && !m_busy) || m_result != S_OK; });
    return m_result;
}

void SampleWorker::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_ending)
            return;
        IMediaSample* sample = m_queue.front();
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        const HRESULT hr = m_work(sample);
        sample->Release();
        lock.lock();
        m_busy = false;
        // S_FALSE ends the work as well; the first such answer is kept.
        if (hr != S_OK && m_result == S_OK) {
            m_result = hr;
            DropQueued();
        }
        m_changed.notify_all();
    }
}

} // namespace maker::filters
