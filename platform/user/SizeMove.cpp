// Moving and sizing a window with the mouse: the modal loop of WM_SYSCOMMAND SC_MOVE and SC_SIZE, started by
// a press on the caption or the frame.  The window follows the pointer live; it may change each proposed
// rectangle (WM_MOVING, WM_SIZING) and limits its size through WM_GETMINMAXINFO; Escape puts it back.
#include "platform/user/SizeMove.h"

#include "platform/user/UserInternal.h"

#include <algorithm>

namespace tlx::user {

namespace {

// Which sides of the window a WMSZ_ edge drags.
struct Sides {
    bool left, top, right, bottom;
};

Sides SidesOf(int edge) {
    switch (edge) {
    case WMSZ_LEFT:
        return {true, false, false, false};
    case WMSZ_RIGHT:
        return {false, false, true, false};
    case WMSZ_TOP:
        return {false, true, false, false};
    case WMSZ_TOPLEFT:
        return {true, true, false, false};
    case WMSZ_TOPRIGHT:
        return {false, true, true, false};
    case WMSZ_BOTTOM:
        return {false, false, false, true};
    case WMSZ_BOTTOMLEFT:
        return {true, false, false, true};
    case WMSZ_BOTTOMRIGHT:
        return {false, false, true, true};
    }
    return {false, false, false, false};
}

// One dimension of a sized window: the dragged side moves by delta, and the size stays inside [least, most]
// by holding the side that is not dragged.
void SizeSpan(LONG* low, LONG* high, bool lowDragged, bool highDragged, int delta, int least, int most) {
    if (lowDragged)
        *low += delta;
    if (highDragged)
        *high += delta;
    int size = std::clamp<int>(*high - *low, least, std::max(least, most));
    if (lowDragged)
        *low = *high - size;
    else if (highDragged)
        *high = *low + size;
}

// The rectangle the pointer asks for: the starting one moved, or its dragged sides moved within the limits.
RECT Proposed(const RECT& start, POINT delta, int edge, const MINMAXINFO& limits) {
    if (!edge)
        return RectOffset(start, delta.x, delta.y);
    RECT r = start;
    Sides s = SidesOf(edge);
    SizeSpan(&r.left, &r.right, s.left, s.right, delta.x, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
    SizeSpan(&r.top, &r.bottom, s.top, s.bottom, delta.y, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
    return r;
}

// Places the window at a rectangle in screen coordinates (a child's parent has its own origin).
void Place(HWND hwnd, const RECT& screen, bool sizing) {
    RECT r = screen;
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    RECT now;
    GetWindowRect(hwnd, &now);
    if (now.left == screen.left && now.top == screen.top && now.right == screen.right && now.bottom == screen.bottom)
        return;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
}

bool IsKeyboardMessage(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

bool IsMouseMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCRBUTTONDBLCLK);
}

} // namespace

MINMAXINFO MinMaxInfoOf(HWND hwnd) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}

void TrackSizeMove(HWND hwnd, int edge, POINT screen) {
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if ((style & (WS_MINIMIZE | WS_MAXIMIZE)) || (edge && !(style & WS_THICKFRAME)))
        return;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (!IsWindow(hwnd))
        return;
    MINMAXINFO limits = edge ? MinMaxInfoOf(hwnd) : MINMAXINFO{};
    RECT start;
    GetWindowRect(hwnd, &start);
    SetCapture(hwnd);
    POINT last = screen;
    MSG m{};
    bool quit = false;
    while (GetCapture() == hwnd) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            if (m.pt.x != last.x || m.pt.y != last.y) {
                last = m.pt;
                RECT r = Proposed(start, POINT{m.pt.x - screen.x, m.pt.y - screen.y}, edge, limits);
                SendMessage(hwnd, edge ? WM_SIZING : WM_MOVING, static_cast<WPARAM>(edge),
                            reinterpret_cast<LPARAM>(&r));
                if (!IsWindow(hwnd))
                    break;
                Place(hwnd, r, edge != 0);
            }
            if (m.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
            Place(hwnd, start, edge != 0);
            break;
        }
        // Other input is the loop's own; everything else (timers, painting, posted work) runs as usual.
        if (IsKeyboardMessage(m.message) || IsMouseMessage(m.message))
            continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (quit)
        PostQuitMessage(static_cast<int>(m.wParam)); // the outer loop must end too
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace tlx::user
