// The button class: push and default push buttons, check boxes (two- and three-state, automatic or not),
// radio buttons, group boxes, owner-drawn buttons and buttons showing a bitmap or an icon.
#include "platform/user/ControlSupport.h"

namespace tlx::user {

namespace {

// Runs the window procedure of the button class from a small per-window record and the type bits
// of the window style. ButtonProc offers a message to OnLifecycle, OnButtonState and OnInput in
// turn; what none of them answers goes to ControlDefProc, with Paint as the drawing callback. A
// press sets the pushed flag through BM_SETSTATE, and a completed one ends in Click, which updates
// an automatic button's check before telling the parent. Paint reads the record and the style
// afresh, so a state change needs just an invalidation to show.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    HFONT font = nullptr;
    // Set by BM_SETIMAGE and handed back to the caller when replaced; nothing here deletes it.
    HANDLE image = nullptr;
    UINT imageType = 0;
};

UINT TypeOf(HWND h) {
    return static_cast<UINT>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckType(UINT t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE ||
           t == BS_AUTORADIOBUTTON;
}
bool IsRadio(UINT t) {
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsPush(UINT t) {
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX;
}

void Redraw(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
}

// An automatic radio button unchecks the other radio buttons of its group (WS_GROUP starts a group).
void UncheckGroup(HWND h) {
    // Walks back to the sibling that starts the group, or to the first sibling if none has
    // WS_GROUP, then forward to the next group start. With A (WS_GROUP), B, C and D (WS_GROUP), a
    // click on C starts at A, unchecks A and B where they are radio buttons, and stops at D.
    HWND first = h;
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP) && GetWindow(first, GW_HWNDPREV))
        first = GetWindow(first, GW_HWNDPREV);
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP))
            break;
        if (c != h && IsRadio(TypeOf(c)))
            SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Only the automatic types change their own check here; for the others the parent gets BN_CLICKED
