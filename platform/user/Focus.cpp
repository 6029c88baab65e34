// Activation, keyboard focus, mouse capture and the enabled state.
#include "platform/user/Display.h"
#include "platform/user/RemoteWindows.h"
#include "platform/user/UserInternal.h"

namespace tlx::user {

namespace {
// Keeps the active top-level window, the focus window and the capture window in three handles.
// Changes store the new handle before sending messages, so handlers that ask back see the new
// state, and code after a message looks windows up again because a handler may have destroyed them
// or moved focus. SetFocus activates the target's top-level window first, and SetActiveWindow
// clears a focus left in another tree. Hiding and destroying windows pass through here to let go
// of these handles.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;

bool InSubtree(HWND root, HWND h) {
    return h && (h == root || IsChild(root, h));
}
} // namespace

// A visible, enabled owner comes first, so closing a dialog returns to its owner. Otherwise the
// first suitable top-level window of this thread is taken, and with none activation is cleared.
void ActivateNext(HWND leaving) {
    Window* w = Find(leaving);
    HWND next = nullptr;
    if (w && w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) {
        next = w->owner;
    } else {
        for (HWND h : ChildHandles(Desktop())) {
            Window* o = Find(h);
            if (h != leaving && o && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) &&
                !(o->exStyle & WS_EX_NOACTIVATE) && o->threadId == CurrentThreadId()) {
                next = h;
                break;
            }
        }
    }
    SetActiveWindow(next);
}

// An enabled owned window wins over anything deeper. If top owns disabled A and A owns enabled B,
// both visible, the search goes through A and returns B.
HWND ModalWindowOf(HWND top) {
    std::vector<HWND> disabled;
    for (HWND h : ChildHandles(Desktop())) {
        Window* o = Find(h);
        if (!o || o->owner != top || o->destroying || !(o->style & WS_VISIBLE))
            continue;
        if (!(o->style & WS_DISABLED))
            return h;
        disabled.push_back(h);
    }
    for (HWND h : disabled)
        if (HWND modal = ModalWindowOf(h))
            return modal;
    return nullptr;
}

// Each window is followed by those it owns, so stacking them in this order leaves the innermost on
// top.
std::vector<HWND> OwnedWindowsBottomUp(HWND top) {
    std::vector<HWND> found;
    std::vector<HWND> all = ChildHandles(Desktop());
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Window* o = Find(*it);
        if (o && o->owner == top && !o->destroying) {
            found.push_back(*it);
            for (HWND inner : OwnedWindowsBottomUp(*it))
                found.push_back(inner);
        }
    }
    return found;
}

void OnWindowHidden(Window* w) {
    // Kept because the messages sent below may destroy the window, after which w must not be read.
    HWND h = w->hwnd;
    if (InSubtree(h, g_capture))
        ReleaseCapture();
    if (InSubtree(h, g_focus) && !IsTopLevel(w)) {
        Window* p = Find(h) ? Find(h)->parent : nullptr;
        SetFocus(p && p != Desktop() && !p->destroying ? p->hwnd : nullptr);
    }
}

void OnWindowDestroyed(Window* w) {
    HWND h = w->hwnd;
    if (InSubtree(h, g_capture))
        ReleaseCapture();
    // Activation moves on before the focus check, since activating another window already takes
    // the focus out of this tree.
    if (IsTopLevel(w) && g_active == h)
        ActivateNext(h);
    if (InSubtree(h, g_focus)) {
        Window* x = Find(h);
        Window* p = x ? x->parent : nullptr;
        SetFocus(p && p != Desktop() && !p->destroying ? p->hwnd : nullptr);
    }
    if (g_active == h)
        g_active = nullptr;
}

} // namespace tlx::user

using namespace tlx::user;

HWND GetFocus() {
    return Find(g_focus) ? g_focus : nullptr;
}
HWND GetActiveWindow() {
    return Find(g_active) ? g_active : nullptr;
}
HWND GetForegroundWindow() {
    return GetActiveWindow();
}
HWND GetCapture() {
    return Find(g_capture) ? g_capture : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    Window* w = hwnd ? Find(hwnd) : nullptr;
    if (hwnd && (!w || !IsTopLevel(w))) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = GetActiveWindow();
    // Also ends the recursion when a handler activates the same window again.
    if (old == hwnd)
        return old;
    g_active = hwnd;
    if (old) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd));
    }
    if (!hwnd) {
        SetFocus(nullptr);
        return old;
    }
    // The old window's handlers may have destroyed this window or activated another; then this
    // activation is over.
    if (!Find(hwnd) || g_active != hwnd)
        return old;
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (Driver()) {
        Driver()->RaiseSurface(hwnd);
        // The screen keeps owned windows above their owner, as the window list does.
        for (HWND owned : OwnedWindowsBottomUp(hwnd))
            if (IsWindowVisible(owned))
                Driver()->StackSurface(owned);
    }
    // Sent when no window was active before, not on a switch between two windows.
    if (!old)
        SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
    // Focus that stays in the old window's tree leaves it.
    if (g_focus && g_active == hwnd && !InSubtree(hwnd, g_focus))
        SetFocus(nullptr);
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    // A handle not found here is first offered to ForwardToRemote; a local child activates its
    // top-level window.
    if (!Find(hwnd) && ForwardToRemote(hwnd, kRemoteForeground))
        return IsWindow(hwnd);
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    SetActiveWindow(TopLevelOf(w)->hwnd);
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    HWND old = GetFocus();
    if (hwnd) {
        Window* w = Find(hwnd);
        if (!w) {
            SetError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Focus cannot go to another thread's window.
        if (w->threadId != CurrentThreadId())
            return nullptr;
        HWND top = TopLevelOf(w)->hwnd;
        if (GetActiveWindow() != top) {
            SetActiveWindow(top);
            if (!Find(hwnd))
                return old;
        }
    }
    // Read again, as activation may have moved the focus; the return value is still the one from
    // before the call.
    HWND current = GetFocus();
    if (current == hwnd)
        return old;
    g_focus = hwnd;
    if (current)
        SendMessage(current, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have set the focus elsewhere, and then this window must not be
    // told it has it.
    if (hwnd && g_focus == hwnd && Find(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(current), 0);
    return old;
}

HWND SetCapture(HWND hwnd) {
    HWND old = GetCapture();
    // An unknown or null handle leaves the capture as it is.
    if (!Find(hwnd))
        return old;
    g_capture = hwnd;
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (Driver())
        Driver()->CaptureMouse(true);
    return old;
}

BOOL ReleaseCapture() {
    HWND old = GetCapture();
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release.
    g_capture = nullptr;
    if (old) {
        if (Driver())
            Driver()->CaptureMouse(false);
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled = w->style & WS_DISABLED;
    // Already in the wanted state, so no messages are sent. The result tells whether the window
    // was disabled before.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (!enable) {
        // Lets the window end a drag or similar mode while still enabled. The handler may destroy
        // it, hence the new lookup.
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        if (!(w = Find(hwnd)))
            return FALSE;
        w->style |= WS_DISABLED;
        if (InSubtree(hwnd, g_focus))
            SetFocus(nullptr);
    } else {
        w->style &= ~WS_DISABLED;
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own style; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
