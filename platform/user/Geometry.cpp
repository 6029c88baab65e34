// Window geometry: SetWindowPos and its message order, show commands, placement, coordinates, metrics.
#include "platform/user/Display.h"
#include "platform/user/RemoteWindows.h"
#include "platform/user/UserInternal.h"

namespace tlx::user {

namespace {
constexpr int kCaption = 19;
constexpr int kMenu = 19;
constexpr int kScroll = 16;
} // namespace

RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    RECT r{frame + edge, frame + edge, frame + edge, frame + edge};
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? 15 : kCaption;
    if (menu && !(style & WS_CHILD))
        r.top += kMenu;
    return r;
}

RECT ScrollInsets(DWORD style) {
    return RECT{0, 0, (style & WS_VSCROLL) ? kScroll : 0, (style & WS_HSCROLL) ? kScroll : 0};
}

int g_screenWidth = 1280;
int g_screenHeight = 1024;

namespace {

DisplayDriver* g_display = nullptr;

// Puts the window in its place among its siblings; the top-level windows whose "topmost" changed (it
// and the windows it owns) are added to `changed`.
void Reorder(Window* w, HWND after, std::vector<HWND>& changed) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* p = w->parent;
    if (!p)
        return;
    auto& list = p->children;
    const auto noteTopmost = [&](Window* o, DWORD before) {
        if (p == Desktop() && ((o->exStyle ^ before) & WS_EX_TOPMOST))
            changed.push_back(o->hwnd);
    };
    const DWORD before = w->exStyle;
    if (after == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
    noteTopmost(w, before);
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    auto it = list.begin();
    if (after == HWND_BOTTOM) {
        it = list.end();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        if (p == Desktop() && !(w->exStyle & WS_EX_TOPMOST))
            while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
                ++it;
    } else {
        Window* a = Find(after);
        auto pos = std::find(list.begin(), list.end(), a);
        it = pos == list.end() ? list.begin() : pos + 1;
    }
    list.insert(it, w);
    if (p != Desktop() || after == HWND_BOTTOM)
        return;
    // Owned windows stay above their owner, and are topmost when it is: a topmost main window keeps its
    // dialogs over it. One topmost of its own over an ordinary owner is above it already.
    Window* below = w; // each owned window goes just above the last one placed
    for (HWND h : OwnedWindowsBottomUp(w->hwnd)) {
        Window* o = Find(h);
        if (!o)
            continue;
        const DWORD ownedBefore = o->exStyle;
        if (after == HWND_TOPMOST)
            o->exStyle |= WS_EX_TOPMOST;
        else if (after == HWND_NOTOPMOST)
            o->exStyle &= ~WS_EX_TOPMOST;
        noteTopmost(o, ownedBefore);
        if ((o->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST))
            continue;
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
        list.insert(std::find(list.begin(), list.end(), below), o);
        below = o;
    }
}

// The parent must repaint what the window covered (and whatever siblings lay there).
void ExposeInParent(Window* w, const RECT& area) {
    Window* p = w->parent;
    if (!p || p == Desktop() || RectEmpty(area))
        return;
    RECT rc = area; // parent client coordinates
    RedrawWindow(p->hwnd, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

RECT ScreenRect(const Window* w) {
    POINT o = WindowOrigin(w);
    return RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

} // namespace

DWORD g_driverThread = 0;
void InstallDriver(DisplayDriver* d) {
    g_display = d;
    g_driverThread = d ? CurrentThreadId() : 0;
}
DWORD DriverThread() {
    return g_driverThread;
}
DisplayDriver* Driver() {
    return g_display;
}

void NotifyDisplayGeometry(Window* w, bool shownChanged) {
    if (!g_display || !IsTopLevel(w))
        return;
    // A minimised window's place far off the screen is the program's view of it; on the screen it stays
    // where it was, iconified by the desktop, so that the desktop can bring it back.
    const bool minimized = (w->style & WS_MINIMIZE) != 0;
    if (!minimized)
        g_display->MoveSurface(w->hwnd, ScreenRect(w));
    if (shownChanged)
        g_display->ShowSurface(w->hwnd, (w->style & WS_VISIBLE) != 0);
    g_display->MinimizeSurface(w->hwnd, minimized);
}

} // namespace tlx::user

using namespace tlx::user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(hwnd);
    if (!w || w == Desktop()) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = w->style & WS_VISIBLE;
    if (wasVisible)
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    if (wp.x == w->rect.left && wp.y == w->rect.top)
        wp.flags |= SWP_NOMOVE;
    if (wp.cx == w->rect.right - w->rect.left && wp.cy == w->rect.bottom - w->rect.top)
        wp.flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = Find(hwnd)))
        return FALSE;
    RECT oldRect = w->rect;
    RECT oldClient = w->client;
    RECT newRect{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
    bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                 (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
    bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    RECT newClient = RectOffset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        if (!(w = Find(hwnd)))
            return FALSE;
        newClient = p.rgrc[0];
    }
    w->rect = newRect;
    w->client = newClient;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        w->normalRect = newRect;
    std::vector<HWND> topmostChanged;
    if (!(wp.flags & SWP_NOZORDER))
        Reorder(w, wp.hwndInsertAfter, topmostChanged);
    if (g_display)
        for (HWND h : topmostChanged)
            if (Window* o = Find(h))
                g_display->SetTopmost(h, (o->exStyle & WS_EX_TOPMOST) != 0);
    if (wp.flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    bool visible = w->style & WS_VISIBLE;
    bool shownChanged = visible != wasVisible;
    if (IsTopLevel(w) && (sized || shownChanged))
        ResizeBacking(w);
    if (!(wp.flags & SWP_NOREDRAW)) {
        if (wasVisible && (moved || sized || !visible))
            ExposeInParent(w, oldRect);
        if (visible && (shownChanged || sized || moved || (wp.flags & SWP_FRAMECHANGED)))
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    NotifyDisplayGeometry(w, shownChanged);
    if (!visible && wasVisible)
        OnWindowHidden(w);
    RECT c = w->client;
    if (c.left == oldClient.left && c.top == oldClient.top && !moved)
        wp.flags |= SWP_NOCLIENTMOVE;
    if (c.right - c.left == oldClient.right - oldClient.left && c.bottom - c.top == oldClient.bottom - oldClient.top)
        wp.flags |= SWP_NOCLIENTSIZE;
    wp.x = newRect.left;
    wp.y = newRect.top;
    wp.cx = newRect.right - newRect.left;
    wp.cy = newRect.bottom - newRect.top;
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    if (!Find(hwnd) && ForwardToRemote(hwnd, kRemoteBringToTop))
        return IsWindow(hwnd);
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!Find(hwnd) && cmd >= SW_HIDE && cmd <= SW_FORCEMINIMIZE && ForwardToRemote(hwnd, cmd))
        return IsWindow(hwnd);
    Window* w = Find(hwnd);
    if (!w || w == Desktop()) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = w->style & WS_VISIBLE;
    bool show = cmd != SW_HIDE;
    bool activate = !(w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOACTIVATE) &&
                    (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWDEFAULT ||
                     cmd == SW_RESTORE);
    if (show != wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!(w = Find(hwnd)))
            return wasVisible;
    }
    UINT flags = SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    RECT target = w->rect;
    bool place = false;
    switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!(w->style & WS_MINIMIZE)) {
            if (!(w->style & WS_MAXIMIZE))
                w->normalRect = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            target = RECT{-32000, -32000, -32000 + 160, -32000 + 24};
            place = true;
        }
        activate = false;
        break;
    case SW_MAXIMIZE:
        if (!(w->style & WS_MAXIMIZE)) {
            if (!(w->style & WS_MINIMIZE))
                w->normalRect = w->rect;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            int frame = (w->style & WS_THICKFRAME) ? 4 : 0; // the sizing frame lies off the screen
            target = RECT{-frame, -frame, g_screenWidth + frame, g_screenHeight + frame};
            place = true;
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            target = w->normalRect;
            place = true;
        }
        break;
    default:
        break;
    }
    if (place)
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    else
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    if (!(show && !wasVisible) || (w->style & WS_CHILD))
        flags |= SWP_NOZORDER;
    if (show != wasVisible || place)
        SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                     flags);
    if (!(w = Find(hwnd)))
        return wasVisible;
    if (activate && show)
        SetActiveWindow(hwnd);
    else if (!show && GetActiveWindow() == hwnd)
        ActivateNext(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w && IsVisibleChain(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w == Desktop() ? w->rect : ScreenRect(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT o = ClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT o = ClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Window* a = from ? Find(from) : Desktop();
    Window* b = to ? Find(to) : Desktop();
    if (!a || !b) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    POINT oa = ClientOrigin(a);
    POINT ob = ClientOrigin(b);
    LONG dx = oa.x - ob.x;
    LONG dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect)
        return FALSE;
    RECT in = NonClientInsets(style, exStyle, menu);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Window* w = Find(hwnd);
    if (!w || !wp) {
        SetError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    wp->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                  : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                             : SW_SHOWNORMAL;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    Window* w = Find(hwnd);
    if (!w || !wp) {
        SetError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT& r = wp->rcNormalPosition;
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
        w->normalRect = r;
    else
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

namespace {
// The deepest visible, enabled window under a screen point; children are searched in z-order.
Window* DeepestAt(Window* w, POINT screen, const std::vector<HWND>& passed = {}) {
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE) || std::find(passed.begin(), passed.end(), c->hwnd) != passed.end())
            continue;
        RECT r = ScreenRect(c);
        if (!RectHas(r, screen) || !PointInWindowRegion(c, screen))
            continue;
        if (c->style & WS_DISABLED)
            return w == Desktop() ? c : w;
        POINT o = ClientOrigin(c);
        RECT client{o.x, o.y, o.x + c->client.right - c->client.left, o.y + c->client.bottom - c->client.top};
        if (RectHas(client, screen))
            return DeepestAt(c, screen, passed);
        return c;
    }
    return w;
}
} // namespace

HWND WindowFromPoint(POINT pt) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = DeepestAt(Desktop(), pt);
    return w == Desktop() ? nullptr : w->hwnd;
}

