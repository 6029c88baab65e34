// The graph's event queue. Filters notify from any thread; the program reads events on its own
// thread, woken by a message posted to its notify window. EC_COMPLETE is held back until every
// renderer has reported it, then queued once.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace tlx::dshow {

class GraphEvents {
public:
    GraphEvents();
    ~GraphEvents();
    GraphEvents(const GraphEvents&) = delete;
    GraphEvents& operator=(const GraphEvents&) = delete;

    HRESULT Notify(long code, LONG_PTR p1, LONG_PTR p2);
    HRESULT GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout);
    HRESULT WaitForCompletion(long msTimeout, long* pEvCode);
    HRESULT GetEventHandle(OAEVENT* hEvent);
    HRESULT SetDefaultHandling(long code, bool on);
    HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance);
    HRESULT SetNotifyFlags(long flags);
    HRESULT GetNotifyFlags(long* flags);
    // Starts counting renderers' completions afresh; a negative count keeps the last one.
    void ResetCompletion(int renderers);
    bool Completed();

private:
    void QueueLocked(long code, LONG_PTR p1, LONG_PTR p2);
    struct Event {
        long code;
        LONG_PTR p1, p2;
    };
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Event> m_queue;
    HANDLE m_handle;
    OAHWND m_window = 0;
    long m_message = 0;
    LONG_PTR m_instance = 0;
    long m_noNotify = 0;
    bool m_defaultComplete = true;
    int m_renderers = 0;
    std::set<LONG_PTR> m_ended;
    bool m_completeQueued = false;
    long m_completionCode = 0;
};

} // namespace tlx::dshow
