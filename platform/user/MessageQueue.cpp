// Sending and posting, the per-thread queue, GetMessage/PeekMessage/DispatchMessage, quit, registered messages.
// Retrieval order as documented: sent messages, posted (and input) messages, quit, paint, timers.
#include "platform/user/Display.h"
#include "platform/user/InputState.h"
#include "platform/user/UserInternal.h"

#include <map>
#include <strings.h>

namespace tlx::user {

namespace {

// Moves messages between threads through one ThreadQueue per thread, guarded by the queue's own
// mutex. Posting appends to the target queue and returns, while sending calls the window procedure
// directly on the owner's thread or parks a SentMessage there and waits for its result.
// GetMessage, PeekMessage and WaitMessage share PeekCore, which answers sent messages first and
// then looks for something to hand out. Paint, timer and quit messages are not stored but made up
// from state when they are asked for. A sleeping thread watches wakeSeq, read under the mutex, so
// a wake between looking and sleeping is not lost.
DWORD TickNow() {
    // The cast keeps the low 32 bits of the millisecond count, so the value wraps after about 49.7
    // days. Compare times by unsigned subtraction.
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// A message without a sender was sent by notification and nobody waits for it. Otherwise result
// and done are written under the sender's mutex, the one the sender holds when it reads them.
void Complete(const std::shared_ptr<SentMessage>& s, LRESULT result) {
    if (!s->sender)
        return;
    std::lock_guard<std::mutex> g(s->sender->m);
    s->result = result;
    s->done = true;
    s->sender->Wake();
}

// Runs one message another thread sent to this one; false when none is waiting.
bool ProcessOneIncoming(ThreadQueue& q) {
    std::shared_ptr<SentMessage> s;
    {
        std::lock_guard<std::mutex> g(q.m);
        if (q.incoming.empty())
            return false;
        s = q.incoming.front();
        q.incoming.pop_front();
    }
    LRESULT r = 0;
    // The window may have been destroyed while the message waited. The sender is still completed,
    // with result 0, or it would wait forever.
    if (Find(s->hwnd)) {
        // A counter rather than a flag, since a procedure that sends to another thread can be
        // handed further incoming messages while it waits.
        ++q.inSend;
        r = CallProcWithHooks(s->hwnd, s->msg, s->wParam, s->lParam);
        --q.inSend;
    }
    Complete(s, r);
    return true;
}

// The SentMessage is shared between sender and target, so it lives as long as either side still
// needs it. With notify set no sender is recorded and the call returns as soon as the message is
// queued.
LRESULT SendAcrossThreads(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                          bool notify) {
    auto me = CurrentQueue();
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->notify = notify;
    if (!notify)
        s->sender = me;
    {
        std::lock_guard<std::mutex> g(target->m);
        // Checked under the target's lock together with the push, so no message enters a queue
        // already closed and leaves its sender waiting.
        if (target->closed)
            return 0;
        target->incoming.push_back(s);
        target->Wake();
    }
    if (notify)
        return 0;
    // Wait for the reply, answering messages sent to this thread meanwhile so two threads sending to each
    // other do not dead-lock.
    for (;;) {
        while (ProcessOneIncoming(*me)) {
        }
        std::unique_lock<std::mutex> lk(me->m);
        if (s->done)
            return s->result;
        // A message may have arrived after the loop above ended. It cannot be run here with the
        // mutex held, so the pass starts again and releases it.
        if (!me->incoming.empty())
            continue;
        unsigned seen = me->wakeSeq;
        // Only a changed wakeSeq ends the wait, which absorbs spurious wake-ups. Posted messages
        // can also change it, so the loop then checks again.
        me->cv.wait(lk, [&] { return me->wakeSeq != seen; });
        if (s->done)
            return s->result;
    }
}

// A window filter with the filter window's descendants taken beforehand: the queue is searched under its own
// mutex, and the window lock must not be taken inside it (a thread invalidating one of our windows holds the
// window lock and then wakes this queue).
class WindowFilter {
public:
    explicit WindowFilter(HWND filter) : filter_(filter) {
        if (filter_ && filter_ != reinterpret_cast<HWND>(-1)) {
            std::lock_guard<std::recursive_mutex> g(Lock());
            if (Window* w = Find(filter_))
                AddChildren(w);
        }
    }
    bool Matches(HWND hwnd) const {
        // A null filter accepts everything, and -1 accepts messages without a window. Other
        // filters accept the window itself and the descendants collected earlier.
        if (!filter_)
            return true;
        if (filter_ == reinterpret_cast<HWND>(-1))
            return hwnd == nullptr;
        return hwnd == filter_ || (hwnd && std::find(family_.begin(), family_.end(), hwnd) != family_.end());
    }

private:
    void AddChildren(const Window* w) {
        // The walk follows windows with WS_CHILD and goes no deeper below those without it.
        for (const Window* c : w->children)
            if (c->style & WS_CHILD) {
                family_.push_back(c->hwnd);
                AddChildren(c);
            }
    }
    HWND filter_;
    std::vector<HWND> family_;
};

bool RangeMatches(UINT min, UINT max, UINT msg) {
    // Both limits zero means no filtering. Otherwise the range includes both ends.
    return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

// The queue of the thread that owns hwnd, read under the window lock: another thread may be destroying
// the window at this moment.
std::shared_ptr<ThreadQueue> OwnerQueue(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    // The shared pointer keeps the queue alive after the window lock is gone, even if the window
    // is destroyed right away.
    return w ? w->queue : nullptr;
}

bool PostTo(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> g(q->m);
    // A closed queue refuses the message, and the callers report this as an invalid window or
    // thread.
    if (q->closed)
        return false;
    // Time and cursor position are those of posting, not of retrieval.
    MSG m{hwnd, msg, wParam, lParam, TickNow(), CursorPosition()};
    q->posted.push_back(m);
    q->Wake();
    return true;
}

// The screen shows a run of paints once, when the loop goes on to anything else.
void HoldDrawing(const ThreadQueue& q, bool hold) {
    // Does nothing unless the queue belongs to the driver's thread.
    if (DriverThread() == q.threadId && Driver())
        Driver()->HoldDrawing(hold);
}

// Called without the queue mutex, as the hooks may come back to the queue. The message is stored
// in last before the hooks run, so GetMessagePos and GetMessageTime report it as it was before a
// hook changed it.
void Retrieved(ThreadQueue& q, MSG* out) {
    HoldDrawing(q, out->message == WM_PAINT);
    q.last = *out;
    CallGetMessageHooks(out);
}

// Returns true with a message in out, or false when wait is not set and nothing matches. Each pass
// of the loop repeats the whole search, because handling sent messages or input can change what is
// available.
bool PeekCore(MSG* out, HWND filter, UINT min, UINT max, UINT flags, bool wait) {
    auto qp = CurrentQueue();
    ThreadQueue& q = *qp;
    bool remove = flags & PM_REMOVE;
    bool pump = DriverThread() == q.threadId;
    for (;;) {
        if (pump && Driver())
            Driver()->Pump(0);
        while (ProcessOneIncoming(q)) {
        }
        WindowFilter windows(filter);
        std::unique_lock<std::mutex> lk(q.m);
        // ProcessOneIncoming takes the mutex itself, so a message that slipped in after the loop
        // above is handled by starting over.
        if (!q.incoming.empty())
            continue;
        // Read before the search. Anything that arrives later, even while the mutex is released
        // below, differs from this value and cuts the wait short.
        unsigned seen = q.wakeSeq;
        // Takes the oldest match. Messages the filter rejects keep their place in the queue.
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!windows.Matches(it->hwnd) || !RangeMatches(min, max, it->message))
                continue;
            *out = *it;
            if (remove)
                q.posted.erase(it);
            lk.unlock();
            Retrieved(q, out);
            return true;
        }
        // Input after posted messages: routed now, when earlier messages have had their effect.
        while (!q.input.empty()) {
            RawInput raw = q.input.front();
            q.input.pop_front();
            // The event is already off the queue, so the mutex can be released while CookInput
            // works out its message.
            lk.unlock();
            bool live = raw.cooked || CookInput(raw);
            lk.lock();
            if (!live)
                continue;
            // Marks the event so that one put back after a peek or a filter mismatch is not cooked
            // a second time.
            raw.cooked = true;
            if (!windows.Matches(raw.msg.hwnd) || !RangeMatches(min, max, raw.msg.message)) {
                q.input.push_front(raw); // waits for a loop that takes it
                // Stops at the first event the filter refuses, so later input cannot overtake it.
                break;
            }
            if (!remove)
                q.input.push_front(raw);
            *out = raw.msg;
            lk.unlock();
            Retrieved(q, out);
            return true;
        }
        // Quit is a flag, so matching messages posted before or after PostQuitMessage are
        // delivered first. If the range leaves out WM_QUIT, the flag stays set for a later call.
        if (q.quit && RangeMatches(min, max, WM_QUIT)) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, TickNow(), CursorPosition()};
            if (remove)
                q.quit = false;
            lk.unlock();
            Retrieved(q, out);
            return true;
        }
        lk.unlock();
        // The queue mutex has been released here, since the search for a window to paint needs the
        // window lock, which must be taken first.
        HWND paint = nullptr;
        // No removal happens for WM_PAINT. It is offered again as long as NextPaintWindow finds a
        // window.
        if (RangeMatches(min, max, WM_PAINT) && NextPaintWindow(q.threadId, filter, &paint)) {
            *out = MSG{paint, WM_PAINT, 0, 0, TickNow(), CursorPosition()};
            Retrieved(q, out);
            return true;
        }
        HoldDrawing(q, false);
        lk.lock();
        Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (Timer& t : q.timers) {
            if (!windows.Matches(t.hwnd) || !RangeMatches(min, max, WM_TIMER))
                continue;
            if (t.due <= now) {
                *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), TickNow(), CursorPosition()};
                // The next due time counts from now, not from the old due time, so missed ticks
                // merge into one. A 10 ms timer due at 100 and seen at 135 fires once and is next
                // due at 145.
                if (remove)
                    t.due = now + std::chrono::milliseconds(t.elapse);
                lk.unlock();
                Retrieved(q, out);
                return true;
            }
            // Remembers the earliest matching timer, which limits the sleep below.
            next = std::min(next, t.due);
        }
        if (!wait)
            return false;
        auto woken = [&] { return q.wakeSeq != seen; };
        // A new screen event does not wake the queue by itself, so the driver's thread sleeps at
        // most 10 ms before it pumps again.
        if (pump && Driver()) // the screen's events arrive by polling
            next = std::min(next, Clock::now() + std::chrono::milliseconds(10));
        if (next == Clock::time_point::max())
            q.cv.wait(lk, woken);
        else
            q.cv.wait_until(lk, next, woken);
    }
}

} // namespace

