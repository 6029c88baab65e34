// Timers: kept in the owner thread's queue; WM_TIMER is made when one is due and nothing else is waiting.
#include "platform/user/UserInternal.h"

#include <atomic>

namespace tlx::user {

namespace {
std::atomic<UINT_PTR> g_nextThreadTimer{0x7FF0}; // ids handed out for timers without a window, on any thread
constexpr UINT kMinimumElapse = 10;              // USER_TIMER_MINIMUM
constexpr UINT kMaximumElapse = 0x7FFFFFFF;
} // namespace

void KillWindowTimers(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w)
        return;
    auto q = w->queue;
    std::lock_guard<std::mutex> g(q->m);
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

bool IsLiveTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> g(q->m);
    for (const Timer& t : q->timers)
        if (t.hwnd == hwnd && t.id == id && t.proc == proc)
            return true;
    return false;
}

} // namespace tlx::user

using namespace tlx::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> g(Lock()); // asked from another thread, the owner may destroy it
        Window* w = Find(hwnd);
        if (!w || w->threadId != CurrentThreadId()) {
            SetError(w ? 5 /* ERROR_ACCESS_DENIED */ : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
    std::lock_guard<std::mutex> g(q->m);
    if (!hwnd) {
        bool replaced = false;
        for (Timer& t : q->timers)
            if (!t.hwnd && t.id == id && id) {
                replaced = true;
                break;
            }
        if (!replaced)
            id = g_nextThreadTimer++;
    }
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(elapse);
    for (Timer& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            q->Wake();
            return id ? id : 1;
        }
    q->timers.push_back(Timer{hwnd, id, elapse, proc, due});
    q->Wake();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) {
            SetError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    std::lock_guard<std::mutex> g(q->m);
    auto before = q->timers.size();
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // A WM_TIMER already taken from the queue may still be dispatched; none is left waiting.
    return q->timers.size() != before ? TRUE : FALSE;
}
