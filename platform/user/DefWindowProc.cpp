// The default window procedure: text, frame size and hit testing, painting of the frame and background,
// activation, cursor, closing and the messages that travel up to the parent.
#include "platform/user/Display.h"
#include "platform/user/ScrollBarInternal.h"
#include "platform/user/Controls.h"
#include "platform/user/MenuBar.h"
#include "platform/user/RemoteWindows.h"
#include "platform/user/SizeMove.h"
#include "platform/user/UserInternal.h"

#include <cstring>

namespace tlx::user {

// Gives a window message its default answer: DefWindowProc looks the window up and offers the
// message to five handlers in turn, and the first that returns a value ends the search. Hit
// testing, client area calculation and frame painting work from the same insets, so a change to
// one must be matched in the others. A press on the frame becomes WM_SYSCOMMAND, and closing goes
// on from there to WM_CLOSE and DestroyWindow. Child windows pass cursor, wheel, context menu and
// mouse activation messages to their parent. Sending a message can destroy the window, so its
// record is looked up again where it is needed afterwards.
HDC WindowAreaDC(Window* w, bool client);

namespace {

constexpr int kCloseBoxWidth = 18; // the caption's right end that closes a window with a system menu

RECT ScreenWindowRect(const Window* w) {
    POINT o = WindowOrigin(w);
    return RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

// The order settles overlaps: client area, sizing strip, caption, menu bar, then scroll bars. A
// point inside the window that none of them claims is HTBORDER.
LRESULT HitTest(Window* w, POINT screen) {
    RECT wr = ScreenWindowRect(w);
    if (!RectHas(wr, screen))
        return HTNOWHERE;
    POINT c = ClientOrigin(w);
    RECT cr{c.x, c.y, c.x + (w->client.right - w->client.left), c.y + (w->client.bottom - w->client.top)};
    if (RectHas(cr, screen))
        return HTCLIENT;
    // Corners are decided before sides. In a 400 pixel wide window with its left at 100 and top at
    // 50, the point (102, 51) lies in both 4-pixel strips and answers HTTOPLEFT, while (200, 51)
    // answers HTTOP.
    if (w->style & WS_THICKFRAME) {
        constexpr int k = 4;
        bool left = screen.x < wr.left + k, right = screen.x >= wr.right - k;
        bool top = screen.y < wr.top + k, bottom = screen.y >= wr.bottom - k;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    RECT in = NonClientInsets(w->style, w->exStyle, false);
    // The left inset serves as the border's thickness at the top, less the 2 pixels of a client
    // edge, which lies below the caption. An inset of 6 with WS_EX_CLIENTEDGE puts the caption 4
    // pixels down.
    int captionTop = wr.top + (in.left - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0));
    if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y >= captionTop &&
        screen.y < captionTop + GetSystemMetrics(SM_CYCAPTION)) {
        // With the right edge at 500 and a right inset of 4, the close box begins at x = 478.
        if ((w->style & WS_SYSMENU) && screen.x >= wr.right - in.right - kCloseBoxWidth)
            return HTCLOSE;
        return HTCAPTION;
    }
    if (InMenuBar(w, POINT{screen.x - wr.left, screen.y - wr.top}))
        return HTMENU;
    // The bars lie right of the client area and below it; the corner between them belongs to
    // neither and becomes HTBORDER.
    if ((w->style & WS_VSCROLL) && screen.x >= cr.right && screen.y >= cr.top && screen.y < cr.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && screen.y >= cr.bottom && screen.x >= cr.left && screen.x < cr.right)
        return HTHSCROLL;
    return HTBORDER;
}

// A hit on the sizing frame: one of HTLEFT .. HTBOTTOMRIGHT.
bool IsFrameHit(WPARAM hit) {
    // Relies on the eight sizing codes being consecutive, 10 to 17.
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

// The cursor that shows which way a frame hit sizes.
LPCSTR SizeCursor(WPARAM hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    }
    return IDC_SIZENESW;
}

// A class background is a brush handle or a system colour index plus one: COLOR_WINDOW + 1 is 6
// and yields the brush of colour 5. Zero comes back as null, and WM_ERASEBKGND then reports that
// nothing was erased.
HBRUSH ClassBrush(const Window* w) {
    HBRUSH b = w->cls->background;
    auto v = reinterpret_cast<ULONG_PTR>(b);
    if (v > 0 && v <= 31)
        return GetSysColorBrush(static_cast<int>(v) - 1); // COLOR_x + 1 form
    return b;
}

// Draws from the outside in: r starts as the whole window and shrinks past border, caption and
// menu bar, so the edge drawn at the end surrounds what remains. Coordinates count from the
// window's corner, not the client area's.
void PaintFrame(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w)
        return;
    RECT in = NonClientInsets(w->style, w->exStyle, false);
    RECT sc = ScrollInsets(w->style);
    RECT bar;
    bool menu = MenuBarRect(w, &bar);
    if (!in.left && !in.top && !sc.right && !sc.bottom && !menu)
        return;
    HDC hdc = WindowAreaDC(w, false);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // Keep the client area out of the frame drawing.
    RECT client = RectOffset(w->client, -w->rect.left, -w->rect.top);
    ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);
    bool thick = w->style & WS_THICKFRAME;
    bool dlg = !thick && ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME));
    if (thick || dlg) {
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT e = r;
        DrawEdge(hdc, &e, EDGE_RAISED, BF_RECT);
        InflateRect(&r, thick ? -4 : -3, thick ? -4 : -3);
    } else if (w->style & WS_BORDER) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        int h = (w->exStyle & WS_EX_TOOLWINDOW) ? 15 : GetSystemMetrics(SM_CYCAPTION);
        RECT cap{r.left, r.top, r.right, r.top + h - 1};
        bool active = GetActiveWindow() == hwnd;
        FillRect(hdc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        LOGFONT lf{};
        lf.lfHeight = -11;
        lf.lfWeight = 700;
        strcpy(lf.lfFaceName, "Tahoma");
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = cap;
        text.left += 4;
        if (w->style & WS_SYSMENU) {
            // The close box, where the hit test answers HTCLOSE.
            int size = std::min<int>(kCloseBoxWidth - 2, h - 5);
            // Centres the box in the caption: with h at 19 the size is min(16, 14) = 14, so the
            // box starts (18 - 14) / 2 = 2 pixels below the caption's top.
            RECT box{cap.right - 2 - size, cap.top + (h - 1 - size) / 2, cap.right - 2, 0};
            box.bottom = box.top + size;
            DrawFrameControl(hdc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            text.right = box.left - 2;
        }
        DrawText(hdc, w->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(hdc, old);
        DeleteObject(font);
        r.top += h;
    }
    if (menu) {
        DrawMenuBarArea(w, hdc);
        r.top = bar.bottom;
    }
    DrawWindowScrollBars(hwnd, hdc);
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        RECT e = r;
        DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT);
    } else if (w->exStyle & WS_EX_STATICEDGE) {
        RECT e = r;
        DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT);
    }
    DeleteDC(hdc);
}