// and decides. The notification comes last, so a parent that queries the check, or the rest of the
// radio group, sees the new state.
void Click(HWND h, ButtonState* s) {
    switch (TypeOf(h)) {
    case BS_AUTOCHECKBOX:
        SendMessage(h, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        SendMessage(h, BM_SETCHECK, (s->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(h);
        break;
    }
    NotifyParent(h, BN_CLICKED);
}

void DrawImage(HDC hdc, const RECT& rc, ButtonState* s, int offset) {
    if (!s->image)
        return;
    if (s->imageType == IMAGE_ICON) {
        // Centres the icon at 32 by 32 pixels: in a rectangle from 0 to 100 it starts at 34, or at
        // 35 when the button is down.
        DrawIconEx(hdc, (rc.left + rc.right - 32) / 2 + offset, (rc.top + rc.bottom - 32) / 2 + offset,
                   static_cast<HICON>(s->image), 32, 32, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    GetObject(s->image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, s->image);
    BitBlt(hdc, (rc.left + rc.right - bm.bmWidth) / 2 + offset, (rc.top + rc.bottom - bm.bmHeight) / 2 + offset,
           bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before the DC is deleted, and it must be free for its
    // owner to select elsewhere.
    SelectObject(mem, old);
    DeleteDC(mem);
}

UINT TextFormat(LONG style, bool push) {
    UINT f = 0;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask as well as one of the
    // values; BS_VCENTER does the same for BS_TOP and BS_BOTTOM. With no alignment bit set, push
    // buttons centre their text and the other types align it left.
    switch (style & BS_CENTER) {
    case BS_LEFT:
        f |= DT_LEFT;
        break;
    case BS_RIGHT:
        f |= DT_RIGHT;
        break;
    case BS_CENTER:
        f |= DT_CENTER;
        break;
    default:
        f |= push ? DT_CENTER : DT_LEFT;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP:
        f |= DT_TOP;
        break;
    case BS_BOTTOM:
        f |= DT_BOTTOM;
        break;
    default:
        f |= DT_VCENTER;
    }
    return f | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
}

void DrawOwner(HWND h, HDC hdc, const RECT& rc, ButtonState* s) {
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, 0, h, hdc, rc, 0};
    if (s->pushed)
        dis.itemState |= ODS_SELECTED;
    if (s->focus)
        dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(h))
        dis.itemState |= ODS_DISABLED;
    // The structure lives on this stack frame, so the parent must finish drawing before it returns
    // from WM_DRAWITEM.
    SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND h, ButtonState* s, HDC given) {
    PaintScope p(h, s->font, given);
    HDC hdc = p.dc();
    RECT rc = p.client();
    LONG style = GetWindowLong(h, GWL_STYLE);
    UINT type = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(h);
    std::string text = WindowTextOf(h);
    if (type == BS_OWNERDRAW) {
        DrawOwner(h, hdc, rc, s);
        return;
    }
    bool push = IsPush(type) || (style & BS_PUSHLIKE);
    HBRUSH brush = ParentBrush(h, hdc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(hdc, TRANSPARENT);
    // Comes after ParentBrush so that the grey wins over a text colour set on the DC during that
    // call.
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    if (type == BS_GROUPBOX) {
        // Only the frame and the title: the box lies over the controls it groups, and filling its
        // inside would paint over a label inside it that has just drawn itself.
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        // The frame starts half a text line down, so that its top edge runs through the middle of
        // the title: with a 16-pixel font, 8 pixels below the top.
        RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
        DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT t{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            // Measuring first shrinks the rectangle to the title, so the fill below interrupts the
            // frame just there, with 2 pixels to spare on both sides. Without the fill the line
            // would run through the letters.
            DrawText(hdc, text.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_CALCRECT);
            RECT back{t.left - 2, t.top, t.right + 2, t.bottom};
            FillRect(hdc, &back, brush);
            DrawText(hdc, text.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT | DT_TOP);
        }
        return;
    }
    if (push) {
        // A check box or radio button with BS_PUSHLIKE stays down for as long as it is checked,
        // not just while it is pressed.
        bool down = s->pushed || ((style & BS_PUSHLIKE) && s->check);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = rc;
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(hdc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        if (down) {
            FrameRect(hdc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
        }
        int offset = down ? 1 : 0;
        // The content moves one pixel right and down with the pressed face.
        RECT t{edge.left + 3 + offset, edge.top + 3 + offset, edge.right - 3 + offset, edge.bottom - 3 + offset};
        if (style & (BS_BITMAP | BS_ICON)) {
            DrawImage(hdc, edge, s, offset);
        } else {
            if (enabled)
                SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
            DrawText(hdc, text.c_str(), -1, &t, TextFormat(style, true));
        }
        if (s->focus) {
            RECT f = edge;
            InflateRect(&f, -3, -3);
            DrawFocusRect(hdc, &f);
        }
        return;
    }
    // Check boxes and radio buttons: a 13-pixel box beside the text.
    FillRect(hdc, &rc, brush);
    constexpr int box = 13;
    bool leftText = style & BS_LEFTTEXT;
    int top = (rc.top + rc.bottom - box) / 2;
    RECT b = leftText ? RECT{rc.right - box, top, rc.right, top + box} : RECT{rc.left, top, rc.left + box, top + box};
    // The three-state look needs both a three-state type and the indeterminate value. That value
    // is non-zero, so DFCS_CHECKED is added to it below as well.
    UINT state = IsRadio(type)                                                                   ? DFCS_BUTTONRADIO
                 : (type == BS_3STATE || type == BS_AUTO3STATE) && s->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE
                                                                                                 : DFCS_BUTTONCHECK;
    if (s->check)
        state |= DFCS_CHECKED;
    if (s->pushed || !enabled)
        state |= DFCS_INACTIVE;
    DrawFrameControl(hdc, &b, DFC_BUTTON, state);
    RECT t = leftText ? RECT{rc.left, rc.top, rc.right - box - 4, rc.bottom}
                      : RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    UINT format = TextFormat(style, false);
    DrawText(hdc, text.c_str(), -1, &t, format);
    if (s->focus && !text.empty()) {
        RECT f = t;
        // DT_CALCRECT measures from the top of the rectangle, so the vertical flags are removed
        // and the result is centred by hand: a text height of 16 within 0 to 30 gives 7 to 23.
        DrawText(hdc, text.c_str(), -1, &f, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
        int h = f.bottom - f.top;
        f.top = (t.top + t.bottom - h) / 2;
        f.bottom = f.top + h;
        InflateRect(&f, 1, 1);
        // Keeps the enlarged focus rectangle inside the client area when the text is as large as
        // the button.
        IntersectRect(&f, &f, &rc);
        DrawFocusRect(hdc, &f);
    }
}

// Dialog codes, font, text and enabling.
Handled OnLifecycle(HWND h, ButtonState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    UINT type = TypeOf(h);
    switch (msg) {
    case WM_GETDLGCODE:
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX || type == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Redraw(h);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_NCHITTEST:
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT; // the controls framed by the box take the clicks
        return std::nullopt;
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure must store the new text or enabled state first, because Paint
        // reads both back from the window.
        LRESULT r = DefWindowProc(h, msg, wParam, lParam);
        Redraw(h);
        return r;
    }
    }
    return std::nullopt;
}

// The BM_ messages: check and push state, style, clicks and images.
Handled OnButtonState(HWND h, ButtonState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    UINT type = TypeOf(h);
    switch (msg) {
    case BM_GETCHECK:
        return IsCheckType(type) ? s->check : 0;
    case BM_SETCHECK:
        if (IsCheckType(type) || (GetWindowLong(h, GWL_STYLE) & BS_PUSHLIKE)) {
            UINT v = static_cast<UINT>(wParam) & 3;
            // A two-state button has no third value, so 2 is stored as 1.
            if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
                v = BST_CHECKED;
            if (v != s->check) {
                s->check = v;
                Redraw(h);
            }
        }
        return 0;
    case BM_GETSTATE:
        // The check value occupies the low two bits, with the flags above it: checked with focus
        // gives 1 + 8 = 9.
        return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Mouse moves and key repeat send the same state again and again; comparing first avoids a
        // repaint for each of them.
        if (s->pushed != (wParam != 0)) {
            s->pushed = wParam != 0;
            Redraw(h);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLong(h, GWL_STYLE);
        // Replaces just the low 16 bits, which hold the BS_ styles, and keeps the WS_ bits:
        // 0x50010000 with wParam 1 becomes 0x50010001.
        SetWindowLong(h, GWL_STYLE, (style & ~0xFFFF) | LOWORD(wParam));
        if (lParam)
            Redraw(h);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(h) && IsWindowVisible(h))
            Click(h, s);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        s->imageType = static_cast<UINT>(wParam);
        Redraw(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    }
    return std::nullopt;
}

// Pressing with the mouse or the space bar, and focus.
Handled OnInput(HWND h, ButtonState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    UINT type = TypeOf(h);
    switch (msg) {
    case WM_LBUTTONDBLCLK:
        // These buttons report the second press of a double click separately. The others treat it
        // as an ordinary press, so quick clicks on a check box toggle it each time.
        if ((GetWindowLong(h, GWL_STYLE) & BS_NOTIFY) || IsRadio(type) || type == BS_OWNERDRAW) {
            NotifyParent(h, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(h);
        // With the capture, the button still gets the moves and the release when the pointer has
        // left it.
        SetCapture(h);
        SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h) {
            RECT rc;
            GetClientRect(h, &rc);
            // The button pops up while the pointer is dragged outside and goes down again on
            // return. The signed coordinate macros matter here, since positions left of or above
            // the button are negative.
            SendMessage(h, BM_SETSTATE, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h) {
            // Must be read before ReleaseCapture, which brings WM_CAPTURECHANGED, and that case
            // clears the flag.
            bool inside = s->pushed;
            ReleaseCapture();
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            // The messages just sent may have led to the destruction of the window, so it is
            // checked before the click.
            if (inside && IsWindow(h))
                Click(h, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the press without a click.
        if (s->pushed) {
            s->pushed = false;
            Redraw(h);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX)
            SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_KEYUP:
        // A press cancelled in between, for example by a focus change, leaves pushed false, and
        // the release then does nothing.
        if (wParam == VK_SPACE && s->pushed) {
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            Click(h, s);
        }
        return 0;
    case WM_SETFOCUS:
        s->focus = true;
        Redraw(h);
        if (GetWindowLong(h, GWL_STYLE) & BS_NOTIFY)
            NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        // Cancels a press made with the space bar. A mouse press still holds the capture and is
        // ended by the release or by WM_CAPTURECHANGED.
        if (s->pushed && GetCapture() != h)
            s->pushed = false;
        Redraw(h);
        if (GetWindowLong(h, GWL_STYLE) & BS_NOTIFY)
            NotifyParent(h, BN_KILLFOCUS);
        return 0;
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<ButtonState> s(h, msg);
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    // The test is whether a handler returned a value, not what the value is: an answer of 0 still
    // ends the search.
    for (auto handler : {OnLifecycle, OnButtonState, OnInput})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::user
