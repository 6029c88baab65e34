// Input routing: screen positions become mouse messages for the window under the pointer (or the capture
// window) after WM_NCHITTEST, WM_MOUSEACTIVATE and WM_SETCURSOR; keys go to the focus window.
#include "platform/user/Display.h"
#include "platform/user/KeyText.h"
#include "platform/user/InputState.h"
#include "platform/user/ShellApi.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/DrivePaths.h"

#include <atomic>
#include <cstdlib>

// Geometry.cpp: the deepest window under a screen point that is none of `passed` (windows that answered
// HTTRANSPARENT); the search goes on to the siblings below them, then to their parent.
HWND WindowFromPointPassing(POINT pt, const std::vector<HWND>& passed);

namespace tlx::user {

namespace {

std::atomic<POINT> g_cursor{POINT{0, 0}}; // read by PostMessage on any thread
BYTE g_keys[256];                         // bit 7: down; bit 0: toggled
char32_t g_keyText[256];
HCURSOR g_cursorShape = nullptr;
int g_cursorCount = 0;

struct LastClick {
    HWND hwnd = nullptr;
    UINT button = 0;
    DWORD time = 0;
    POINT pt{};
} g_lastClick;

HWND g_leaveTracked = nullptr; // the window that asked for WM_MOUSELEAVE

// The pointer is now over `h` with hit-test code `hit`: a tracked window it left gets WM_MOUSELEAVE.
void CheckLeave(HWND h, LRESULT hit) {
    if (!g_leaveTracked)
        return;
    if (h == g_leaveTracked && hit == HTCLIENT)
        return;
    HWND left = g_leaveTracked;
    g_leaveTracked = nullptr;
    PostMessage(left, WM_MOUSELEAVE, 0, 0);
}

WPARAM KeyFlags() {
    WPARAM f = 0;
    if (g_keys[VK_LBUTTON] & 0x80)
        f |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON] & 0x80)
        f |= MK_RBUTTON;
    if (g_keys[VK_MBUTTON] & 0x80)
        f |= MK_MBUTTON;
    if (g_keys[VK_SHIFT] & 0x80)
        f |= MK_SHIFT;
    if (g_keys[VK_CONTROL] & 0x80)
        f |= MK_CONTROL;
    return f;
}

// The window that gets a mouse event at a screen point, and the hit-test code it reported.
HWND Target(POINT screen, LRESULT* hit) {
    if (HWND cap = GetCapture()) {
        *hit = HTCLIENT;
        return cap;
    }
    // A window answering HTTRANSPARENT (a group box, a label) lets the point through to the windows
    // below it, as the radio buttons a group box is drawn over.
    std::vector<HWND> passed;
    HWND h = WindowFromPoint(screen);
    while (h) {
        *hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (*hit != HTTRANSPARENT)
            return h;
        passed.push_back(h);
        h = WindowFromPointPassing(screen, passed);
    }
    return nullptr;
}

// The message a mouse event becomes for window h: client or non-client form.
void Deliver(RawInput& raw, HWND h, LRESULT hit, UINT clientMsg, UINT ncMsg, POINT screen, WPARAM extra) {
    if (hit == HTCLIENT || GetCapture() == h) {
        POINT c = screen;
        ScreenToClient(h, &c);
        raw.msg = MSG{h, clientMsg, KeyFlags() | extra, MAKELPARAM(c.x, c.y), raw.time, screen};
    } else {
        raw.msg = MSG{h, ncMsg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), raw.time, screen};
    }
}

UINT VkOf(MouseButton b) {
    return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

char32_t FallbackText(UINT vk) {
    bool shift = g_keys[VK_SHIFT] & 0x80;
    if (vk >= 'A' && vk <= 'Z')
        return shift ? vk : vk + 32;
    if (vk >= '0' && vk <= '9' && !shift)
        return vk;
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    }
    return 0;
}

} // namespace

POINT CursorPosition() {
    return g_cursor;
}

char32_t TakeKeyText(UINT vk) {
    return vk < 256 ? g_keyText[vk] : 0;
}

namespace {

// A top-level window disabled while a window of its own is modal (a dialog, a message box) takes no
// mouse input; a press on it brings the modal window forward instead, as the desktop's own windows do.
bool HeldByModalWindow(HWND h, bool press) {
    if (GetCapture())
        return false;
    HWND top = GetAncestor(h, GA_ROOT);
    if (!top || IsWindowEnabled(top))
        return false;
    if (press)
        if (HWND modal = ModalWindowOf(top))
            SetActiveWindow(modal);
    return true;
}

bool CookMove(RawInput& raw) {
    LRESULT hit = HTNOWHERE;
    HWND h = Target(raw.pt, &hit);
    if (!GetCapture())
        CheckLeave(h, hit);
    if (!h || HeldByModalWindow(h, false))
        return false;
    if (!GetCapture())
        SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, WM_MOUSEMOVE));
    if (!IsWindow(h))
        return false;
    Deliver(raw, h, hit, WM_MOUSEMOVE, WM_NCMOUSEMOVE, raw.pt, 0);
    return true;
}