// The frame: creation, client area, hit testing, painting and clicks on it.
Handled OnFrame(HWND hwnd, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // A name may be a resource number in a pointer's place, as a dialog item's numeric title
        // is; copying that as text would read from a bad address.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // A nonzero wParam means that lParam points at NCCALCSIZE_PARAMS, whose first rectangle is
        // the one to shrink; otherwise it points at a lone RECT. Either way the window's rectangle
        // comes in and its client area goes out.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // For a window that is not a child, id doubles as the menu handle, and a menu bar takes
        // extra room at the top. A child's id is a control number, so it must not be tested as a
        // handle.
        RECT in = NonClientInsets(w->style, w->exStyle,
                                  !(w->style & WS_CHILD) && IsMenuHandle(reinterpret_cast<HMENU>(w->id)));
        RECT sc = ScrollInsets(w->style);
        r->left += in.left;
        r->top += in.top;
        r->right -= in.right + sc.right;
        r->bottom -= in.bottom + sc.bottom;
        // Keeps a window smaller than its frame from getting a negative client size: 6 pixels wide
        // with insets of 4 on both sides gives left 4 and right 2, and right is raised to 4.
        if (r->right < r->left)
            r->right = r->left;
        if (r->bottom < r->top)
            r->bottom = r->top;
        return 0;
    }
    case WM_NCHITTEST:
        return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        PaintFrame(hwnd);
        return 0;
    case WM_NCACTIVATE:
        if (Find(hwnd) && (w->style & WS_CAPTION) == WS_CAPTION)
            InvalidateFrame(w);
        return TRUE;
    // The sizing codes are shifted to the WMSZ range: HTLEFT is 10 and WMSZ_LEFT is 1, so the left
    // edge sends SC_SIZE with 1 in the low bits and the bottom right corner sends it with 8.
    case WM_NCLBUTTONDOWN:
        // The caption moves the window and the frame sizes it, the hit code riding in the command's low bits.
        if (wParam == HTCAPTION)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (IsFrameHit(wParam))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + WMSZ_LEFT), lParam);
        else if (wParam == HTCLOSE)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTMENU)
            TrackMenuBar(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            TrackWindowScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCDESTROY:
        ForgetScrollBars(hwnd);
        return 0;
    }
    return std::nullopt;
}