HWND WindowFromPointPassing(POINT pt, const std::vector<HWND>& passed) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = DeepestAt(Desktop(), pt, passed);
    return w == Desktop() ? nullptr : w->hwnd;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* p = Find(parent);
    if (!p)
        return nullptr;
    RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!RectHas(client, pt))
        return nullptr;
    for (Window* c : p->children)
        if (RectHas(c->rect, pt))
            return c->hwnd;
    return parent;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
        return g_screenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
        return g_screenHeight;
    case SM_CYFULLSCREEN:
        return g_screenHeight - kCaption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return kScroll;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return kMenu;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_SWAPBUTTON:
        return 0;
    }
    return 0;
}

DWORD GetDoubleClickTime() {
    return 500;
}

void tlx::user::InstallDisplayDriver(DisplayDriver* driver) {
    InstallDriver(driver);
    if (!driver)
        return;
    for (HWND h : ChildHandles(Desktop())) {
        Window* w = Find(h);
        if (!w)
            continue;
        driver->CreateSurface(h, ScreenRect(w));
        driver->SetTitle(h, w->text);
        driver->SetIcon(h, IconOnScreen(w));
        if (w->style & WS_VISIBLE) {
            driver->ShowSurface(h, true);
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
}

DisplayDriver* tlx::user::Display() {
    return Driver();
}

void tlx::user::SetScreenSize(int width, int height) {
    g_screenWidth = width;
    g_screenHeight = height;
    Desktop()->rect = Desktop()->client = RECT{0, 0, width, height};
}
