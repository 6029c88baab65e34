// Window-procedure and get-message hooks, per thread or for all threads, newest first.
#include "platform/user/UserInternal.h"

namespace tlx::user {

namespace {

struct Hook {
    HHOOK handle;
    int id;
    HOOKPROC proc;
    DWORD threadId; // 0: every thread
};

std::mutex g_hookLock;
std::vector<Hook> g_hooks; // newest first
uintptr_t g_nextHook = 0x20000;

bool Applies(const Hook& h, int id) {
    return h.id == id && (h.threadId == 0 || h.threadId == CurrentThreadId());
}

// The first hook of the chain for id after `after` (null: from the start).
bool NextHook(int id, HHOOK after, Hook* out) {
    std::lock_guard<std::mutex> g(g_hookLock);
    bool started = after == nullptr;
    for (const Hook& h : g_hooks) {
        if (!started) {
            started = h.handle == after;
            continue;
        }
        if (Applies(h, id)) {
            *out = h;
            return true;
        }
    }
    return false;
}

int HookIdOf(HHOOK hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (const Hook& h : g_hooks)
        if (h.handle == hook)
            return h.id;
    return 0;
}

} // namespace

LRESULT CallProcWithHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    WNDPROC proc = w->proc;
    WPARAM fromThisThread = CurrentQueue()->inSend ? 0 : 1;
    Hook h;
    if (NextHook(WH_CALLWNDPROC, nullptr, &h)) {
        CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
        h.proc(HC_ACTION, fromThisThread, reinterpret_cast<LPARAM>(&cwp));
        if (!(w = Find(hwnd)))
            return 0;
        proc = w->proc;
    }
    LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    if (NextHook(WH_CALLWNDPROCRET, nullptr, &h)) {
        CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
        h.proc(HC_ACTION, fromThisThread, reinterpret_cast<LPARAM>(&ret));
    }
    return r;
}

void CallGetMessageHooks(MSG* msg) {
    Hook h;
    if (NextHook(WH_GETMESSAGE, nullptr, &h))
        h.proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
}

} // namespace tlx::user

using namespace tlx::user;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    // Only the hooks this window manager calls are accepted; others fail rather than never running.
    if (!proc || (idHook != WH_CALLWNDPROC && idHook != WH_CALLWNDPROCRET && idHook != WH_GETMESSAGE)) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_hookLock);
    HHOOK handle = reinterpret_cast<HHOOK>(g_nextHook);
    g_nextHook += 4;
    g_hooks.insert(g_hooks.begin(), Hook{handle, idHook, proc, threadId});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (auto it = g_hooks.begin(); it != g_hooks.end(); ++it)
        if (it->handle == hook) {
            g_hooks.erase(it);
            return TRUE;
        }
    SetError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    int id = HookIdOf(hook);
    Hook next;
    if (!id || !NextHook(id, hook, &next))
        return 0;
    return next.proc(code, wParam, lParam);
}