// The window text (also the title on the screen) and icons.
Handled OnTextAndIcons(HWND hwnd, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (IsTopLevel(w) && Driver())
            Driver()->SetTitle(hwnd, w->text);
        if (w->created)
            PublishWindow(w);
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            InvalidateFrame(w);
        return TRUE;
    case WM_GETTEXT:
        return static_cast<LRESULT>(CopyToBuffer(w->text, reinterpret_cast<char*>(lParam), wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: {
        // A wParam other than ICON_BIG selects the small slot. The replaced handle is returned and
        // not destroyed, so its release stays with the caller.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        if (IsTopLevel(w) && Driver())
            Driver()->SetIcon(hwnd, IconOnScreen(w));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    return std::nullopt;
}

// Painting the client area and the colours offered to controls.
Handled OnPainting(HWND hwnd, Window* w, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the window as painted; without it the region would stay invalid and
        // WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH b = ClassBrush(w);
        if (!b)
            return 0;
        RECT rc;
        GetClipBox(reinterpret_cast<HDC>(wParam), &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, b);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        // Edit fields and list boxes get the window colour, the others the button face. Text is
        // drawn on the DC's background colour, so it has to agree with the brush returned for the
        // face.
        bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
        if (msg == WM_CTLCOLORSCROLLBAR)
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    }
    return std::nullopt;
}

// Closing, moving and sizing, activation, system commands and the end of a session.
Handled OnWindowState(HWND hwnd, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // Copied because the WM_MOVE handler may destroy the window and w with it; the Find before
        // WM_SIZE is there for the same reason.
        RECT c = w->client;
        if (!(wp->flags & SWP_NOCLIENTMOVE))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
        if (!(wp->flags & SWP_NOCLIENTSIZE) && Find(hwnd)) {
            WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                          : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                     : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, type, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        }
        return 0;
    }
    case WM_ACTIVATE:
        // The high word is nonzero for a minimized window, which should not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent != Desktop()) {
            // A parent that leaves this message to the default asks its own parent in turn, so the
            // request climbs towards the top-level window.
            LRESULT r = SendMessage(w->parent->hwnd, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_SYSCOMMAND:
        // The low four bits can say where a move or size began, so they are masked off before the
        // command is compared: 0xF012 is SC_MOVE, with the 2 left over from HTCAPTION marking a
        // mouse drag.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_MOVE:
        case SC_SIZE:
            // With the mouse (the low bits say from where); lParam is the pointer on the screen.
            if (wParam & 0x000F)
                TrackSizeMove(hwnd, (wParam & 0xFFF0) == SC_SIZE ? static_cast<int>(wParam & 0x000F) : 0,
                              POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    }
    return std::nullopt;
}

// Cursor, wheel, context menu and the keys of the menu bar and of closing.
Handled OnInput(HWND hwnd, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETCURSOR:
        if ((w->style & WS_CHILD) && w->parent != Desktop() &&
            SendMessage(w->parent->hwnd, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // The parent's handler may have destroyed this window, so w is fetched again before use.
        if (!(w = Find(hwnd)))
            return FALSE;
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        if (IsFrameHit(LOWORD(lParam))) {
            SetCursor(LoadCursor(nullptr, SizeCursor(LOWORD(lParam))));
            return TRUE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return FALSE;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent != Desktop())
            return SendMessage(w->parent->hwnd, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) // Alt+F4 closes the window the focus is in, never a control inside it
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) // the keyboard's context-menu request
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        else if (wParam == VK_F10)
            MenuBarKey(GetAncestor(hwnd, GA_ROOT), VK_F10);
        return 0;
    case WM_SYSCHAR: // Alt and a letter: the menu bar item it marks
        MenuBarKey(GetAncestor(hwnd, GA_ROOT), static_cast<UINT>(wParam));
        return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS)
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    }
    return std::nullopt;
}

} // namespace

} // namespace tlx::user

using namespace tlx::user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    // The message number comes from a call, so it cannot be a case label in the handlers. wParam
    // is one of two special requests or a ShowWindow command; larger values are dropped but still
    // answered with 0.
    if (msg == RemoteCommandMessage() && IsTopLevel(w)) { // another process of the program asks
        if (wParam == static_cast<WPARAM>(kRemoteForeground))
            SetForegroundWindow(hwnd);
        else if (wParam == static_cast<WPARAM>(kRemoteBringToTop))
            BringWindowToTop(hwnd);
        else if (wParam <= SW_FORCEMINIMIZE)
            ShowWindow(hwnd, static_cast<int>(wParam));
        return 0;
    }
    // The test is for a value being present, so a handler that answers 0 still ends the search. An
    // empty result passes the message on, and one that no handler takes gets 0.
    for (auto handler : {OnFrame, OnTextAndIcons, OnPainting, OnWindowState, OnInput})
        if (Handled r = handler(hwnd, w, msg, wParam, lParam))
            return *r;
    return 0;
}