DWORD Now() {
    return TickNow();
}

void QueueInput(const RawInput& raw) {
    // Input goes to the queue of the calling thread. It is stamped on arrival here and turned into
    // a message later, in PeekCore.
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> g(q->m);
    q->input.push_back(raw);
    q->input.back().time = TickNow();
    q->Wake();
}

} // namespace tlx::user

using namespace tlx::user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Works on a list of handles taken beforehand. A procedure may destroy windows further
        // down the list, so each one is looked up again before sending.
        for (HWND h : ChildHandles(Desktop()))
            if (Find(h))
                SendMessage(h, msg, wParam, lParam);
        return 0;
    }
    auto q = OwnerQueue(hwnd);
    if (!q) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the owner's thread the procedure runs at once, ahead of everything waiting in the queue.
    if (q->threadId == CurrentThreadId())
        return CallProcWithHooks(hwnd, msg, wParam, lParam);
    return SendAcrossThreads(q, hwnd, msg, wParam, lParam, false);
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto q = OwnerQueue(hwnd);
    if (!q) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // On the same thread this is an ordinary send whose result is dropped. Across threads it does
    // not wait.
    if (q->threadId == CurrentThreadId())
        CallProcWithHooks(hwnd, msg, wParam, lParam);
    else
        SendAcrossThreads(q, hwnd, msg, wParam, lParam, true);
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes to the calling thread's own queue and arrives with a null
    // hwnd.
    if (!hwnd)
        return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : ChildHandles(Desktop()))
            PostMessage(h, msg, wParam, lParam);
        return TRUE;
    }
    auto q = OwnerQueue(hwnd);
    if (!q) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The queue can close between the lookup and the post, which is reported like a missing
    // window.
    if (!PostTo(q, hwnd, msg, wParam, lParam)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto q = threadId == CurrentThreadId() ? CurrentQueue() : QueueOf(threadId, false);
    if (!q || !PostTo(q, nullptr, msg, wParam, lParam)) {
        SetError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> g(q->m);
    q->quit = true;
    q->quitCode = exitCode;
    q->Wake();
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // The error result -1 counts as true, so a loop that tests for non-zero goes on after a bad
    // handle. The filter value -1 is let through, as it is not a window.
    if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd))) {
        SetError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    PeekCore(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg)
        return FALSE;
    return PeekCore(msg, hwnd, filterMin, filterMax, removeFlags, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    MSG m;
    // Looks without removing, so the message that ends the wait is still there for the next
    // GetMessage.
    PeekCore(&m, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback that belongs to a live timer of this thread is called: a posted WM_TIMER
        // cannot make the program jump to an arbitrary address.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!IsLiveTimer(msg->hwnd, msg->wParam, proc))
            return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, Now());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    Window* w = Find(msg->hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window procedure runs on the thread that owns the window, so a message for another
    // thread's window is dropped.
    if (w->threadId != CurrentThreadId())
        return 0;
    // Copied first, since the procedure may destroy its own window and w must not be used
    // afterwards.
    WNDPROC proc = w->proc;
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL InSendMessage() {
    return CurrentQueue()->inSend > 0;
}

DWORD GetMessagePos() {
    const MSG& m = CurrentQueue()->last;
    // Keeps the low 16 bits of each coordinate, x in the low word. Readers must sign-extend them,
    // as -5 is stored as 0xFFFB.
    return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime() {
    return static_cast<LONG>(CurrentQueue()->last.time);
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names are shared by the threads of the process. An entry's index gives its id, so the list
    // may grow but must not be reordered or shortened.
    static std::mutex m;
    static std::vector<std::string> names;
    std::lock_guard<std::mutex> g(m);
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0)
            return static_cast<UINT>(0xC000 + i);
    // 0x4000 names fill the range from 0xC000 to 0xFFFF, and one more would leave the 16-bit
    // range.
    if (names.size() >= 0x4000)
        return 0;
    names.push_back(name);
    return static_cast<UINT>(0xC000 + names.size() - 1);
}