bool CookButton(RawInput& raw) {
    UINT vk = VkOf(static_cast<MouseButton>(raw.button));
    g_keys[vk] = raw.down ? (g_keys[vk] | 0x80) : (g_keys[vk] & ~0x80);
    static const UINT clientDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ncDown[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCLBUTTONDOWN};
    UINT clientMsg = clientDown[raw.button] + (raw.down ? 0 : 1);
    UINT ncMsg = ncDown[raw.button] + (raw.down ? 0 : 1);
    LRESULT hit = HTNOWHERE;
    HWND h = Target(raw.pt, &hit);
    if (!h || HeldByModalWindow(h, raw.down))
        return false;
    if (raw.down && !GetCapture()) {
        HWND top = GetAncestor(h, GA_ROOT);
        if (top != GetActiveWindow() && !(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
            LRESULT r = SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, clientMsg));
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
                SetActiveWindow(top);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
        }
        if (!IsWindow(h))
            return false;
        SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, clientMsg));
        // A second press soon after and near the first on the same window is a double click when the
        // window's class asks for them.
        bool dbl = g_lastClick.hwnd == h && g_lastClick.button == clientMsg &&
                   raw.time - g_lastClick.time <= GetDoubleClickTime() &&
                   std::abs(g_lastClick.pt.x - raw.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(g_lastClick.pt.y - raw.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl && hit == HTCLIENT && !(GetClassLong(h, GCL_STYLE) & CS_DBLCLKS))
            dbl = false;
        if (dbl) {
            clientMsg += 2;
            ncMsg += 2;
            g_lastClick = LastClick{};
        } else {
            g_lastClick = LastClick{h, clientMsg, raw.time, raw.pt};
        }
    }
    if (!IsWindow(h))
        return false;
    Deliver(raw, h, hit, clientMsg, ncMsg, raw.pt, 0);
    return true;
}

bool CookWheel(RawInput& raw) {
    HWND h = GetFocus();
    if (!h)
        h = WindowFromPoint(raw.pt);
    if (!h)
        return false;
    raw.msg = MSG{h,
                  WM_MOUSEWHEEL,
                  MAKEWPARAM(KeyFlags(), static_cast<WORD>(static_cast<SHORT>(raw.delta))),
                  MAKELPARAM(raw.pt.x, raw.pt.y),
                  raw.time,
                  raw.pt};
    return true;
}

bool CookKey(RawInput& raw) {
    UINT vk = raw.vk & 0xFF;
    bool wasDown = g_keys[vk] & 0x80;
    if (raw.down) {
        if (!wasDown)
            g_keys[vk] ^= 0x01;
        g_keys[vk] |= 0x80;
        g_keyText[vk] = raw.text == kTypesNothing ? 0 : raw.text ? raw.text : FallbackText(vk);
    } else {
        g_keys[vk] &= ~0x80;
    }
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        g_keys[VK_SHIFT] = g_keys[vk];
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        g_keys[VK_CONTROL] = g_keys[vk];
    if (vk == VK_LMENU || vk == VK_RMENU)
        g_keys[VK_MENU] = g_keys[vk];
    HWND h = GetFocus();
    if (!h)
        h = GetActiveWindow();
    if (!h)
        return false;
    bool alt = (g_keys[VK_MENU] & 0x80) && !(g_keys[VK_CONTROL] & 0x80);
    bool sys = alt || vk == VK_F10;
    UINT msg = raw.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1 | (wasDown ? (1 << 30) : 0) | (raw.down ? 0 : (1u << 31)) | (alt ? (1 << 29) : 0);
    raw.msg = MSG{h, msg, vk, lParam, raw.time, g_cursor};
    return true;
}

} // namespace

bool CookInput(RawInput& raw) {
    switch (raw.kind) {
    case RawInput::Move:
        return CookMove(raw);
    case RawInput::Button:
        return CookButton(raw);
    case RawInput::Wheel:
        return CookWheel(raw);
    case RawInput::Key:
        return CookKey(raw);
    }
    return false;
}

namespace {
BYTE g_async[256]; // the keys as they are now, whatever the queue has handled
} // namespace

