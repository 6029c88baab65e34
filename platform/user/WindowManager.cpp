// The window table, the desktop root, thread queues and the last-error slot.
#include "platform/user/RemoteWindows.h"
#include "platform/user/UserInternal.h"

#include <map>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace tlx::user {

namespace {

struct Table {
    // Recursive because functions that hold it call others that take it again, as
    // GetWindowThreadProcessId does with Find.
    std::recursive_mutex lock;
    // Keyed by the handle's integer value. The pointers are not owned: RemoveWindow drops the
    // entry and deletes nothing.
    std::unordered_map<uintptr_t, Window*> windows;
    uintptr_t next = 0x10010; // handles are never reused: a stale handle stays invalid
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    Window desktop;
    WindowClass desktopClass;
};

// Built once, on first use, and never deleted, so thread-exit code such as QueueReaper can still
// use it late in the process. The initialiser works through its local pointer, because calling T()
// again before the static is set would be undefined behaviour. The desktop takes the first handle,
// 0x10010, and the next window gets 0x10014.
Table& T() {
    static Table* t = [] {
        auto* table = new Table;
        table->desktopClass.name = "#32769";
        table->desktopClass.system = true;
        table->desktopClass.proc = DefWindowProc;
        Window& d = table->desktop;
        d.cls = &table->desktopClass;
        d.hwnd = reinterpret_cast<HWND>(table->next);
        table->next += 4;
        d.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        d.rect = RECT{0, 0, 1280, 1024};
        d.client = d.rect;
        d.proc = DefWindowProc;
        d.created = true;
        table->windows[reinterpret_cast<uintptr_t>(d.hwnd)] = &d;
        return table;
    }();
    return *t;
}

// Drops the thread's queue when the thread ends, answering anyone still waiting on it.
struct QueueReaper {
    // Zero until CurrentQueue runs on this thread; a thread that never asked for its queue has
    // nothing to drop.
    DWORD id = 0;
    ~QueueReaper() {
        if (!id)
            return;
        std::shared_ptr<ThreadQueue> q;
        {
            std::lock_guard<std::recursive_mutex> g(T().lock);
            auto it = T().queues.find(id);
            if (it == T().queues.end())
                return;
            q = it->second;
            T().queues.erase(it);
        }
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            // Closing the queue and taking its messages under one lock leaves no gap in which a
            // message could slip in between. The table lock is already released, and this one is
            // released before any sender's is taken, so no two of them are held together.
            std::lock_guard<std::mutex> g(q->m);
            q->closed = true;
            pending.swap(q->incoming);
        }
        // Each waiting sender gets the result 0 and is woken; a message without a sender has
        // nobody to answer.
        for (auto& s : pending) {
            if (!s->sender)
                continue;
            std::lock_guard<std::mutex> g(s->sender->m);
            s->done = true;
            s->result = 0;
            s->sender->Wake();
        }
    }
};
thread_local QueueReaper t_reaper;

} // namespace

std::recursive_mutex& Lock() {
    return T().lock;
}

// The lock is released on return, so a caller that needs the window to stay in the table while
// using the pointer must hold Lock() around both.
Window* Find(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(T().lock);
    auto it = T().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == T().windows.end() ? nullptr : it->second;
}

Window* Desktop() {
    return &T().desktop;
}

HWND AddWindow(Window* w) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    w->hwnd = reinterpret_cast<HWND>(T().next);
    T().next += 4;
    T().windows[reinterpret_cast<uintptr_t>(w->hwnd)] = w;
    return w->hwnd;
}

void RemoveWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    T().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// A snapshot of handles in no particular order, without the desktop. Once the lock is released a
// handle may go stale, so look each one up again with Find.
std::vector<HWND> AllWindows() {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    std::vector<HWND> out;
    for (auto& [h, w] : T().windows)
        if (w != &T().desktop)
            out.push_back(w->hwnd);
    return out;
}

DWORD CurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

// Lookup and insertion share one lock, so two threads asking for the same id cannot create two
// queues. Without create, an unknown thread yields null.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId, bool create) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    auto it = T().queues.find(threadId);
    if (it != T().queues.end())
        return it->second;
    if (!create)
        return nullptr;
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = threadId;
    T().queues[threadId] = q;
    return q;
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
    thread_local std::shared_ptr<ThreadQueue> cached;
    if (!cached) {
        cached = QueueOf(CurrentThreadId(), true);
        // Arms the reaper, whose destructor removes this queue from the table when the thread
        // ends.
        t_reaper.id = CurrentThreadId();
    }
    return cached;
}

void SetError(DWORD code) {
    SetLastError(code);
}

bool IsTopLevel(const Window* w) {
    return w && w->parent == Desktop();
}

// At each window its own icons come before its class's, and big before small; only then is the
// owner tried. An owner handle no longer in the table ends the search.
HICON IconOnScreen(const Window* w) {
    for (int depth = 0; w && depth < 64; ++depth) { // an owner chain is short; a cycle would not end
        if (HICON own = w->iconBig ? w->iconBig : w->iconSmall)
            return own;
        if (w->cls && (w->cls->icon || w->cls->iconSmall))
            return w->cls->icon ? w->cls->icon : w->cls->iconSmall;
        w = w->owner ? Find(w->owner) : nullptr;
    }
    return nullptr;
}

Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != Desktop())
        w = w->parent;
    return w;
}

// Each client rectangle is relative to the parent's client area, so the offsets add up: a client
// at (10, 20) in a top-level window whose client is at (104, 130) starts at (114, 150).
POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (const Window* x = w; x && x != Desktop(); x = x->parent) {
        p.x += x->client.left;
        p.y += x->client.top;
    }
    return p;
}

// Only the window's own step uses its outer rectangle; the parents count by their client areas.
// The window must not be null.
POINT WindowOrigin(const Window* w) {
    POINT p = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    p.x += w->rect.left;
    p.y += w->rect.top;
    return p;
}

bool IsVisibleChain(const Window* w) {
    for (; w && w != Desktop(); w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    // True only if the walk reached the desktop; a null window or a chain that ends without it
    // counts as not visible.
    return w != nullptr;
}

} // namespace tlx::user

using namespace tlx::user;

HWND GetDesktopWindow() {
    return Desktop()->hwnd;
}

BOOL IsWindow(HWND hwnd) {
    // The desktop is in the table, yet it is reported as not a window.
    if (Find(hwnd))
        return hwnd != Desktop()->hwnd ? TRUE : FALSE;
    return IsRemoteWindow(hwnd, nullptr) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard<std::recursive_mutex> g(Lock()); // asked from any thread, while the owner may destroy it
    Window* w = Find(hwnd);
    if (!w) {
        DWORD pid = 0;
        if (IsRemoteWindow(hwnd, &pid)) {
            if (processId)
                *processId = pid;
            // For a remote window only the process id is filled in; the thread id is 0 and no
            // error is set.
            return 0;
        }
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return w->threadId;
}
