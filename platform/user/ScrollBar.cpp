// Scroll bars: the scroll-bar control and the scroll bars of windows with WS_HSCROLL/WS_VSCROLL, their
// ranges and positions, drawing, and clicks turned into WM_HSCROLL/WM_VSCROLL.
#include "platform/user/ControlSupport.h"
#include "platform/user/ScrollBarInternal.h"

#include <map>

namespace tlx::user {

namespace {

// Keeps range, page and position of scroll bars and turns mouse and keyboard input into WM_HSCROLL
// and WM_VSCROLL messages. A scroll-bar control keeps its Bar in its own state, a window's
// built-in bars live in a shared map, and BarOf hides the difference from the rest. Drawing, hit
// testing and dragging all rely on the geometry from Layout, so what is seen and what is clicked
// agree. Input only notifies the receiver: the position itself changes when the program answers
// with a call such as SetScrollInfo.
struct Bar {
    int min = 0;
    int max = 100;
    // Number of units visible at once; 0 means not set, and the thumb is then as long as the bar
    // is thick.
    UINT page = 0;
    // Kept between min and MaxPos: each place that stores a position or changes the limits clamps
    // it afterwards.
    int pos = 0;
    // Position under the mouse during a drag; it counts only while tracking is true and leaves pos
    // alone.
    int track = 0;
    bool tracking = false;
    int grab = 0; // pixels between the thumb start and the mouse when dragging
};

struct BarState {
    Bar bar;
};

// Entries are keyed by window and bar. They have to be removed through ForgetScrollBars when a
// window goes, or a later window with the same handle value would inherit its settings.
std::map<std::pair<HWND, int>, Bar>& WindowBars() {
    static std::map<std::pair<HWND, int>, Bar> bars;
    return bars;
}

Bar* BarOf(HWND h, int which) {
    if (which == SB_CTL) {
        BarState* s = StateOf<BarState>(h);
        return s ? &s->bar : nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Creates a bar with the default range 0 to 100 on first access, so window bars never yield
    // null, unlike a control without state. The pointer remains good after the lock is released,
    // because map entries do not move; only ForgetScrollBars ends its life.
    return &WindowBars()[{h, which}];
}

// The highest position at which the last page still fills the view: for 0 to 99 with page 10 it is
// 90. Pages 0 and 1 allow the full range, and a page larger than the range gives min.
int MaxPos(const Bar& b) {
    return std::max(b.min, b.max - std::max(0, static_cast<int>(b.page) - 1));
}

// The bar's rectangle in window coordinates (SB_HORZ/SB_VERT) or client coordinates (SB_CTL).
RECT BarRect(HWND h, int which) {
    if (which == SB_CTL) {
        RECT rc;
        GetClientRect(h, &rc);
        return rc;
    }
    // The bars lie outside the client area, directly at its right and bottom edges. For a window
    // at (100,100) with client area (104,120)-(280,230), the client area becomes (4,20)-(180,130)
    // and the vertical bar starts at x 180. The window must exist.
    Window* w = Find(h);
    RECT c = RectOffset(w->client, -w->rect.left, -w->rect.top);
    if (which == SB_VERT)
        return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

bool Vertical(HWND h, int which) {
    return which == SB_VERT || (which == SB_CTL && (GetWindowLong(h, GWL_STYLE) & SBS_VERT));
}

// Arrow size, thumb start and thumb length along the bar.
void Layout(const RECT& r, bool vertical, const Bar& b, int* arrow, int* thumbStart, int* thumbLen) {
    // Works along one axis for both directions. A bar too short for two full arrows splits its
    // length between them: length 20 and thickness 16 give two arrows of 10 and no track.
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    *arrow = std::min(thickness, length / 2);
    int track = length - 2 * *arrow;
    int range = b.max - b.min + 1;
    // The thumb takes the same share of the track as the page has of the range. A bar of length
    // 200 and thickness 16 has a track of 168; with range 0 to 99 and page 10 the thumb is 16
    // long. The product is formed in 64 bits, as large ranges would overflow an int.
    int len = b.page ? static_cast<int>(static_cast<long long>(track) * b.page / std::max(1, range)) : thickness;
    // Keeps the thumb at 8 pixels or more so that it can be grabbed; on a shorter track the lower
    // limit shrinks too, since clamp requires it not to exceed the upper one.
    len = std::clamp(len, std::min(8, track), track);
    // The start divides the free track by the reachable positions, not by the full range, so the
    // thumb touches the end at MaxPos. In the same example 152 pixels are free for 90 steps, and
    // position 45 starts at 16 + 76 = 92. During a drag the dragged position is used instead.
    int span = MaxPos(b) - b.min;
    int free = track - len;
    *thumbLen = len;
    *thumbStart =
        *arrow + (span > 0
                      ? static_cast<int>(static_cast<long long>(free) * ((b.tracking ? b.track : b.pos) - b.min) / span)
                      : 0);
}

void DrawBar(HDC hdc, const RECT& r, bool vertical, const Bar& b, bool enabled) {
    int arrow, start, len;
    Layout(r, vertical, b, &arrow, &start, &len);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT a1 = vertical ? RECT{r.left, r.top, r.right, r.top + arrow} : RECT{r.left, r.top, r.left + arrow, r.bottom};
    RECT a2 =
        vertical ? RECT{r.left, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, r.top, r.right, r.bottom};
    UINT inactive = enabled ? 0 : DFCS_INACTIVE;
    DrawFrameControl(hdc, &a1, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    DrawFrameControl(hdc, &a2, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    // A disabled bar, or one with nothing to scroll, shows its arrows and shaft but no thumb.
    if (!enabled || b.max <= b.min)
        return;
    RECT t = vertical ? RECT{r.left, r.top + start, r.right, r.top + start + len}
                      : RECT{r.left + start, r.top, r.left + start + len, r.bottom};
    FillRect(hdc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
}

// Which part of the bar a point (in the bar's coordinates) hits.
int PartAt(const RECT& r, bool vertical, const Bar& b, POINT p) {
    int arrow, start, len;
    // The zones follow from the layout: with length 200, arrows of 16 and a thumb of 16 at 92,
    // offsets 0-15 are the first arrow, 16-91 page up, 92-107 the thumb, 108-183 page down and the
    // rest the second arrow. The up and down codes have the same values as left and right, so they
    // serve both directions.
    Layout(r, vertical, b, &arrow, &start, &len);
    int at = vertical ? p.y - r.top : p.x - r.left;
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    if (at < arrow)
        return SB_LINEUP;
    if (at >= length - arrow)
        return SB_LINEDOWN;
    if (at < start)
        return SB_PAGEUP;
    if (at >= start + len)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The reverse of Layout: at is where the thumb should start, measured from the bar's beginning.
// With the thumb at 92, arrows of 16, 152 free pixels and 90 steps, (92 - 16) * 90 / 152 gives 45
// again.
int PosFromPixel(const RECT& r, bool vertical, const Bar& b, int at) {
    int arrow, start, len;
    Layout(r, vertical, b, &arrow, &start, &len);
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int free = length - 2 * arrow - len;
    int span = MaxPos(b) - b.min;
    // A thumb filling the track cannot move, and the division below would be by zero.
    if (free <= 0)
        return b.min;
    // The mouse may be far outside the bar while it is captured, so the result is clamped to the
    // ends.
    return std::clamp(b.min + static_cast<int>(static_cast<long long>(at - arrow) * span / free), b.min, MaxPos(b));
}

void Send(HWND h, int which, int code, int pos) {
    UINT msg = Vertical(h, which) ? WM_VSCROLL : WM_HSCROLL;
    // A control notifies its parent and names itself in lParam; a window's own bar notifies the
    // window itself with lParam 0. Only the low 16 bits of the position fit into wParam, so 65541
    // arrives as 5; during a drag GetScrollInfo with SIF_TRACKPOS gives the full value.
    if (which == SB_CTL)
        SendMessage(GetParent(h), msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
    else
        SendMessage(h, msg, MAKEWPARAM(code, pos), 0);
}

void RedrawBar(HWND h, int which) {
    if (which == SB_CTL)
        InvalidateRect(h, nullptr, TRUE);
    else
        RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// The SBM_ messages: position, range and scroll information.
Handled OnPosition(HWND h, BarState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    Bar& b = s->bar;
    switch (msg) {
    // Asks a dialog to leave the arrow keys to the bar instead of moving the focus with them.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        int old = b.pos;
        b.pos = std::clamp(static_cast<int>(wParam), b.min, MaxPos(b));
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return b.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        b.min = static_cast<int>(wParam);
        b.max = static_cast<int>(lParam);
        // A new range can leave the position outside: at 80 in 0 to 100 without a page, a change
        // to 0 to 50 moves it to 50.
        b.pos = std::clamp(b.pos, b.min, MaxPos(b));
        if (msg == SBM_SETRANGEREDRAW)
            InvalidateRect(h, nullptr, TRUE);
        return b.pos;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = b.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = b.max;
        return 0;
    case SBM_SETSCROLLINFO:
        // Goes through the public function, which works directly on the same Bar, so both ways of
        // setting follow the same rules.
        return SetScrollInfo(h, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO:
        return GetScrollInfo(h, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    }
    // No value means not handled here, and the next handler gets its turn.
    return std::nullopt;
}

// Dragging the thumb, clicks on the arrows and the shaft, and the keys.
Handled OnInput(HWND h, BarState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    Bar& b = s->bar;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        RECT r;
        GetClientRect(h, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int part = PartAt(r, Vertical(h, SB_CTL), b, p);
        if (part == SB_THUMBTRACK) {
            b.tracking = true;
            // Has to be set before the Layout call below: while tracking is true Layout places the
            // thumb by track, which may still hold the end of an earlier drag.
            b.track = b.pos;
            int arrow, start, len;
            Layout(r, Vertical(h, SB_CTL), b, &arrow, &start, &len);
            // Remembers where on the thumb it was seized, so that it does not jump to the mouse.
            // With the thumb at 92 and a press at 97 this is 5; moving the mouse to 117 then puts
            // the thumb start at 112.
            b.grab = (Vertical(h, SB_CTL) ? p.y : p.x) - start;
            // With the capture, moves and the release reach the bar even when the mouse leaves it.
            SetCapture(h);
        } else {
            // One step per press, closed by SB_ENDSCROLL. The bar does not move itself; the parent
            // has to set the new position.
            Send(h, SB_CTL, part, 0);
            Send(h, SB_CTL, SB_ENDSCROLL, 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // Moves without a drag are swallowed. A release first updates the dragged position like a
        // move, so the final message carries the last mouse position.
        if (b.tracking) {
            RECT r;
            GetClientRect(h, &r);
            int at = (Vertical(h, SB_CTL) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam)) - b.grab;
            int arrow, start, len;
            Layout(r, Vertical(h, SB_CTL), b, &arrow, &start, &len);
            b.track = PosFromPixel(r, Vertical(h, SB_CTL), b, at);
            InvalidateRect(h, nullptr, TRUE);
            if (msg == WM_MOUSEMOVE) {
                Send(h, SB_CTL, SB_THUMBTRACK, b.track);
            } else {
                // Cleared before the capture is released, so that the WM_CAPTURECHANGED this
                // causes does not treat the finished drag as a broken one. From here the thumb is
                // drawn at pos again, so the parent must accept the position if it is to stay.
                b.tracking = false;
                ReleaseCapture();
                Send(h, SB_CTL, SB_THUMBPOSITION, b.track);
                Send(h, SB_CTL, SB_ENDSCROLL, 0);
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture was taken away during a drag: the drag is dropped without telling the
        // parent, and the thumb goes back to pos.
        if (b.tracking) {
            b.tracking = false;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN: {
        // -1 marks a key without a scroll meaning, since SB_LINEUP is itself 0. Both arrow pairs
        // work whatever the bar's direction.
        int code = -1;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        }
        if (code >= 0) {
            Send(h, SB_CTL, code, 0);
            Send(h, SB_CTL, SB_ENDSCROLL, 0);
        }
        return 0;
    }
    }
    return std::nullopt;
}

} // namespace

void DrawWindowScrollBars(HWND h, HDC windowDC) {
    LONG style = GetWindowLong(h, GWL_STYLE);
    bool enabled = IsWindowEnabled(h);
    // The DC must have its origin at the window's outer corner, as BarRect gives window
    // coordinates.
    for (int which : {SB_VERT, SB_HORZ}) {
        if (!(style & (which == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
            continue;
        Bar b = *BarOf(h, which);
        DrawBar(windowDC, BarRect(h, which), which == SB_VERT, b, enabled);
    }
    // With both bars shown, neither covers the square where they would meet, so it is filled
    // separately.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT v = BarRect(h, SB_VERT);
        RECT corner{v.left, v.bottom, v.right, v.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// A press on a window's scroll bar: one scroll step, or a thumb drag followed through the queue.
void TrackWindowScrollBar(HWND h, int which, POINT screen) {
    Bar* b = BarOf(h, which);
    RECT r = BarRect(h, which);
    RECT wr;
    GetWindowRect(h, &wr);
    // From screen to window coordinates, to match the bar's rectangle.
    POINT p{screen.x - wr.left, screen.y - wr.top};
    int part = PartAt(r, which == SB_VERT, *b, p);
    if (part != SB_THUMBTRACK) {
        Send(h, which, part, 0);
        Send(h, which, SB_ENDSCROLL, 0);
        return;
    }
    b->tracking = true;
    b->track = b->pos;
    SetCapture(h);
    MSG m;
    bool quit = false;
    // A message loop of its own that holds the caller until the button is released, the capture is
    // lost or WM_QUIT arrives. Other messages are dispatched as usual, so painting and timers go
    // on during the drag.
    while (GetCapture() == h) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            // Mouse messages carry client coordinates while the bar lies outside the client area,
            // so the point goes through the screen to an offset from the bar's start.
            POINT q{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(h, &q);
            int at = which == SB_VERT ? q.y - wr.top - r.top : q.x - wr.left - r.left;
            // Fetched anew on each message, because handlers called in between may have removed
            // the entry and left the old pointer dangling.
            b = BarOf(h, which);
            b->track = PosFromPixel(r, which == SB_VERT, *b, at);
            Send(h, which, m.message == WM_MOUSEMOVE ? SB_THUMBTRACK : SB_THUMBPOSITION, b->track);
            if (m.message == WM_LBUTTONUP)
                break;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // The capture may belong to another window by now and must not be taken from it.
    if (GetCapture() == h)
        ReleaseCapture();
    if (quit)
        PostQuitMessage(static_cast<int>(m.wParam)); // the outer loop must end too
    // A handler may have destroyed the window; calling BarOf then would create a fresh entry for a
    // dead handle.
    if (IsWindow(h)) {
        b = BarOf(h, which);
        // Switched off before the last notification, and the bar is redrawn after it, so the thumb
        // appears at the position the program finally set.
        b->tracking = false;
        Send(h, which, SB_ENDSCROLL, 0);
        RedrawBar(h, which);
    }
}

void ForgetScrollBars(HWND h) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    WindowBars().erase({h, SB_HORZ});
    WindowBars().erase({h, SB_VERT});
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<BarState> s(h, msg);
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    Bar& b = s->bar;
    // The first handler that returns a value ends the search. A result of 0 counts as handled too,
    // because the test is for a value being present, not for what it is.
    for (auto handler : {OnPosition, OnInput})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) {
        PaintScope p(h, nullptr, dc);
        DrawBar(p.dc(), p.client(), Vertical(h, SB_CTL), b, IsWindowEnabled(h));
    });
}

} // namespace tlx::user

using namespace tlx::user;

int SetScrollInfo(HWND hwnd, int which, LPCSCROLLINFO info, BOOL redraw) {
    if (!IsWindow(hwnd) || !info || which < SB_HORZ || which > SB_CTL)
        return 0;
    Bar* b = BarOf(hwnd, which);
    if (!b)
        return 0;
    // The order matters: the page is limited by the new range, and the position by both. Range 0
    // to 9 with page 20 gives page 10 and MaxPos 0, so any position asked for becomes 0.
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        // A maximum below the minimum is raised to it, which leaves a bar with a single position.
        b->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        b->page = std::min<UINT>(info->nPage, static_cast<UINT>(b->max - b->min + 1));
    if (info->fMask & SIF_POS)
        b->pos = info->nPos;
    // Done even if no position was passed, because a new range or page can push the old one out of
    // bounds.
    b->pos = std::clamp(b->pos, b->min, MaxPos(*b));
    if (redraw)
        RedrawBar(hwnd, which);
    return b->pos;
}

BOOL GetScrollInfo(HWND hwnd, int which, LPSCROLLINFO info) {
    if (!IsWindow(hwnd) || !info || which < SB_HORZ || which > SB_CTL)
        return FALSE;
    Bar* b = BarOf(hwnd, which);
    if (!b)
        return FALSE;
    // Only the fields named in the mask are written; the others keep what the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = b->page;
    if (info->fMask & SIF_POS)
        info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = b->tracking ? b->track : b->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int which, int pos, BOOL redraw) {
    // One structure serves for reading the old position and writing the new; with SIF_POS alone,
    // range and page stay as they are. If the read fails, the old position is reported as 0.
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, which, &si);
    int old = si.nPos;
    si.nPos = pos;
    SetScrollInfo(hwnd, which, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int which) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, which, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int which, int min, int max, BOOL redraw) {
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    // SetScrollInfo returns the position, and 0 is a valid one, so an existing window is also
    // taken as success.
    return SetScrollInfo(hwnd, which, &si, redraw) || IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int which, LPINT min, LPINT max) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, which, &si))
        return FALSE;
    if (min)
        *min = si.nMin;
    if (max)
        *max = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int which, BOOL show) {
    if (which == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // Any value other than SB_VERT or SB_HORZ stands for both bars here, SB_CTL having been dealt
    // with above.
    LONG bits = which == SB_VERT ? WS_VSCROLL : which == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
    LONG next = show ? (style | bits) : (style & ~bits);
    if (next != style) {
        SetWindowLong(hwnd, GWL_STYLE, next);
        // The style bit alone does not make room for the bar: SWP_FRAMECHANGED has the client area
        // calculated again, while the other flags keep size, place, order and activation. It is
        // skipped when the style did not change.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}