void InputMouseMove(POINT screen) {
    g_cursor = screen;
    RawInput raw;
    raw.kind = RawInput::Move;
    raw.pt = screen;
    QueueInput(raw);
}

void InputMouseButton(MouseButton button, bool down, POINT screen) {
    g_cursor = screen;
    UINT vk = VkOf(button);
    g_async[vk] = down ? 0x80 : 0;
    RawInput raw;
    raw.kind = RawInput::Button;
    raw.button = static_cast<int>(button);
    raw.down = down;
    raw.pt = screen;
    QueueInput(raw);
}

void InputMouseWheel(int delta, POINT screen) {
    g_cursor = screen;
    RawInput raw;
    raw.kind = RawInput::Wheel;
    raw.delta = delta;
    raw.pt = screen;
    QueueInput(raw);
}

void InputKey(UINT vk, bool down, char32_t text) {
    g_async[vk & 0xFF] = down ? 0x80 : 0;
    RawInput raw;
    raw.kind = RawInput::Key;
    raw.vk = vk;
    raw.down = down;
    raw.text = text;
    raw.pt = g_cursor;
    QueueInput(raw);
}

void InputCloseRequest(HWND top) {
    PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputMinimizeRequest(HWND top, bool minimize) {
    if ((IsIconic(top) != FALSE) != minimize)
        PostMessage(top, WM_SYSCOMMAND, minimize ? SC_MINIMIZE : SC_RESTORE, 0);
}

void InputFocus(HWND top, bool gained) {
    // The desktop giving the keyboard to a window held by a modal one gives it to the modal one.
    if (gained && IsWindow(top) && !IsWindowEnabled(top)) {
        if (HWND modal = ModalWindowOf(top); modal && GetActiveWindow() != modal)
            SetActiveWindow(modal);
        return;
    }
    // A window that never takes the activation (a drop-down list, a menu) gets the screen's focus when
    // the pointer enters it on a desktop whose focus follows the pointer; activating it would close it.
    if (gained && IsWindowEnabled(top) && !(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) &&
        GetActiveWindow() != top)
        SetActiveWindow(top);
}

void InputWindowMoved(HWND top, POINT topLeft) {
    RECT r;
    if (!IsWindow(top) || IsIconic(top) || !GetWindowRect(top, &r) || (r.left == topLeft.x && r.top == topLeft.y))
        return;
    SetWindowPos(top, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InputDropFiles(POINT screen, const std::vector<std::string>& linuxPaths) {
    HWND h = WindowFromPoint(screen);
    while (h && !(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        h = GetParent(h);
    if (!h || linuxPaths.empty())
        return;
    std::vector<std::string> paths;
    for (const std::string& p : linuxPaths) {
        std::string w = WindowsPathFromLinux(p);
        if (!w.empty())
            paths.push_back(w);
    }
    if (paths.empty())
        return;
    POINT c = screen;
    ScreenToClient(h, &c);
    HDROP drop = MakeDrop(paths, c);
    if (!PostMessage(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        DragFinish(drop);
}

} // namespace tlx::user

using namespace tlx::user;

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = g_leaveTracked ? TME_LEAVE : 0;
        tme->hwndTrack = g_leaveTracked;
        return TRUE;
    }
    if (!IsWindow(tme->hwndTrack)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(tme->dwFlags & TME_LEAVE))
        return TRUE;
    if (tme->dwFlags & TME_CANCEL) {
        if (g_leaveTracked == tme->hwndTrack)
            g_leaveTracked = nullptr;
        return TRUE;
    }
    // Asked while the pointer is already elsewhere: the notification comes at once.
    HWND under = WindowFromPoint(g_cursor);
    if (under != tme->hwndTrack) {
        PostMessage(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    if (g_leaveTracked && g_leaveTracked != tme->hwndTrack)
        PostMessage(g_leaveTracked, WM_MOUSELEAVE, 0, 0);
    g_leaveTracked = tme->hwndTrack;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    char32_t ch = TakeKeyText(static_cast<UINT>(msg->wParam));
    if (ch)
        PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursorShape;
    if (cursor != old) {
        g_cursorShape = cursor;
        if (Driver())
            Driver()->SetCursorShape(cursor);
    }
    return old;
}

HCURSOR GetCursor() {
    return g_cursorShape;
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt)
        return FALSE;
    *pt = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    g_cursor = POINT{x, y};
    return TRUE;
}

SHORT GetKeyState(int vk) {
    BYTE s = g_keys[vk & 0xFF];
    return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    return (g_async[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

int ShowCursor(BOOL show) {
    return show ? ++g_cursorCount : --g_cursorCount;
}
