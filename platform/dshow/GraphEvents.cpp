/*
 * Queues events under one mutex and announces them in three ways: a posted window message, an
 * event handle that stays set while the queue holds anything, and a condition variable for callers
 * blocked in here. Notify feeds the queue through QueueLocked and GetEvent drains it.
 * WaitForCompletion watches a separate code, so it takes nothing from the queue. ResetCompletion
 * clears the completion state for a new run or seek but leaves queued events in place.
 */
#include "platform/dshow/GraphEvents.h"

#include "platform/user/User.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

#include <chrono>

namespace tlx::dshow {

// Manual reset, so a wait on the handle doesn't clear it; GetEvent does that when it takes the
// last event.
GraphEvents::GraphEvents() : m_handle(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

GraphEvents::~GraphEvents() {
    if (m_handle)
        CloseHandle(m_handle);
}

// The caller must hold m_lock, which isn't recursive, so this can't take it itself.
void GraphEvents::QueueLocked(long code, LONG_PTR p1, LONG_PTR p2) {
    m_queue.push_back({code, p1, p2});
    // WaitForCompletion reports the first of these (an error abort is followed by the end of stream).
    if ((code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) && m_completionCode == 0)
        m_completionCode = code;
    // The program hears of it through its own message queue, never by a call on this thread;
    // the message is posted before the event handle is set, so a waiter finds it there.
    if (m_window && !m_noNotify)
        PostMessage(reinterpret_cast<HWND>(m_window), UINT(m_message), 0, m_instance);
    SetEvent(m_handle);
    m_arrived.notify_all();
}

HRESULT GraphEvents::Notify(long code, LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (code == EC_COMPLETE && m_defaultComplete) {
        // Completions are told apart by p2, and a repeated one counts once. With two renderers,
        // reports with p2 of A, A and B give sizes 1, 1 and 2, and the third queues the event.
        m_ended.insert(p2);
        if (!m_completeQueued && int(m_ended.size()) >= m_renderers) {
            m_completeQueued = true;
            QueueLocked(EC_COMPLETE, S_OK, 0);
        }
        return S_OK;
    }
    QueueLocked(code, p1, p2);
    return S_OK;
}

HRESULT GraphEvents::GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout) {
    if (!code || !p1 || !p2)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_lock);
    if (msTimeout < 0)
        msTimeout = 24 * 3600 * 1000; // INFINITE: still bounded
    // The test runs before any waiting, so a queued event is returned at once and a timeout of 0
    // just polls.
    m_arrived.wait_for(lock, std::chrono::milliseconds(msTimeout), [&] { return !m_queue.empty(); });
    if (m_queue.empty()) {
        *code = 0;
        *p1 = *p2 = 0;
        return E_ABORT;
    }
    Event e = m_queue.front();
    m_queue.pop_front();
    if (m_queue.empty())
        ResetEvent(m_handle);
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    return S_OK;
}

HRESULT GraphEvents::WaitForCompletion(long msTimeout, long* pEvCode) {
    if (!pEvCode)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_lock);
    if (msTimeout < 0)
        msTimeout = 24 * 3600 * 1000;
    // The code stays set until ResetCompletion, so a wait begun after the end returns at once, and
    // so does a second one.
    m_arrived.wait_for(lock, std::chrono::milliseconds(msTimeout), [&] { return m_completionCode != 0; });
    *pEvCode = m_completionCode;
    return m_completionCode ? S_OK : E_ABORT;
}

HRESULT GraphEvents::GetEventHandle(OAEVENT* hEvent) {
    if (!hEvent)
        return E_POINTER;
    *hEvent = reinterpret_cast<OAEVENT>(m_handle);
    return S_OK;
}

HRESULT GraphEvents::SetDefaultHandling(long code, bool on) {
    if (code != EC_COMPLETE)
        return S_FALSE;
    std::lock_guard<std::mutex> lock(m_lock);
    m_defaultComplete = on;
    return S_OK;
}

HRESULT GraphEvents::SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) {
    if (hwnd && !IsWindow(reinterpret_cast<HWND>(hwnd)))
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    // A null window is accepted and turns the messages off; the handle and the queue work on
    // without it.
    m_window = hwnd;
    m_message = msg;
    m_instance = instance;
    return S_OK;
}

HRESULT GraphEvents::SetNotifyFlags(long flags) {
    if (flags != 0 && flags != 1)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    m_noNotify = flags;
    return S_OK;
}

HRESULT GraphEvents::GetNotifyFlags(long* flags) {
    if (!flags)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *flags = m_noNotify;
    return S_OK;
}

void GraphEvents::ResetCompletion(int renderers) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (renderers >= 0)
        m_renderers = renderers;
    m_ended.clear();
    m_completeQueued = false;
    m_completionCode = 0;
}

bool GraphEvents::Completed() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_completeQueued;
}

} // namespace tlx::dshow
