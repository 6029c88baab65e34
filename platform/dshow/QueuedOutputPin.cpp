/*
 * Puts a bounded queue and a worker thread between a producer and the connected pin. Samples, end
 * of stream and segments share one queue, so they arrive downstream in the order they were queued,
 * and a producer blocks while it is full. ThreadProc delivers one item at a time without holding
 * m_lock, which guards the queue and its flags. Active starts the worker and Inactive stops it;
 * between BeginFlushQueue and EndFlushQueue new items are refused with S_FALSE.
 */
#include "platform/dshow/QueuedOutputPin.h"

#include <algorithm>
#include <chrono>

namespace tlx::dshow {

namespace {
// The waits look at their conditions again after at most this long, even if no notification comes.
constexpr auto kSlice = std::chrono::milliseconds(50);
} // namespace

// A waiting producer is woken once an eighth of the queue is free, not after each item: capacity
// 16 resumes at 14, capacity 4 at 3. m_resumeBelow is computed from m_capacity, which must
// therefore be declared before it.
CQueuedOutputPin::CQueuedOutputPin(CBaseFilter* filter, const std::u16string& name, size_t capacity)
    : CBaseOutputPin(filter, name), m_capacity(capacity ? capacity : 1),
      m_resumeBelow(m_capacity - std::max<size_t>(1, m_capacity / 8)) {}

CQueuedOutputPin::~CQueuedOutputPin() {
    // Destroying a std::thread that is still joinable ends the process, so the worker is joined
    // here at the latest.
    Inactive();
}

HRESULT CQueuedOutputPin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    {
        // The flags are set before the thread starts; it would return at once if it found
        // m_running false.
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = true;
        m_flushing = false;
    }
    m_thread = std::thread(&CQueuedOutputPin::ThreadProc, this);
    return S_OK;
}

HRESULT CQueuedOutputPin::Inactive() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = false;
        m_hasItems.notify_all();
        m_hasRoom.notify_all();
    }
    HRESULT hr = CBaseOutputPin::Inactive(); // wakes a producer waiting for a buffer
    // Joined without m_lock, since the worker takes that lock after a delivery. What is left in
    // the queue is dropped afterwards, undelivered.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    DropQueued();
    return hr;
}

// The caller holds m_lock. Each queued sample carries a reference taken in Push, which is released
// here.
void CQueuedOutputPin::DropQueued() {
    for (Item& item : m_queue)
        if (item.kind == Kind::Sample)
            item.sample->Release();
    m_queue.clear();
    m_hasRoom.notify_all();
}

HRESULT CQueuedOutputPin::Push(const Item& item) {
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_running && !m_flushing && m_queue.size() >= m_capacity) {
        m_producerWaiting = true;
        m_hasRoom.wait_for(lock, kSlice);
    }
    m_producerWaiting = false;
    if (!m_running || m_flushing)
        return S_FALSE;
    m_queue.push_back(item);
    // The queue's own reference, taken before the lock is released and so before the worker can
    // see the item; the producer keeps its own.
    if (item.kind == Kind::Sample)
        item.sample->AddRef();
    if (m_consumerWaiting)
        m_hasItems.notify_one();
    return S_OK;
}

HRESULT CQueuedOutputPin::QueueSample(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    return Push({Kind::Sample, sample, 0, 0, 1.0});
}

HRESULT CQueuedOutputPin::QueueEndOfStream() {
    return Push({Kind::EndOfStream, nullptr, 0, 0, 1.0});
}

HRESULT CQueuedOutputPin::QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return Push({Kind::NewSegment, nullptr, start, stop, rate});
}

void CQueuedOutputPin::BeginFlushQueue() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the same lock as the drop, so a producer cannot refill the queue in between.
        m_flushing = true;
        DropQueued();
    }
    DeliverBeginFlush(); // releases a delivery blocked downstream
    std::unique_lock<std::mutex> lock(m_lock);
    // After this wait no old item can still reach the peer. The worker thread must not call this
    // method, as it would wait for its own delivery to end.
    while (m_delivering)
        m_hasRoom.wait_for(lock, kSlice);
}

void CQueuedOutputPin::EndFlushQueue() {
    // The peer leaves its flush before new items are let in; otherwise it could refuse the first
    // of them.
    DeliverEndFlush();
    std::lock_guard<std::mutex> lock(m_lock);
    m_flushing = false;
    m_hasRoom.notify_all();
}

size_t CQueuedOutputPin::Queued() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

void CQueuedOutputPin::ThreadProc() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            while (m_running && m_queue.empty()) {
                m_consumerWaiting = true;
                m_hasItems.wait_for(lock, kSlice);
                m_consumerWaiting = false;
            }
            if (!m_running)
                return;
            item = m_queue.front();
            m_queue.pop_front();
            // Set in the same locked step as the pop, so a flush finds the item either in the
            // queue or in hand.
            m_delivering = true;
            if (m_producerWaiting && m_queue.size() <= m_resumeBelow)
                m_hasRoom.notify_all();
        }
        switch (item.kind) {
        case Kind::Sample:
            Deliver(item.sample); // a refusal downstream is that filter's to report
            // Gives back the reference taken in Push, whatever Deliver returned.
            item.sample->Release();
            break;
        case Kind::EndOfStream:
            DeliverEndOfStream();
            break;
        case Kind::NewSegment:
            DeliverNewSegment(item.start, item.stop, item.rate);
            break;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_delivering = false;
        if (m_flushing)
            m_hasRoom.notify_all(); // BeginFlushQueue waits for the item in hand
    }
}

} // namespace tlx::dshow
