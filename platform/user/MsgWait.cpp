// MsgWaitForMultipleObjects: kernel objects are tested between short waits on the thread's queue.
#include "platform/user/Display.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/SyncApi.h"

namespace tlx::user {

namespace {

// Whether something of the kinds in mask waits in the queue (sent messages are answered on the way).
// `timerDue` learns when the next timer falls due.
bool Waiting(ThreadQueue& q, DWORD mask, Clock::time_point* timerDue) {
    std::unique_lock<std::mutex> lk(q.m);
    if ((mask & QS_SENDMESSAGE) && !q.incoming.empty())
        return true;
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!q.posted.empty() || q.quit))
        return true;
    if ((mask & QS_INPUT) && !q.input.empty())
        return true;
    if (mask & QS_TIMER) {
        Clock::time_point now = Clock::now();
        for (const Timer& t : q.timers) {
            if (t.due <= now)
                return true;
            *timerDue = std::min(*timerDue, t.due);
        }
    }
    lk.unlock();
    HWND paint = nullptr;
    return (mask & QS_PAINT) && NextPaintWindow(q.threadId, nullptr, &paint);
}

constexpr auto kSlice = std::chrono::milliseconds(10);

} // namespace

} // namespace tlx::user

using namespace tlx::user;

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
        SetError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto qp = CurrentQueue();
    ThreadQueue& q = *qp;
    bool pump = DriverThread() == q.threadId;
    Clock::time_point deadline =
        milliseconds == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (count) {
            DWORD r = WaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, 0);
            if (r != WAIT_TIMEOUT)
                return r;
        }
        if (pump && Driver()) {
            Driver()->HoldDrawing(false); // what was painted is on the screen while the thread waits
            Driver()->Pump(0);
        }
        unsigned seen;
        {
            std::lock_guard<std::mutex> g(q.m); // taken before looking, so nothing arriving meanwhile is missed
            seen = q.wakeSeq;
        }
        Clock::time_point timerDue = Clock::time_point::max();
        if (Waiting(q, wakeMask, &timerDue))
            return WAIT_OBJECT_0 + count;
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        std::unique_lock<std::mutex> lk(q.m);
        Clock::time_point until = std::min(deadline, timerDue);
        if (count || pump)
            until = std::min(until, now + kSlice); // objects and the screen are looked at again soon
        q.cv.wait_until(lk, until, [&] { return q.wakeSeq != seen; });
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
