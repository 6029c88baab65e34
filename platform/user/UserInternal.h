// The window manager's own records: classes, windows, thread queues.  Not for code outside platform/user.
#pragma once

#include "platform/user/User.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tlx::user {

// What a procedure's handler for one group of messages returns: the message's result, or nothing when
// the message is not of its group (or the group leaves it to the default handling).
using Handled = std::optional<LRESULT>;

using Clock = std::chrono::steady_clock;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr; // integer resource or pointer into menuNameText
    std::string menuNameText;
    bool system = false;
    std::vector<BYTE> extra;
};

struct ThreadQueue;

struct Window {
    HWND hwnd = nullptr;
    WindowClass* cls = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;      // the desktop for top-level windows
    HWND owner = nullptr;          // top-level windows only
    std::vector<Window*> children; // z-order, topmost first
    RECT rect{};                   // window rectangle in the parent's client coordinates
    RECT client{};                 // client rectangle, same coordinates as rect
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    UINT_PTR id = 0; // control id (children) or menu (top-level)
    std::vector<BYTE> extra;
    std::vector<std::pair<std::string, HANDLE>> props;
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;
    // Painting state: the update area in client coordinates (bounding rectangle).
    RECT update{};
    bool erase = false;
    bool ncPaint = false;
    bool internalPaint = false;
    bool redraw = true; // WM_SETREDRAW
    HRGN windowRgn = nullptr;
    RECT normalRect{}; // restored position, for minimise/maximise and placement
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    HFONT font = nullptr; // kept by controls that use WM_SETFONT
    bool destroying = false;
    bool created = false;    // WM_NCCREATE accepted
    void* backing = nullptr; // top-level surface, owned by the paint module
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool notify = false; // no one waits for the result
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

// Input as the screen (or a test) reported it, routed to a window only when the queue reaches it, so that
// capture, focus and activation changes made by earlier messages count.
struct RawInput {
    enum Kind { Move, Button, Wheel, Key } kind = Move;
    int button = 0;
    bool down = false;
    POINT pt{};
    int delta = 0;
    UINT vk = 0;
    char32_t text = 0;
    DWORD time = 0;
    bool cooked = false;
    MSG msg{};
};
bool CookInput(RawInput& raw);        // false: the event goes to no window
void QueueInput(const RawInput& raw); // into the calling (user-interface) thread's queue

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex m;
    std::condition_variable cv;
    unsigned wakeSeq = 0; // bumped under m whenever something arrives
    std::deque<MSG> posted;
    std::deque<RawInput> input;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    int inSend = 0;
    MSG last{};
    bool closed = false;
    void Wake() {
        ++wakeSeq;
        cv.notify_all();
    }
};

// The one lock over the window table, the tree and the class list.  Window procedures are never called with it held.
std::recursive_mutex& Lock();
Window* Find(HWND hwnd); // caller holds Lock(), or is the owner thread
Window* Desktop();
HWND AddWindow(Window* w);      // gives the window a fresh handle
void RemoveWindow(HWND hwnd);   // the handle stops being valid
std::vector<HWND> AllWindows(); // every window but the desktop
DWORD CurrentThreadId();
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId, bool create);
std::shared_ptr<ThreadQueue> CurrentQueue();
void SetError(DWORD code);
WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
void RegisterSystemClasses();

ATOM RegisterSystemClass(const WNDCLASSEX& wc);
std::vector<HWND> ChildHandles(const Window* w); // snapshot, z-order

// Geometry helpers
POINT ClientOrigin(const Window* w); // screen position of the client area's top-left
POINT WindowOrigin(const Window* w); // screen position of the window rectangle's top-left
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu);
bool IsTopLevel(const Window* w);
// The picture the screen shows for a top-level window: its own (large, else small), else its class's,
// else its owner's.
HICON IconOnScreen(const Window* w);
Window* TopLevelOf(Window* w);
bool IsVisibleChain(const Window* w); // the window and all its ancestors are visible
// Where a point goes past a window that answered HTTRANSPARENT: the deepest window under it among the
// siblings beneath, else the parent (null at the desktop).

// Internal SetWindowPos flags: the client area kept its place or size.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
RECT ScrollInsets(DWORD style);
extern int g_screenWidth;
extern int g_screenHeight;
bool PointInWindowRegion(const Window* w, POINT screen);
void OnWindowHidden(Window* w);  // focus and capture leave a hidden window
void ActivateNext(HWND leaving); // another top-level window becomes active
// The window that holds a disabled top-level window: its enabled owned window shown, looked for through
// owned windows that are disabled in turn (a message box over a dialog); null when none.
HWND ModalWindowOf(HWND top);
// The window's owned windows, each above its owner, from the bottom up (top-level windows only).
std::vector<HWND> OwnedWindowsBottomUp(HWND top);
class DisplayDriver* Driver();
void InstallDriver(DisplayDriver* d);
DWORD DriverThread(); // the thread whose message loops pump the driver
void NotifyDisplayGeometry(Window* w, bool shownChanged);

bool IsMenuHandle(HMENU h);

// Message plumbing
DWORD Now(); // milliseconds, the clock of message times and timers
void CallGetMessageHooks(MSG* msg);
bool IsLiveTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc);
LRESULT CallProcWithHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void KillWindowTimers(HWND hwnd);
void OnWindowDestroyed(Window* w); // focus, capture, active window
void PaintStateChanged(Window* w); // wakes the owner thread
// The caption and frame are drawn again (WM_NCPAINT) while the client area keeps what it shows.
void InvalidateFrame(Window* w);
bool NextPaintWindow(DWORD threadId, HWND filter, HWND* out);
void DestroyBacking(Window* w);
void ResizeBacking(Window* w);

// Copies text into a caller's buffer of `size` characters, cut to leave room for the terminating zero;
// returns how many characters were copied (none without a buffer).
inline size_t CopyToBuffer(std::string_view text, char* buffer, size_t size) {
    if (!buffer || !size)
        return 0;
    size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Rectangle helpers used inside the manager
inline bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline RECT RectUnion(const RECT& a, const RECT& b) {
    if (RectEmpty(a))
        return b;
    if (RectEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
inline RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}
inline RECT RectOffset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline bool RectHas(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace tlx::user
